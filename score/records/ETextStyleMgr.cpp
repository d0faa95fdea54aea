#include "score/records/ETextStyleMgr.h"

#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr UINT IDS_STYLE_DEFAULT = 24580;

struct StandardStyle
{
    LONG height;
    LONG weight;
    BYTE italic;
    COLORREF colour;
};

constexpr StandardStyle kStandard[CETextStyleMgr::kStandardCount] = {
    {-16, 0, 0, RGB(0, 0, 0)},   {-13, 0, 0, RGB(0, 0, 255)}, {-32, 700, 1, RGB(0, 0, 0)},
    {-18, 700, 1, RGB(0, 0, 0)}, {-12, 700, 1, RGB(0, 0, 0)},
};

// A counted name, face, five numbers, eight bytes, colour and reserved word, with both texts empty.
constexpr int kMinStyleBytes = 2 + 5 * 4 + 8 + 2 + 4 + 4;

void copyText(char* field, size_t size, const CString& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.c_str(), std::min(size - 1, static_cast<size_t>(text.GetLength())));
}

} // namespace

CETextStyleMgr::CETextStyleMgr() : m_styles(kStandardCount)
{
    SetStandardStyles();
}

void CETextStyleMgr::SetStandardStyles()
{
    if (GetCount() < kStandardCount)
        m_styles.resize(kStandardCount);
    for (int i = 0; i < kStandardCount; ++i) {
        tagETextStyle& style = m_styles[static_cast<size_t>(i)];
        CString name;
        name.LoadString(IDS_STYLE_DEFAULT + static_cast<UINT>(i));
        copyText(style.name, sizeof style.name, name);
        style.font.lfHeight = kStandard[i].height;
        style.font.lfWeight = kStandard[i].weight;
        style.font.lfItalic = kStandard[i].italic;
        style.font.lfCharSet = DEFAULT_CHARSET;
        copyText(style.font.lfFaceName, sizeof style.font.lfFaceName, "Times New Roman");
        style.colour = kStandard[i].colour;
    }
}

int CETextStyleMgr::Add(const tagETextStyle& style)
{
    m_styles.push_back(style);
    return GetCount() - 1;
}

int CETextStyleMgr::FindStyleBySize(int size, bool italic) const
{
    for (int i = kStandardCount; i < GetCount(); ++i) {
        const LOGFONT& font = GetAt(i).font;
        if (font.lfHeight == -size && (font.lfItalic != 0) == italic)
            return i;
    }
    return -1;
}

int CETextStyleMgr::AddRecognitionStyle(int size, bool italic)
{
    tagETextStyle style = m_styles.empty() ? tagETextStyle() : m_styles.front();
    style.font.lfHeight = -size;
    style.font.lfItalic = italic ? 1 : 0;
    std::snprintf(style.name, sizeof style.name, "Recognition %i", size);
    return Add(style);
}

void CETextStyleMgr::Read(CScoreReadStream& stream)
{
    const std::uint32_t count = stream.ReadU32();
    const auto left = static_cast<std::uint32_t>(std::max(0, stream.GetLimit() - stream.GetPosition()));
    if (stream.HasFailed() || count > left / kMinStyleBytes) {
        if (!stream.HasFailed())
            VL_LOG_WARNING("text styles: %u styles cannot fit in %u bytes", count, left);
        stream.SetFailed();
        return;
    }
    std::vector<tagETextStyle> styles(count);
    for (tagETextStyle& style : styles) {
        // A text that fills its whole field keeps its last byte for the terminator.
        stream.ReadFixedText(style.name, sizeof style.name);
        LOGFONT& f = style.font;
        for (LONG* value : {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight})
            *value = static_cast<LONG>(stream.ReadU32());
        for (BYTE* value : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision,
                            &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily})
            *value = stream.ReadU8();
        stream.ReadFixedText(f.lfFaceName, sizeof f.lfFaceName);
        style.colour = stream.ReadU32();
        style.reserved = stream.ReadU32();
    }
    if (!stream.HasFailed())
        m_styles = std::move(styles);
}

void CETextStyleMgr::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint32_t>(m_styles.size()));
    for (const tagETextStyle& style : m_styles) {
        stream.WriteBytes(style.name, sizeof style.name);
        const LOGFONT& f = style.font;
        for (LONG value : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
            stream.Write(static_cast<std::uint32_t>(value));
        for (BYTE value : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                           f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
            stream.Write(value);
        stream.WriteBytes(f.lfFaceName, sizeof f.lfFaceName);
        stream.Write(style.colour);
        stream.Write(style.reserved);
    }
}

bool CETextStyleMgr::operator==(const CETextStyleMgr& other) const
{
    return std::equal(
        m_styles.begin(), m_styles.end(), other.m_styles.begin(), other.m_styles.end(),
        [](const tagETextStyle& a, const tagETextStyle& b) { return std::memcmp(&a, &b, sizeof a) == 0; });
}
