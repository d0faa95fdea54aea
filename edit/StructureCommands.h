#pragma once
// Commands on the score's structure: parts put in and taken out, systems before or after a line and a
// line's systems deleted, staves and ossia staves beside a row, the staves' brackets, a system's
// multi-measure rest. Each is one undo step.

#include "edit/EditContext.h"

#include <cstdint>
#include <optional>
#include <vector>

class CLayoutLine;
class CLayoutPage;
class CLineStaff;
class CLongChunkData;
class CPageTemplateSet;
class CPart;
class CStaff;
class CSystem;
class CSystemManager;
struct CNewScoreSettings;
struct CSystemStaffLayout;

namespace vl::edit {

/// Every measure of the part's first column times its events again, after its staves or systems changed.
void rebuildFirstColumn(CSystemManager& grid, CUndoTransaction* transaction);

/// A new part at `index` made from the new-score settings; the score's index of its first page, where the
/// view goes next. Nothing when it could not be made or laid out.
std::optional<int> insertPart(const CEditContext& context, int index, const CNewScoreSettings& settings,
                              const CSystemStaffLayout& layout, const CPageTemplateSet& templates);

/// The part taken out of the score; the score's index of the page to show then: the first of the part
/// before it (or of the new first part). A score keeps its last part: nothing then, as without undo.
std::optional<int> removePart(const CEditContext& context, CPart& part);

/// A new system after `last` (or before `first`, which hands it its signatures), laid out like it and
/// resized to `width` when given.
void insertSystemAfter(const CEditContext& context, CSystemManager& grid, CSystem& last,
                       std::optional<LONG> width);
void insertSystemBefore(const CEditContext& context, CSystemManager& grid, CSystem& first,
                        std::optional<LONG> width);

/// The systems from `first` to `last` deleted; the part keeps its last system, emptied.
void deleteSystems(const CEditContext& context, CSystemManager& grid, CSystem& first, const CSystem& last);

/// The same on a line of the layout: a system after its last (`after`) or before its first, resized to the
/// content width of `page` when given; the line's systems deleted. A line without systems changes nothing.
void insertSystemBeside(const CEditContext& context, CSystemManager& grid, const CLayoutLine& line,
                        bool after, const CLayoutPage* page);
void deleteLineSystems(const CEditContext& context, CSystemManager& grid, const CLayoutLine& line);

/// A staff above or below the row, through the whole part.
void insertStaffBeside(const CEditContext& context, CSystemManager& grid, CLayoutLine& line,
                       const CLineStaff& row, bool below);

/// The row's staff taken out of the part.
void removeStaffRow(const CEditContext& context, CLayoutLine& line, const CLineStaff& row);

/// An ossia staff above or below the row (of the row's own kind when it is an ossia), its ossia over
/// the column of the row's measure at row offset `x`, from `x` on. False, no step, without a measure there.
bool insertOssia(const CEditContext& context, CLayoutLine& line, const CLineStaff& row, LONG x, bool above);

/// The ossia of the ossia row whose stretch holds row offset `x` deleted; its staff goes with the staff's
/// last ossia. False, no step, where the row is no ossia row or holds no ossia there.
bool deleteOssia(const CEditContext& context, CLineStaff& row, LONG x);

/// The staves take the grouping words (one a staff, top to bottom) that differ from theirs.
void changeBracketing(const CEditContext& context, CSystemManager& grid,
                      const std::vector<std::uint32_t>& flags);

/// Group 0 clears the brace and grand-staff bits of the words. Group 1, 16 or 256 (bracket, brace, grand
/// staff): with `set`, the words form one group of that kind, the first beginning and the last ending it;
/// without, they leave it. Any other group changes nothing.
void setStaffGroup(const std::vector<std::uint32_t*>& words, std::uint32_t group, bool set);

/// Every staff of the grid leaves its brace and grand staff, then (group 16 or 256) all of them form one
/// group of that kind; one step, as changeBracketing.
void groupAllStaves(const CEditContext& context, CSystemManager& grid, std::uint32_t group);

/// Whether a staff's grouping word puts it in the group: 0 in no brace and no grand staff, 16 in a brace,
/// 256 in a grand staff.
bool inStaffGroup(std::uint32_t flags, std::uint32_t group);
/// Whether the line shows two or more regular (not ossia) staves, so that one of them may go.
bool canRemoveStaffFrom(const CLayoutLine& line);
/// Whether a staff may come in beside `staff` of the line (`side` -1 above, 1 below): the main staff there
/// is one the line does not show. Always without main staves; never beside an ossia staff.
bool canInsertStaffBeside(const CSystemManager& grid, const CLayoutLine* line, const CStaff* staff, int side);

/// The system shows a multi-measure rest of `count` bars.
void setMultiRest(const CEditContext& context, CSystem& system, std::uint32_t count);

} // namespace vl::edit
