// The staff-wide edits of CStaff: they run through the caller's transaction and reach the measures and
// their elements through the undoable element and measure operations.

#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DurationChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/MidiChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/CarriedTies.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"
#include "score/StaffBracketList.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Heads keep the pitch they sound before the clef and lines change, so that the columns can be converted
// between standard and tablature form afterwards.
void keepSoundingPitches(const std::vector<CMeasure*>& measures)
{
    // Must run while the old clefs and line counts still stand; both conversions call it before
    // ChangeLines and RemoveAllClefs.
    for (CMeasure* measure : measures)
        if (measure)
            for (CVerticalEventChunk* event : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (const CDurationChunk* element = event->GetVoiceElement(slot)) {
                        std::vector<CNoteBaseChunk*> notes;
                        element->CollectNotes(notes);
                        for (CNoteBaseChunk* note : notes)
                            note->RefreshMidiPitch();
                    }
}

// Given to all four voices of a staff that becomes a tablature.
constexpr std::uint8_t kMutedProgram = 255;
// Template index for six strings; the next one serves two to five.
constexpr std::int32_t kSixStringTemplate = 9;
constexpr std::int32_t kOtherStringsTemplate = 13;
constexpr int kMinStrings = 2;
constexpr int kMaxStrings = 6;
// Stored in 16 bits.
constexpr std::int64_t kMaxLineDistance = 0xFFFF;

// Opens one level and closes it on every path.
class CLevel
{
public:
    // The transaction must not be null, since both ends of the level use it unchecked; the edits
    // below test it before they open a level.
    CLevel(CUndoTransaction* transaction, UINT nameId) : m_transaction(transaction) { transaction->Begin(nameId); }
    // A copy would call End a second time for a single Begin.
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;
    ~CLevel() { m_transaction->End(); }

private:
    CUndoTransaction* m_transaction;
};

// Returns a list of its own, so the caller can delete the elements it names without disturbing the
// walk over the measure's chunks.
std::vector<CMeasureChunk*> chunksWithTag(const CMeasure& measure, std::uint32_t tag)
{
    std::vector<CMeasureChunk*> found;
    for (CMeasureChunk* element : measure.GetChunks())
        if (element->GetTag() == tag)
            found.push_back(element);
    return found;
}

} // namespace

// Null when no measure of the row is shown; the callers then fall back to defaults, to the last
// measure, or do nothing.
CMeasure* CStaff::GetFirstShownMeasure() const
{
    for (CMeasure* measure : m_measures)
        if (measure && measure->IsShown())
            return measure;
    return nullptr;
}

void CStaff::Delete(CUndoTransaction* transaction)
{
    // Kept in a local because the staff's members may not be touched once DeleteStaff has run. The
    // level holds its own transaction pointer, so it still closes properly after that.
    CSystemManager* grid = m_manager;
    if (!transaction || !grid || GetIndex() == kNotFound)
        return;
    CLevel level(transaction, kDeleteStaffText);
    // Only a regular staff takes its ossia staves along, so the recursion is one deep. The
    // neighbour is asked for anew in each round, because each deletion brings another staff next
    // to this one.
    if (m_ossiaKind == 0) {
        // A deletion that fails ends the walk rather than repeating it.
        for (CStaff* above = GetPreviousStaff(); above && above->GetOssiaKind() == 1; above = GetPreviousStaff()) {
            const int count = grid->GetStaffCount();
            above->Delete(transaction);
            if (grid->GetStaffCount() == count)
                break;
        }
        for (CStaff* below = GetNextStaff(); below && below->GetOssiaKind() == 2; below = GetNextStaff()) {
            const int count = grid->GetStaffCount();
            below->Delete(transaction);
            if (grid->GetStaffCount() == count)
                break;
        }
    }
    grid->DeleteStaff(transaction, this);
    // The staff is gone: only the grid is used from here on.
    CStaffBracketList brackets(*grid);
    brackets.Normalize();
    brackets.Apply(transaction);
}

void CStaff::Clear(CUndoTransaction* transaction)
{
    if (!transaction || !m_manager)
        return;
    CLevel level(transaction, 0);
    if (m_ossiaKind == 0) {
        // Clearing leaves the ossia rows in the grid, so plain indices serve here where Delete has
        // to look up its neighbours again.
        const int index = GetIndex();
        for (int i = index - 1; i >= 0 && m_manager->GetStaff(i)->GetOssiaKind() == 1; --i)
            m_manager->GetStaff(i)->Clear(transaction);
        for (int i = index + 1; i < m_manager->GetStaffCount() && m_manager->GetStaff(i)->GetOssiaKind() == 2; ++i)
            m_manager->GetStaff(i)->Clear(transaction);
    }
    DeleteAllSpanners(transaction);
    // The walk uses a copy of the slots, as do other edits here that delete or create elements: a
    // change to the row's own vector would invalidate iterators into it.
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures))
        if (measure)
            measure->Clear(transaction, true);
}

void CStaff::DeleteAllSpanners(CUndoTransaction* transaction)
{
    // A spanner that refuses to go ends the loop rather than repeating it.
    for (size_t count = m_spanners.size(); count > 0 && m_spanners.size() == count; --count)
        m_spanners.front()->Delete(transaction, 0);
}

void CStaff::DeleteAllMeasures(CUndoTransaction* transaction)
{
    // Going downwards keeps the remaining indices right even if a deletion closes its slot, since
    // only later slots would move.
    for (int y = GetMeasureCount() - 1; y >= 0; --y)
        if (CMeasure* measure = GetMeasureAt(y))
            measure->Delete(transaction);
}

bool CStaff::SyncOssiaMeasures(CUndoTransaction* transaction)
{
    if (m_ossiaKind == 0)
        return true;
    bool any = false;
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
        if (!measure)
            continue;
        if (measure->HasChunkWithTag(vl::makeTag("oss~"))) {
            // Noted even when the measure is already shown, because the result tells whether the
            // row holds an ossia at all, not whether anything changed.
            any = true;
            if (!measure->IsShown())
                measure->ChangeVisibility(transaction, false);
        } else if (measure->IsShown()) {
            // Emptied before it is hidden. A measure that is already hidden and has no ossia
            // element is left alone, contents included.
            measure->DeleteChunksNotOfTags(transaction, {vl::makeTag("clef")});
            measure->ChangeVisibility(transaction, true);
        }
    }
    return any;
}

// Needs lines of at least 2, because the new distance is the old height divided by lines - 1.
// Measures with fewer than minLinesToScale lines keep their distance and change only their line
// count and bottom line.
void CStaff::ChangeLines(CUndoTransaction* transaction, int lines, int minLinesToScale)
{
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        const std::int64_t count = measure->GetParam(4);
        if (count >= minLinesToScale) {
            // Five lines at distance 30 are 120 high, so six lines get 120 / 5 = 24. The product
            // is taken in 64 bits so that it cannot overflow, and the division drops any
            // remainder. The old count must be read before parameter 4 is overwritten below.
            const std::int64_t height = (count - 1) * std::int64_t(measure->GetParam(2));
            measure->ChangeParam(transaction, 2,
                                 static_cast<std::int32_t>(std::clamp<std::int64_t>(height / (lines - 1), 1, kMaxLineDistance)));
        }
        measure->ChangeParam(transaction, 4, lines);
        measure->ChangeParam(transaction, 5, CMeasure::kBottomLineBase - lines);
    }
}

// Does nothing without a first measure. The transaction must not be null, as it supplies the new
// clef's id.
void CStaff::InsertFirstClef(CUndoTransaction* transaction, std::int32_t kind)
{
    CMeasure* first = GetMeasureAt(0);
    if (!first)
        return;
    if (CClefChunk* clef = CClefChunk::CreateInMeasure(transaction, first, 0, transaction->NewObjectId()))
        clef->ChangeKind(transaction, kind);
}

bool CStaff::ResetToNormalStaff(CUndoTransaction* transaction)
{
    CMeasure* first = GetMeasureAt(0);
    if (!transaction || !first)
        return false;
    // Both values are read up front: the staff's kind follows from its start clef and the line
    // count from the first measure, and both are replaced below.
    const bool tablature = IsTablatureStaff();
    const int lines = first->GetParam(4);
    CLevel level(transaction, kInsertClefText);
    keepSoundingPitches(m_measures);
    // Remembers the ties from the staff as it stands before the change; they come off before the
    // columns are converted and go back on afterwards.
    const CCarriedTies ties(*this, false);
    ties.TakeOff(transaction);
    // With a minimum of 3, staves of one or two lines keep their line distance instead of having
    // it scaled.
    ChangeLines(transaction, CMeasure::kDefaultLines, 3);
    RemoveAllClefs(transaction, 0);
    // A tablature of two to five strings becomes a bass staff; one of six strings, or a staff that
    // was no tablature, gets the treble clef.
    InsertFirstClef(transaction, tablature && lines < kMaxStrings ? CClefChunk::kBass : CClefChunk::kTreble);
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures))
        if (measure) {
            // The same call serves both directions, so it must come after the new clef is in
            // place.
            measure->ConvertForTablature(transaction);
            measure->AutoBeam(transaction);
        }
    ties.Restore(transaction, *this);
    return true;
}

bool CStaff::MakePercussionStaff(CUndoTransaction* transaction)
{
    if (!transaction || !GetMeasureAt(0))
        return false;
    // Answered before a level is opened, so a staff that is already a percussion staff adds no
    // undo step.
    if (IsPercussionStaff())
        return true;
    CLevel level(transaction, kInsertClefText);
    // A tablature goes through the normal form first, so that its columns are converted back and
    // it has the default line count. The clef that step inserts is removed again just below.
    if (IsTablatureStaff())
        ResetToNormalStaff(transaction);
    RemoveAllClefs(transaction, 0);
    RemoveAllKeySignatures(transaction);
    InsertFirstClef(transaction, CClefChunk::kPercussion);
    return true;
}

bool CStaff::MakeTablatureStaff(CUndoTransaction* transaction, int strings)
{
    CMeasure* first = GetMeasureAt(0);
    // The line distance is divided by strings - 1, and the open strings are known for six.
    if (!transaction || !first || strings < kMinStrings || strings > kMaxStrings)
        return false;
    // A tablature with another number of strings does not stop here: it is converted again with
    // the new count.
    if (IsTablatureStaff() && first->GetParam(4) == strings)
        return true;
    CLevel level(transaction, kInsertClefText);
    // The nested call opens a level of its own inside this one, and the work below then starts
    // from a staff with the default line count.
    if (IsPercussionStaff())
        ResetToNormalStaff(transaction);
    keepSoundingPitches(m_measures);
    const CCarriedTies ties(*this, true);
    ties.TakeOff(transaction);
    // A one-line staff has no height to keep: its distance stays.
    ChangeLines(transaction, strings, 2);
    RemoveAllClefs(transaction, 0);
    RemoveAllKeySignatures(transaction);
    InsertFirstClef(transaction, CClefChunk::kTablature);
    // A track-name element the staff has follows its new name; none is added, so that a converted staff
    // saves as it did before the names were kept in step.
    ChangeNameAndAbbreviation(transaction, CString(), CString(), true);
    for (int voice = 0; voice < kVoices; ++voice)
        ChangeVoiceInstrument(transaction, voice, kMutedProgram);
    // The staff's own texts were cleared above, so its name now comes from the template chosen
    // here. That is why this call, too, keeps an existing track-name element in step.
    ChangeTemplate(transaction, strings == kMaxStrings ? kSixStringTemplate : kOtherStringsTemplate, true);
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures))
        if (measure)
            measure->ConvertForTablature(transaction);
    // The ties are made while every remembered column still stands.
    ties.Restore(transaction, *this);
    // Empty columns may go only now that the ties are restored.
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures))
        if (measure)
            measure->DeleteEmptyVerticalEvents(transaction);
    // The spanners are rebuilt and arranged after the last column has been removed, and the times
    // are computed from the final columns.
    RebuildSpanners();
    // Arranged from a copy of the list, so a change to the staff's spanners meanwhile cannot upset
    // the loop.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanners))
        data->Arrange();
    ComputeEventTimes();
    return true;
}

// The mode is handed unchanged to each clef's Delete.
void CStaff::RemoveAllClefs(CUndoTransaction* transaction, int mode)
{
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures))
        if (measure)
            for (CMeasureChunk* clef : chunksWithTag(*measure, vl::makeTag("clef")))
                clef->Delete(transaction, mode);
}

void CStaff::RemoveAllKeySignatures(CUndoTransaction* transaction)
{
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures))
        if (measure && measure->HasOwnKeySignature())
            measure->GetKeySignature()->Delete(transaction, 0);
}

void CStaff::UnifyKeySignature(CUndoTransaction* transaction)
{
    CMeasure* first = GetMeasureAt(0);
    if (!transaction || !first)
        return;
    const CMeasure* shown = GetFirstShownMeasure();
    const CKeySignatureChunk* key = shown ? shown->GetKeySignature() : nullptr;
    // Copied out before the removal below, which may delete the very signature they come from.
    // Without a shown measure or a signature the result is a count of 0 with sharps.
    const std::uint8_t count = key ? key->GetCount() : 0;
    const std::uint8_t kind = key ? key->GetKind() : CKeySignatureChunk::kSharps;
    const std::uint8_t courtesy = key ? key->GetCourtesy() : 0;
    CLevel level(transaction, CKeySignatureChunk::kChangeKeyText);
    RemoveAllKeySignatures(transaction);
    CKeySignatureChunk* made = CKeySignatureChunk::CreateInMeasure(transaction, transaction->NewObjectId(), first);
    // Only a signature that really belongs to the first measure takes the values.
    if (made && made->IsOwnedBy(first))
        made->ChangeKey(transaction, count, kind, courtesy);
}

void CStaff::UnifyClef(CUndoTransaction* transaction, int mode)
{
    if (!transaction || !GetMeasureAt(0))
        return;
    const CMeasure* shown = GetFirstShownMeasure();
    const CClefChunk* clef = shown ? shown->GetStartClef() : nullptr;
    // Taken by value because the clef it comes from may be deleted by RemoveAllClefs; treble is
    // the fallback when no measure is shown or no clef is in force.
    const std::int32_t kind = clef ? clef->GetKind() : CClefChunk::kTreble;
    CLevel level(transaction, kInsertClefText);
    RemoveAllClefs(transaction, mode);
    InsertFirstClef(transaction, kind);
}

void CStaff::MergeEqualKeySignatures(CUndoTransaction* transaction)
{
    if (!transaction)
        return;
    CLevel level(transaction, CKeySignatureChunk::kChangeKeyText);
    const CKeySignatureChunk* previous = nullptr;
    std::uint8_t count = 0, kind = 0;
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
        if (!measure || !measure->HasOwnKeySignature())
            continue;
        CKeySignatureChunk* key = measure->GetKeySignature();
        // The comparison is with the last signature kept. Sharps of 2, 2, 3, 2 lose only the
        // second entry: the final 2 differs from the 3 before it and stays.
        if (previous && key->GetCount() == count && key->GetKind() == kind) {
            key->Delete(transaction, 0);
            continue;
        }
        previous = key;
        count = key->GetCount();
        kind = key->GetKind();
    }
    // The measures' links to the signature in force are renewed once, after the last deletion.
    RelinkKeySignatures();
}

void CStaff::MoveLeadingSignatures(CUndoTransaction* transaction)
{
    if (!transaction)
        return;
    CLevel level(transaction, 0);
    CMeasure* first = GetMeasureAt(0);
    // A shown first measure needs nothing carried to it; the level opened above still closes on
    // this return.
    if (!first || first->IsShown())
        return;
    const CMeasure* shown = GetFirstShownMeasure();
    // The first shown measure is itself included in the search. When the whole row is hidden, the
    // search runs to the last measure.
    const int last = shown ? IndexOfMeasure(shown) : GetMeasureCount() - 1;
    // The first later measure with a start clef of its own hands it on when it stands at position 0; a
    // key signature, from the first later measure that begins one.
    for (int i = 1; i <= last && !first->GetOwnStartClef(); ++i) {
        CMeasure* measure = GetMeasureAt(i);
        if (measure && measure->GetOwnStartClef()) {
            // The search ends at this measure even if its clef is not handed on, as a clef further
            // along was not in force at the start. The key signature loop instead goes on until
            // the first measure has one of its own.
            measure->CarryStartClefTo(transaction, first);
            break;
        }
    }
    for (int i = 1; i <= last && !first->HasOwnKeySignature(); ++i)
        if (CMeasure* measure = GetMeasureAt(i))
            measure->CarryKeySignatureTo(transaction, first);
    // Both chains are derived again because a signature may now begin at another measure.
    UpdateClefLinks();
    RelinkKeySignatures();
}

void CStaff::HideAllMeasures(CUndoTransaction* transaction)
{
    // The flag of ChangeVisibility means hidden: true hides and false shows.
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ChangeVisibility(transaction, true);
}

void CStaff::ShowAllMeasures(CUndoTransaction* transaction)
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ChangeVisibility(transaction, false);
}

void CStaff::HideVoice(CUndoTransaction* transaction, int voice, int first, int last)
{
    // The range is cut to the row: in a row of ten measures, -2 to 20 becomes 0 to 9. A range that
    // ends before it begins hides nothing.
    first = std::max(first, 0);
    last = std::min(last, GetMeasureCount() - 1);
    for (int y = first; y <= last; ++y)
        if (CMeasure* measure = m_measures[static_cast<size_t>(y)])
            measure->HideVoice(transaction, voice);
}

void CStaff::ChangeStaffSpacing(CUndoTransaction* transaction, std::int32_t above, std::int32_t below,
                                std::int32_t lineDistance)
{
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        // Parameters 0, 1 and 2 are the space above, the space below and the line distance;
        // CopySpacingToLeadingHidden copies the same three.
        measure->ChangeParam(transaction, 0, above);
        measure->ChangeParam(transaction, 1, below);
        measure->ChangeParam(transaction, 2, lineDistance);
    }
}

void CStaff::CopySpacingToLeadingHidden(CUndoTransaction* transaction)
{
    const CMeasure* shown = GetFirstShownMeasure();
    // Nothing is copied when no measure is shown, or when the shown one has -1 as its line
    // distance.
    if (!shown || shown->GetParam(2) == -1)
        return;
    for (CMeasure* measure : m_measures) {
        if (measure == shown)
            break;
        if (measure && !measure->IsShown())
            for (int index = 0; index <= 2; ++index)
                measure->ChangeParam(transaction, index, shown->GetParam(index));
    }
}

std::int64_t CStaff::GetSubdivision() const
{
    // Starting from 1 leaves the first measure's value unchanged and gives 1 for a row without
    // measures. Subdivisions 4 and 6 combine to 12.
    std::int64_t result = 1;
    for (int y = 0; y < GetMeasureCount(); ++y)
        if (const CMeasure* measure = GetMeasureAt(y))
            result = CMeasure::CombineSubdivisions(result, measure->GetSubdivision());
    return result;
}

void CStaff::ComputeEventTimes()
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->ComputeEventTimes();
}

bool CStaff::HasSelectedElement(std::uint32_t tag) const
{
    // Empty slots count as having no selection, and a row without measures gives false.
    return std::any_of(m_measures.begin(), m_measures.end(),
                       [tag](const CMeasure* measure) { return measure && measure->HasSelection(tag); });
}

void CStaff::RefreshPedals()
{
    for (CMeasure* measure : m_measures)
        if (measure)
            measure->RefreshPedals();
}

CMetaEvChunk* CStaff::GetTrackNameEvent() const
{
    for (const CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        // The tag is compared before the cast, and the type test then passes over other meta
        // elements.
        for (CMeasureChunk* element : measure->GetChunks())
            if (element->GetTag() == vl::makeTag("meta"))
                if (auto* meta = dynamic_cast<CMetaEvChunk*>(element);
                    meta && meta->GetMetaType() == CMidiChunk::kTrackNameType)
                    return meta;
    }
    return nullptr;
}

CMetaEvChunk* CStaff::SyncTrackNameEvent(CUndoTransaction* transaction)
{
    CMetaEvChunk* event = GetTrackNameEvent();
    // Handled first, so an ossia staff that has a track-name element loses it instead of getting a
    // new text.
    if (GetOssiaKind() != 0) {
        if (event)
            event->Delete(transaction, 0);
        return nullptr;
    }
    const CString name = GetName();
    if (event) {
        // An equal text is left alone, so that a sync without a real change records nothing.
        if (event->GetText() != name)
            event->SetText(transaction, name);
        return event;
    }
    CMeasure* first = GetMeasureAt(0);
    if (!first)
        return nullptr;
    if (transaction)
        return CMetaEvChunk::CreateText(transaction, first, transaction->NewObjectId(),
                                        CMidiChunk::kTrackNameType, 0, name);
    // Without a transaction the new id must come from the manager, so a staff outside a grid gets
    // no element.
    if (!m_manager)
        return nullptr;
    auto* made = new CMetaEvChunk(m_manager->NewId(), CMidiChunk::kTrackNameType);
    made->SetTextDirect(name);
    first->InsertChunk(made);
    made->SetTime(0);
    return made;
}

namespace {

// The staff's selected voice elements (stems, rests, tablature stems), in staff order.
std::vector<CDurationChunk*> selectedVoiceElements(const CStaff& staff)
{
    // The order is by measure, then column, then voice slot. ChangeSelectedStems relies on it to
    // meet a beam's first stem before the later ones.
    std::vector<CDurationChunk*> found;
    for (int m = 0; m < staff.GetMeasureCount(); ++m)
        if (const CMeasure* measure = staff.GetMeasureAt(m))
            for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (CDurationChunk* element = event->GetVoiceElement(slot); element && element->IsSelected())
                        found.push_back(element);
    return found;
}

// Rests are voice elements too, but can neither be turned nor beamed here.
bool isStemInStaffEdits(const CDurationChunk& element)
{
    const std::uint32_t tag = element.GetTag();
    return tag == vl::makeTag("stem") || tag == vl::makeTag("tstm");
}

} // namespace

bool CStaff::ChangeSelectedStems(CUndoTransaction* transaction)
{
    // All directions are recorded before the first flip, because flipping one stem can turn
    // others.
    std::vector<std::pair<CDurationChunk*, bool>> stems;
    for (CDurationChunk* element : selectedVoiceElements(*this))
        if (isStemInStaffEdits(*element))
            stems.emplace_back(element, element->IsStemDown());
    for (const auto& [stem, down] : stems)
        // A beam turns over with its first stem: a later stem may already have turned with it.
        if (stem->IsStemDown() == down)
            stem->FlipStem(transaction, false);
    // Compared with the recorded directions, so a flip that had no effect does not count and
    // triggers no rebuild.
    const bool changed = std::any_of(stems.begin(), stems.end(),
                                     [](const auto& entry) { return entry.first->IsStemDown() != entry.second; });
    if (changed)
        if (CMeasure* first = GetMeasureAt(0))
            first->RebuildVerticalEvents(transaction, false, false);
    return changed;
}

void CStaff::CreateBeamForVoice(CUndoTransaction* transaction, int slot, bool grace)
{
    std::vector<CDurationChunk*> stems;
    for (CDurationChunk* element : selectedVoiceElements(*this))
        if (isStemInStaffEdits(*element) && element->GetDurationCode() >= 5 &&
            element->GetVoiceSlot() == slot && element->GetVerticalEvent() &&
            (element->GetVerticalEvent()->GetGrace() != 0) == grace)
            stems.push_back(element);
    // Tested before the beam is created, so that no beam is made for a single stem.
    if (stems.size() < 2)
        return;
    CBeamChunkData* beam = CBeamChunkData::CreateInStaff(transaction, this);
    if (!beam)
        return;
    for (CDurationChunk* stem : stems) {
        // A stem leaves its old beam before it joins the new one. That may leave the old beam with
        // a single stem; BeamSelection removes such beams afterwards.
        if (CBeamChunkData* old = stem->GetBeam())
            old->DeassociateChunk(transaction, stem);
        beam->AssociateChunk(transaction, stem);
    }
    // Placed once, when the beam has all its stems.
    beam->PlaceBeamEnds(transaction);
}

void CStaff::BeamSelection(CUndoTransaction* transaction)
{
    if (selectedVoiceElements(*this).empty())
        return;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        for (const bool grace : {false, true})
            CreateBeamForVoice(transaction, slot, grace);
    // Collected first and deleted afterwards, because a deletion takes the beam out of the list
    // being walked. The sweep covers every beam of the staff, not only those that just lost stems.
    std::vector<CLongChunkData*> single;
    for (CLongChunkData* spanner : m_spanners)
        if (auto* beam = dynamic_cast<CBeamChunkData*>(spanner); beam && beam->GetStemCount() < 2)
            single.push_back(beam);
    for (CLongChunkData* beam : single)
        beam->Delete(transaction, 0);
    RebuildSpanners();
}
