#pragma once
// CETextStyleMgr: a score's ordered set of text styles. Texts refer to a style by its index; positions 0
// to 4 hold the standard styles (default, lyric, title, composer, part names). The set is a value: copies
// travel into undo operations and dialogs.

#include "platform/core/Color.h"
#include "platform/gdi/GdiDefs.h"

#include <cstdint>
#include <vector>

class CScoreReadStream;
class CScoreWriteStream;

struct tagETextStyle
{
    char name[64] = {};
    LOGFONT font = {};
    COLORREF colour = 0;
    std::uint32_t reserved = 0;
};

class CETextStyleMgr
{
public:
    static constexpr int kStandardCount = 5;

    // The five standard styles.
    CETextStyleMgr();

    // Names, heights, weights, italic flags, colours, character set and face of positions 0 to 4.
    void SetStandardStyles();

    int GetCount() const { return static_cast<int>(m_styles.size()); }
    const tagETextStyle& GetAt(int i) const { return m_styles[static_cast<size_t>(i)]; }
    tagETextStyle& GetAt(int i) { return m_styles[static_cast<size_t>(i)]; }
    int Add(const tagETextStyle& style);
    // Recognized texts: the first style after the standard ones of character height `size` and the slant,
    // -1 when none; a new one ("Recognition <size>", a copy of style 0).
    int FindStyleBySize(int size, bool italic) const;
    int AddRecognitionStyle(int size, bool italic);

    // Replaces the set by the form the score record carries; marks the stream damaged when the count
    // cannot fit.
    void Read(CScoreReadStream& stream);
    // Names and faces whole (64 and 32 bytes, zero-filled), so that they read back exactly.
    void Write(CScoreWriteStream& stream) const;

    bool operator==(const CETextStyleMgr& other) const;

private:
    std::vector<tagETextStyle> m_styles;
};
