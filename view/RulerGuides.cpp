/*
 * Works out where the rulers' marks stand, in document units, from a laid-out page and line, and
 * hands them to the two rulers. ofLine gathers the marks of one line, its page's headers and its
 * staff rows, while ofFullPage gathers the page margins; both return plain lists and change no
 * ruler. addTo then sends each mark to the ruler it names, without clearing what that ruler
 * already holds. A row mark's id is its kind plus the row index, which kindOf and rowOf take apart
 * again.
 */
#include "view/RulerGuides.h"

#include "score/Part.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <utility>

namespace vl::view {

namespace {

constexpr COLORREF kRulerSystemColour = 0;
// COLORREF keeps red in the low byte and blue in the third, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr COLORREF kRulerTopFill = 0x0000FF, kRulerTopShadow = 0x000033, kRulerTopLight = 0xCCCCFF;
constexpr COLORREF kRulerBottomFill = 0xFF0000, kRulerBottomShadow = 0x330000, kRulerBottomLight = 0xFFCCCC;
// The part's layout mode under which its pages take the scanned pages' margins.
constexpr std::int32_t kRulerScannedPagesLayout = 5;

// Marks stand on the page: never before its edge.
RulerGuide rulerGuide(Ruler::Orientation ruler, LONG position, std::uint32_t id, BYTE side, BYTE style,
                      COLORREF fill = kRulerSystemColour, COLORREF shadow = kRulerSystemColour,
                      COLORREF light = kRulerSystemColour)
{
    // Mark is filled by field order, with light, shadow and fill reversed against this function's
    // parameters; swapped colours would still compile.
    return {ruler, {side, style, light, shadow, fill, id, std::max<LONG>(position, 0)}};
}

// Part names show on every line (settings 0, 2, 4) or on the part's first line alone (1, 3).
bool rulerShowsNames(int partNames, bool firstLine)
{
    return partNames == 0 || partNames == 2 || partNames == 4 ||
           ((partNames == 1 || partNames == 3) && firstLine);
}

} // namespace

std::vector<RulerGuide> RulerGuides::ofLine(const CLayoutPage& page, CLayoutLine& line, const CPart& part,
                                            int partNames)
{
    constexpr auto kVertical = Ruler::kVertical, kHorizontal = Ruler::kHorizontal;
    // Both positions count from the page's left edge: a width of 2100, a right margin of 150 and a
    // right indent of 50 put the right mark at 1900.
    std::vector<RulerGuide> guides = {
        rulerGuide(kHorizontal, page.m_left + line.GetLeftIndent(), kLineLeft, 1, 0),
        rulerGuide(kHorizontal, page.m_width - page.m_right - line.GetRightIndent(), kLineRight, 1, 0)};
    if (rulerShowsNames(partNames, page.IsFirstPageOfPart() && page.IsFirstLine(&line)))
        guides.push_back(rulerGuide(kHorizontal, page.m_left + line.GetNamesOffset(), kNamesOffset, 0, 0));
    // The composer mark adds the title height to its own. With a top margin of 100, title 80 and
    // parameter 2 at 10, the title mark is at 190; composer 40 and parameter 3 at 5 give 225. A
    // height of zero gives no mark.
    const LONG title = page.GetTitleHeight(), composer = page.GetComposerHeight();
    if (title > 0)
        guides.push_back(rulerGuide(kVertical, static_cast<LONG>(part.GetParam(2)) + title + page.m_top,
                                    kTitleOffset, 0, 1));
    if (composer > 0)
        guides.push_back(rulerGuide(kVertical,
                                    static_cast<LONG>(part.GetParam(3)) + composer + title + page.m_top,
                                    kComposerOffset, 0, 1));
    guides.push_back(rulerGuide(kVertical, line.GetTop() + line.GetTopSpace(), kTopSpace, 1, 1));
    // The index is added to the kind and has only the low byte to itself: index 256 would spill
    // into the kind bits.
    const int rows = std::min(line.GetRowCount(), kMaxMarkedRows);
    for (int i = 0; i < rows; ++i) {
        const CLineStaff* row = line.GetRow(i);
        const LONG top = line.GetStaffRowY(row);
        const LONG bottom = top + row->GetStaffHeight();
        const auto index = static_cast<std::uint32_t>(i);
        guides.push_back(rulerGuide(kVertical, top, kRowTop + index, 1, 0, kRulerTopFill, kRulerTopShadow,
                                    kRulerTopLight));
        guides.push_back(rulerGuide(kVertical, bottom, kRowSpacing + index, 0, 0, kRulerBottomFill,
                                    kRulerBottomShadow, kRulerBottomLight));
        if (i == line.GetRowCount() - 1)
            guides.push_back(rulerGuide(kVertical, bottom + row->GetSpaceBelow(), kRowSpaceBelow + index, 1,
                                        0, kRulerTopFill, kRulerTopShadow, kRulerTopLight));
    }
    return guides;
}

std::vector<RulerGuide> RulerGuides::ofFullPage(const CLayoutPage& page, const CPart& part)
{
    if (part.GetPageTemplates().GetLayoutMode() != kRulerScannedPagesLayout)
        return {};
    return {rulerGuide(Ruler::kVertical, page.m_top, kTopMargin, 1, 0),
            rulerGuide(Ruler::kVertical, page.m_height - page.m_bottom, kBottomMargin, 1, 0),
            rulerGuide(Ruler::kHorizontal, page.m_left, kLeftMargin, 1, 0),
            rulerGuide(Ruler::kHorizontal, page.m_width - page.m_right, kRightMargin, 1, 0)};
}

void RulerGuides::addTo(const std::vector<RulerGuide>& guides, Ruler& vertical, Ruler& horizontal)
{
    for (const RulerGuide& guide : guides) {
        const Ruler::Mark& m = guide.mark;
        (guide.ruler == Ruler::kVertical ? vertical : horizontal)
            .AddRulerMarkColored(m.position, m.id, m.side, m.style, m.fill, m.shadow, m.light);
    }
}

} // namespace vl::view
