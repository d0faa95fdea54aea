#pragma once
// CPartImageList: the scanned page images a part was recognized from, one slot per page; a slot may be
// empty. Each image names its file and the page inside it.

#include "platform/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CScoreReadStream;
class CScoreWriteStream;

struct CPartImage
{
    CString fileName;
    std::int32_t page = 0;
};

class CPartImageList
{
public:
    CPartImageList() = default;
    CPartImageList(const CPartImageList& other);
    CPartImageList& operator=(const CPartImageList& other);

    int GetCount() const { return static_cast<int>(m_images.size()); }
    // Null for an empty slot or an index out of range.
    const CPartImage* GetAt(int index) const;
    // Grows the list to the index; an empty file name leaves the slot empty.
    void SetImage(int index, const CString& fileName, std::int32_t page);
    void Clear() { m_images.clear(); }

    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    bool operator==(const CPartImageList& other) const;

private:
    std::vector<std::unique_ptr<CPartImage>> m_images;
};
