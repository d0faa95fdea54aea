/*
 * Keeps one column of the score grid: a measure slot for each staff row, a barline on either side,
 * the time signature it follows, its widths and its parameters. Loading takes two steps: Read
 * stores ids and makes empty slots, then ResolveLinks is offered the loaded objects and places
 * those whose ids match. Barlines and time signatures are shared with other columns, so links are
 * kept on both sides and a time signature is written, listed and deleted through its first column.
 * Recorded edits run as operations through the transaction; without undo the same change is
 * applied at once.
 */
#include "score/System.h"

#include "elements/BarlineChunk.h"
#include "elements/OpBarline.h"
#include "elements/OpSystemFavSysParam.h"
#include "elements/OpSystemIns.h"
#include "elements/OpSystemResize.h"
#include "elements/OpSystemSetMultiRest.h"
#include "elements/OpTimeSignature.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiSystem.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/SpacingPass.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {
// The values are positions in m_linkIds, whose four lists hold ids until the objects behind them
// are found.
enum SystemPendingList {
    kSystemMeasureList = 0,
    kSystemPartList = 1,
    kBarlineList = 2,
    kTimeSignatureList = 3
};
}

CSystem::CSystem(std::uint32_t id) : CScoreObject(vl::makeTag("syst"), id) {}

// The fields come in the order in which WriteRecord puts them, so a change to one method needs the
// same change in the other.
void CSystem::Read(CScoreReadStream& stream)
{
    m_linkIds.reset(4);
    m_linkIds.assign(kSystemPartList, 1, stream.ReadU32());
    // The start barline's id comes first and the end barline's second. ResolveLinks and
    // SetPendingBarlineId rely on these two positions.
    m_linkIds.assign(kBarlineList, 1, stream.ReadU32());
    m_linkIds.append(kBarlineList, stream.ReadU32());
    m_linkIds.assign(kTimeSignatureList, 1, stream.ReadU32());
    m_multiRest = stream.ReadU32();
    std::vector<std::uint32_t> ids;
    stream.ReadU32Vector(ids);
    // One slot for each id, zeros included, so that a slot's index stays the staff's index. Ids
    // 12, 0, 15 make three slots, and the middle one stays empty.
    m_measures.assign(ids.size(), nullptr);
    if (m_manager)
        m_manager->InvalidateIdIndex();
    m_linkIds.appendAll(kSystemMeasureList, ids);
    // Only the nominal width is stored, so the justified width starts out equal to it.
    const LONG width = static_cast<std::int32_t>(stream.ReadU32());
    SetWidths(width, width, m_leadingPart, m_trailingPart);
    // Written as an unsigned value; the cast brings the sign back, so 65533 becomes -3.
    m_params[0] = static_cast<std::int16_t>(stream.ReadU16());
    for (int i = 1; i <= 4; ++i)
        m_params[i] = static_cast<std::int32_t>(stream.ReadU32());
    m_params[5] = stream.ReadBool() ? 1 : 0;
}

void CSystem::ResolveLinks(CScoreObject* object)
{
    if (object->GetTag() == vl::makeTag("tmsg")) {
        // Entered unsorted; the signature sorts its systems when the load finishes.
        auto* timeSignature = dynamic_cast<CTimeSignatureChunk*>(object);
        // The first matching signature is kept, and later ones with the same id are ignored.
        if (timeSignature && !m_timeSignature && HasLinkId(kTimeSignatureList, object->GetId()))
            timeSignature->AddSystem(this, false);
        return;
    }
    if (object->GetTag() == vl::makeTag("brln")) {
        auto* barline = dynamic_cast<CBarlineChunk*>(object);
        const auto ids = GetLinkList(kBarlineList);
        if (barline && ids.size() == 2) {
            if (ids[0] == barline->GetId())
                TakeLoadedBarline(kStartBarline, barline);
            if (ids[1] == barline->GetId())
                TakeLoadedBarline(kEndBarline, barline);
        }
        return;
    }
    auto* measure = object->GetTag() == vl::makeTag("meas") ? dynamic_cast<CMeasure*>(object) : nullptr;
    // Offering the same measure again changes nothing, since it already has a slot here.
    if (!measure || IndexOfMeasure(measure) >= 0)
        return;
    // A measure another column holds stays there: no two columns ever own one measure.
    if (measure->GetSystem() && measure->GetSystem() != this &&
        measure->GetSystem()->IndexOfMeasure(measure) >= 0)
        return;
    // The measure takes the first free slot that names it and the search ends there, so an id
    // listed twice fills one slot and leaves the other empty.
    const auto ids = GetLinkList(kSystemMeasureList);
    for (size_t i = 0; i < ids.size() && i < m_measures.size(); ++i) {
        if (ids[i] == measure->GetId() && !m_measures[i]) {
            SetMeasureAt(static_cast<int>(i), measure);
            return;
        }
    }
}

void CSystem::TakeLoadedBarline(int slot, CBarlineChunk* barline)
{
    // Free slots on both sides only, first claim wins: nothing is released while a file is being linked,
    // and a barline named twice (a damaged file) never stands on one side of two systems.
    const int side = slot == kEndBarline ? CBarlineChunk::kSystemBefore : CBarlineChunk::kSystemAfter;
    if (GetBarline(slot) || barline->GetSystem(side))
        return;
    // One barline cannot both begin and end this column. When a record names the same id in both
    // positions, the start claim is taken and the end claim is dropped.
    if (slot == kStartBarline && barline == m_endBarline)
        return;
    if (slot == kEndBarline && barline == m_startBarline)
        return;
    LinkBarline(slot, barline);
    barline->LinkSystem(side, this);
}

// Prepares the id lists of a column that was not filled by Read. Once the four lists exist it does
// nothing, so the pending setters can be called in any order without losing ids set before.
void CSystem::SizePendingLists()
{
    if (m_linkIds.count() != 4) {
        m_linkIds.reset(4);
        m_linkIds.assign(kSystemPartList, 1, 0);
        m_linkIds.assign(kBarlineList, 2, 0);
        m_linkIds.assign(kTimeSignatureList, 1, 0);
    }
}

// The id and its empty slot are added together, because ResolveLinks pairs them by index.
void CSystem::AddPendingMeasureId(std::uint32_t id)
{
    SizePendingLists();
    m_linkIds.append(kSystemMeasureList, id);
    m_measures.push_back(nullptr);
}

void CSystem::SetPendingBarlineId(int slot, std::uint32_t id)
{
    SizePendingLists();
    m_linkIds.set(kBarlineList, slot == kEndBarline ? 1 : 0, id);
}

void CSystem::SetPendingTimeSignatureId(std::uint32_t id)
{
    SizePendingLists();
    m_linkIds.set(kTimeSignatureList, 0, id);
}

// A manager pointer alone does not prove that the column stands in the grid: FillWithNewMeasures
// sets the pointer without entering the column there. The lookup decides.
bool CSystem::HasOwner() const
{
    return m_manager && m_manager->IndexOfSystem(this) >= 0;
}

void CSystem::AppendToList(CScoreObjectList& list)
{
    // Each measure's contents go in before the measure, and the column itself comes last.
    for (CMeasure* measure : m_measures) {
        if (measure) {
            measure->AppendToList(list);
            list.Append(measure);
        }
    }
    // Several columns can follow one signature. Only its first column lists it, so it is not
    // listed once per column.
    if (HasOwnTimeSignature())
        m_timeSignature->AppendToList(list);
    list.Append(this);
}

bool CSystem::WriteRecord(CScoreWriteStream& stream)
{
    // A missing barline is written as none: the reader then leaves the slot empty.
    stream.BeginRecord(GetTag(), GetId());
    stream.Write(m_manager ? m_manager->GetPartId() : 0u);
    stream.Write(m_startBarline ? m_startBarline->GetId() : 0u);
    stream.Write(m_endBarline ? m_endBarline->GetId() : 0u);
    stream.Write(m_timeSignature ? m_timeSignature->GetId() : 0u);
    stream.Write(m_multiRest);
    // The count is stored in 16 bits, and an empty slot is written as id 0, so the measures after
    // it keep their rows when read back.
    stream.Write(static_cast<std::uint16_t>(m_measures.size()));
    for (const CMeasure* measure : m_measures)
        stream.Write(measure ? measure->GetId() : 0u);
    stream.Write(static_cast<std::uint32_t>(m_nominalWidth));
    stream.Write(static_cast<std::uint16_t>(m_params[0]));
    for (int i = 1; i <= 4; ++i)
        stream.Write(static_cast<std::uint32_t>(m_params[i]));
    stream.Write(static_cast<std::uint8_t>(m_params[5] ? 1 : 0));
    // The column's own record must be closed before the records of its measures and signature
    // begin. The first failure ends the writing.
    if (!stream.EndRecord())
        return false;
    for (CMeasure* measure : m_measures)
        if (measure && !measure->WriteRecord(stream, false))
            return false;
    if (HasOwnTimeSignature())
        return m_timeSignature->WriteRecord(stream, false);
    return true;
}

// An index outside the parameters reads as 0, and SetParam ignores a write to one.
std::int32_t CSystem::GetParam(int index) const
{
    return index >= 0 && index < kParamCount ? m_params[index] : 0;
}

// Parameter 5 is a flag and is stored as 0 or 1, whatever nonzero value comes in.
void CSystem::SetParam(int index, std::int32_t value)
{
    if (index == 5)
        value = value ? 1 : 0;
    if (index >= 0 && index < kParamCount)
        m_params[index] = value;
    // The MIDI column gets the result of PlaysTimeSignatureLength, not the raw value, because a
    // document preference can overrule the flag.
    if (index == 5)
        if (CMidiSystem* twin = GetMidiSystem())
            twin->SetLengthFromTimeSignature(PlaysTimeSignatureLength());
}

// A preference value of 1 wins over the column's flag. Any other value, or a column without
// preferences, leaves the decision to parameter 5.
bool CSystem::PlaysTimeSignatureLength() const
{
    const IPropertiesOwner* preferences = GetDocumentPreferences();
    if (preferences && preferences->GetPrefInt(kPlayAsWrittenSetting) == 1)
        return false;
    return m_params[5] != 0;
}

const IPropertiesOwner* CSystem::GetDocumentPreferences() const
{
    return m_manager ? m_manager->GetDocumentPreferences() : nullptr;
}

bool CSystem::HasSelectedMeasure() const
{
    return std::any_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* measure) { return measure && measure->IsSelected(); });
}

CMidiSystem* CSystem::GetMidiSystem() const
{
    return dynamic_cast<CMidiSystem*>(GetPeer());
}

void CSystem::ComputeEventTimes()
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ComputeEventTimes();
}

void CSystem::MeasureTexts(CScoreDrawContext& context)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->MeasureTexts(context);
}

void CSystem::ComputeUsedLength()
{
    // Starting from zero gives a column without measures a used length of 0.
    std::int32_t used = 0;
    for (const CMeasure* measure : m_measures)
        if (measure)
            used = std::max(used, measure->GetUsedLength());
    m_usedLength = used;
}

void CSystem::FlagAllMeasures()
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetDurationError(true);
}

bool CSystem::AnyMeasureAboveFlagged(int staffIndex) const
{
    // The row at staffIndex is not looked at: 3 checks rows 0 to 2. An index beyond the last row
    // checks all rows, and 0 or less gives false.
    const int end = std::min(staffIndex, GetMeasureCount());
    for (int i = 0; i < end; ++i)
        if (m_measures[static_cast<size_t>(i)] && m_measures[static_cast<size_t>(i)]->HasDurationError())
            return true;
    return false;
}

CSystem::~CSystem()
{
    if (m_startBarline)
        m_startBarline->ReleaseSystem(this, nullptr);
    if (m_endBarline)
        m_endBarline->ReleaseSystem(this, nullptr);
    // The slots are emptied and the manager's id index is dropped before any measure is deleted,
    // so a lookup made during the deletions finds no measure that is already gone.
    const auto measures = std::move(m_measures);
    m_measures.clear();
    if (m_manager)
        m_manager->InvalidateIdIndex();
    for (CMeasure* measure : measures)
        delete measure;
    // The signature pointer stays valid until here because the column leaves the signature only
    // after its measures are deleted.
    if (m_timeSignature)
        m_timeSignature->RemoveSystem(this, true);
}

// The column already points to the new signature when the old one is told to let it go. Passing
// null only clears the pointer: the old signature is not told.
void CSystem::SetTimeSignature(CTimeSignatureChunk* timeSignature)
{
    CTimeSignatureChunk* old = std::exchange(m_timeSignature, timeSignature);
    if (old && timeSignature && old != timeSignature)
        old->RemoveSystem(this, true);
}

// A signature belongs to the first column that follows it. For later columns this is false
// although m_timeSignature is set.
bool CSystem::HasOwnTimeSignature() const
{
    return m_timeSignature && m_timeSignature->IsFirstSystem(this);
}

CMeasure* CSystem::GetMeasureAt(int staffIndex) const
{
    if (staffIndex < 0 || staffIndex >= GetMeasureCount())
        return nullptr;
    return m_measures[static_cast<size_t>(staffIndex)];
}

// Grows the column when needed: index 4 in a column of two slots makes five, with slots 2 and 3
// empty. The measure that was in the slot is not deleted here, so the caller must still have a
// hold on it.
void CSystem::SetMeasureAt(int staffIndex, CMeasure* measure)
{
    if (staffIndex < 0)
        return;
    if (staffIndex >= GetMeasureCount())
        m_measures.resize(static_cast<size_t>(staffIndex) + 1, nullptr);
    CMeasure* old = std::exchange(m_measures[static_cast<size_t>(staffIndex)], measure);
    // The old measure is reported as taken before the new one is reported as placed. Putting the
    // same measure back reports nothing.
    if (m_manager && old != measure) {
        m_manager->OnMeasureTaken(old);
        m_manager->OnMeasurePlaced(this, measure);
    }
    // The measure's own visibility is passed back in, so moving it to a column does not show or
    // hide it.
    if (measure)
        measure->SetSystem(this, measure->IsShown());
}

// The slot stays, empty, so the rows below keep their index. The caller now has charge of the
// measure.
CMeasure* CSystem::TakeMeasureAt(int staffIndex)
{
    if (staffIndex < 0 || staffIndex >= GetMeasureCount())
        return nullptr;
    CMeasure* taken = std::exchange(m_measures[static_cast<size_t>(staffIndex)], nullptr);
    if (m_manager)
        m_manager->OnMeasureTaken(taken);
    return taken;
}

int CSystem::IndexOfMeasure(const CMeasure* measure) const
{
    auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    // Null is tested here because the search would match it with an empty slot; the answer is then
    // -1.
    return measure && found != m_measures.end() ? static_cast<int>(found - m_measures.begin()) : -1;
}

void CSystem::InsertSlot(int staffIndex)
{
    // An index equal to the count is allowed and adds a slot at the end.
    if (staffIndex >= 0 && staffIndex <= GetMeasureCount())
        m_measures.insert(m_measures.begin() + staffIndex, nullptr);
}

CMeasure* CSystem::RemoveSlot(int staffIndex)
{
    if (staffIndex < 0 || staffIndex >= GetMeasureCount())
        return nullptr;
    CMeasure* measure = m_measures[static_cast<size_t>(staffIndex)];
    // Unlike TakeMeasureAt, this closes the gap: when slot 1 goes, the measure of slot 2 becomes
    // slot 1. The measure is handed to the caller and not deleted.
    m_measures.erase(m_measures.begin() + staffIndex);
    if (m_manager)
        m_manager->OnMeasureTaken(measure);
    return measure;
}

CSystem* CSystem::GetNextSystem() const
{
    // An end barline settles the answer, even when no column stands after it. The order of the
    // grid is used only for a column without one.
    if (m_endBarline)
        return m_endBarline->GetSystemAfter();
    const int index = m_manager ? m_manager->IndexOfSystem(this) : -1;
    // A column outside the grid has index -1. Without the test, index + 1 would wrongly name the
    // first column.
    return index < 0 ? nullptr : m_manager->GetSystem(index + 1);
}

CSystem* CSystem::GetPreviousSystem() const
{
    if (m_startBarline)
        return m_startBarline->GetSystemBefore();
    const int index = m_manager ? m_manager->IndexOfSystem(this) : -1;
    return index <= 0 ? nullptr : m_manager->GetSystem(index - 1);
}

// Both widths are held at 1 or more, while the leading and trailing parts are taken as they come.
void CSystem::SetWidths(LONG nominal, LONG justified, LONG leading, LONG trailing)
{
    m_nominalWidth = std::max<LONG>(nominal, 1);
    m_justifiedWidth = std::max<LONG>(justified, 1);
    m_leadingPart = leading;
    m_trailingPart = trailing;
}

void CSystem::SetWidth(LONG width)
{
    m_nominalWidth = m_justifiedWidth = std::max<LONG>(width, 1);
}

// Adds up nominal widths for as long as the end barline has layout mode 2 and a column after it.
// Widths 100, 80 and 60, with such barlines after the first two, give 240. A column without a
// manager takes no steps and returns its own width.
LONG CSystem::GetChainWidth() const
{
    // Bounded: a damaged file may link a ring of systems.
    LONG width = m_nominalWidth;
    const CSystem* system = this;
    for (int steps = m_manager ? m_manager->GetSystemCount() : 0; steps > 0; --steps) {
        const CBarlineChunk* end = system->m_endBarline;
        if (!end || end->GetPageLayoutMode() != 2 || !end->GetSystemAfter())
            break;
        system = end->GetSystemAfter();
        width += system->m_nominalWidth;
    }
    return width;
}

// A time signature that begins here counts as content, while one carried on from an earlier column
// does not.
bool CSystem::IsEmpty() const
{
    return !HasOwnTimeSignature() && std::all_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* measure) { return !measure || measure->HoldsNoMusic(); });
}

// The direct setter, which records nothing for undo; SetMultiRest is the way for edits that have a
// transaction.
void CSystem::SetMultiRestCount(std::uint32_t count)
{
    m_multiRest = count;
    if (m_manager)
        m_manager->RenumberMeasures();
}

void CSystem::SetBarline(int slot, CBarlineChunk* barline, CScoreObjectList* released)
{
    CBarlineChunk* old = GetBarline(slot);
    if (old == barline)
        return;
    // The old barline lets go before the new one is linked. With a null barline the work ends
    // after this step.
    if (old)
        old->ReleaseSystem(this, released);
    if (!barline)
        return;
    // Seen from the barline, the column it ends stands before it and the column it starts stands
    // after it.
    const int side = slot == kEndBarline ? CBarlineChunk::kSystemBefore : CBarlineChunk::kSystemAfter;
    // The barline leaves the system it stood beside on that side.
    if (CSystem* other = barline->GetSystem(side); other && other != this && other->GetBarline(slot) == barline)
        other->LinkBarline(slot, nullptr);
    // Both directions are set together: the column's pointer here and the barline's pointer back
    // to the column in the next call.
    LinkBarline(slot, barline);
    barline->LinkSystem(side, this);
}

// Sets this column's pointer only. The caller has to keep the barline's own link in step, as
// SetBarline and TakeLoadedBarline do.
void CSystem::LinkBarline(int slot, CBarlineChunk* barline)
{
    (slot == kEndBarline ? m_endBarline : m_startBarline) = barline;
}

std::int32_t CSystem::GetBarNumber() const
{
    return m_startBarline ? m_startBarline->GetBarNumber() : 0;
}

bool CSystem::IsFirstSystem() const
{
    return m_manager && m_manager->GetSystem(0) == this;
}

// Makes one measure for each staff of the manager, with ids from the manager. The column is not
// entered in the grid here; that is left to the caller.
void CSystem::FillWithNewMeasures(CSystemManager* manager, int index, LONG width)
{
    m_manager = manager;
    m_index = static_cast<std::uint32_t>(index);
    SetWidth(width);
    for (int s = 0; s < manager->GetStaffCount(); ++s) {
        auto* measure = new CMeasure(manager->NewId());
        measure->AttachToGrid(this, manager->GetStaff(s));
    }
}

namespace {

// Operations need a part to find their targets again; a column outside one changes directly.
bool recordsUndo(const CUndoTransaction* transaction, const CSystem& system)
{
    // All four conditions are needed. When one fails, callers change the column directly and undo
    // knows nothing of it.
    return transaction && transaction->KeepsUndo() && system.GetManager() && system.GetManager()->GetPart();
}

// Through the open transaction when there is one, else run once and dropped. An operation made from
// live objects finds its target without the score.
bool runOperation(CUndoTransaction* transaction, COperation* operation)
{
    if (transaction && transaction->IsOpen())
        return transaction->Execute(operation);
    // An open transaction is handed the operation. Here nobody else holds it, so it is freed after
    // its single run.
    const std::unique_ptr<COperation> owned(operation);
    return owned->Execute();
}

// Its delete records its value and visibility first, so that undo brings them back.
void deleteTimeSignature(CUndoTransaction* transaction, CTimeSignatureChunk* timeSignature)
{
    if (transaction && transaction->IsOpen())
        timeSignature->Delete(transaction, 0);
    else
        runOperation(nullptr, new COpTimeSignatureDel(timeSignature));
}

} // namespace

void CSystem::Respace(CUndoTransaction* transaction)
{
    // Spacing works from event times, so they are renewed first. RespaceAtCurrentTimes leaves that
    // step out and relies on times that are already right.
    ComputeEventTimes();
    RespaceAtCurrentTimes(transaction);
}

void CSystem::RespaceAtCurrentTimes(CUndoTransaction* transaction)
{
    CSpacingPass(this, transaction, 0, INT32_MAX, true).Run();
}

void CSystem::ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value)
{
    // Both branches lead to the same change of the parameter; they differ in whether undo can take
    // it back.
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpSystemFavSysParam(this, index, value));
    else
        COpSystemFavSysParam::Apply(this, index, value);
}

void CSystem::Resize(CUndoTransaction* transaction, LONG width)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpSystemResize(this, width));
    else
        COpSystemResize::Apply(this, width);
}

void CSystem::SetMultiRest(CUndoTransaction* transaction, std::uint32_t count)
{
    static constexpr UINT kInsertMultiRestText = 44088;
    if (transaction)
        transaction->Begin(kInsertMultiRestText);
    // A nonzero count clears the events out of the column's measures. A count of zero only resets
    // the number and brings no events back.
    if (count != 0) {
        for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
            if (!measure)
                continue;
            // The events are gathered first because deleting one changes the list of chunks being
            // walked.
            std::vector<CMeasureChunk*> events;
            for (CMeasureChunk* element : measure->GetChunks())
                if (element->GetTag() == vl::makeTag("vert"))
                    events.push_back(element);
            for (CMeasureChunk* event : events)
                event->Delete(transaction, 0);
        }
    }
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpSystemSetMultiRest(this, count));
    else
        SetMultiRestCount(count);
    if (transaction)
        transaction->End();
}

void CSystem::Delete(CUndoTransaction* transaction)
{
    // Decided once, before the steps below start to take the column apart.
    const bool undo = recordsUndo(transaction, *this);
    // Signatures are carried over while both columns still stand, because this column's measures
    // and signature are the source.
    CarrySignaturesTo(transaction, GetNextSystem());
    // Without a next column to carry it to, a time signature that begins here goes.
    if (HasOwnTimeSignature())
        deleteTimeSignature(transaction, m_timeSignature);
    // The parameters really are set to 0, while the width and the barline values are set to what
    // they already are. Those calls change nothing and serve only to put the present values on
    // record.
    if (undo) {
        // Recorded so that undo gives the column its values back.
        for (int i = 0; i <= 4; ++i)
            ChangeParam(transaction, i, 0);
        Resize(transaction, m_nominalWidth);
        // The start barline (a first column without one: the end barline) goes and comes back as a plain
        // one: its values are recorded to be given back.
        for (CBarlineChunk* barline : {m_startBarline, m_endBarline})
            if (barline)
                barline->SetParam(transaction, CBarlineChunk::kParamKind, barline->GetKind());
        // The choice of barline is left to the manager when there is one, since a first column
        // loses its end barline in place of its start barline.
        if (CBarlineChunk* barline = m_manager ? m_manager->BarlineRemovedWith(*this, true) : m_startBarline) {
            for (int index = CBarlineChunk::kParamHidden; index <= CBarlineChunk::kParamRepeatCount; ++index)
                barline->SetParam(transaction, index, barline->GetParam(index));
            transaction->Execute(new COpBarlineAltRepeatNum(barline, barline->GetEndingMask()));
            transaction->Execute(new COpBarlineAltRepeatEnd(barline, barline->IsEndingEnd()));
        }
        if (m_multiRest != 0)
            transaction->Execute(new COpSystemSetMultiRest(this, 0));
    }
    // A copy of the slots is walked, so the loop does not depend on m_measures staying as it is
    // while measures are deleted.
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures))
        if (measure)
            measure->Delete(transaction);
    // The column goes last, when its contents are gone and the values undo needs have been
    // recorded.
    if (undo)
        transaction->Execute(new COpSystemDel(this, true));
    else
        COpSystemDel::Apply(this, true);
}

// Looks from this column to the end of the grid, itself included. A column that is not in the grid
// answers for itself alone.
bool CSystem::AllEmptyFromHere() const
{
    const int first = m_manager ? m_manager->IndexOfSystem(this) : -1;
    if (first < 0)
        return IsEmpty();
    for (int y = first; y < m_manager->GetSystemCount(); ++y)
        if (!m_manager->GetSystem(y)->IsEmpty())
            return false;
    return true;
}

bool CSystem::AllEmptyUpToHere() const
{
    const int last = m_manager ? m_manager->IndexOfSystem(this) : -1;
    if (last < 0)
        return IsEmpty();
    for (int y = 0; y <= last; ++y)
        if (!m_manager->GetSystem(y)->IsEmpty())
            return false;
    return true;
}

// Empty slots do not count as shown, so a column without any measure is hidden as well.
bool CSystem::AllMeasuresHidden() const
{
    return std::none_of(m_measures.begin(), m_measures.end(),
                        [](const CMeasure* measure) { return measure && measure->IsShown(); });
}

CMeasure* CSystem::FindMeasureById(std::uint32_t id) const
{
    for (CMeasure* measure : m_measures)
        if (measure && measure->GetId() == id)
            return measure;
    return nullptr;
}

void CSystem::SetJustifiedWidth(double factor)
{
    // The fraction is cut off, not rounded: a nominal width of 101 with factor 1.5 gives 151.
    m_justifiedWidth = static_cast<LONG>(m_nominalWidth * factor);
}

// Parameter 5 is left out because it is a flag, not a size. Products are made in 64 bits, since
// 30000000 at 150 percent passes through 4500000000. The division cuts toward zero, so -5 at 50
// percent becomes -2.
void CSystem::ScaleLayout(CUndoTransaction* transaction, int percent)
{
    for (int i = 0; i <= 4; ++i)
        ChangeParam(transaction, i, static_cast<std::int32_t>(std::int64_t(m_params[i]) * percent / 100));
    Resize(transaction, static_cast<LONG>(std::int64_t(m_nominalWidth) * percent / 100));
}

void CSystem::ResetTextStyle(std::uint16_t style, CUndoTransaction* transaction)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ResetTextStyle(transaction, style);
}

void CSystem::SetTextStyle(std::uint16_t style, CUndoTransaction* transaction)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetSelectedTextStyle(transaction, style);
}

void CSystem::RemapTextStyles(CUndoTransaction* transaction,
                              const std::map<std::uint16_t, std::uint16_t>& styles)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->RemapTextStyles(transaction, styles);
}

bool CSystem::RemoveIfEmptyColumn(CScoreObjectList* removed, bool edgeOnly)
{
    // With edgeOnly, an empty column goes only if all columns before it or all columns after it
    // are empty too. With music in columns 1 and 3 of four, column 0 can go but column 2 stays.
    if (!m_manager || !IsEmpty() || (edgeOnly && !AllEmptyFromHere() && !AllEmptyUpToHere()))
        return false;
    // The list takes over the removed column. Without a list the column is destroyed when this
    // method returns, so neither the code below nor the caller may use it afterwards.
    std::unique_ptr<CSystem> taken = m_manager->RemoveSystem(this, false, removed);
    if (taken && removed)
        removed->Append(taken.release());
    return true;
}

CTimeSignatureChunk* CSystem::ChangeTimeSignature(CUndoTransaction* transaction, std::uint32_t numerator,
                                                  std::uint32_t denominator)
{
    // Also true for a signature that began in an earlier column: asking for the values already in
    // force makes no new signature.
    if (m_timeSignature && m_timeSignature->GetNumerator() == numerator &&
        m_timeSignature->GetDenominator() == denominator)
        return m_timeSignature;
    // The signature in force belongs to an earlier column. A new one is inserted here, because
    // changing the shared one would also change the columns before this one.
    if (!HasOwnTimeSignature()) {
        const std::uint32_t id = transaction ? transaction->NewObjectId() : m_manager ? m_manager->NewId() : 0;
        if (!runOperation(transaction, new COpTimeSignatureIns(this, id)))
            return m_timeSignature;
    }
    // By now the column has a signature of its own, so the new values apply from here on.
    runOperation(transaction, new COpTimeSignatureChg(m_timeSignature, numerator, denominator, 1));
    return m_timeSignature;
}

void CSystem::CarrySignaturesTo(CUndoTransaction* transaction, CSystem* next)
{
    if (!next)
        return;
    // A signature that already begins in the next column is kept, and this one is then not
    // carried.
    if (HasOwnTimeSignature() && !next->HasOwnTimeSignature()) {
        // The values are copied out before the signature is deleted, as they are needed for the
        // one inserted in the next column.
        const std::uint32_t numerator = m_timeSignature->GetNumerator();
        const std::uint32_t denominator = m_timeSignature->GetDenominator();
        const std::uint8_t courtesy = m_timeSignature->GetCourtesy();
        deleteTimeSignature(transaction, m_timeSignature);
        const std::uint32_t id = transaction ? transaction->NewObjectId() : m_manager ? m_manager->NewId() : 0;
        if (runOperation(transaction, new COpTimeSignatureIns(next, id)))
            runOperation(transaction,
                         new COpTimeSignatureChg(next->GetTimeSignature(), numerator, denominator, courtesy));
    }
    // Columns may differ in their number of slots, so only the rows present in both are carried.
    const int rows = std::min(GetMeasureCount(), next->GetMeasureCount());
    for (int s = 0; s < rows; ++s)
        if (CMeasure* measure = GetMeasureAt(s))
            measure->CarrySignaturesTo(transaction, next->GetMeasureAt(s));
}

BOOL CSystem::SetShownSelected(BOOL shown)
{
    CScoreObject::SetShownSelected(shown);
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->SetShownSelected(shown);
    if (m_timeSignature)
        m_timeSignature->SetShownSelected(shown);
    return IsShownSelected();
}

// Works upward from the parts: the column shows as selected when its signature or at least one
// measure does. The signature is brought up to date first, while the measures are only asked for
// their present state.
BOOL CSystem::UpdateShownSelected()
{
    bool shown = m_timeSignature && m_timeSignature->UpdateShownSelected();
    for (CMeasure* measure : m_measures)
        if (measure && measure->IsShownSelected())
            shown = true;
    // The base method is called on purpose. This class's own SetShownSelected would push the
    // result down to every measure, so one selected measure would select them all.
    return CScoreObject::SetShownSelected(shown);
}
