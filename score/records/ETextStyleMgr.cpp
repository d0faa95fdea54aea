/*
 * Holds text styles in a vector whose positions serve as their identity, and converts them to and
 * from the score record. Names and faces live in fixed zero-filled UTF-8 fields; StoredToField and
 * FieldToStored translate them from and to Windows-1252 as Read and Write pass them on. Read
 * builds a separate vector and replaces the set only once everything has been read. Lookups answer
 * -1 when nothing matches, and importing reuses a matching style before it appends a copy.
 */
#include "score/records/ETextStyleMgr.h"

#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "platform/core/TextCodec.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The first of five consecutive string ids, one per standard style: position 4 takes its name from
// 24584.
constexpr UINT IDS_STYLE_DEFAULT = 24580;

// What differs between the standard styles; character set and face are the same for all and are
// set in setStandardStyle.
struct StandardStyle
{
    LONG height;
    LONG weight;
    BYTE italic;
    COLORREF colour;
};

// Indexed by style position, so the order must not change. Negative heights give the character
// height without internal leading, weight 0 leaves the weight to the system and 700 is bold.
constexpr StandardStyle kStandard[CETextStyleMgr::kStandardCount] = {
    {-16, 0, 0, RGB(0, 0, 0)},   {-13, 0, 0, RGB(0, 0, 255)}, {-32, 700, 1, RGB(0, 0, 0)},
    {-18, 700, 1, RGB(0, 0, 0)}, {-12, 700, 1, RGB(0, 0, 0)},
};

// A counted name, face, five numbers, eight bytes, colour and reserved word, with both texts empty.
constexpr int kMinStyleBytes = 2 + 5 * 4 + 8 + 2 + 4 + 4;

constexpr UINT IDS_RECOGNITION_STYLE = 24797;

// UTF-8 text into a field, cut so that it never ends inside a character.
void copyText(char* field, size_t size, std::string_view text)
{
    // Clearing the whole field supplies the terminator and leaves no stale bytes, which operator==
    // would compare. The text must not lie in the field itself, and size must be at least 1.
    std::memset(field, 0, size);
    size_t n = std::min(size - 1, text.size());
    // Bytes of the form 10xxxxxx continue a character. In a field of 4, "ab" followed by a
    // two-byte character starts with n = 3, finds a continuation byte there, and steps back to 2,
    // copying "ab".
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, text.data(), n);
}

std::string_view fieldText(const char* field, size_t size)
{
    // Stops at the field's size, so a field without a terminator is read no further than its end.
    return std::string_view(field, strnlen(field, size));
}

void setStandardStyle(tagETextStyle& style, int i)
{
    CString name;
    name.LoadString(IDS_STYLE_DEFAULT + static_cast<UINT>(i));
    copyText(style.name, sizeof style.name, name.str());
    // Fields not set here, such as width and underline, keep what the record already holds, also
    // when an edited style is reset.
    style.font.lfHeight = kStandard[i].height;
    style.font.lfWeight = kStandard[i].weight;
    style.font.lfItalic = kStandard[i].italic;
    style.font.lfCharSet = DEFAULT_CHARSET;
    copyText(style.font.lfFaceName, sizeof style.font.lfFaceName, "Times New Roman");
    style.colour = kStandard[i].colour;
}

} // namespace

CETextStyleMgr::CETextStyleMgr() : m_styles(kStandardCount)
{
    SetStandardStyles();
}

void CETextStyleMgr::SetStandardStyles()
{
    // Only ever grows the set; styles behind the standard ones stay untouched.
    if (GetCount() < kStandardCount)
        m_styles.resize(kStandardCount);
    for (int i = 0; i < kStandardCount; ++i)
        setStandardStyle(m_styles[static_cast<size_t>(i)], i);
}

const tagETextStyle& CETextStyleMgr::GetAt(int i) const
{
    static const tagETextStyle kEmpty;
    if (m_styles.empty())
        return kEmpty;
    return m_styles[i >= 0 && i < GetCount() ? static_cast<size_t>(i) : 0];
}

tagETextStyle& CETextStyleMgr::GetAt(int i)
{
    // The caller may write through the reference, so an empty set gets a real record here instead
    // of the shared constant one. Writing through an index outside the set changes style 0.
    if (m_styles.empty())
        m_styles.resize(1);
    return m_styles[i >= 0 && i < GetCount() ? static_cast<size_t>(i) : 0];
}

void CETextStyleMgr::RemoveAt(int i)
{
    // Later styles move down by one, so indexes held elsewhere have to be renumbered.
    if (i >= 0 && i < GetCount())
        m_styles.erase(m_styles.begin() + i);
}

void CETextStyleMgr::SetAt(int i, const tagETextStyle& style)
{
    if (i >= 0 && i < GetCount())
        m_styles[static_cast<size_t>(i)] = style;
}

bool CETextStyleMgr::IsSameStyle(const tagETextStyle& a, const tagETextStyle& b)
{
    // Texts are compared up to their terminators; bytes behind them do not count here, though they
    // do in operator==.
    return a.colour == b.colour && a.reserved == b.reserved && a.font.lfHeight == b.font.lfHeight &&
           a.font.lfWidth == b.font.lfWidth && a.font.lfItalic == b.font.lfItalic &&
           a.font.lfUnderline == b.font.lfUnderline &&
           fieldText(a.name, sizeof a.name) == fieldText(b.name, sizeof b.name) &&
           fieldText(a.font.lfFaceName, sizeof a.font.lfFaceName) ==
               fieldText(b.font.lfFaceName, sizeof b.font.lfFaceName);
}

int CETextStyleMgr::FindSameStyle(const tagETextStyle& style) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (IsSameStyle(m_styles[static_cast<size_t>(i)], style))
            return i;
    return -1;
}

int CETextStyleMgr::FindStyleByName(const char* name) const
{
    // Null is taken as the empty name and finds the first unnamed style.
    const std::string_view wanted(name ? name : "");
    for (int i = 0; i < GetCount(); ++i)
        if (fieldText(m_styles[static_cast<size_t>(i)].name, sizeof(tagETextStyle::name)) == wanted)
            return i;
    return -1;
}

int CETextStyleMgr::ImportStyle(const CETextStyleMgr& other, int i)
{
    // A copy first: `other` may be this set.
    const tagETextStyle style = other.GetAt(i);
    const int found = FindSameStyle(style);
    return found >= 0 ? found : Add(style);
}

void CETextStyleMgr::ImportStyles(const CETextStyleMgr& other, std::map<int, int>& map)
{
    const int count = other.GetCount();
    // Maps each old index to its index here; several old styles may share one new index, and
    // earlier map values under the same keys are overwritten.
    for (int i = 0; i < count; ++i)
        map[i] = ImportStyle(other, i);
}

int CETextStyleMgr::FindStyleBySize(int n, bool italic) const
{
    // The standard styles are passed over even when they fit: size 12 in italics does not find
    // position 4, which has height -12 and is italic.
    for (int i = kStandardCount; i < GetCount(); ++i) {
        const LOGFONT& font = m_styles[static_cast<size_t>(i)].font;
        if (font.lfHeight == -n && (font.lfItalic != 0) == italic)
            return i;
    }
    return -1;
}

int CETextStyleMgr::AddRecognitionStyle(int n, bool italic)
{
    // Weight, face and colour come from style 0. No search is made for an equal style, so a second
    // call with the same values appends another one.
    tagETextStyle style = GetAt(0);
    style.font.lfHeight = -n;
    style.font.lfItalic = italic ? 1 : 0;
    CString format, name;
    format.LoadString(IDS_RECOGNITION_STYLE);
    name.Format(format.c_str(), n);
    SetName(style, name);
    return Add(style);
}

void CETextStyleMgr::SetName(tagETextStyle& style, const CString& name)
{
    copyText(style.name, sizeof style.name, name.str());
}

void CETextStyleMgr::SetFaceName(tagETextStyle& style, const CString& face)
{
    copyText(style.font.lfFaceName, sizeof style.font.lfFaceName, face.str());
}

void CETextStyleMgr::StoredToField(char* field, size_t size, const char* stored, size_t storedSize)
{
    const std::string_view bytes = fieldText(stored, storedSize);
    const std::string text = vl::windows1252ToUtf8(bytes);
    // Outside ASCII a character takes at least two bytes in UTF-8, so an unchanged length means
    // plain ASCII.
    if (text.size() != bytes.size()) {
        copyText(field, size, text);
        return;
    }
    // Plain ASCII: the whole field as stored, bytes behind the terminator included, so that a set
    // read and written again keeps its bytes.
    std::memset(field, 0, size);
    std::memcpy(field, stored, std::min(size, storedSize));
    field[size - 1] = '\0';
}

void CETextStyleMgr::FieldToStored(const char* field, char* stored, size_t size)
{
    // The whole field is copied first to keep the bytes behind the terminator, then only the text
    // part is replaced. "Café" takes five bytes in the field and four as stored, so the fifth
    // becomes zero.
    std::memcpy(stored, field, size);
    const std::string_view text = fieldText(field, size);
    const std::string bytes = vl::utf8ToWindows1252(text);
    std::memset(stored, 0, text.size());
    std::memcpy(stored, bytes.data(), std::min(bytes.size(), text.size()));
}

int CETextStyleMgr::Add(const tagETextStyle& style)
{
    m_styles.push_back(style);
    return GetCount() - 1;
}

void CETextStyleMgr::Read(CScoreReadStream& stream)
{
    const std::uint32_t count = stream.ReadU32();
    const auto left = static_cast<std::uint32_t>(std::max(0, stream.GetLimit() - stream.GetPosition()));
    // Tested before the vector is allocated, so that a damaged count cannot ask for huge memory.
    // Dividing avoids the overflow a product could have; at 40 bytes per style, 100 bytes left
    // allow two.
    if (stream.HasFailed() || count > left / kMinStyleBytes) {
        if (!stream.HasFailed())
            VL_LOG_WARNING("text styles: %u styles cannot fit in %u bytes", count, left);
        stream.SetFailed();
        return;
    }
    std::vector<tagETextStyle> styles(count);
    char stored[sizeof(tagETextStyle::name)];
    for (tagETextStyle& style : styles) {
        // A text that fills its whole field keeps its last byte for the terminator.
        stream.ReadFixedText(stored, sizeof stored);
        StoredToField(style.name, sizeof style.name, stored, sizeof stored);
        LOGFONT& f = style.font;
        // Field order is the record's order and must match Write. Signed values travel as unsigned
        // words: height -16 is 0xFFFFFFF0 and is cast back here.
        for (LONG* value : {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight})
            *value = static_cast<LONG>(stream.ReadU32());
        for (BYTE* value : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision,
                            &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily})
            *value = stream.ReadU8();
        stream.ReadFixedText(stored, sizeof f.lfFaceName);
        StoredToField(f.lfFaceName, sizeof f.lfFaceName, stored, sizeof f.lfFaceName);
        style.colour = stream.ReadU32();
        style.reserved = stream.ReadU32();
    }
    // The set is still the old one at this point, so a failed read leaves it unchanged.
    if (stream.HasFailed())
        return;
    // Texts keep referring to the standard positions, so a short set gets the missing ones.
    for (int i = static_cast<int>(styles.size()); i < kStandardCount; ++i)
        setStandardStyle(styles.emplace_back(), i);
    m_styles = std::move(styles);
}

void CETextStyleMgr::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint32_t>(m_styles.size()));
    char stored[sizeof(tagETextStyle::name)];
    for (const tagETextStyle& style : m_styles) {
        FieldToStored(style.name, stored, sizeof style.name);
        stream.WriteBytes(stored, sizeof style.name);
        const LOGFONT& f = style.font;
        for (LONG value : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
            stream.Write(static_cast<std::uint32_t>(value));
        for (BYTE value : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                           f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
            stream.Write(value);
        FieldToStored(f.lfFaceName, stored, sizeof f.lfFaceName);
        stream.WriteBytes(stored, sizeof f.lfFaceName);
        stream.Write(style.colour);
        stream.Write(style.reserved);
    }
}

bool CETextStyleMgr::operator==(const CETextStyleMgr& other) const
{
    // Stricter than IsSameStyle: weight, the remaining font fields and bytes behind the
    // terminators count too, as does the order of the styles.
    return std::equal(
        m_styles.begin(), m_styles.end(), other.m_styles.begin(), other.m_styles.end(),
        [](const tagETextStyle& a, const tagETextStyle& b) { return std::memcmp(&a, &b, sizeof a) == 0; });
}
