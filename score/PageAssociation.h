#pragma once
// CPageAssociation: which scanned image page a page of the score stands for, as the "Associate Image
// Files" dialog edits it: the image file (empty for none), its page (from 1) and page count (0 when the
// record holds no image), and the score page it belongs to (part index, page index in the part). The
// records are plain values in a vector that owns them.

#include "platform/core/String.h"

#include <cstdint>
#include <vector>

struct CPageAssociation
{
    CString imagePath;
    std::int32_t imagePage = 0;
    std::int32_t imagePageCount = 0;
    std::int32_t part = 0;
    std::int32_t page = 0;

    bool HasImage() const { return imagePageCount != 0 && !imagePath.IsEmpty(); }
    static void AddTo(std::vector<CPageAssociation>& list, const CString& path, std::int32_t imagePage,
                      std::int32_t count, std::int32_t part, std::int32_t page)
    {
        list.push_back({path, imagePage, count, part, page});
    }
};
