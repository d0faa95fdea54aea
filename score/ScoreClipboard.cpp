/*
 * Copies the selection of a part into a private fragment score and pastes that fragment into a
 * target part. Both directions go through a part's records: a copy rebuilds the whole part from
 * them and then deletes what is not wanted, while a paste rebuilds target and fragment, edits the
 * rebuilt target and hands its records to a single operation. The target is therefore untouched
 * until that last step. The association map from the base class is emptied before the fragment
 * gets its new ids and fills up while they are given.
 */
#include "score/ScoreClipboard.h"

#include "elements/OpPart.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/Log.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

bool measureHoldsSelection(const CMeasure* measure)
{
    return measure && measure->HoldsSelection();
}

// Spanners belong to the staff and not to a measure, so they are asked separately.
// systemHoldsSelection asks measures only, so a spanner selected alone marks its row here but no
// column there.
bool staffHoldsSelection(const CStaff& staff)
{
    for (int i = 0; i < staff.GetMeasureCount(); ++i)
        if (measureHoldsSelection(staff.GetMeasureAt(i)))
            return true;
    return std::any_of(staff.GetSpanners().begin(), staff.GetSpanners().end(),
                       [](const CLongChunkData* data) { return data->IsSelected(); });
}

bool systemHoldsSelection(const CSystem& system)
{
    for (int k = 0; k < system.GetMeasureCount(); ++k)
        if (measureHoldsSelection(system.GetMeasureAt(k)))
            return true;
    return false;
}

// The elements a paste at a position does not start with: clefs, signatures, spanner anchors and
// pieces.
bool isLeadingMeta(const CMeasureChunk& element)
{
    const std::uint32_t tag = element.GetTag();
    // Only the low byte of the tag is compared with the brackets, so a tag matches whatever its
    // other three bytes are.
    const char last = static_cast<char>(tag & 0xFF);
    return tag == vl::makeTag("clef") || tag == vl::makeTag("kysg") || tag == vl::makeTag("tmsg") ||
           last == '[' || last == ']' || element.IsSpannerElement();
}

} // namespace

CScoreClipboard::CScoreClipboard() = default;

CScoreClipboard::~CScoreClipboard()
{
    Clear();
}

// m_part is a plain pointer to the part that was added to m_score. It must be nulled together with
// the score, or HasFragment would still answer true for a part that is gone.
void CScoreClipboard::Clear()
{
    m_part = nullptr;
    m_score.reset();
    m_sourceRows.clear();
}

namespace {

bool partHoldsSelection(const CPart& part)
{
    const CSystemManager& grid = part.GetSystemManager();
    for (int k = 0; k < grid.GetStaffCount(); ++k)
        if (staffHoldsSelection(*grid.GetStaff(k)))
            return true;
    return false;
}

} // namespace

int CScoreClipboard::CountPartsWithSelection(const CScore& score)
{
    int count = 0;
    for (int p = 0; p < score.GetPartCount(); ++p)
        count += partHoldsSelection(*score.GetPart(p)) ? 1 : 0;
    return count;
}

CPart* CScoreClipboard::FirstPartWithSelection(const CScore& score)
{
    for (int p = 0; p < score.GetPartCount(); ++p)
        if (partHoldsSelection(*score.GetPart(p)))
            return score.GetPart(p);
    return nullptr;
}

// The -1 says that no single staff is asked for, which leaves the choice of rows to
// dropEmptyStaves.
bool CScoreClipboard::CopyPart(const CPart& part, bool trimSystems, bool dropEmptyStaves)
{
    return copy(part, trimSystems, dropEmptyStaves, -1);
}

// The row is kept even when it holds no selection itself. An index past the last staff keeps no
// row and fails, but a negative one would mean "no single staff" and keep every row.
bool CScoreClipboard::CopyStaffOfPart(const CPart& part, bool trimSystems, int staffIndex)
{
    return copy(part, trimSystems, false, staffIndex);
}

bool CScoreClipboard::copy(const CPart& part, bool trimSystems, bool dropEmptyStaves, int onlyStaff)
{
    // Whatever happens below, no half-made fragment stays.
    Clear();
    const CSystemManager& source = part.GetSystemManager();
    int first = -1, last = -1;
    for (int y = 0; y < source.GetSystemCount(); ++y)
        if (systemHoldsSelection(*source.GetSystem(y))) {
            if (first < 0)
                first = y;
            last = y;
        }
    std::vector<bool> keepRow(static_cast<size_t>(source.GetStaffCount()), true);
    for (int k = 0; k < source.GetStaffCount(); ++k) {
        if (onlyStaff >= 0)
            keepRow[static_cast<size_t>(k)] = k == onlyStaff;
        else if (dropEmptyStaves)
            keepRow[static_cast<size_t>(k)] = staffHoldsSelection(*source.GetStaff(k));
    }
    // A missing column fails only when columns are to be trimmed. Without trimSystems the copy
    // takes every column and does not need first and last.
    if (first < 0 && trimSystems)
        return false;
    if (std::none_of(keepRow.begin(), keepRow.end(), [](bool keep) { return keep; }))
        return false;

    // The new score stays local until everything has worked. Each return before the move into
    // m_score leaves the clipboard as empty as Clear made it.
    auto score = std::make_unique<CScore>();
    if (const CScore* from = part.GetScore()) {
        // The counter's value is copied, not the counter shared, so ids given inside the fragment
        // do not advance the source score's own count.
        score->CopyStylesFrom(*from);
        // Fresh ids start past every id the source score has given.
        *score->GetIdCounter() = *const_cast<CScore*>(from)->GetIdCounter();
    }
    CPart* fragment = CPart::FromRecords(const_cast<CPart&>(part).TakeRecords(), score.get(), false);
    if (!fragment) {
        VL_LOG_ERROR("the selection of part %u could not be copied", part.GetId());
        return false;
    }
    score->AddPart(fragment);
    CSystemManager& grid = fragment->GetSystemManager();
    grid.SetIdCounter(score->GetIdCounter());
    CUndoTransaction direct(nullptr, nullptr, score->GetIdCounter());
    // The spanners held by anchors: one that loses an anchor with a column that goes, goes too, or every
    // paste would bring its data along without anchors.
    std::vector<const CLongChunkData*> anchored;
    // A spanner without anchors from the start is not noted, so the later pass leaves it alone.
    // The noted pointers are only compared afterwards and never followed, because a deleted staff
    // may have taken its spanners with it.
    for (int k = 0; k < grid.GetStaffCount(); ++k)
        for (const CLongChunkData* data : grid.GetStaff(k)->GetSpanners())
            if (data->GetBeginAnchor() || data->GetEndAnchor())
                anchored.push_back(data);
    if (trimSystems) {
        // From the end backwards, then from the start: a signature that begins in a column that goes
        // begins in the next one instead, so the first kept column starts with what was in force.
        for (int y = grid.GetSystemCount() - 1; y > last; --y)
            grid.GetSystem(y)->Delete(&direct);
        // Each deletion moves the remaining columns forward, so the front one is deleted as often
        // as first says. With six columns and selections in 2 and 4, column 5 goes, then the front
        // one twice, and the old columns 2 to 4 remain.
        for (int y = 0; y < first; ++y)
            grid.GetFirstSystem()->Delete(&direct);
    }
    // Going backwards keeps the indices of keepRow in step with the grid, since a deleted row only
    // shifts the rows after it, which are already done.
    for (int k = grid.GetStaffCount() - 1; k >= 0; --k)
        if (!keepRow[static_cast<size_t>(k)])
            grid.DeleteStaff(&direct, grid.GetStaff(k));
    if (grid.GetStaffCount() == 0 || grid.GetSystemCount() == 0)
        return false;
    // The loop walks a copy of the list because Delete may take the spanner out of the staff's own
    // list during the iteration.
    for (int k = 0; k < grid.GetStaffCount(); ++k)
        for (CLongChunkData* data : std::vector<CLongChunkData*>(grid.GetStaff(k)->GetSpanners()))
            if ((!data->GetBeginAnchor() || !data->GetEndAnchor()) &&
                std::find(anchored.begin(), anchored.end(), data) != anchored.end())
                data->Delete(&direct, 0);
    // Ids are given after the trimming, so objects that were deleted use none up. The part id
    // repeats the part's object id and has to be set after that one has changed.
    CScoreObjectList list;
    fragment->AppendToList(list);
    CIdAssigner assigner;
    assigner.SetCounter(score->GetIdCounter());
    assigner.AssignNewIds(list);
    list.Clear();
    fragment->SetPartId(fragment->GetId());
    grid.Renumber();
    m_score = std::move(score);
    m_part = fragment;
    // Rows are noted in ascending order, the order they have in the fragment. If only staves 1 and
    // 2 of three are kept, the list is 1, 2 and fragment row 0 belongs to staff 1.
    for (int k = 0; k < source.GetStaffCount(); ++k)
        if (keepRow[static_cast<size_t>(k)])
            m_sourceRows.push_back(k);
    return true;
}

// Builds a second part from the stored fragment's records and renumbers that one, so the caller
// owns the result. Null means that there is no fragment or that its records could not be read
// back.
CPart* CScoreClipboard::takeFragment(std::uint32_t* counter)
{
    CPart* fragment = m_part ? CPart::FromRecords(m_part->TakeRecords(), nullptr, false) : nullptr;
    if (!fragment)
        return nullptr;
    CScoreObjectList list;
    fragment->AppendToList(list);
    for (CScoreObject* object : list) {
        const std::uint32_t old = object->GetId();
        // The counter holds the last id given, so it is raised before use. Id 0 is skipped on
        // overflow: 0xFFFFFFFF wraps to 0 and the next object gets 1.
        if (++*counter == 0)
            ++*counter;
        object->SetId(*counter);
        AddObject(old, object);
    }
    list.Clear();
    fragment->SetPartId(fragment->GetId());
    fragment->GetSystemManager().SetIdCounter(counter);
    return fragment;
}

// Replaces the target's content with the records of the edited copy. The checks come before Begin,
// so a failure there opens no undo step, and End runs whether or not the operation succeeded.
bool CScoreClipboard::commit(CPart& target, CPart& work, CUndoTransaction& transaction)
{
    std::vector<BYTE> records = work.TakeRecords();
    CScore* score = target.GetScore();
    if (records.empty() || !score)
        return false;
    transaction.Begin(kPasteText);
    bool done = false;
    // With undo the operation is allocated for the transaction, which needs it beyond this call.
    // Without undo a local one does the same work and ends with the block.
    if (transaction.KeepsUndo()) {
        done = transaction.Execute(new COpPartContent(score, &target, std::move(records)));
    } else {
        COpPartContent direct(score, &target, std::move(records));
        done = direct.Execute();
    }
    transaction.End();
    return done;
}

bool CScoreClipboard::PasteAtBarline(CPart& target, int columnIndex, CUndoTransaction& transaction,
                                     bool replace)
{
    if (!m_part || !target.GetScore())
        return false;
    CPasteAssociationsMap::Clear();
    m_options.pasting = 0;
    m_options.wholeColumns = 1;
    // Only a forced replace overrides the options. Otherwise the values set earlier decide, and
    // with a dialog the user can still change them below, because it runs after this.
    if (replace) {
        m_options.insertBars = 0;
        m_options.replaceBars = 1;
    }
    if (m_askBeforePaste && m_dialog && !m_dialog(*this))
        return false;
    std::uint32_t* counter =
        transaction.GetIdCounter() ? transaction.GetIdCounter() : target.GetScore()->GetIdCounter();
    // All edits go into a detached copy. If either part cannot be read back, the method returns
    // before the target has been changed.
    std::unique_ptr<CPart> work(CPart::FromRecords(target.TakeRecords(), nullptr, false));
    std::unique_ptr<CPart> fragment(takeFragment(counter));
    if (!work || !fragment)
        return false;
    CSystemManager& grid = work->GetSystemManager();
    grid.SetIdCounter(counter);
    // "After the barline" of the column before the index is the same place for an insert.
    grid.PasteColumns(fragment->GetSystemManager(), columnIndex, m_options.insertBars != 0,
                      m_options.replaceBars != 0, m_sourceRows);
    fragment.reset();
    const bool done = commit(target, *work, transaction);
    // The map holds pointers to objects that live no longer than this paste, so it must not keep
    // them for the next one.
    CPasteAssociationsMap::Clear();
    return done;
}

// Takes the lowest position in the first column that has real content, over all its rows. If
// column 0 holds only a clef and the first note stands at 8192 in column 1, the result is 8192 +
// 32768 = 40960. A fragment without such content gives 0.
std::int32_t CScoreClipboard::GetContentStart() const
{
    if (!m_part)
        return 0;
    const CSystemManager& grid = m_part->GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y) {
        std::int32_t start = std::numeric_limits<std::int32_t>::max();
        const CSystem* system = grid.GetSystem(y);
        for (int k = 0; k < system->GetMeasureCount(); ++k)
            if (const CMeasure* measure = system->GetMeasureAt(k))
                for (const CMeasureChunk* element : measure->GetChunks())
                    if (!isLeadingMeta(*element))
                        start = std::min(start, static_cast<std::int32_t>(element->GetPosition()));
        if (start != std::numeric_limits<std::int32_t>::max())
            return start + kMeasureLength * y;
    }
    return 0;
}

bool CScoreClipboard::PasteAtPosition(CMeasure& target, std::uint32_t position, CUndoTransaction& transaction,
                                      bool replace)
{
    CStaff* staff = target.GetStaff();
    CSystem* system = target.GetSystem();
    CSystemManager* manager = staff ? staff->GetSystemManager() : nullptr;
    CPart* part = manager ? manager->GetPart() : nullptr;
    if (!m_part || !part || !system || !part->GetScore())
        return false;
    CPasteAssociationsMap::Clear();
    m_options.replaceBars = replace ? 1 : 0;
    m_options.pasting = 0;
    m_options.wholeColumns = 0;
    // The place is carried over as indices because the rebuilt copy has its own staff and system
    // objects. The target's pointers mean nothing in it.
    const int staffIndex = manager->IndexOfStaff(staff);
    const int systemIndex = manager->IndexOfSystem(system);
    if (staffIndex == CSystemManager::kNotFound || systemIndex < 0)
        return false;
    std::uint32_t* counter =
        transaction.GetIdCounter() ? transaction.GetIdCounter() : part->GetScore()->GetIdCounter();
    std::unique_ptr<CPart> work(CPart::FromRecords(part->TakeRecords(), nullptr, false));
    std::unique_ptr<CPart> fragment(takeFragment(counter));
    if (!work || !fragment)
        return false;
    work->GetSystemManager().SetIdCounter(counter);
    // The offset is added to fragment positions and may be negative. With position 16384 and
    // content starting at 40960 it is -24576, which puts the first note exactly at 16384.
    // Positions beyond the measure are capped at its end first.
    const std::int32_t offset =
        static_cast<std::int32_t>(std::min<std::uint32_t>(position, kMeasureLength)) - GetContentStart();
    work->GetSystemManager().PasteAtOffset(fragment->GetSystemManager(), systemIndex, staffIndex, offset,
                                           replace);
    fragment.reset();
    const bool done = commit(*part, *work, transaction);
    CPasteAssociationsMap::Clear();
    return done;
}
