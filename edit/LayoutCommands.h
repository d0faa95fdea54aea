#pragma once
// Commands on the layout's lengths as the rulers' marks set them: a line's indents, part-names offset and
// top space, a row's space above and below and its line spacing, the first page's title and composer
// offsets, and a page's margins. Each is one "Change position" step and clears the score's scanned-layout
// flag where a length of the scanned pages no longer holds.

#include "edit/EditContext.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <optional>

class CLayoutLine;
class CLayoutPage;
class CLineStaff;
class CPart;
class IProgressSink;

namespace vl::edit {

enum class LineSide { left, right };

/// Whether the line keeps width for its music with its left or right indent's mark at `position` on the
/// page.
bool indentLeavesRoom(const CLayoutPage& page, const CLayoutLine& line, LineSide side, LONG position);

/// The line's left or right indent; with `keepWidths` ("Minimize reformating") every other line and system
/// of the part keeps its width, else the scanned-layout flag goes. Progress moves through two steps.
void setLineIndent(const CEditContext& context, CPart& part, CLayoutLine& line, LineSide side, LONG indent,
                   bool keepWidths, IProgressSink* progress);

void setNamesOffset(const CEditContext& context, CLayoutLine& line, LONG offset);
/// The space above the line's first staff (never below 0).
void setLineTopSpace(const CEditContext& context, CLayoutLine& line, LONG space);

/// The row moved down by `moved`: its space above grows by as much, shared half and half with the space
/// below the row before it (never below 0).
void moveRow(const CEditContext& context, CLayoutLine& line, int rowIndex, LONG moved);
/// The space below the row (never below 0).
void setRowSpaceBelow(const CEditContext& context, const CLineStaff& row, LONG space);
/// The row's line spacing from its height from top to bottom line (a one-line staff keeps its spacing).
void setRowHeight(const CEditContext& context, const CLineStaff& row, LONG height);

/// The first page's title (`second` false) or composer offset below its place (never below 0).
void setTitleOffset(const CEditContext& context, CPart& part, bool composer, LONG offset);

enum class PageMargin { top, bottom, left, right };

/// Whether the page keeps room for music, across and down, with the margin's mark at `position`.
bool marginLeavesRoom(const CLayoutPage& page, PageMargin margin, LONG position);
/// How far the margin's mark at `position` lies inside the page's margin: what moveMargin grows it by.
std::int32_t marginMovedBy(const CLayoutPage& page, PageMargin margin, LONG position);

/// A margin of the part's page `pageIndex` grows by `delta`; the lines are laid out anew (sideways with
/// `keepWidths` their widths kept).
void moveMargin(const CEditContext& context, CPart& part, int pageIndex, PageMargin margin,
                std::int32_t delta, bool keepWidths);

/// The lengths the rulers' marks set, by the kind a mark's id carries in bits 8 to 15.
enum class LayoutMark : std::uint32_t {
    lineLeft = 0x100,
    lineRight = 0x200,
    namesOffset = 0x300,
    topSpace = 0x400,
    rowTop = 0x500,
    rowSpacing = 0x600,
    rowSpaceBelow = 0x700,
    topMargin = 0x800,
    bottomMargin = 0x900,
    titleOffset = 0xA00,
    composerOffset = 0xB00,
    leftMargin = 0xC00,
    rightMargin = 0xD00,
};

/// The page margin a mark moves, if any.
std::optional<PageMargin> marginOf(LayoutMark mark);

/// Where a mark's position is measured: the part with the page and line on show (null where there is
/// none: a mark measured from it then changes nothing; the line's top space and the row marks need the
/// line alone).
struct LayoutMarkPlace
{
    CPart* part = nullptr;
    CLayoutPage* page = nullptr;
    CLayoutLine* line = nullptr;
};

/// Whether the mark at `position` leaves the line width for its music and the page room for it.
bool markLeavesRoom(const LayoutMarkPlace& place, LayoutMark mark, LONG position);

/// What the mark at `position` sets, measured from where that length begins (a row mark's on row
/// `rowIndex` of the line), through the commands above; `keepWidths` and `progress` go to the line
/// indents and the side margins. Another kind changes nothing.
void applyLayoutMark(const CEditContext& context, const LayoutMarkPlace& place, LayoutMark mark, int rowIndex,
                     LONG position, bool keepWidths, IProgressSink* progress);

} // namespace vl::edit
