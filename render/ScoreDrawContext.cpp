/*
 * Runs a drawing pass over a DC and keeps the map from laid-out pages and staff rows to device
 * coordinates. A pass goes from BeginDraw to EndDraw; between them the push and pop methods select
 * colours into the DC and give the earlier ones back. The geometry is built separately: Reset
 * empties it, AddPage places a page and sets the layout cursor, and AddStaff calls after it append
 * rows at that cursor. Drawers then choose a row with SelectStaff, and the step and position
 * conversions work from this current row, while the YTo methods go from a y back to a step. Zoom
 * is applied to staff heights when a row is added but to page rectangles when they are asked for,
 * so a new zoom needs the staves registered again.
 */
#include "render/ScoreDrawContext.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/gdi/DC.h"

#include <algorithm>
#include <cmath>

namespace {

struct ColourPreference
{
    UINT id;
    COLORREF fallback; // what the preference is registered with
};

// In the order of the colour slots.
constexpr ColourPreference kColourPreferences[CScoreDrawContext::kColourCount] = {
    {1552, 0x000000}, {1554, 0x000000}, {1555, 0x0000CC}, {1556, 0x00CC00}, {1557, 0xCC0000},
    {1558, 0x999999}, {1559, 0x999999}, {1560, 0x9999FF}, {1562, 0x99FF99}, {1563, 0xFF9999},
    {1564, 0x408080}, {1565, 0x00FFFF}, {1567, 0xFFD639}, {1566, 0xFFFFFF}, {1561, 0xC0FFFF},
    {1553, 0xFFAAFF}, {1568, 0xF9EDD7}, {1569, 0x808080},
};

// Step words and packed positions name their staff row in these bits.
constexpr int kStepSelectorMask = 0x2F0000;
// A selector equal to neither this nor kStepAbove picks the current row, in the conversions as in
// pickRow.
constexpr int kStepBelow = 0x10000;
constexpr int kStepAbove = 0x200000;
constexpr int kStepOwn = 0x80000;
// The position selectors are the step selectors moved up 8 bits (0x10000 becomes 0x1000000), so
// position >> 8 is a complete step word with its row still named.
constexpr int kPositionSelectorMask = 0x2F000000;
constexpr int kPositionBelow = 0x1000000;
constexpr int kPositionAbove = 0x20000000;

// Weighted mean of each of the four bytes, rounded down. Weights 1 and 2 over bytes 0 and 255 give
// 510 / 3 = 170. The weights must not add up to 0.
COLORREF mixBytes(COLORREF a, COLORREF b, int weightA, int weightB)
{
    COLORREF out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const DWORD ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * weightA + cb * weightB) / (weightA + weightB)) << shift;
    }
    return out;
}

} // namespace

CScoreDrawContext::CScoreDrawContext(const CETextStyleMgr* textStyles) : m_textStyles(textStyles) {}

CScoreDrawContext::~CScoreDrawContext() = default;

void CScoreDrawContext::loadColours()
{
    for (int i = 0; i < kColourCount; ++i)
        m_colours[i] = m_programSettings ? m_programSettings->GetPrefDword(kColourPreferences[i].id)
                                         : kColourPreferences[i].fallback;
}

// Starts a pass, first ending one still open so that its DC gets its state back. A null dc is
// accepted: the pushes and pops then do nothing. Colours are read anew here, so a changed
// preference shows from the next pass on.
void CScoreDrawContext::BeginDraw(CDC* dc, bool monochrome, bool cleanOutput)
{
    if (m_passDc)
        EndDraw();
    m_passDc = dc;
    m_savedDcState = dc ? dc->SaveDC() : 0;
    m_hdc = dc ? dc->GetSafeHdc() : nullptr;
    m_monochrome = monochrome;
    m_cleanOutput = cleanOutput;
    loadColours();
    // At zoom 1.0 the product 0.6 truncates to 0 and is raised to 1; at PrinterZoom(600), about
    // 6.36, it is 3.8 and becomes 3.
    m_lineWidth = std::max(static_cast<int>(m_zoom * 0.6), 1);
    ReleaseFonts();
}

void CScoreDrawContext::EndDraw()
{
    // Waiting staff lines still have to be drawn, so this comes before the DC is restored and
    // forgotten.
    EndStaffLines();
    // SaveDC answers 0 when it fails, and then there is no saved state to go back to.
    if (m_passDc && m_savedDcState > 0)
        m_passDc->RestoreDC(m_savedDcState);
    m_savedDcState = 0;
    // The pops do nothing from here on, so a drawer must pop what it pushed before the pass ends.
    m_passDc = nullptr;
    m_hdc = nullptr;
}

// The order of the tests is the precedence: background, highlighted event, highlighted, selected,
// hidden, then own or voice colour. A hidden element therefore never shows its own colour. A voice
// outside 0 to 3 falls back to the hidden or default colour.
COLORREF CScoreDrawContext::GetElementColor(int voice, signed char state, COLORREF ownColour) const
{
    // The top bit of the state makes it negative and overrides everything else, fading included.
    if (state < 0)
        return RGB(0, 0, 0);
    // Black-and-white output (paper without the print-colours preference) shows no voice colours.
    const bool byVoice = voice >= 0 && voice <= 3 && m_voiceColours && !m_monochrome;
    COLORREF colour;
    if (state & kStateBackground)
        colour = m_colours[kPageBackground];
    else if (state & kStateHighlightedEvent)
        colour = m_colours[kHighlightedEvent];
    else if (state & kStateHighlighted)
        colour = m_colours[kHighlighted];
    else if (state & kStateSelected)
        colour = m_colours[kSelected];
    else if (state & kStateHidden)
        colour = byVoice ? m_colours[kHiddenVoice1 + voice] : m_colours[kHidden];
    else if (!(state & kStateOwnColour) && byVoice)
        colour = m_colours[kVoice1 + voice];
    else
        colour = (state & kStateOwnColour) ? ownColour : m_colours[kDefault];
    constexpr int kNoFade = kStateSelected | kStateHighlighted | kStateFullStrength | kStateBackground;
    // Without one of these bits the colour is one part to two of page background: black on a white
    // page becomes 170 in each channel. kStateHighlightedEvent is not among them, so it fades
    // unless another bit prevents it.
    if (!(state & kNoFade))
        colour = mixBytes(colour, m_colours[kPageBackground], 1, 2);
    return colour;
}

COLORREF CScoreDrawContext::GetFaintColor() const
{
    // Black as default colour on a white page gives 255 * 7 / 8 = 223 in each channel.
    return mixBytes(m_colours[kPageBackground], m_colours[kDefault], 7, 1);
}

void CScoreDrawContext::PushPen(COLORREF colour, int width, int style)
{
    if (!m_passDc)
        return;
    auto pen = std::make_unique<CPen>();
    if (!pen->CreatePen(style, width, colour))
        return;
    CPen* previous = m_passDc->SelectObject(pen.get());
    // The entry owns the new pen and so keeps it alive for as long as the DC has it selected.
    m_penStack.push_back({previous, std::move(pen)});
}

void CScoreDrawContext::PushBrush(COLORREF colour)
{
    if (!m_passDc)
        return;
    auto brush = std::make_unique<CBrush>();
    if (!brush->CreateSolidBrush(colour))
        return;
    CBrush* previous = m_passDc->SelectObject(brush.get());
    m_brushStack.push_back({previous, std::move(brush)});
}

void CScoreDrawContext::PushTextColor(COLORREF colour)
{
    if (!m_passDc)
        return;
    m_textColourStack.push_back(m_passDc->SetTextColor(colour));
}

void CScoreDrawContext::PushColor(COLORREF colour)
{
    // GDI draws a solid pen of width 0 one pixel wide whatever the mapping. Each call adds one
    // entry to the pen, brush and text colour stacks, which PopElementColors(1) takes off again.
    PushPen(colour, 0, PS_SOLID);
    PushBrush(colour);
    PushTextColor(colour);
}

void CScoreDrawContext::PushElementColors(signed char state, int voice, COLORREF ownColour)
{
    PushColor(GetElementColor(voice, state, ownColour));
}

void CScoreDrawContext::PushRop(int mode)
{
    if (!m_passDc)
        return;
    m_ropStack.push_back(m_passDc->SetROP2(mode));
}

void CScoreDrawContext::PopPens(int n)
{
    for (; m_passDc && n > 0 && !m_penStack.empty(); --n) {
        // The previous pen goes back in first, because pop_back deletes the created one and GDI
        // does not delete a pen that is still selected.
        m_passDc->SelectObject(m_penStack.back().previous);
        m_penStack.pop_back();
    }
}

void CScoreDrawContext::PopBrushes(int n)
{
    for (; m_passDc && n > 0 && !m_brushStack.empty(); --n) {
        m_passDc->SelectObject(m_brushStack.back().previous);
        m_brushStack.pop_back();
    }
}

void CScoreDrawContext::PopTextColors(int n)
{
    for (; m_passDc && n > 0 && !m_textColourStack.empty(); --n) {
        m_passDc->SetTextColor(m_textColourStack.back());
        m_textColourStack.pop_back();
    }
}

void CScoreDrawContext::PopRops(int n)
{
    for (; m_passDc && n > 0 && !m_ropStack.empty(); --n) {
        m_passDc->SetROP2(m_ropStack.back());
        m_ropStack.pop_back();
    }
}

void CScoreDrawContext::PopElementColors(int n)
{
    PopTextColors(n);
    PopBrushes(n);
    PopPens(n);
}

// ---- Page and staff geometry ----

int CScoreDrawContext::scaled(int layoutUnits) const
{
    // Truncates toward zero: 3600 layout units at zoom 1.5 are 54 device units, and 3650 are 54
    // too.
    return static_cast<int>(layoutUnits * m_zoom / 100.0);
}

// Empties the geometry for a new layout but keeps memory for reuse: the staff lists go to
// m_spareStaves and the row map keeps its entries. Record pointers handed out earlier are invalid
// afterwards.
void CScoreDrawContext::Reset(int pageViewMode)
{
    for (PageRecord& page : m_pages) {
        page.staves.clear();
        m_spareStaves.push_back(std::move(page.staves));
    }
    m_pages.clear();
    // Must run before m_registeredStaves is zeroed, as it compares with the layout just ended.
    // After 100 registered rows the map is dropped once it holds more than 264 entries.
    if (m_staffMap.size() > 2 * m_registeredStaves + 64)
        m_staffMap.clear();
    // The new number makes all kept map entries stale at once. 0 is skipped because it is the
    // value of a default StaffSlot.
    if (++m_registration == 0)
        m_registration = 1;
    m_registeredStaves = 0;
    m_pageMap.clear();
    m_currentX = 0;
    m_runningY = 0;
    m_nextPageX = m_nextPageY = pageViewMode == 4 ? 0 : 3600;
    m_canvasHeight = m_canvasWidth = 0;
    m_rowHeight = m_rowCount = 0;
    m_pageViewMode = pageViewMode;
    m_currentPage = 0;
    m_currentStaff = -1;
    m_currentStaffKey = nullptr;
}

// Places the page at the next free spot, in layout units, puts the cursor inside its margins and
// headers, and then works out the spot for the following page from the view mode.
void CScoreDrawContext::AddPage(const CLayoutPage* page, int width, int height, int leftMargin, int topMargin,
                                int fourthMargin, int thirdMargin, int headerHeight1, int headerHeight2,
                                bool rowEnding)
{
    m_currentX = m_nextPageX + leftMargin;
    m_runningY = m_nextPageY + topMargin + headerHeight1 + headerHeight2;
    m_currentPage = static_cast<int>(m_pages.size());
    m_currentStaff = -1;
    m_pageMap[page] = m_currentPage;
    PageRecord record;
    if (!m_spareStaves.empty()) {
        // The list is empty but still has its capacity.
        record.staves = std::move(m_spareStaves.back());
        m_spareStaves.pop_back();
    }
    record.rect = CRect(m_nextPageX, m_nextPageY, m_nextPageX + width, m_nextPageY + height);
    record.margins = {topMargin, leftMargin, thirdMargin, fourthMargin};
    m_pages.push_back(std::move(record));
    m_canvasHeight = std::max(m_canvasHeight, m_nextPageY + height);
    m_canvasWidth = std::max(m_canvasWidth, m_nextPageX + width);
    m_rowHeight = std::max(m_rowHeight, height);
    ++m_rowCount;

    const int gap = 3 * kPageGap;
    // Mode 0 lays pages in one row, 1 and 3 in one column, 2 in rows of up to two, and 4 puts
    // every page at the origin. In mode 0 a first page 21000 wide starts at 3600 and the second at
    // 3600 + 1371 + 21000 = 25971.
    switch (m_pageViewMode) {
    case 0:
        m_nextPageX += gap + width;
        break;
    case 1:
    case 3:
        m_nextPageY += gap + m_rowHeight;
        m_rowHeight = 0;
        break;
    case 2:
        if (rowEnding || m_rowCount >= 2) {
            m_nextPageX = 3600;
            // m_rowHeight is the tallest page of the row, so the next row clears both.
            m_nextPageY += gap + m_rowHeight;
            m_rowHeight = m_rowCount = 0;
        } else {
            m_nextPageX += gap + width;
        }
        break;
    case 4:
        m_nextPageX = m_nextPageY = 0;
        m_rowHeight = m_rowCount = 0;
        break;
    default:
        break;
    }
}

// Appends a row to the current page and moves the running y past it. Heights are stored in device
// units at the present zoom. Rows must come from top to bottom, since pickRow and GetStaffStepAtY
// take list neighbours as the rows above and below.
void CScoreDrawContext::AddStaff(int staffIndex, const CLineStaff* row, int xOffset, int spaceAbove,
                                 int lineSpacing, int spaceBelow, int rowCount, bool join, bool pass,
                                 bool firstRow, bool lastRow, bool partial,
                                 const std::vector<std::pair<int, int>>& ranges, int topStep, int bottomStep)
{
    if (m_pages.empty())
        return; // a staff belongs to a page; none is registered yet
    PageRecord& page = m_pages[m_currentPage];
    m_currentStaff = static_cast<int>(page.staves.size());
    m_staffMap[row] = StaffSlot{m_currentPage, m_currentStaff, m_registration};
    ++m_registeredStaves;
    m_runningY += spaceAbove;

    const double z = m_zoom / 100.0;
    StaffRecord r;
    // Scaled from the running layout total, so truncation does not add up from row to row.
    r.topY = static_cast<int>(m_runningY * z);
    r.space = static_cast<int>(lineSpacing * z);
    // Keeps the space at 2 or more at small zooms, so steps stay apart; exactSpace below is not
    // raised.
    if (r.space < 3)
        r.space = 2;
    r.exactSpace = lineSpacing * z;
    // Stays in layout units, unlike the heights, because ToDeviceX applies the zoom later.
    r.x = m_currentX + xOffset;
    r.spaceAbove = static_cast<int>(spaceAbove * z);
    r.spaceBelow = static_cast<int>(spaceBelow * z);
    r.rowCount = rowCount;
    r.topStep = topStep;
    r.bottomStep = bottomStep;
    r.partial = partial;
    r.ranges = ranges;
    r.flags = (join ? kJoinsAbove : 0) | (pass ? kPassesThrough : 0) | (firstRow ? kFirstRow : 0) |
              (lastRow ? kLastRow : 0);
    r.staffIndex = staffIndex;
    page.staves.push_back(std::move(r));

    // Two steps make one line space: 8 steps at a spacing of 200 advance 800, plus the space
    // below. The product is taken in 64 bits so that it cannot overflow.
    m_runningY +=
        static_cast<int>(static_cast<long long>(topStep - bottomStep) * lineSpacing / 2) + spaceBelow;
}

void CScoreDrawContext::SelectStaff(const CLineStaff* row)
{
    // A row the context was never given has no record: it draws nowhere rather than over the first row
    // of the first page, and the map keeps no entry for it.
    const auto found = m_staffMap.find(row);
    // An entry from an earlier registration holds indexes into pages that Reset has cleared.
    if (found != m_staffMap.end() && found->second.registration == m_registration) {
        m_currentPage = found->second.page;
        m_currentStaff = found->second.staff;
    } else {
        m_currentStaff = -1;
    }
    // Kept even for an unregistered row, so GetCurrentStaffId can name a row while CurrentStaff is
    // null.
    m_currentStaffKey = row;
}

bool CScoreDrawContext::IsStaffRegistered(const CLineStaff* row) const
{
    const auto found = row ? m_staffMap.find(row) : m_staffMap.end();
    return found != m_staffMap.end() && found->second.registration == m_registration;
}

// Null for an index out of range, including the -1 that stands for no current page or staff. The
// pointer leads into a vector, so do not hold it across AddStaff, AddPage or Reset.
const CScoreDrawContext::StaffRecord* CScoreDrawContext::recordAt(int page, int staff) const
{
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        return nullptr;
    const auto& staves = m_pages[page].staves;
    if (staff < 0 || staff >= static_cast<int>(staves.size()))
        return nullptr;
    return &staves[staff];
}

const CScoreDrawContext::StaffRecord* CScoreDrawContext::CurrentStaff() const
{
    return recordAt(m_currentPage, m_currentStaff);
}

const CScoreDrawContext::PageRecord* CScoreDrawContext::GetPage(int index) const
{
    return index >= 0 && index < static_cast<int>(m_pages.size()) ? &m_pages[index] : nullptr;
}

int CScoreDrawContext::IndexOfPage(const CLayoutPage* page) const
{
    auto it = m_pageMap.find(page);
    return it == m_pageMap.end() ? -1 : it->second;
}

void CScoreDrawContext::BeginPage(const CLayoutPage* page)
{
    // An unregistered page gives -1, which GetPage and recordAt answer with null.
    m_currentPage = IndexOfPage(page);
    m_currentStaff = -1;
    m_currentStaffKey = nullptr;
}

// SelectStaff leaves the x origin alone; this moves it to the selected row's start. Without a
// current staff the old x stays.
void CScoreDrawContext::UpdateStaffGeometry()
{
    if (const StaffRecord* r = CurrentStaff())
        m_currentX = r->x;
}

int CScoreDrawContext::GetStaffSpace() const
{
    const StaffRecord* r = CurrentStaff();
    return r ? r->space : 2;
}

// Finds the row a selector means, relative to the current one. Past either end of the page it
// returns the first or last row with a device shift of that row's space above or below, so the
// missing neighbour still gets a place outside the staves.
const CScoreDrawContext::StaffRecord* CScoreDrawContext::pickRow(bool below, bool above, int* shift) const
{
    *shift = 0;
    if (!CurrentStaff())
        return nullptr;
    const auto& staves = m_pages[m_currentPage].staves;
    int row = m_currentStaff + (below ? 1 : 0) - (above ? 1 : 0);
    if (row < 0) {
        row = 0;
        *shift = -staves[0].spaceAbove;
    } else if (row >= static_cast<int>(staves.size())) {
        row = static_cast<int>(staves.size()) - 1;
        *shift = staves[row].spaceBelow;
    }
    return &staves[row];
}

// Without a current staff the conversions answer 0: drawers only convert after selecting a staff.
int CScoreDrawContext::StepToY(int step) const
{
    int shift;
    const int selector = step & kStepSelectorMask;
    const StaffRecord* r = pickRow(selector == kStepBelow, selector == kStepAbove, &shift);
    if (!r)
        return 0;
    // Steps rise while y falls: with topStep 40, step 36 and a space of 10 the result is 4 * 10 /
    // 2 = 20 below topY. Only the low 16 bits are the step.
    return static_cast<int>(static_cast<long long>(r->topStep - (step & 0xFFFF)) * r->space / 2) + r->topY +
           shift;
}

// The low byte of a position lifts it by a fraction of half a space, 255 being the whole half.
// With a space of 10, a fraction of 128 lifts by 5 * 128 / 255 = 2.
int CScoreDrawContext::PositionToY(int position) const
{
    int shift;
    const int selector = position & kPositionSelectorMask;
    const StaffRecord* r = pickRow(selector == kPositionBelow, selector == kPositionAbove, &shift);
    if (!r)
        return 0;
    // The step conversion applies the shift beyond the first or last row once.
    return StepToY(position >> 8) - (r->space / 2) * (position & 255) / 255;
}

double CScoreDrawContext::StepToYExact(int step) const
{
    int shift;
    const int selector = step & kStepSelectorMask;
    const StaffRecord* r = pickRow(selector == kStepBelow, selector == kStepAbove, &shift);
    if (!r)
        return 0;
    // Uses the spacing before truncation, so results can differ from StepToY by more the further
    // the step is from the top line; topY itself is a whole number in both.
    return r->topY + (r->topStep - (step & 0xFFFF)) * r->exactSpace * 0.5 + shift;
}

double CScoreDrawContext::PositionToYExact(int position) const
{
    int shift;
    const int selector = position & kPositionSelectorMask;
    const StaffRecord* r = pickRow(selector == kPositionBelow, selector == kPositionAbove, &shift);
    if (!r)
        return 0;
    // The lift is computed in integers, so it moves by whole device units; just the step part is
    // fractional.
    const int half = static_cast<int>(r->exactSpace * 0.5);
    return StepToYExact(position >> 8) - half * (position & 255) / 255;
}

int CScoreDrawContext::YToStep(int y, int page, int staff) const
{
    const StaffRecord* r = recordAt(page, staff);
    if (!r)
        return 0;
    const double h = std::max(r->space * 0.5, 1.0);
    const int steps = static_cast<int>((y - r->topY) / h + 0.5);
    // The cast truncates toward zero, which above the top line rounds the wrong way, so 1 is added
    // there. With a space of 10 and y 8 above topY, -1.6 + 0.5 truncates to -1 and the answer is
    // topStep + 2. The result carries no row selector.
    return (r->topStep - steps + (y < r->topY ? 1 : 0)) & 0xFFFF;
}

int CScoreDrawContext::YToLineStep(int y, int page, int staff) const
{
    const StaffRecord* r = recordAt(page, staff);
    if (!r)
        return 0;
    const double h = std::max(static_cast<double>(r->space), 1.0);
    const int lines = static_cast<int>((y - r->topY) / h + 0.5);
    // Counts whole spaces of two steps, so at or below the top line the answer stays on lines: 23
    // below topY with a space of 10 gives 2 lines, topStep - 4.
    return (r->topStep - 2 * lines + (y < r->topY ? 1 : 0)) & 0xFFFF;
}

// Turns a y into a step word that names its row, ready for StepToY. The row above is tried first
// and so wins when both neighbours qualify; preferred is kStepAbove or kStepBelow and makes that
// neighbour easier to reach.
int CScoreDrawContext::GetStaffStepAtY(int y, bool allowNeighbour, int preferred) const
{
    const int p = m_currentPage, s = m_currentStaff;
    const int own = YToStep(y, p, s);
    const StaffRecord* r = recordAt(p, s);
    if (!allowNeighbour || !r)
        return own | kStepOwn;
    const auto& staves = m_pages[p].staves;
    // The flag and the consecutive staffIndex both have to agree, as the page's list also holds
    // the rows of other lines.
    if (s > 0 && !(r->flags & kFirstRow) && staves[s - 1].staffIndex == r->staffIndex - 1) {
        const int above = YToStep(y, p, s - 1);
        // Higher steps lie higher up, so the row above is taken once y is over its step 32768, or,
        // when preferred, once y is over step 32776 of the current row.
        if ((preferred == kStepAbove && own > 32776) || above > 32768)
            return above | kStepAbove;
    }
    if (s + 1 < static_cast<int>(staves.size()) && !(r->flags & kLastRow) &&
        staves[s + 1].staffIndex == r->staffIndex + 1) {
        const int below = YToStep(y, p, s + 1);
        if (preferred == kStepBelow && own < 32768)
            return below | kStepBelow;
        // The mirror case: y has to lie under step 32776 of the row below.
        if (below < 32776)
            return below | kStepBelow;
    }
    return own | kStepOwn;
}

int CScoreDrawContext::GetStaffLineStepAtY(int y) const
{
    return YToLineStep(y, m_currentPage, m_currentStaff) | kStepOwn;
}

bool CScoreDrawContext::IsOutsideStaffRanges(const StaffRecord& staff, int x)
{
    if (!staff.partial)
        return false;
    // Both ends of a range count as inside. A partial staff with no ranges is outside everywhere.
    return std::none_of(staff.ranges.begin(), staff.ranges.end(),
                        [x](const std::pair<int, int>& r) { return x >= r.first && x <= r.second; });
}

// The point is in layout units, as the stored rectangles are unscaled. Right and bottom edges are
// exclusive, and where pages overlap, as in view mode 4, the first one wins.
int CScoreDrawContext::PageAtPoint(CPoint point) const
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const CRect& r = m_pages[i].rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// The unchecked queries of old read past the page list for a bad index; these answer zeros as well.
CPoint CScoreDrawContext::GetPageOriginScaled(int index) const
{
    return GetPageOrigin(index);
}

CPoint CScoreDrawContext::GetPageOriginUnscaled(int index) const
{
    const PageRecord* page = GetPage(index);
    return page ? CPoint(page->rect.left, page->rect.top) : CPoint(0, 0);
}

CPoint CScoreDrawContext::GetPageOrigin(int index) const
{
    const PageRecord* page = GetPage(index);
    return page ? CPoint(scaled(page->rect.left), scaled(page->rect.top)) : CPoint(0, 0);
}

CRect CScoreDrawContext::GetPageRect(int index) const
{
    const PageRecord* page = GetPage(index);
    if (!page)
        return CRect(0, 0, 0, 0);
    const CRect& r = page->rect;
    return CRect(scaled(r.left), scaled(r.top), scaled(r.right), scaled(r.bottom));
}

CRect CScoreDrawContext::GetPageRectWithGap(int index) const
{
    const PageRecord* page = GetPage(index);
    if (!page)
        return CRect(0, 0, 0, 0);
    const CRect& r = page->rect;
    const int gap = scaled(kPageGap);
    // Extends to the right and bottom by one kPageGap, a third of the distance AddPage leaves
    // between pages, so neighbouring results do not meet there.
    return CRect(scaled(r.left), scaled(r.top), gap + scaled(r.right) + 1, gap + scaled(r.bottom) + 1);
}
