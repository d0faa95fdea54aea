#pragma once
// CETextStyleMgr: a score's ordered set of text styles. Texts refer to a style by its index; positions 0
// to 4 hold the standard styles (default, lyric, title, composer, part names). The set is a value: copies
// travel into undo operations and dialogs.

#include "platform/core/Color.h"
#include "platform/gdi/GdiDefs.h"

#include <cstdint>
#include <map>
#include <vector>

class CScoreReadStream;
class CString;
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
    // An index outside the set answers style 0 (an empty record when the set is empty), so a text whose
    // style has gone still draws.
    const tagETextStyle& GetAt(int i) const;
    tagETextStyle& GetAt(int i);
    int Add(const tagETextStyle& style);
    void RemoveAt(int i);
    void RemoveAll() { m_styles.clear(); }
    void SetAt(int i, const tagETextStyle& style);

    // Same colour, reserved word, height, width, italic and underline bytes, name and face (byte for
    // byte); weight and the other font fields do not count.
    static bool IsSameStyle(const tagETextStyle& a, const tagETextStyle& b);
    // The first style the same as `style`, else -1.
    int FindSameStyle(const tagETextStyle& style) const;
    // The first style of exactly this name, else -1.
    int FindStyleByName(const char* name) const;
    // Style i of `other` here: the first same style, else an appended copy.
    int ImportStyle(const CETextStyleMgr& other, int i);
    void ImportStyles(const CETextStyleMgr& other, std::map<int, int>& map);
    // Positions 5 and up only: the first style of height -n, italic exactly when asked; else -1.
    int FindStyleBySize(int n, bool italic) const;
    // A copy of style 0 named "Recognition n" with height -n; its index.
    int AddRecognitionStyle(int n, bool italic);

    // Name and face from program text, cut to their fields (63 and 31 bytes) at a character boundary.
    static void SetName(tagETextStyle& style, const CString& name);
    static void SetFaceName(tagETextStyle& style, const CString& face);
    // A stored (Windows-1252) field as program text in the field, cut the same way.
    static void StoredToField(char* field, size_t size, const char* stored, size_t storedSize);
    // A field's program text as stored bytes, zero-filled to the field's size.
    static void FieldToStored(const char* field, char* stored, size_t size);

    // Replaces the set by the form the score record carries; marks the stream damaged when the count
    // cannot fit.
    void Read(CScoreReadStream& stream);
    // Names and faces whole (64 and 32 bytes, zero-filled), so that they read back exactly.
    void Write(CScoreWriteStream& stream) const;

    bool operator==(const CETextStyleMgr& other) const;

private:
    std::vector<tagETextStyle> m_styles;
};
