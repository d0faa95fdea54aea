/*
 * Edits the systems, staves, ossias and grouping bits of a part through the undo transaction held
 * by the CEditContext. The line-based commands resolve a CLayoutLine to its first or last system
 * and hand over to the system-based ones. Where a CEditStep is opened, it follows the checks that
 * can refuse the command and lives until the function returns. insertPart, removePart and
 * removeStaffRow open no step here and use the transaction the context already holds. Inserting or
 * deleting systems and inserting a staff end with rebuildFirstColumn, which has to see the grid in
 * its new shape.
 */
#include "edit/StructureCommands.h"

#include "elements/OssiaChunkData.h"
#include "elements/UndoTransaction.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

namespace vl::edit {

namespace {

constexpr UINT IDS_INSERT_SYSTEM_BELOW = 44001, IDS_INSERT_SYSTEM_ABOVE = 44002, IDS_DELETE_SYSTEM = 44003;
constexpr UINT IDS_INSERT_STAFF_ABOVE = 44005, IDS_INSERT_STAFF_BELOW = 44006;
constexpr UINT IDS_CHANGE_BRACKETING = 44106, IDS_STRUCTURE_PROPERTIES = 44164;
constexpr UINT IDS_INSERT_OSSIA_ABOVE = 44137, IDS_INSERT_OSSIA_BELOW = 44138, IDS_DELETE_OSSIA = 44139;
// Values of a staff's ossia kind. A regular staff has kind 0, which is what canRemoveStaffFrom and
// canInsertStaffBeside test for.
constexpr std::int32_t kTopOssia = 1, kBottomOssia = 2;

} // namespace

void rebuildFirstColumn(CSystemManager& grid, CUndoTransaction* transaction)
{
    // Just the first system is walked, whichever system was changed; an empty grid and empty
    // measure slots are skipped.
    if (CSystem* first = grid.GetFirstSystem())
        for (int k = 0; k < first->GetMeasureCount(); ++k)
            if (CMeasure* measure = first->GetMeasureAt(k))
                measure->RebuildVerticalEvents(transaction, false, false);
}

std::optional<int> insertPart(const CEditContext& context, int index, const CNewScoreSettings& settings,
                              const CSystemStaffLayout& layout, const CPageTemplateSet& templates)
{
    if (!context.transaction())
        return std::nullopt;
    const CPart* part =
        context.score().InsertPartFromSettings(index, *context.transaction(), settings, layout, templates);
    const CLayoutPage* first = part ? part->GetFirstPage() : nullptr;
    // -1 stands for a part that was not made or has no first page; the last line turns a negative
    // index into an empty result.
    const int page = first ? first->GetScorePageIndex() : -1;
    return page >= 0 ? std::optional<int>(page) : std::nullopt;
}

std::optional<int> removePart(const CEditContext& context, CPart& part)
{
    CScore& score = context.score();
    if (!context.transaction() || score.GetPartCount() < 2)
        return std::nullopt;
    // Worked out before the deletion, while the part still has an index. Deleting part 2 gives 1,
    // the part before it; deleting part 0 gives max(0, -1) = 0, which is the new first part once
    // the old one is gone.
    const int shown = std::max(0, score.IndexOfPart(&part) - 1);
    score.DeletePart(&part, *context.transaction());
    const CPart* current = score.GetPart(shown);
    return current ? std::max(0, score.IndexOfPage(current->GetFirstPage())) : 0;
}

void insertSystemAfter(const CEditContext& context, CSystemManager& grid, CSystem& last,
                       std::optional<LONG> width)
{
    CEditStep step(context, IDS_INSERT_SYSTEM_BELOW);
    CUndoTransaction* transaction = context.transaction();
    if (CSystem* made = grid.CreateSystem(transaction, grid.IndexOfSystem(&last) + 1, false)) {
        made->CopyLayoutParams(transaction, last, true, false);
        // Resized after the layout parameters are copied, so a given width has the last word.
        if (width)
            made->Resize(transaction, *width);
    }
    rebuildFirstColumn(grid, transaction);
}

void insertSystemBefore(const CEditContext& context, CSystemManager& grid, CSystem& first,
                        std::optional<LONG> width)
{
    CEditStep step(context, IDS_INSERT_SYSTEM_ABOVE);
    CUndoTransaction* transaction = context.transaction();
    // The index of `first` itself, not the one after it: the new system takes that place and
    // `first` moves behind it.
    if (CSystem* made = grid.CreateSystem(transaction, grid.IndexOfSystem(&first), true)) {
        made->CopyLayoutParams(transaction, first, true, false);
        first.CarrySignaturesTo(transaction, made);
        if (width)
            made->Resize(transaction, *width);
    }
    rebuildFirstColumn(grid, transaction);
}

void deleteSystems(const CEditContext& context, CSystemManager& grid, CSystem& first, const CSystem& last)
{
    CEditStep step(context, IDS_DELETE_SYSTEM);
    CUndoTransaction* transaction = context.transaction();
    CSystem* system = &first;
    // `last` must be `first` or a system after it; otherwise the walk runs on to the end of the
    // part.
    while (system) {
        // Fetched before the deletion, while the system still has its place among its neighbours.
        // The null after `last` ends the loop.
        CSystem* next = system == &last ? nullptr : system->GetNextSystem();
        // The count is read again on each pass because the deletions lower it. Deleting all of
        // three systems removes two, at counts 3 and 2; the third meets a count of 1, so its
        // measures are cleared and the loop breaks below.
        if (grid.GetSystemCount() == 1) {
            // The part keeps its last column, emptied.
            for (int k = 0; k < system->GetMeasureCount(); ++k)
                if (CMeasure* measure = system->GetMeasureAt(k))
                    measure->Clear(transaction, false);
        }
        if (grid.GetSystemCount() < 2)
            break;
        system->Delete(transaction);
        system = next;
    }
    rebuildFirstColumn(grid, transaction);
}

void insertSystemBeside(const CEditContext& context, CSystemManager& grid, const CLayoutLine& line,
                        bool after, const CLayoutPage* page)
{
    const std::optional<LONG> width = page ? std::optional<LONG>(page->GetContentWidth()) : std::nullopt;
    // A line without systems matches neither branch, so no step is opened for it.
    if (after && line.GetLastSystem())
        insertSystemAfter(context, grid, *line.GetLastSystem(), width);
    else if (!after && line.GetFirstSystem())
        insertSystemBefore(context, grid, *line.GetFirstSystem(), width);
}

void deleteLineSystems(const CEditContext& context, CSystemManager& grid, const CLayoutLine& line)
{
    if (line.GetFirstSystem() && line.GetLastSystem())
        deleteSystems(context, grid, *line.GetFirstSystem(), *line.GetLastSystem());
}

void insertStaffBeside(const CEditContext& context, CSystemManager& grid, CLayoutLine& line,
                       const CLineStaff& row, bool below)
{
    CEditStep step(context, below ? IDS_INSERT_STAFF_BELOW : IDS_INSERT_STAFF_ABOVE);
    line.InsertStaffNear(context.transaction(), &row, below);
    rebuildFirstColumn(grid, context.transaction());
}

void removeStaffRow(const CEditContext& context, CLayoutLine& line, const CLineStaff& row)
{
    line.DeleteStaffRow(context.transaction(), &row);
}

bool insertOssia(const CEditContext& context, CLayoutLine& line, const CLineStaff& row, LONG x, bool above)
{
    CMeasure* measure = nullptr;
    LONG offset = 0;
    // The offset is resolved to a measure before the step opens, so a miss leaves no undo step.
    if (!row.FindMeasureAt(x, measure, offset, false) || !measure)
        return false;
    // The system index ties the row to the new staff: the new staff's measure at the same index
    // receives the ossia. With -1 no ossia is created.
    const int system = measure->GetSystem() ? static_cast<int>(measure->GetSystem()->GetIndex()) : -1;
    const std::int32_t kind = row.IsOssia() ? row.GetStaff()->GetOssiaKind()
                              : above       ? kTopOssia
                                            : kBottomOssia;
    CEditStep step(context, above ? IDS_INSERT_OSSIA_ABOVE : IDS_INSERT_OSSIA_BELOW);
    CUndoTransaction* transaction = context.transaction();
    CStaff* staff = line.InsertStaffNear(transaction, &row, !above, kind, x);
    if (CMeasure* target = staff && system >= 0 ? staff->GetMeasureAt(system) : nullptr) {
        // Start and end lie in the same measure, from 0 to kLastPosition, so the ossia spans that
        // one measure.
        COssiaChunkData::CreateInStaff(transaction, target, 0, target, COssiaChunkData::kLastPosition);
        if (!target->IsShown())
            target->ChangeVisibility(transaction, false);
    }
    return true;
}

bool deleteOssia(const CEditContext& context, CLineStaff& row, LONG x)
{
    CStaff* staff = row.GetStaff();
    CLongChunkData* ossia = row.IsOssia() && staff ? row.FindOssiaAt(x) : nullptr;
    if (!ossia)
        return false;
    CEditStep step(context, IDS_DELETE_OSSIA);
    CUndoTransaction* transaction = context.transaction();
    ossia->Delete(transaction, 0);
    // Looked at after the deletion, so that just the remaining ossias count. Spanners with another
    // tag do not keep the staff.
    const auto& left = staff->GetSpanners();
    if (std::none_of(left.begin(), left.end(),
                     [](const CLongChunkData* data) { return data->GetTag() == makeTag("oss-"); }))
        staff->GetSystemManager()->DeleteStaff(transaction, staff);
    return true;
}

void changeBracketing(const CEditContext& context, CSystemManager& grid,
                      const std::vector<std::uint32_t>& flags)
{
    CEditStep step(context, IDS_CHANGE_BRACKETING);
    // The shorter of the two lengths counts: with four staves and three words the fourth staff
    // stays as it is.
    const int count = std::min(grid.GetStaffCount(), static_cast<int>(flags.size()));
    for (int k = 0; k < count; ++k)
        if (CStaff* staff = grid.GetStaff(k);
            staff && flags[static_cast<size_t>(k)] != staff->GetGroupingFlags())
            staff->ChangeBracketing(context.transaction(), flags[static_cast<size_t>(k)]);
}

// With group 16 and three words, the first gets 16 + 32 = 48, the middle one 16 and the last 16 +
// 64 = 80. A single word both begins and ends the group and gets 112.
void setStaffGroup(const std::vector<std::uint32_t*>& words, std::uint32_t group, bool set)
{
    // Multiples of a group's lowest bit: member, begins, ends.
    constexpr std::uint32_t kMember = 1, kBegins = 2, kEnds = 4;
    // Bracket bits stay untouched here, and `set` plays no part.
    if (group == 0) {
        for (std::uint32_t* word : words)
            *word &= ~(CStaff::kBrace | CStaff::kBraceBegin | CStaff::kBraceEnd | CStaff::kGrand |
                       CStaff::kGrandBegin | CStaff::kGrandEnd);
        return;
    }
    if (group != CStaff::kBracket && group != CStaff::kBrace && group != CStaff::kGrand)
        return;
    // Seven times the group covers its three bits, 112 for group 16. They are cleared in each word
    // before the new ones go in, so an old begin or end bit cannot survive in the middle of a new
    // group.
    const std::uint32_t all = group * (kMember | kBegins | kEnds);
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::uint32_t bits = 0;
        if (set) {
            bits = group * kMember;
            if (k == 0)
                bits |= group * kBegins;
            if (k + 1 == words.size())
                bits |= group * kEnds;
        }
        *words[k] = (*words[k] & ~all) | bits;
    }
}

void groupAllStaves(const CEditContext& context, CSystemManager& grid, std::uint32_t group)
{
    std::vector<std::uint32_t> flags;
    for (int k = 0; k < grid.GetStaffCount(); ++k)
        flags.push_back(grid.GetStaff(k)->GetGroupingFlags());
    // These point into `flags`, which must not grow from here on, or they would dangle.
    std::vector<std::uint32_t*> words;
    for (std::uint32_t& word : flags)
        words.push_back(&word);
    // Clearing first lets a brace replace a grand staff, or the reverse, instead of both standing
    // in one word.
    setStaffGroup(words, 0, true);
    if (group != 0)
        setStaffGroup(words, group, true);
    changeBracketing(context, grid, flags);
}

bool inStaffGroup(std::uint32_t flags, std::uint32_t group)
{
    // One of the three bits is enough for membership, even a begin or end bit alone.
    const std::uint32_t braces = CStaff::kBrace | CStaff::kBraceBegin | CStaff::kBraceEnd;
    const std::uint32_t grands = CStaff::kGrand | CStaff::kGrandBegin | CStaff::kGrandEnd;
    switch (group) {
    case 0:
        return (flags & (braces | grands)) == 0;
    case CStaff::kBrace:
        return (flags & braces) != 0;
    case CStaff::kGrand:
        return (flags & grands) != 0;
    // The bracket group, 1, also lands here and gives false whatever bits are set.
    default:
        return false;
    }
}

bool canRemoveStaffFrom(const CLayoutLine& line)
{
    // Two regular staves with one ossia count 2 and allow a removal; one regular staff with two
    // ossias counts 1 and does not.
    int regular = 0;
    for (int r = 0; r < line.GetRowCount(); ++r)
        if (const CStaff* staff = line.GetRow(r)->GetStaff(); staff && staff->GetOssiaKind() == 0)
            ++regular;
    return regular >= 2;
}

bool canInsertStaffBeside(const CSystemManager& grid, const CLayoutLine* line, const CStaff* staff, int side)
{
    if (grid.GetMainStaffCount() == 0)
        return true;
    if (!staff || staff->GetOssiaKind() != 0 || !line)
        return false;
    // Neighbours are counted among the main staves, not the line's rows. From the top one, index
    // 0, side -1 gives -1 and is refused.
    const int main = grid.MainIndexOfStaff(staff);
    if (main == CSystemManager::kNotFound || main + side < 0)
        return false;
    const CStaff* beside = grid.GetMainStaff(main + side);
    return beside && !line->FindRowOfStaff(beside);
}

void setMultiRest(const CEditContext& context, CSystem& system, std::uint32_t count)
{
    CEditStep step(context, IDS_STRUCTURE_PROPERTIES);
    system.SetMultiRest(context.transaction(), count);
}

} // namespace vl::edit
