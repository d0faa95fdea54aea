#pragma once
// The marks the score view's rulers show for the cursor's page and line, worked out from the laid-out
// score alone: where each stands, which ruler holds it, and the id a released mark comes back with (its
// kind in bits 8-15, a row index in bits 0-7).

#include "edit/LayoutCommands.h"
#include "view/Ruler.h"

#include <cstdint>
#include <vector>

class CLayoutLine;
class CLayoutPage;
class CPart;

namespace vl::view {

struct RulerGuide
{
    Ruler::Orientation ruler = Ruler::kHorizontal;
    Ruler::Mark mark;
};

class RulerGuides
{
public:
    enum Kind : std::uint32_t {
        kLineLeft = static_cast<std::uint32_t>(vl::edit::LayoutMark::lineLeft),
        kLineRight = static_cast<std::uint32_t>(vl::edit::LayoutMark::lineRight),
        kNamesOffset = static_cast<std::uint32_t>(vl::edit::LayoutMark::namesOffset),
        kTopSpace = static_cast<std::uint32_t>(vl::edit::LayoutMark::topSpace),
        kRowTop = static_cast<std::uint32_t>(vl::edit::LayoutMark::rowTop),
        kRowSpacing = static_cast<std::uint32_t>(vl::edit::LayoutMark::rowSpacing),
        kRowSpaceBelow = static_cast<std::uint32_t>(vl::edit::LayoutMark::rowSpaceBelow),
        kTopMargin = static_cast<std::uint32_t>(vl::edit::LayoutMark::topMargin),
        kBottomMargin = static_cast<std::uint32_t>(vl::edit::LayoutMark::bottomMargin),
        kTitleOffset = static_cast<std::uint32_t>(vl::edit::LayoutMark::titleOffset),
        kComposerOffset = static_cast<std::uint32_t>(vl::edit::LayoutMark::composerOffset),
        kLeftMargin = static_cast<std::uint32_t>(vl::edit::LayoutMark::leftMargin),
        kRightMargin = static_cast<std::uint32_t>(vl::edit::LayoutMark::rightMargin),
    };
    // Row marks carry the row index in their id's low byte.
    static constexpr int kMaxMarkedRows = 256;

    static std::uint32_t kindOf(std::uint32_t id) { return id & 0xFF00; }
    static int rowOf(std::uint32_t id) { return static_cast<int>(id & 0xFF); }

    // The line's indents and names offset, the header spacings of its page, its top space and each row's
    // top, bottom and (the last row) space below. `partNames` is how part names show (document setting
    // 8240): the names offset shows wherever names do.
    static std::vector<RulerGuide> ofLine(const CLayoutPage& page, CLayoutLine& line, const CPart& part,
                                          int partNames);
    // In full-page display: the page's four margins, where the part's pages follow the scanned ones.
    static std::vector<RulerGuide> ofFullPage(const CLayoutPage& page, const CPart& part);
    // Puts the marks on their rulers.
    static void addTo(const std::vector<RulerGuide>& guides, Ruler& vertical, Ruler& horizontal);
};

} // namespace vl::view
