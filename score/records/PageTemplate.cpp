/*
 * Describes pages by size, margins and paper in units of 1/9144 inch, and picks the description
 * that applies to a given page of a score. A set holds four fixed templates, loaded from a
 * built-in table by paper and orientation, and a growing list of recognized pages; its layout mode
 * decides which of them GetPageTemplate returns. Margin offsets are stored apart from the margins
 * and are added only to the copy handed out in mode 5. Reading depends on the stream's version,
 * which has to be set before any template is read.
 */
#include "score/records/PageTemplate.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <cstdint>

namespace {

// First of four consecutive strings: LoadBuiltIn adds a row's role, 0 to 3, so 24590 to 24593 have
// to stay in role order.
constexpr UINT IDS_DEFAULT_HEADER_PAGE = 24590;
constexpr UINT IDS_RECOGNIZED_PAGE = 24594;
constexpr UINT IDS_PORTRAIT = 61023;
constexpr UINT IDS_LANDSCAPE = 61024;
// Program preferences: page units (0 inches, otherwise metric), default page type and orientation.
constexpr UINT kPrefPageUnits = 48;
constexpr UINT kPrefPageType = 50;
constexpr UINT kPrefOrientation = 51;

struct BuiltInRow
{
    std::int32_t width, height, top, bottom, left, right, paper, orientation, role;
};

// Twelve portrait rows, then twelve landscape ones. kFixedRows refers to them by position, so
// inserting or moving a row means renumbering it there.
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

// With 25.4 mm to the inch, 360 units per mm and 9144 per inch describe the same unit, so metric
// and inch papers both have whole sizes: 210 mm is 75600 and 8.5 inches is 77724.
constexpr std::int64_t kUnitsPerInch = 9144;
constexpr std::int64_t kUnitsPerMm = 360;

// Takes results computed in 64 bits and saturates them, so an extreme size or offset stops at the
// 32-bit limit instead of wrapping round.
std::int32_t clampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Anything but landscape yields the portrait word, so callers test for a known orientation first.
CString orientationWord(std::int32_t orientation)
{
    CString word;
    word.LoadString(orientation == CPageTemplate::kLandscape ? IDS_LANDSCAPE : IDS_PORTRAIT);
    return word;
}

CString sizeText(std::int32_t width, std::int32_t height, bool metric)
{
    const double unit = metric ? static_cast<double>(kUnitsPerMm) : static_cast<double>(kUnitsPerInch);
    return vl::formatFixed(width / unit, 1) + " x " + vl::formatFixed(height / unit, 1) +
           (metric ? " mm" : " in.");
}

} // namespace

// All four margins take the default top margin. The name and the margin offsets are kept.
void CPageTemplate::ResetSize()
{
    const CPageTemplate fresh;
    m_width = fresh.m_width;
    m_height = fresh.m_height;
    m_top = m_bottom = m_left = m_right = fresh.m_top;
    m_paperKind = fresh.m_paperKind;
    m_orientation = fresh.m_orientation;
    m_slot = fresh.m_slot;
}

// A resolution of 0 leaves the size alone. For example, 2550 pixels at 300 dots per inch give 2550
// * 9144 / 300 = 77724, or 8.5 inches.
void CPageTemplate::SetSizeFromPixels(int widthPixels, int heightPixels, int dotsPerInch)
{
    if (dotsPerInch == 0)
        return;
    m_width = clampToInt32(std::int64_t{widthPixels} * kUnitsPerInch / dotsPerInch);
    m_height = clampToInt32(std::int64_t{heightPixels} * kUnitsPerInch / dotsPerInch);
}

// The offsets shrink and grow with the margins so that their proportion holds. Fractions are cut,
// so scaling down and up again need not restore a value: 6858 at 75 percent is 5143, not 5143.5.
void CPageTemplate::Scale(int percent)
{
    for (std::int32_t* value : {&m_width, &m_height, &m_top, &m_bottom, &m_left, &m_right, &m_topOffset,
                                &m_bottomOffset, &m_leftOffset, &m_rightOffset})
        *value = clampToInt32(std::int64_t{*value} * percent / 100);
    // The size no longer has to match a standard paper, so the kind turns custom, even at 100
    // percent.
    m_paperKind = kCustomPaper;
}

// Inches are the answer when there are no program settings or they have no preferences.
bool CPageTemplate::MetricUnits()
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPreferences() && program->GetPrefInt(kPrefPageUnits) != 0;
}

CString CPageTemplate::GetDescription() const
{
    return GetDescription(MetricUnits());
}

// The unit matters only for custom paper, since the named kinds print no size. The switch opens a
// bracket and leaves it open; the orientation step below closes it.
CString CPageTemplate::GetDescription(bool metric) const
{
    CString text = m_name;
    bool paper = true;
    switch (m_paperKind) {
    case kA4:
        text += " (A4";
        break;
    case kLetter:
        text += " (Letter";
        break;
    case kLegal:
        text += " (Legal";
        break;
    case kCustomPaper:
        if (metric) {
            CString size;
            // Whole millimetres, cut rather than rounded: a width of 75900 is 210.8 mm and shows
            // as 210.
            size.Format("%d x %d mm", m_width / 360, m_height / 360);
            text += " (" + size;
        } else {
            text += " (" + sizeText(m_width, m_height, false);
        }
        break;
    // No bracket was opened for this kind, so a known orientation has to bring its own pair.
    default:
        paper = false;
        break;
    }
    const bool known = m_orientation == kPortrait || m_orientation == kLandscape;
    if (paper)
        text += known ? ", " + orientationWord(m_orientation) + ")" : CString(")");
    else if (known)
        text += " (" + orientationWord(m_orientation) + ")";
    return text;
}

CString CPageTemplate::GetSizeDescription() const
{
    return GetSizeDescription(MetricUnits());
}

CString CPageTemplate::GetSizeDescription(bool metric) const
{
    CString suffix = m_paperKind == kA4       ? " (A4, "
                     : m_paperKind == kLetter ? " (Letter, "
                     : m_paperKind == kLegal  ? " (Legal, "
                                              : " (";
    const bool known = m_orientation == kPortrait || m_orientation == kLandscape;
    suffix += known ? orientationWord(m_orientation) + ")" : CString(")");
    // Neither a named paper nor a known orientation leaves just empty brackets, which are dropped
    // so that the size stands alone.
    if (suffix == " ()")
        suffix.Empty();
    return sizeText(m_width, m_height, metric) + suffix;
}

// A row outside the table changes nothing. Slot and margin offsets are not part of a row and keep
// their values. The name comes from the role: row 6 has role 2 and loads string 24592.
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

// Keeps the width between the margins and splits the rest evenly, so unequal margins become equal.
// From 77724 with margins of 6858 the content is 64008; at a new width of 100584 each margin
// becomes 18288. Content wider than the new page gives negative margins.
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

// Margins are not adjusted to the new size. With an orientation other than portrait or landscape
// only the two codes are stored and the old size stays.
void CPageTemplate::SetPaper(std::int32_t paperKind, std::int32_t orientation)
{
    m_paperKind = paperKind;
    m_orientation = orientation;
    if (orientation != kPortrait && orientation != kLandscape)
        return;
    // Letter sides are the starting point, so any kind other than A4 and Legal, custom paper
    // included, ends up with the Letter size.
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

// The offsets are not cleared, so a second call on the same object shifts the margins again.
// GetPageTemplate calls it on a copy for that reason.
void CPageTemplate::ApplyMarginOffsets()
{
    m_top += m_topOffset;
    m_bottom += m_bottomOffset;
    m_left += m_leftOffset;
    m_right += m_rightOffset;
}

// The slot only says where a template sits in a set, so it is made equal before the comparison and
// cannot cause a difference.
bool CPageTemplate::Equals(const CPageTemplate& other) const
{
    CPageTemplate copy = other;
    copy.m_slot = m_slot;
    return copy == *this;
}

namespace {

// A library file names its form by text, while Read decides by number. 576 lies below the 578 at
// which left and right offsets begin; 582 lies above it.
constexpr std::uint16_t kLibraryVersion007 = 576;
constexpr std::uint16_t kLibraryVersion008 = 582;

} // namespace

// An unknown header leaves the stream's version as it was, and a version of 0 then rejects the
// file. The library is emptied first, so a rejected file leaves it empty.
bool CPageTemplate::ReadLibrary(CScoreReadStream& stream, std::vector<CPageTemplate>& library)
{
    library.clear();
    const CString header = stream.ReadString();
    if (header == "VER 007")
        stream.SetVersion(kLibraryVersion007);
    else if (header == "VER 008")
        stream.SetVersion(kLibraryVersion008);
    const int count = stream.ReadU8();
    if (stream.HasFailed() || stream.GetVersion() == 0) {
        VL_LOG_WARNING("page layouts: %s is not a page layout library", stream.GetFileName().c_str());
        return false;
    }
    // One object serves all records. The older form has no left and right offsets, so these keep
    // their initial values here throughout.
    CPageTemplate scratch;
    for (int i = 0; i < count; ++i) {
        scratch.Read(stream, false);
        if (stream.HasFailed()) {
            VL_LOG_WARNING("page layouts: %s ends after %d of %d layouts", stream.GetFileName().c_str(), i,
                           count);
            break;
        }
        library.push_back(scratch);
    }
    // A cut-off file still counts as read if at least one whole record came through: with 5
    // announced and the third failing, two are kept. A count of 0 is a valid empty library.
    return !library.empty() || count == 0;
}

void CPageTemplate::WriteLibrary(CScoreWriteStream& stream, const std::vector<CPageTemplate>& library)
{
    // This header has to match what Write produces: all four offsets are written, and ReadLibrary
    // expects them only under this text.
    stream.WriteString("VER 008");
    // The count and the records written always agree, whatever the library holds.
    const size_t count = std::min(library.size(), kMaxLibrarySize);
    stream.Write(static_cast<std::uint8_t>(count));
    for (size_t i = 0; i < count; ++i)
        library[i].Write(stream);
}

// The field order and widths are those Read expects from version 578 on; a change here needs its
// counterpart there.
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

// Three forms exist. In a set before version 518 margins have 16 bits and there are no offsets; up
// to 577 only the top and bottom offsets follow; from 578 all four do. Offsets a form lacks keep
// the object's earlier values. Failure is not reported here, so the caller has to ask the stream.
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

// Returns the record's resolution, or 0 on failure. All eleven words are read and checked before a
// member is set, so a failed record leaves the template unchanged.
int CPageTemplate::ReadLegacy(CScoreReadStream& stream)
{
    std::uint16_t words[11];
    for (std::uint16_t& word : words)
        word = stream.ReadU16();
    if (stream.HasFailed())
        return 0;
    const int resolution = words[3];
    if (resolution == 0) {
        // No usable size: the record is damaged.
        VL_LOG_WARNING("page record: resolution 0");
        stream.SetFailed();
        return 0;
    }
    m_orientation = words[1] <= kNoOrientation ? words[1] : kNoOrientation;
    // Dots to 1/9144 inch: 75 dots at 300 give 2286. Even 65535 dots at resolution 1 give
    // 599252040, which fits 32 bits, so no clamping is needed.
    auto length = [resolution](std::uint16_t dots) {
        return static_cast<std::int32_t>(std::int64_t{dots} * kUnitsPerInch / resolution);
    };
    m_width = length(words[5]);
    m_height = length(words[6]);
    m_top = length(words[7]);
    m_bottom = length(words[8]);
    m_left = length(words[9]);
    m_right = length(words[10]);
    return resolution;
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

// Switches to layout mode 1 and stores the codes even when they are out of range; the fixed
// templates then stay as they are, since the codes index kFixedRows. Recognized pages are
// untouched.
void CPageTemplateSet::InitFromPaper(std::int32_t paperKind, std::int32_t orientation)
{
    m_layoutMode = 1;
    m_paperKind = paperKind;
    m_orientation = orientation;
    if (paperKind < 0 || paperKind > 2 || orientation < 0 || orientation > 1)
        return;
    // A4 portrait, for example, reads kFixedRows[0][1] = {1, 0, 2, 3}, so the centered template
    // gets row 1 with four margins of 6858.
    for (int i = 0; i < kFixedCount; ++i)
        m_fixed[static_cast<size_t>(i)].LoadBuiltIn(kFixedRows[orientation][paperKind][i]);
}

void CPageTemplateSet::SetTemplate(int i, const CPageTemplate& page)
{
    if (i < 0 || i >= kFixedCount)
        return;
    m_fixed[static_cast<size_t>(i)] = page;
    // The copied slot may name the place the page came from, so it is replaced by the new one.
    m_fixed[static_cast<size_t>(i)].m_slot = i;
}

// Pages count from 0 and negative numbers mean the first. Mode 2 uses the header template for page
// 0 and the centered one after it; mode 3 alternates, starting with left; mode 4 has the header on
// page 0, then left on page 1 and right on page 2. The result is a copy, so changing it does not
// affect the set.
CPageTemplate CPageTemplateSet::GetPageTemplate(int page) const
{
    page = std::max(page, 0);
    switch (m_layoutMode) {
    case 0:
    case 5: {
        if (m_recognized.empty())
            return CPageTemplate();
        // Pages past the end repeat the last one: with three recognized pages, page 7 uses index
        // 2.
        CPageTemplate fitted = m_recognized[std::min(static_cast<size_t>(page), m_recognized.size() - 1)];
        if (m_layoutMode == 0)
            return fitted;
        // These sides have to agree with those in SetPaper, which sets the size again below;
        // otherwise the margins would belong to a different size.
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
        // This has to follow the centering, which works out the content from the old size. The
        // offsets come last because centering replaces the margins they are added to.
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
    // The loaded string serves as the format and has to take one int. The number is the page's
    // position counted from 1, so the third page added gets 3.
    copy.m_name.Format(format.IsEmpty() ? "%d" : format.c_str(), static_cast<int>(m_recognized.size()) + 1);
    m_recognized.push_back(copy);
}

CPageTemplate CPageTemplateSet::GetLastRecognizedPage() const
{
    return m_recognized.empty() ? CPageTemplate() : m_recognized.back();
}

void CPageTemplateSet::AppendRecognizedPages(const CPageTemplateSet& other)
{
    // A copy first: the other set may be this one.
    const std::vector<CPageTemplate> pages = other.m_recognized;
    // Appended pages keep their names, so numbers given by AddRecognizedPage can occur twice.
    m_recognized.insert(m_recognized.end(), pages.begin(), pages.end());
}

void CPageTemplateSet::EnsureRecognizedPage(int i)
{
    if (m_recognized.empty() || i < 0)
        return;
    // Fills the gap with copies of the last page: with two pages and i = 4, three are added.
    while (m_recognized.size() <= static_cast<size_t>(i))
        m_recognized.push_back(m_recognized.back());
}

// Asking for a page past the end creates it and those before it. The pointer is valid only until
// the list grows again, so callers use it at once.
CPageTemplate* CPageTemplateSet::adjustable(int i)
{
    if (m_recognized.empty() || i < 0)
        return nullptr;
    EnsureRecognizedPage(i);
    return &m_recognized[static_cast<size_t>(i)];
}

// Changes the stored offset, not the margin itself; the sum is taken in 64 bits and saturates. The
// other three sides work alike.
void CPageTemplateSet::AdjustTopOffset(int i, std::int32_t delta)
{
    if (CPageTemplate* page = adjustable(i))
        page->m_topOffset = clampToInt32(std::int64_t{page->m_topOffset} + delta);
}

void CPageTemplateSet::AdjustBottomOffset(int i, std::int32_t delta)
{
    if (CPageTemplate* page = adjustable(i))
        page->m_bottomOffset = clampToInt32(std::int64_t{page->m_bottomOffset} + delta);
}

void CPageTemplateSet::AdjustLeftOffset(int i, std::int32_t delta)
{
    if (CPageTemplate* page = adjustable(i))
        page->m_leftOffset = clampToInt32(std::int64_t{page->m_leftOffset} + delta);
}

void CPageTemplateSet::AdjustRightOffset(int i, std::int32_t delta)
{
    if (CPageTemplate* page = adjustable(i))
        page->m_rightOffset = clampToInt32(std::int64_t{page->m_rightOffset} + delta);
}

// Each template turns to custom paper, but the set's own paper kind stays, so mode 5 still fits
// pages to that paper.
void CPageTemplateSet::Scale(int percent)
{
    for (CPageTemplate& page : m_recognized)
        page.Scale(percent);
    for (CPageTemplate& page : m_fixed)
        page.Scale(percent);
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
    // The smallest record takes 21 bytes, so 100 bytes left allow at most 4. Dividing the space
    // avoids the 32-bit overflow that multiplying a huge count could cause.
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
