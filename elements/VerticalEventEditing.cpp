// Editing a column as a whole: deleting and marking its voices, the stem operations applied to every
// (selected) stem, the default voice order, splitting voices into columns of their own and the voice
// numbers.

#include "elements/ArpeggioChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/OpVerticalEvent.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "elements/VoiceLayoutCandidates.h"
#include "score/Measure.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Passed to CUndoTransaction::Begin by the two methods here that bracket their work in a Begin and
// End pair of their own.
constexpr UINT kIdsChangeArticulation = 44041;
constexpr UINT kIdsSplitVoices = 44099;
// Right-hand limit that SplitVoices uses when no column follows; with no column before, the
// left-hand limit is 0.
constexpr std::uint32_t kVerticalEventEditingMeasureEnd = 32768;
// Provisional voice numbers given by the scanned page, left to right.
constexpr std::int32_t kFirstImageVoice = 10;

// A stem without heads has nothing to show or play.
bool isEmptyVoice(const CDurationChunk* element)
{
    // The cast gives null for an element that is no CStemChunk, so HasContent alone decides there.
    // The element itself must not be null.
    const auto* stem = dynamic_cast<const CStemChunk*>(element);
    return !element->HasContent() || (stem && stem->GetNotes().empty());
}

// Calls fn in ascending slot order. Empty slots and elements of other kinds fall out at the cast,
// since dynamic_cast of null is null, so fn can take a reference.
template <class Fn> void forEachStem(const CVerticalEventChunk& event, bool selectedOnly, Fn fn)
{
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (auto* stem = dynamic_cast<CStemChunk*>(event.GetVoiceElement(slot)))
            if (!selectedOnly || stem->IsSelected())
                fn(*stem);
}

// The spanner follows the element's new slot when it begins there and has a voice of its own.
void followSlot(CUndoTransaction* transaction, CLongChunkData* data, int slot)
{
    // A voice of -1 means that the spanner has none of its own, and it stays that way. A spanner
    // already in the slot gets no operation, so nothing needless is recorded.
    if (data && data->GetVoice() != -1 && data->GetVoice() != slot)
        vl::RunOperation(transaction, new COpLongChunkVoice(data, slot));
}

} // namespace

// The column goes too once no voice remains, even if an unselected arpeggio is still there or
// nothing was selected in a column that had no voices. Callers must not rely on the column after
// this call.
void CVerticalEventChunk::DeleteSelected(CUndoTransaction* transaction)
{
    for (CDurationChunk* element : m_slots)
        if (element && element->IsSelected())
            element->Delete(transaction, 0);
    if (m_arpeggio && m_arpeggio->IsSelected())
        m_arpeggio->Delete(transaction, 0);
    if (!HasVoices())
        Delete(transaction, 0);
}

// Unlike DeleteSelected, this leaves the column in place even when its last voice goes.
void CVerticalEventChunk::DeleteEmptyVoices(CUndoTransaction* transaction)
{
    for (CDurationChunk* element : m_slots)
        if (element && isEmptyVoice(element))
            element->Delete(transaction, 0);
}

void CVerticalEventChunk::ShiftSelected(CUndoTransaction* transaction, int steps, int staves)
{
    for (CDurationChunk* element : m_slots)
        if (element && element->IsSelected())
            element->MoveVertically(transaction, steps, staves);
}

// Slots without an element are passed over. With slots {0, 2} and voices in 0 and 1, voice 0 is
// marked, voice 1 is cleared only if clearOthers is set, and 2 has no effect. The column is marked
// if at least one listed voice exists, and its own mark is not cleared here.
void CVerticalEventChunk::MarkVoicesForCopy(const int* slots, int count, bool clearOthers)
{
    bool any = false;
    for (int slot = 0; slot < kSlots; ++slot) {
        CDurationChunk* element = m_slots[static_cast<size_t>(slot)];
        if (!element)
            continue;
        // A null list or a count of zero or less lists nothing. The clamp keeps the end of the
        // range from lying before its start, which std::find must not be given.
        const bool listed =
            slots && std::find(slots, slots + std::max(count, 0), slot) != slots + std::max(count, 0);
        if (listed) {
            element->SetShownSelected(TRUE);
            any = true;
        } else if (clearOthers) {
            element->SetShownSelected(FALSE);
        }
    }
    // The qualified call bypasses virtual dispatch, so no override of SetShownSelected runs for
    // the column.
    if (any)
        CVeBaseChunk::SetShownSelected(TRUE);
}

// Appends without clearing the list: voices in slot order, then the arpeggio.
void CVerticalEventChunk::CollectSelected(std::vector<CChunk*>& list) const
{
    for (CDurationChunk* element : m_slots)
        if (element && element->IsSelected())
            list.push_back(element);
    if (m_arpeggio && m_arpeggio->IsSelected())
        list.push_back(m_arpeggio);
}

// Appends in slot order, which NumberVoicesByImagePosition relies on to settle equal positions.
void CVerticalEventChunk::CollectVoices(std::vector<CDurationChunk*>& list) const
{
    for (CDurationChunk* element : m_slots)
        if (element)
            list.push_back(element);
}

void CVerticalEventChunk::ToggleSelectedHalfBeamDirections(CUndoTransaction* transaction)
{
    forEachStem(*this, true, [&](CStemChunk& stem) { stem.ToggleHalfBeamDirection(transaction); });
}

void CVerticalEventChunk::ChangeSelectedArticulations(CUndoTransaction* transaction,
                                                      const CArticulationSet& articulations)
{
    // One group spans the changes to all selected stems. The transaction may be null, hence the
    // test here and again before End.
    if (transaction)
        transaction->Begin(kIdsChangeArticulation);
    forEachStem(*this, true, [&](CStemChunk& stem) { stem.ChangeArticulations(transaction, articulations); });
    if (transaction)
        transaction->End();
}

void CVerticalEventChunk::SetSelectedHeadTypeForMatching(CUndoTransaction* transaction,
                                                         const CNoteChunk* model, std::int32_t type)
{
    forEachStem(*this, true,
                [&](CStemChunk& stem) { stem.SetHeadTypeForMatching(transaction, model, type); });
}

void CVerticalEventChunk::SetHeadTypeForMatching(CUndoTransaction* transaction, const CNoteChunk* model,
                                                 std::int32_t type)
{
    forEachStem(*this, false,
                [&](CStemChunk& stem) { stem.SetHeadTypeForMatching(transaction, model, type); });
}

// Hands the same sum and count from stem to stem without resetting them, so the caller must set
// their starting values.
void CVerticalEventChunk::SumHeadWidths(std::int64_t& sum, int& count) const
{
    forEachStem(*this, false, [&](CStemChunk& stem) { stem.SumHeadWidths(sum, count); });
}

// What the caller passes in distance is overwritten; it stays 0x7FFFFFFF when no note is found.
// The strict comparison lets the lower slot win a tie: with distances 40, 25 and 25 in slots 0 to
// 2, the note from slot 1 is returned.
CNoteChunk* CVerticalEventChunk::FindNoteNearPoint(const CPoint& point, bool leftward, bool downward,
                                                   std::int64_t& distance) const
{
    CNoteChunk* nearest = nullptr;
    distance = 0x7FFFFFFF;
    forEachStem(*this, false, [&](CStemChunk& stem) {
        std::int64_t own = 0x7FFFFFFF;
        CNoteChunk* note = stem.FindNoteNearPoint(point, leftward, downward, own);
        if (note && own < distance) {
            distance = own;
            nearest = note;
        }
    });
    return nearest;
}

// Works on selected and unselected voices alike, and goes through CollectNotes instead of
// forEachStem, so that notes of elements other than CStemChunk are reached as well.
void CVerticalEventChunk::ChangeSoundingVelocity(CUndoTransaction* transaction, std::int32_t velocity)
{
    for (CDurationChunk* element : m_slots) {
        if (!element)
            continue;
        std::vector<CNoteBaseChunk*> notes;
        element->CollectNotes(notes);
        for (CNoteBaseChunk* note : notes)
            note->ChangeVelocity(transaction, velocity);
    }
}

// ChooseVoiceOrder weighs the possible orders against the previous column, or against the next one
// for a grace column, and gives the default order when that neighbour is missing. The identity
// order ends the work before anything is recorded. Without withSpanners, tuplets, ties and slurs
// keep their voices, but beams still follow.
void CVerticalEventChunk::SetDefaultVoices(CUndoTransaction* transaction, bool withSpanners)
{
    CVoiceLayoutCandidates candidates;
    CVoiceLayoutCandidates::Order order = CVoicesStruct::kIdentity;
    const bool proposed = candidates.ChooseVoiceOrder(this, order) != 0;
    candidates.Release();
    if (!proposed || order == CVoicesStruct::kIdentity)
        return;
    // The loops below read m_slots after the reorder, so their slot index is the new voice. If the
    // operation fails, they must not run.
    if (!vl::RunOperation(transaction, new COpVeReorderVoices(this, order)))
        return;
    for (int slot = 0; slot < kSlots; ++slot) {
        CDurationChunk* element = m_slots[static_cast<size_t>(slot)];
        if (!element || !withSpanners)
            continue;
        // Copied so that the walk does not depend on the element's own list while operations run.
        // A tuplet that begins at another element is left to that element's voice.
        for (CTupletChunkData* tuplet : std::vector<CTupletChunkData*>(element->GetTuplets()))
            if (!tuplet->GetElements().empty() && tuplet->GetElements().front() == element)
                followSlot(transaction, tuplet, slot);
        auto* stem = dynamic_cast<CStemChunk*>(element);
        if (!stem)
            continue;
        // GetTie may return null, which followSlot accepts.
        for (CNoteChunk* note : stem->GetNotes())
            followSlot(transaction, note->GetTie(1), slot);
        for (CSlurChunkData* slur : std::vector<CSlurChunkData*>(stem->GetSlurs()))
            if (slur->GetFirstStem() == stem)
                followSlot(transaction, slur, slot);
    }
    // A beam keeps its stems in one voice: the whole beam follows each stem's new slot.
    for (int slot = 0; slot < kSlots; ++slot) {
        auto* stem = dynamic_cast<CStemChunk*>(m_slots[static_cast<size_t>(slot)]);
        CBeamChunkData* beam = stem ? stem->GetBeam() : nullptr;
        if (!beam)
            continue;
        // The other members usually stand in other columns, so this edit reaches beyond the
        // present one: if a stem here went from slot 0 to slot 1, the rest of its beam is sent to
        // slot 1 too.
        for (CDurationChunk* member : std::vector<CDurationChunk*>(beam->GetStems()))
            if (member != stem && member->GetVoiceSlot() != slot)
                vl::RunOperation(transaction, new COpDurationChunkVoice(member, slot));
    }
}

// Spreads the voices between a, a third of the way back to the previous column, and b, a third of
// the way on to the next. With neighbours at 0 and 6000 and this column at 3000, a is 2000 and b
// is 4000; three voices get 2000, 2666 and 3333. Since k stays below m, b itself is not reached.
void CVerticalEventChunk::SplitVoices(CUndoTransaction* transaction)
{
    CMeasure* measure = GetMeasure();
    if (!measure)
        return;
    const CVerticalEventChunk* prev = GetPrevVe(true, false);
    const CVerticalEventChunk* next = GetNextVe(true, false);
    const std::int64_t position = GetPosition();
    const std::int64_t p = prev ? prev->GetPosition() : 0;
    const std::int64_t n = next ? next->GetPosition() : kVerticalEventEditingMeasureEnd;
    const std::int64_t a = (p + 2 * position) / 3;
    const std::int64_t b = (2 * position + n) / 3;
    std::array<int, kSlots> slots{};
    const int m = GetVoiceSlotsByNumber(slots);
    // The ranking is taken before the loop, because moving a voice out changes m_slots. Unselected
    // voices count in m and k as well, so a selected voice's target depends on its rank among all
    // voices.
    std::array<CDurationChunk*, kSlots> ranked{};
    for (int k = 0; k < m; ++k)
        ranked[static_cast<size_t>(k)] = m_slots[static_cast<size_t>(slots[static_cast<size_t>(k)])];
    if (transaction)
        transaction->Begin(kIdsSplitVoices);
    for (int k = 0; k < m; ++k) {
        CDurationChunk* element = ranked[static_cast<size_t>(k)];
        if (!element || !element->IsSelected() || element->GetVerticalEvent() != this)
            continue;
        const auto target = static_cast<std::uint32_t>(a + (b - a) * k / m);
        CVerticalEventChunk* column = InsertVerticalEvent(transaction, measure, target);
        // Without a new column the voice simply stays where it is.
        if (!column)
            continue;
        element->ChangeVerticalEvent(transaction, column);
        // The spanner anchors at both columns follow their positions again.
        MoveTo(transaction, GetPosition());
        column->MoveTo(transaction, column->GetPosition());
    }
    if (transaction)
        transaction->End();
}

// Takes the first two selected voices in slot order and ignores further ones; with fewer than two,
// nothing changes. Voices with equal numbers cannot be swapped, so one of them is raised by 4: if
// both have 2 and their shifts are 0 and 30, the one at 0 becomes 6.
void CVerticalEventChunk::SwapVoiceNumbers(CUndoTransaction* transaction)
{
    std::array<CDurationChunk*, 2> pair{};
    size_t found = 0;
    for (CDurationChunk* element : m_slots)
        if (element && element->IsSelected() && found < pair.size())
            pair[found++] = element;
    if (found < pair.size())
        return;
    // Both numbers are read before either is written; otherwise the second voice would receive its
    // own number back.
    const std::int32_t first = pair[0]->GetVoiceNumber(), second = pair[1]->GetVoiceNumber();
    if (first != second) {
        pair[0]->ChangeVoiceNumber(transaction, second);
        pair[1]->ChangeVoiceNumber(transaction, first);
    } else {
        // On equal shifts the strict test picks pair[0], the voice in the lower slot.
        CDurationChunk* narrower =
            pair[1]->GetHorizontalShift() < pair[0]->GetHorizontalShift() ? pair[1] : pair[0];
        narrower->ChangeVoiceNumber(transaction, first + 4);
    }
    ArrangeVoices();
}

// Sets the parameter directly and takes no transaction. With left edges 120, 80 and 120 in slots 0
// to 2, the numbers become 11, 10 and 12; the stable sort keeps slot order between equal edges.
void CVerticalEventChunk::NumberVoicesByImagePosition()
{
    std::vector<CDurationChunk*> voices;
    CollectVoices(voices);
    std::stable_sort(voices.begin(), voices.end(), [](const CDurationChunk* x, const CDurationChunk* y) {
        return x->GetImageLeft() < y->GetImageLeft();
    });
    std::int32_t number = kFirstImageVoice;
    for (CDurationChunk* element : voices)
        element->SetParam(CDurationChunk::kParamVoiceNumber, number++);
}

// A null element or one without a beam shares nothing, so callers can pass slots unchecked. The
// merging methods use this to keep two stems of one beam out of the same column.
bool CVerticalEventChunk::SharesBeamWith(const CDurationChunk* element, const CVerticalEventChunk& other)
{
    const CBeamChunkData* beam = element ? element->GetBeam() : nullptr;
    if (!beam)
        return false;
    for (int slot = 0; slot < kSlots; ++slot)
        if (const CDurationChunk* held = other.GetVoiceElement(slot); held && held->GetBeam() == beam)
            return true;
    return false;
}

// Asks for the whole column: too many voices together, or a single shared beam, refuses it.
// MergeInto does not call this and instead moves what it can.
bool CVerticalEventChunk::CanMergeWith(const CVerticalEventChunk& other) const
{
    if (&other == this || CountVoices(false) + other.CountVoices(false) > kSlots)
        return false;
    return std::none_of(m_slots.begin(), m_slots.end(),
                        [&](const CDurationChunk* element) { return SharesBeamWith(element, other); });
}

// Returns how many voices left this column, which may be fewer than it held. The column itself is
// not deleted here, even when emptied.
int CVerticalEventChunk::MergeInto(CUndoTransaction* transaction, CVerticalEventChunk* other)
{
    if (!other || other == this)
        return 0;
    int moved = 0;
    // Walks a copy, since moving or deleting a voice changes m_slots during the loop. The other
    // column's voices are counted anew each time because every move can fill it.
    for (CDurationChunk* element : std::array<CDurationChunk*, kSlots>(m_slots)) {
        if (other->CountVoices(false) >= kSlots)
            break;
        if (!element || element->GetVerticalEvent() != this)
            continue;
        // Two voices of one number in a column: the one whose stem points against its place gives way.
        for (int slot = 0; slot < kSlots; ++slot) {
            CDurationChunk* held = other->GetVoiceElement(slot);
            if (!held || held->GetVoiceNumber() != element->GetVoiceNumber())
                continue;
            // Only a held stem pointing up against an incoming one pointing down makes the held
            // voice yield; in every other case the incoming one does. If both are number 1 in that
            // first case, the held voice becomes 5 and the incoming one keeps 1.
            CDurationChunk* yields = !held->IsStemDown() && element->IsStemDown() ? held : element;
            yields->ChangeVoiceNumber(transaction, yields->GetVoiceNumber() + 4);
            break;
        }
        if (SharesBeamWith(element, *other))
            continue;
        // Two tablature stems in one slot become one: the held stem takes the notes of free strings, and
        // the incoming stem goes once it has none left.
        auto* tab = dynamic_cast<CTabulatureStemChunk*>(element);
        auto* heldTab = dynamic_cast<CTabulatureStemChunk*>(other->GetVoiceElement(element->GetVoiceSlot()));
        if (tab && heldTab) {
            heldTab->MergeFrom(transaction, tab);
            // Notes that found no free string keep the incoming stem alive in this column, and it
            // is not counted as moved.
            if (!tab->GetNotes().empty())
                continue;
            tab->Delete(transaction, 0);
            ++moved;
            continue;
        }
        element->ChangeVerticalEvent(transaction, other);
        // Counted only if the element really arrived, as the change of column is checked by its
        // result.
        moved += element->GetVerticalEvent() == other ? 1 : 0;
    }
    return moved;
}

// Moves voices as MergeInto does, from a copy of the slots and until the other column is full, but
// only selected ones. The number goes up by 4 without comparing it with those in the other column,
// so 2 becomes 6, and tablature stems are not combined.
int CVerticalEventChunk::MoveSelectedVoicesTo(CUndoTransaction* transaction, CVerticalEventChunk* other)
{
    if (!other || other == this)
        return 0;
    int moved = 0;
    for (CDurationChunk* element : std::array<CDurationChunk*, kSlots>(m_slots)) {
        if (other->CountVoices(false) >= kSlots)
            break;
        if (!element || !element->IsSelected() || element->GetVerticalEvent() != this)
            continue;
        element->Deselect();
        element->ChangeVoiceNumber(transaction, element->GetVoiceNumber() + 4);
        if (SharesBeamWith(element, *other))
            continue;
        element->ChangeVerticalEvent(transaction, other);
        moved += element->GetVerticalEvent() == other ? 1 : 0;
    }
    return moved;
}
