#include "score/records/PageTemplate.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/core/Log.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>

namespace {

constexpr UINT IDS_DEFAULT_HEADER_PAGE = 24590;
constexpr UINT IDS_RECOGNIZED_PAGE = 24594;
// Program preferences: default page type and default page orientation.
constexpr UINT kPrefPageType = 50;
constexpr UINT kPrefOrientation = 51;

struct BuiltInRow
{
    std::int32_t width, height, top, bottom, left, right, paper, orientation, role;
};

constexpr BuiltInRow kBuiltIn[CPageTemplate::kBuiltInRows] = {
    {75600, 106920, 22860, 6858, 6858, 6858, 1, 0, 0}, {75600, 106920, 6858, 6858, 6858, 6858, 1, 0, 1},
    {75600, 106920, 6858, 6858, 6858, 13716, 1, 0, 2}, {75600, 106920, 6858, 6858, 13716, 6858, 1, 0, 3},
    {77724, 100584, 22860, 6858, 6858, 6858, 0, 0, 0}, {77724, 100584, 6858, 6858, 6858, 6858, 0, 0, 1},
    {77724, 100584, 6858, 6858, 6858, 13716, 0, 0, 2}, {77724, 100584, 6858, 6858, 13716, 6858, 0, 0, 3},
    {77724, 128016, 22860, 6858, 6858, 6858, 2, 0, 0}, {77724, 128016, 6858, 6858, 6858, 6858, 2, 0, 1},
    {77724, 128016, 6858, 6858, 13716, 6858, 2, 0, 2}, {77724, 128016, 6858, 6858, 6858, 13716, 2, 0, 3},
    {106920, 75600, 22860, 6858, 6858, 6858, 1, 1, 0}, {106920, 75600, 6858, 6858, 6858, 6858, 1, 1, 1},
    {106920, 75600, 6858, 6858, 6858, 13716, 1, 1, 2}, {106920, 75600, 6858, 6858, 13716, 6858, 1, 1, 3},
    {100584, 77724, 22860, 6858, 6858, 6858, 0, 1, 0}, {100584, 77724, 6858, 6858, 6858, 6858, 0, 1, 1},
    {100584, 77724, 6858, 6858, 6858, 13716, 0, 1, 2}, {100584, 77724, 6858, 6858, 13716, 6858, 0, 1, 3},
    {128016, 77724, 22860, 6858, 6858, 6858, 2, 1, 0}, {128016, 77724, 6858, 6858, 6858, 6858, 2, 1, 1},
    {128016, 77724, 6858, 6858, 13716, 6858, 2, 1, 2}, {128016, 77724, 6858, 6858, 6858, 13716, 2, 1, 3},
};

// Built-in rows of the fixed templates (centered, header, left, right) by orientation and paper.
constexpr int kFixedRows[2][3][CPageTemplateSet::kFixedCount] = {
    {{5, 4, 6, 7}, {1, 0, 2, 3}, {9, 8, 10, 11}},
    {{17, 16, 18, 19}, {13, 12, 14, 15}, {21, 20, 22, 23}},
};

// The shortest template record: the older in-set form with 16-bit margins and an empty name.
constexpr int kMinTemplateBytes = 4 + 4 + 4 * 2 + 1 + 1 + 2 + 1;

} // namespace

void CPageTemplate::LoadBuiltIn(int row)
{
    if (row < 0 || row >= kBuiltInRows)
        return;
    const BuiltInRow& r = kBuiltIn[row];
    m_width = r.width;
    m_height = r.height;
    m_top = r.top;
    m_bottom = r.bottom;
    m_left = r.left;
    m_right = r.right;
    m_paperKind = r.paper;
    m_orientation = r.orientation;
    m_name.LoadString(IDS_DEFAULT_HEADER_PAGE + static_cast<UINT>(r.role));
}

void CPageTemplate::SetWidthCentered(std::int32_t width)
{
    const std::int32_t content = m_width - m_left - m_right;
    m_width = width;
    m_left = m_right = (width - content) / 2;
}

void CPageTemplate::SetHeightCentered(std::int32_t height)
{
    const std::int32_t content = m_height - m_top - m_bottom;
    m_height = height;
    m_top = m_bottom = (height - content) / 2;
}

void CPageTemplate::SetPaper(std::int32_t paperKind, std::int32_t orientation)
{
    m_paperKind = paperKind;
    m_orientation = orientation;
    if (orientation != kPortrait && orientation != kLandscape)
        return;
    std::int32_t shortSide = 77724, longSide = 100584;
    if (paperKind == kA4) {
        shortSide = 75600;
        longSide = 106920;
    } else if (paperKind == kLegal) {
        longSide = 128016;
    }
    m_width = orientation == kPortrait ? shortSide : longSide;
    m_height = orientation == kPortrait ? longSide : shortSide;
}

void CPageTemplate::ApplyMarginOffsets()
{
    m_top += m_topOffset;
    m_bottom += m_bottomOffset;
    m_left += m_leftOffset;
    m_right += m_rightOffset;
}

bool CPageTemplate::Equals(const CPageTemplate& other) const
{
    CPageTemplate copy = other;
    copy.m_slot = m_slot;
    return copy == *this;
}

void CPageTemplate::Write(CScoreWriteStream& stream) const
{
    for (std::int32_t value : {m_width, m_height, m_top, m_bottom, m_left, m_right})
        stream.Write(static_cast<std::uint32_t>(value));
    stream.Write(static_cast<std::uint8_t>(m_paperKind));
    stream.Write(static_cast<std::uint8_t>(m_orientation));
    stream.WriteString(m_name);
    stream.Write(static_cast<std::uint8_t>(m_slot));
    for (std::int32_t value : {m_topOffset, m_bottomOffset, m_leftOffset, m_rightOffset})
        stream.Write(static_cast<std::uint32_t>(value));
}

void CPageTemplate::Read(CScoreReadStream& stream, bool inSet)
{
    const bool oldForm = inSet && stream.GetVersion() < 518;
    m_width = static_cast<std::int32_t>(stream.ReadU32());
    m_height = static_cast<std::int32_t>(stream.ReadU32());
    for (std::int32_t* margin : {&m_top, &m_bottom, &m_left, &m_right})
        *margin = oldForm ? stream.ReadU16() : static_cast<std::int32_t>(stream.ReadU32());
    m_paperKind = stream.ReadU8();
    m_orientation = stream.ReadU8();
    m_name = stream.ReadString();
    m_slot = stream.ReadU8();
    // Values no template can hold stand for "none".
    if (m_paperKind > kNoPaper)
        m_paperKind = kNoPaper;
    if (m_orientation > kNoOrientation)
        m_orientation = kNoOrientation;
    if (m_slot > kNoSlot)
        m_slot = kNoSlot;
    if (oldForm)
        return;
    m_topOffset = static_cast<std::int32_t>(stream.ReadU32());
    m_bottomOffset = static_cast<std::int32_t>(stream.ReadU32());
    if (stream.GetVersion() >= 578) {
        m_leftOffset = static_cast<std::int32_t>(stream.ReadU32());
        m_rightOffset = static_cast<std::int32_t>(stream.ReadU32());
    }
}

CPageTemplateSet::CPageTemplateSet()
{
    InitFromPreferences();
}

void CPageTemplateSet::InitFromPreferences()
{
    InitFromPreferences(IPropertiesOwner::GetProgramSettings());
}

void CPageTemplateSet::InitFromPreferences(const IPropertiesOwner* program)
{
    if (program && program->GetPreferences())
        InitFromPaper(program->GetPrefInt(kPrefPageType), program->GetPrefInt(kPrefOrientation));
    else
        InitFromPaper(CPageTemplate::kLetter, CPageTemplate::kPortrait);
}

void CPageTemplateSet::InitFromPaper(std::int32_t paperKind, std::int32_t orientation)
{
    m_layoutMode = 1;
    m_paperKind = paperKind;
    m_orientation = orientation;
    if (paperKind < 0 || paperKind > 2 || orientation < 0 || orientation > 1)
        return;
    for (int i = 0; i < kFixedCount; ++i)
        m_fixed[static_cast<size_t>(i)].LoadBuiltIn(kFixedRows[orientation][paperKind][i]);
}

void CPageTemplateSet::SetTemplate(int i, const CPageTemplate& page)
{
    if (i < 0 || i >= kFixedCount)
        return;
    m_fixed[static_cast<size_t>(i)] = page;
    m_fixed[static_cast<size_t>(i)].m_slot = i;
}

CPageTemplate CPageTemplateSet::GetPageTemplate(int page) const
{
    page = std::max(page, 0);
    switch (m_layoutMode) {
    case 0:
    case 5: {
        if (m_recognized.empty())
            return CPageTemplate();
        CPageTemplate fitted = m_recognized[std::min(static_cast<size_t>(page), m_recognized.size() - 1)];
        if (m_layoutMode == 0)
            return fitted;
        const std::int32_t shortSide = m_paperKind == CPageTemplate::kA4 ? 75600 : 77724;
        const std::int32_t longSide = m_paperKind == CPageTemplate::kA4      ? 106920
                                      : m_paperKind == CPageTemplate::kLegal ? 128016
                                                                             : 100584;
        if (m_orientation != CPageTemplate::kLandscape) {
            fitted.SetWidthCentered(shortSide);
            fitted.SetHeightCentered(longSide);
        } else {
            fitted.SetHeightCentered(shortSide);
            fitted.SetWidthCentered(longSide);
        }
        fitted.SetPaper(m_paperKind, m_orientation);
        fitted.ApplyMarginOffsets();
        return fitted;
    }
    case 1:
        return m_fixed[kCentered];
    case 2:
        return m_fixed[page == 0 ? kHeader : kCentered];
    case 3:
        return m_fixed[page % 2 == 0 ? kLeft : kRight];
    case 4:
        return m_fixed[page == 0 ? kHeader : page % 2 == 1 ? kLeft : kRight];
    default:
        return CPageTemplate();
    }
}

void CPageTemplateSet::AddRecognizedPage(const CPageTemplate& page)
{
    CPageTemplate copy = page;
    CString format;
    format.LoadString(IDS_RECOGNIZED_PAGE);
    copy.m_name.Format(format.IsEmpty() ? "%d" : format.c_str(), static_cast<int>(m_recognized.size()) + 1);
    m_recognized.push_back(copy);
}

void CPageTemplateSet::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_layoutMode));
    stream.Write(static_cast<std::uint16_t>(m_paperKind));
    stream.Write(static_cast<std::uint16_t>(m_orientation));
    for (const CPageTemplate& page : m_fixed)
        page.Write(stream);
    stream.Write(static_cast<std::uint32_t>(m_recognized.size()));
    for (const CPageTemplate& page : m_recognized)
        page.Write(stream);
}

void CPageTemplateSet::Read(CScoreReadStream& stream)
{
    m_layoutMode = stream.ReadU16();
    m_paperKind = stream.ReadU16();
    m_orientation = stream.ReadU16();
    for (CPageTemplate& page : m_fixed)
        page.Read(stream, true);
    const std::uint32_t count = stream.ReadU32();
    // Each record takes bytes: a count beyond what is left is damage, not a reason to allocate.
    const auto left = static_cast<std::uint32_t>(std::max(0, stream.GetLimit() - stream.GetPosition()));
    if (stream.HasFailed() || count > left / kMinTemplateBytes) {
        if (!stream.HasFailed())
            VL_LOG_WARNING("page templates: %u recognized pages cannot fit in %u bytes", count, left);
        stream.SetFailed();
        m_recognized.clear();
        return;
    }
    m_recognized.assign(count, CPageTemplate());
    for (CPageTemplate& page : m_recognized)
        page.Read(stream, true);
    m_pageCounter = 0;
}
