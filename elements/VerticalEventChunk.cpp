/*
 * Holds what a measure has at one position: voice elements in kSlots slots, with lyrics, an
 * arpeggio and tempo data. Changing the slots retimes the measure and lays the voices out again,
 * and adding or removing an element also recomputes the measure's pitches; holds can put off the
 * times and the layout. Loading goes in stages: Read stores ids, ResolveLinks turns them into
 * pointers and AfterLoad arranges the voices. Heads on a neighbouring staff are served by visiting
 * columns, made on demand and destroyed from here. Lyric verses are addressed by index and edited
 * through a transaction when undo is kept.
 */
#include "elements/VerticalEventChunk.h"

#include "elements/ArpeggioChunk.h"
#include "elements/DynaSymbolChunk.h"

#include "elements/DurationChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/NoteChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpVerticalEvent.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VeCollisionLayout.h"
#include "elements/VisitingVe.h"
#include "elements/VoiceLayoutCandidates.h"
#include "midi/MidiElementTwins.h"
#include "platform/core/ExactCast.h"
#include "platform/core/Log.h"
#include "platform/core/StableSortSmall.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/EventTimesHold.h"
#include "score/PitchPassHold.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <utility>

using vl::makeTag;

namespace {
constexpr UINT kIdsSetLyric = 44129;
// The stored count is one byte.
constexpr int kMaxLyrics = 255;
// Lyrics are written in text style 1.
constexpr int kLyricStyle = 1;
constexpr std::int32_t kLyricNodeKind = 1;
// Laid out, a lyric line takes about two staff spaces.
constexpr LONG kLyricLineSteps = 4;

LONG lyricWord(LONG step)
{
    return static_cast<LONG>(CLineStaff::kOwnStaffBits | (static_cast<std::uint32_t>(step) << 8));
}

// The step line 0 of the row's lyrics hangs from, lowered when marks under the notes reach there.
LONG lyricTopStep(const CLineStaff& row)
{
    return row.GetBottomStep() - CVerticalEventChunk::kLyricDrop - row.GetLyricDrop();
}
// This list holds one id per voice slot and, at index kSlots, the id of the arpeggio; 0 stands for
// an empty place.
constexpr int kSlotIdList = 2;

bool isVoiceTag(std::uint32_t tag)
{
    return tag == makeTag("rest") || tag == makeTag("stem") || tag == makeTag("tstm");
}
} // namespace

CVerticalEventChunk::CVerticalEventChunk(std::uint32_t id) : CVeBaseChunk(makeTag("vert"), id) {}

// Each link is cut on both sides, so that what outlives the column does not keep a pointer to it.
// The tempo list is walked as a copy because RemoveSpannerData erases from the original.
CVerticalEventChunk::~CVerticalEventChunk()
{
    DestroyVisitors();
    SetDynamicSymbol(nullptr);
    if (CArpeggioChunk* arpeggio = std::exchange(m_arpeggio, nullptr))
        arpeggio->DetachFromVe(true);
    for (CTempoChunkData* data : std::vector<CTempoChunkData*>(GetSpannerData()))
        RemoveSpannerData(data);
    // Slot and back pointer are cleared before the delete, so a call back from the element's
    // destructor can no longer lead to this column or find the element in it.
    for (CDurationChunk*& element : m_slots) {
        CDurationChunk* owned = element;
        element = nullptr;
        if (owned) {
            owned->m_verticalEvent = nullptr;
            delete owned;
        }
    }
}

// The mark keeps a list of its columns, so the old mark drops this one before the new one takes
// it. Setting the same mark again does nothing and cannot enter the column twice.
void CVerticalEventChunk::SetDynamicSymbol(CDynaSymbolChunk* mark)
{
    if (mark == m_dynamics)
        return;
    if (m_dynamics)
        m_dynamics->RemoveVerticalEvent(this);
    m_dynamics = mark;
    if (mark)
        mark->AddVerticalEvent(this);
}

void CVerticalEventChunk::ResetLinkLists()
{
    CVeBaseChunk::ResetLinkLists();
    m_linkIds.assign(kSlotIdList, kLinkIds, 0);
}

// The lists are reset only when they lack the expected shape, so ids set by earlier calls stay. A
// slot outside the list is ignored.
void CVerticalEventChunk::SetPendingSlotId(int slot, std::uint32_t id)
{
    if (GetLinkListCount() != 3 || GetLinkList(kSlotIdList).size() != static_cast<size_t>(kLinkIds))
        ResetLinkLists();
    if (slot >= 0 && slot < kLinkIds)
        m_linkIds.set(kSlotIdList, static_cast<std::uint32_t>(slot), id);
}

// Reads what WriteBody writes after the base record: the grace byte, the four-byte ids, a verse
// count and then the verses. The ids wait in the link list until ResolveLinks meets their objects.
void CVerticalEventChunk::Read(CScoreReadStream& stream)
{
    CVeBaseChunk::Read(stream);
    auto fields = stream.ReadFields(1 + 4 * kLinkIds + 1);
    m_grace = fields.Bool() ? 1 : 0;
    for (std::uint32_t i = 0; i < kLinkIds; ++i)
        m_linkIds.set(kSlotIdList, i, fields.U32());
    const std::uint8_t count = fields.U8();
    if (count == 0 && lyrics().empty())
        return;
    std::vector<CLyricEntry>& entries = m_rare.edit().lyrics;
    entries.assign(count, CLyricEntry());
    for (CLyricEntry& entry : entries) {
        if (stream.HasFailed())
            return;
        // A nonzero flag means a blank verse with no further bytes. It keeps its place in the list
        // so that the verses after it keep their index.
        if (stream.ReadU8() != 0)
            continue;
        entry.m_verse = stream.ReadU8();
        entry.m_separator = static_cast<char>(stream.ReadU8());
        entry.m_text = stream.ReadString();
        entry.m_empty = entry.m_text.IsEmpty() ? 1 : 0;
    }
}

// Takes one object at a time: an arpeggio is matched against the id after the slots, a voice
// element against the slot ids, and anything else goes to the base class.
void CVerticalEventChunk::ResolveLinks(CScoreObject* object)
{
    if (object->GetTag() == vl::makeTag("arpg")) {
        const auto ids = GetLinkList(kSlotIdList);
        auto* arpeggio = dynamic_cast<CArpeggioChunk*>(object);
        // One arpeggio per column, and an arpeggio in one column only.
        if (arpeggio && !m_arpeggio && ids.size() > kSlots && ids[kSlots] == object->GetId() &&
            (!arpeggio->GetVerticalEvent() || arpeggio->GetVerticalEvent() == this))
            m_arpeggio = arpeggio;
        return;
    }
    if (!isVoiceTag(object->GetTag()) || !HasLinkId(kSlotIdList, object->GetId())) {
        CVeBaseChunk::ResolveLinks(object);
        return;
    }
    auto* element = vl::likelyCast<CDurationChunk, CStemChunk>(object);
    if (!element)
        return;
    // A damaged file may name one element in two slots or in two columns: it stays where it went first.
    if (HoldsVoiceElement(element))
        return;
    // The back pointer alone is no claim: only a column that really holds the element in one of
    // its slots keeps it.
    if (element->m_verticalEvent && element->m_verticalEvent != this &&
        element->m_verticalEvent->HoldsVoiceElement(element))
        return;
    const auto ids = GetLinkList(kSlotIdList);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (ids[static_cast<size_t>(slot)] == element->GetId() && !m_slots[static_cast<size_t>(slot)]) {
            m_slots[static_cast<size_t>(slot)] = element;
            element->m_verticalEvent = this;
            element->SetVoiceSlot(slot);
            return;
        }
    }
}

void CVerticalEventChunk::AfterLoad()
{
    // An arpeggio that names another column as its own is not this one's (the loader drops it).
    if (m_arpeggio && m_arpeggio->GetVerticalEvent() != this)
        m_arpeggio = nullptr;
    for (CDurationChunk* element : m_slots)
        if (element)
            element->FinishLoading();
    ArrangeVoices();
}

void CVerticalEventChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CVeBaseChunk::WriteBody(stream, markedOnly);
    stream.Write(m_grace);
    // In a record of the selection an unselected element is written as id 0, since WriteDependents
    // leaves it out by the same test. The two conditions must stay alike, or the record names an
    // element that was not written.
    for (const CDurationChunk* element : m_slots)
        stream.Write(element && (!markedOnly || element->IsShownSelected()) ? element->GetId() : 0u);
    stream.Write(m_arpeggio && (!markedOnly || m_arpeggio->IsShownSelected()) ? m_arpeggio->GetId() : 0u);
    // Limited before the cast, because 256 verses cut to a byte would be stored as none.
    const auto count = static_cast<std::uint8_t>(std::min<size_t>(lyrics().size(), 255));
    stream.Write(count);
    for (size_t i = 0; i < count; ++i) {
        const CLyricEntry& entry = lyrics()[i];
        stream.Write(entry.m_empty);
        if (entry.m_empty)
            continue;
        stream.Write(static_cast<std::uint8_t>(entry.m_verse));
        stream.Write(static_cast<std::uint8_t>(entry.m_separator));
        stream.WriteString(entry.m_text);
    }
}

bool CVerticalEventChunk::WriteDependents(CScoreWriteStream& stream, bool markedOnly)
{
    for (CDurationChunk* element : m_slots)
        if (element && (!markedOnly || element->IsShownSelected()) && !element->WriteRecord(stream, markedOnly))
            return false;
    if (m_arpeggio && (!markedOnly || m_arpeggio->IsShownSelected()) &&
        !m_arpeggio->WriteRecord(stream, markedOnly))
        return false;
    return true;
}

void CVerticalEventChunk::AppendToList(CScoreObjectList& list)
{
    for (CDurationChunk* element : m_slots)
        if (element)
            element->AppendToList(list);
    if (m_arpeggio)
        m_arpeggio->AppendToList(list);
    CVeBaseChunk::AppendToList(list);
}

BOOL CVerticalEventChunk::SetShownSelected(BOOL shown)
{
    for (CDurationChunk* element : m_slots)
        if (element)
            element->SetShownSelected(shown);
    if (m_arpeggio)
        m_arpeggio->SetShownSelected(shown);
    return CVeBaseChunk::SetShownSelected(shown);
}

// Every element is updated even after one has answered yes, so no flag goes stale. The arpeggio is
// refreshed too, but its answer does not make the column shown as selected.
BOOL CVerticalEventChunk::UpdateShownSelected()
{
    bool any = false;
    for (CDurationChunk* element : m_slots)
        if (element && element->UpdateShownSelected())
            any = true;
    if (m_arpeggio)
        m_arpeggio->UpdateShownSelected();
    return CVeBaseChunk::SetShownSelected(any ? TRUE : FALSE);
}

void CVerticalEventChunk::Deselect()
{
    for (CDurationChunk* element : m_slots)
        if (element)
            element->Deselect();
    CVeBaseChunk::Deselect();
}

bool CVerticalEventChunk::IsVoiceSelected(std::uint32_t tag) const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [tag](const CDurationChunk* e) {
        return e && (tag == 0 || e->GetTag() == tag) && e->IsSelected();
    });
}

CChunk* CVerticalEventChunk::FindChildById(std::uint32_t id)
{
    if (m_arpeggio && m_arpeggio->GetId() == id)
        return m_arpeggio;
    for (CDurationChunk* element : m_slots)
        if (element && element->GetId() == id)
            return element;
    return nullptr;
}

// The new position is stored first; the visiting columns on the other staves then follow it, and
// the elements lay themselves out again last.
void CVerticalEventChunk::SetPosition(std::uint32_t position)
{
    CVeBaseChunk::SetPosition(position);
    for (CVisitingVe* visitor : m_visitors)
        if (visitor)
            visitor->PlaceAt(position);
    for (CDurationChunk* element : m_slots)
        if (element)
            element->Relayout();
}

// Limits a move so that the column keeps a gap to its neighbours and does not pass them. The
// result is false when the wish had to be changed, and adjusted then holds the position to use.
bool CVerticalEventChunk::AdjustPosition(std::uint32_t position, std::uint32_t& adjusted) const
{
    const CMeasure* measure = GetMeasure();
    const std::uint32_t current = GetPosition();
    bool accepted = true;
    if (position < 1) {
        position = 1;
        accepted = false;
    }
    adjusted = position;
    if (!measure)
        return accepted;
    // The gap is one and a quarter units and at least 1: a unit of 8 gives 10. With the next
    // column at 100, a wish for 95 then becomes 90.
    const int unit = std::max(measure->GetInnerSpacingUnitPos(), 0);
    const std::uint32_t gap = static_cast<std::uint32_t>(std::max(unit + unit / 4, 1));
    const auto& chunks = measure->GetChunks();
    const auto self = std::find(chunks.begin(), chunks.end(), this);
    const auto bounding = [](const CMeasureChunk* e) {
        return e->GetTag() == makeTag("vert") || (e->GetTag() == makeTag("clef") && e->GetPosition() != 0);
    };
    if (position > current) {
        std::uint32_t bound = CMeasureChunk::kMeasureEnd;
        // Relies on the chunks standing in order of position: the first match to the right is
        // taken as the nearest, while the walk to the left keeps the last match before the column.
        for (auto at = self == chunks.end() ? chunks.begin() : self + 1; at != chunks.end(); ++at)
            if (*at != this && bounding(*at) && (*at)->GetPosition() >= current) {
                bound = (*at)->GetPosition() > gap ? (*at)->GetPosition() - gap : 0;
                break;
            }
        // A neighbour already closer than the gap does not push the column back: with the column
        // at 95 and a bound of 90, adjusted is 95, so it stays where it is.
        if (position > bound) {
            adjusted = std::max(bound, current);
            return false;
        }
    } else if (position < current) {
        std::uint32_t bound = 0;
        for (auto at = chunks.begin(); at != chunks.end() && *at != this; ++at)
            if (bounding(*at) && (*at)->GetPosition() <= current)
                bound = (*at)->GetPosition() + gap;
        if (position < bound) {
            adjusted = std::min(bound, current);
            return false;
        }
    }
    return accepted;
}

bool CVerticalEventChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const
{
    constexpr DWORD kModifies = 1u << 4;
    if (mode & 1)
        return false;
    // Tempo marks, lyrics and rests get their answer here at once. A note value that finds no free
    // slot, or does not suit the grace flag, falls through to the flag bits below.
    if (flags & kModifies) {
        const bool room = CountVoices(false) < kSlots;
        if (command == 16526 || command == 16527 || command == 16552) // ritenuto, accelerando, decel.
            return true;
        if (command == 16530) { // lyric
            const CMeasure* measure = GetMeasure();
            return !m_grace && !(measure && measure->IsOnOssiaStaff());
        }
        if (m_grace && command >= 16404 && command <= 16406 && room) // eighth to thirty-second notes
            return true;
        if (!m_grace && command >= 16400 && command <= 16408 && room) // breve to 128th notes
            return true;
        if (command >= 16422 && command <= 16430) // rests
            return !m_grace && room;
    }
    if (flags & (1u << 12))
        return true;
    return (flags & (1u << 13)) != 0;
}

void CVerticalEventChunk::ApplyAccidentals(vl::AccidentalState& state)
{
    SetAccidentalsBefore(state);
    // The voices are walked twice because all accidentals must be in the state before any head's
    // steps are computed; an accidental in the last slot then also counts for a head in the first.
    for (const CDurationChunk* element : m_slots)
        if (element)
            element->EnterAccidentals(state, 0);
    SetAccidentalsAfter(state);
    for (CDurationChunk* element : m_slots)
        if (element)
            element->ComputeNoteSteps(0);
    // The staves the heads reach: a new visiting column has its measure's pass place them.
    bool reaches[2] = {false, false};
    for (const CDurationChunk* element : m_slots)
        if (const auto* stem = vl::exactCast<CStemChunk>(element))
            for (const CNoteChunk* head : stem->GetNotes())
                if (const int direction = vl::staffDirectionOf(head->GetPosition()); direction != 0)
                    reaches[direction < 0 ? 0 : 1] = true;
    if (reaches[0])
        GetVisitingVe(CVisitingVe::kAbove);
    if (reaches[1])
        GetVisitingVe(CVisitingVe::kBelow);
}

// Finds or makes the column that stands for this one on the staff above or below. Although const,
// it may delete a visitor, create one and run another measure's pitch pass, so a plain question
// about a clef can change the neighbouring measure.
CVisitingVe* CVerticalEventChunk::GetVisitingVe(std::uint32_t direction) const
{
    if (direction != CVisitingVe::kAbove && direction != CVisitingVe::kBelow)
        return nullptr;
    CVisitingVe*& visitor = m_visitors[direction == CVisitingVe::kAbove ? 0 : 1];
    CMeasure* measure = GetMeasure();
    CMeasure* other = !measure                           ? nullptr
                      : direction == CVisitingVe::kAbove ? measure->GetMeasureAbove(false)
                                                         : measure->GetMeasureBelow(false);
    if (visitor && visitor->GetMeasure() == other)
        return visitor;
    // Staves came or went around the column: the old visitor describes another staff.
    if (CVisitingVe* stale = std::exchange(visitor, nullptr)) {
        stale->ClearOwner();
        stale->Delete(nullptr, 0);
    }
    // Without a measure on that staff, or a system manager to number the new element, there is no
    // visitor, and the clef and accidental lookups fall back to this column.
    CSystemManager* grid = GetStaff() ? GetStaff()->GetSystemManager() : nullptr;
    if (!other || !grid)
        return nullptr;
    auto* made = new CVisitingVe(grid->NewIdDuringEdit(), const_cast<CVerticalEventChunk*>(this), direction);
    // The visitor has its position before the measure takes it in; the measure's pass then gives
    // it the clef and accidentals in force there.
    made->PlaceAt(GetPosition());
    // Kept before its measure's pass, which asks for it again.
    visitor = made;
    made->AttachToMeasure(other);
    other->RecomputePitches();
    return visitor;
}

void CVerticalEventChunk::ForgetVisitingVe(const CVisitingVe* visitor)
{
    for (CVisitingVe*& held : m_visitors)
        if (held == visitor)
            held = nullptr;
}

void CVerticalEventChunk::DestroyVisitors()
{
    for (CVisitingVe*& held : m_visitors) {
        CVisitingVe* visitor = std::exchange(held, nullptr);
        if (!visitor)
            continue;
        // The visitor forgets its owner before it is deleted, and its place here is already null,
        // so neither side can reach the other during the deletion.
        visitor->ClearOwner();
        visitor->Delete(nullptr, 0);
    }
}

// The visitors go while the column still knows its measure; a call for some other measure leaves
// them alone. The base call comes last, as it may delete the column.
bool CVerticalEventChunk::DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed)
{
    if (measure && GetMeasure() == measure)
        DestroyVisitors();
    return CVeBaseChunk::DetachFromMeasure(measure, deleteIt, removed);
}

CClefChunk* CVerticalEventChunk::GetClefForStaff(std::uint32_t direction) const
{
    // Nearly every head stands on its own staff: the pitch pass asks for each without a visitor's call.
    const CVisitingVe* visitor = vl::staffDirectionOf(direction) != 0 ? GetVisitingVe(direction) : nullptr;
    return visitor ? visitor->GetClef() : GetClef();
}

const vl::AccidentalState& CVerticalEventChunk::GetAccidentalStateForStaff(std::uint32_t direction,
                                                                           bool before) const
{
    const CVeBaseChunk* column = vl::staffDirectionOf(direction) != 0 ? GetVisitingVe(direction) : nullptr;
    if (!column)
        column = this;
    return before ? column->GetAccidentalsBefore() : column->GetAccidentalsAfter();
}

int CVerticalEventChunk::GetFreeVoiceSlot() const
{
    for (int slot = 0; slot < kSlots; ++slot)
        if (!m_slots[static_cast<size_t>(slot)])
            return slot;
    return -1;
}

// An index out of range counts as not free, which lets InsertVoiceElement pass on the -1 of a full
// column without a test of its own.
bool CVerticalEventChunk::IsVoiceSlotFree(int slot) const
{
    return slot >= 0 && slot < kSlots && !m_slots[static_cast<size_t>(slot)];
}

bool CVerticalEventChunk::HasVoices() const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [](const CDurationChunk* e) { return e != nullptr; });
}

int CVerticalEventChunk::CountVoices(bool stemsOnly) const
{
    return static_cast<int>(std::count_if(m_slots.begin(), m_slots.end(), [stemsOnly](const CDurationChunk* e) {
        return e && (!stemsOnly || e->GetTag() == makeTag("stem"));
    }));
}

// Walks the occupied slots in slot order: null asks for the first one, and an element that is not
// in the column ends the walk.
CDurationChunk* CVerticalEventChunk::GetNextVoiceChunk(const CDurationChunk* element) const
{
    int slot = 0;
    if (element) {
        const auto found = std::find(m_slots.begin(), m_slots.end(), element);
        if (found == m_slots.end())
            return nullptr;
        slot = static_cast<int>(found - m_slots.begin()) + 1;
    }
    for (; slot < kSlots; ++slot)
        if (m_slots[static_cast<size_t>(slot)])
            return m_slots[static_cast<size_t>(slot)];
    return nullptr;
}

// Entries past the returned count are left as they were. The sort is stable, so voices with equal
// numbers keep their slot order: numbers 2, 1, 2 in slots 0, 1, 2 give the slots 1, 0, 2.
int CVerticalEventChunk::GetVoiceSlotsByNumber(std::array<int, kSlots>& slots) const
{
    int count = 0;
    for (int slot = 0; slot < kSlots; ++slot)
        if (m_slots[static_cast<size_t>(slot)])
            slots[static_cast<size_t>(count++)] = slot;
    vl::stableSortSmall(slots.begin(), slots.begin() + count, [this](int a, int b) {
        return m_slots[static_cast<size_t>(a)]->GetVoiceNumber() < m_slots[static_cast<size_t>(b)]->GetVoiceNumber();
    });
    return count;
}

bool CVerticalEventChunk::HasTablatureStem() const
{
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [](const CDurationChunk* e) { return e && e->GetTag() == makeTag("tstm"); });
}

bool CVerticalEventChunk::HoldsVoiceElement(const CDurationChunk* element) const
{
    return element && std::find(m_slots.begin(), m_slots.end(), element) != m_slots.end();
}

// Empties the slot and does nothing more: the element's back pointer, the measure's times and the
// layout are left to the caller.
void CVerticalEventChunk::ForgetVoiceElement(const CDurationChunk* element)
{
    for (CDurationChunk*& held : m_slots)
        if (held == element)
            held = nullptr;
}

// An element that does not yet name this column is handed to its own SetVerticalEvent; the slot is
// looked at only for one that already names it. There, a full column or a taken slot gives false
// and changes nothing.
bool CVerticalEventChunk::InsertVoiceElement(CDurationChunk* element, int slot)
{
    if (!element)
        return false;
    if (element->GetVerticalEvent() != this)
        return element->SetVerticalEvent(this);
    if (HoldsVoiceElement(element))
        return false;
    if (slot == -1)
        slot = GetFreeVoiceSlot();
    if (!IsVoiceSlotFree(slot))
        return false;
    m_slots[static_cast<size_t>(slot)] = element;
    element->SetVoiceSlot(slot);
    // Times come first, then pitches, and the layout last, because it reads the state that the
    // other passes leave in the elements.
    RetimeMeasure();
    RelayoutDependents();
    ArrangeVoices();
    return true;
}

void CVerticalEventChunk::RemoveVoiceElement(CDurationChunk* element)
{
    ForgetVoiceElement(element);
    RetimeMeasure();
    RelayoutDependents();
    ArrangeVoices();
}

// When Owe returns true the times are not computed here, so code running under a hold must not
// count on fresh event times after a slot change.
void CVerticalEventChunk::RetimeMeasure() const
{
    if (CMeasure* measure = GetMeasure(); measure && !vl::EventTimesHold::Owe(measure))
        measure->ComputeEventTimes();
}

void CVerticalEventChunk::RelayoutDependents() const
{
    if (CMeasure* measure = GetMeasure())
        measure->RecomputePitches();
}

// The tablature stems renew their pitches before the measure's pass runs, so that the pass works
// with the new ones.
void CVerticalEventChunk::ArrangeTablature(CUndoTransaction*)
{
    for (CDurationChunk* element : m_slots)
        if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(element))
            stem->RefreshPitches();
    RelayoutDependents();
}

// The shifts and accidental offsets are current after this call only if no hold has put the work
// off.
void CVerticalEventChunk::ArrangeVoices()
{
    if (vl::PitchPassHold::Owe(this))
        return;
    CVeCollisionLayout(*this).Run();
}

// Puts an element, new or already held here, into a given slot. With A in slot 0 and B in slot 1,
// placing B in 0 with otherSlot 1 swaps them: B's old slot is emptied first, so A finds it free.
bool CVerticalEventChunk::PlaceVoiceElement(CDurationChunk* element, int slot, int otherSlot)
{
    if (!element || slot < 0 || slot >= kSlots)
        return false;
    CDurationChunk* displaced = m_slots[static_cast<size_t>(slot)];
    if (displaced == element)
        return true;
    const auto held = std::find(m_slots.begin(), m_slots.end(), element);
    if (held != m_slots.end())
        *held = nullptr;
    if (displaced) {
        // The displaced element must land somewhere: otherSlot when it is free, else any free slot.
        const int to = IsVoiceSlotFree(otherSlot) ? otherSlot : GetFreeVoiceSlot();
        // A full column cannot take in a new element, and the call then fails before anything has
        // moved.
        if (to < 0) {
            if (held != m_slots.end())
                *held = element;
            return false;
        }
        m_slots[static_cast<size_t>(to)] = displaced;
        displaced->SetVoiceSlot(to);
    }
    m_slots[static_cast<size_t>(slot)] = element;
    element->m_verticalEvent = this;
    element->SetVoiceSlot(slot);
    RetimeMeasure();
    ArrangeVoices();
    return true;
}

// order[slot] names the slot that an element comes from, so {1, 0, 2, 3} swaps the first two. It
// must be a permutation: a repeated index would put one element in two slots and lose another, so
// the check comes before any change.
bool CVerticalEventChunk::ApplyVoiceOrder(const std::array<int, kSlots>& order)
{
    std::array<bool, kSlots> seen{};
    for (int from : order) {
        if (from < 0 || from >= kSlots || seen[static_cast<size_t>(from)])
            return false;
        seen[static_cast<size_t>(from)] = true;
    }
    const std::array<CDurationChunk*, kSlots> before = m_slots;
    for (int slot = 0; slot < kSlots; ++slot) {
        m_slots[static_cast<size_t>(slot)] = before[static_cast<size_t>(order[static_cast<size_t>(slot)])];
        if (CDurationChunk* element = m_slots[static_cast<size_t>(slot)])
            element->SetVoiceSlot(slot);
    }
    RetimeMeasure();
    ArrangeVoices();
    return true;
}

// An operation is run only for a real change of order, so a column that is already well arranged
// adds no undo step.
void CVerticalEventChunk::RebuildVoices(CUndoTransaction* transaction)
{
    CVoiceLayoutCandidates candidates;
    CVoiceLayoutCandidates::Order order = CVoicesStruct::kIdentity;
    if (candidates.ChooseVoiceOrder(this, order) && order != CVoicesStruct::kIdentity)
        vl::RunOperation(transaction, new COpVeReorderVoices(this, order));
    candidates.Release();
}

std::int32_t CVerticalEventChunk::GetVoiceLength(int slot, bool raw) const
{
    const CDurationChunk* element = GetVoiceElement(slot);
    return element ? element->GetLength(raw) : 0;
}

std::int32_t CVerticalEventChunk::GetMaxVoiceLength(bool raw) const
{
    std::int32_t longest = 0;
    for (int slot = 0; slot < kSlots; ++slot)
        longest = std::max(longest, GetVoiceLength(slot, raw));
    return longest;
}

// An empty column gives a top of 0 here and a bottom of 0x7FFFFFFF from GetLowerExtent, an
// inverted span that callers can tell from a real one.
std::int32_t CVerticalEventChunk::GetUpperExtent() const
{
    std::int32_t top = 0;
    for (const CDurationChunk* element : m_slots)
        if (element)
            top = std::max(top, element->GetTopExtent());
    return top;
}

std::int32_t CVerticalEventChunk::GetLowerExtent() const
{
    std::int32_t bottom = 0x7FFFFFFF;
    for (const CDurationChunk* element : m_slots)
        if (element)
            bottom = std::min(bottom, element->GetBottomExtent());
    return bottom;
}

namespace {
bool isColumn(const CMeasureChunk* element, bool skipGrace)
{
    return element && element->GetTag() == makeTag("vert") &&
           !(skipGrace && static_cast<const CVerticalEventChunk*>(element)->GetGrace());
}
} // namespace

// Searches behind this column and then, unless sameMeasure is set, from the start of each
// following measure. Measures without a matching column are passed over.
CVerticalEventChunk* CVerticalEventChunk::GetNextVe(bool sameMeasure, bool skipGrace) const
{
    const CMeasure* measure = GetMeasure();
    const CMeasureChunk* from = this;
    while (measure) {
        const auto& chunks = measure->GetChunks();
        auto at = from ? std::find(chunks.begin(), chunks.end(), from) : chunks.begin();
        if (from && at != chunks.end())
            ++at;
        for (; at != chunks.end(); ++at)
            if (isColumn(*at, skipGrace))
                return static_cast<CVerticalEventChunk*>(*at);
        if (sameMeasure)
            return nullptr;
        measure = measure->GetNextMeasure();
        from = nullptr;
    }
    return nullptr;
}

// Mirrors GetNextVe with reverse iterators, so one step on from this column means one chunk
// earlier, and each previous measure is searched from its end.
CVerticalEventChunk* CVerticalEventChunk::GetPrevVe(bool sameMeasure, bool skipGrace) const
{
    const CMeasure* measure = GetMeasure();
    const CMeasureChunk* from = this;
    while (measure) {
        const auto& chunks = measure->GetChunks();
        auto at = from ? std::find(chunks.rbegin(), chunks.rend(), from) : chunks.rbegin();
        if (from && at != chunks.rend())
            ++at;
        for (; at != chunks.rend(); ++at)
            if (isColumn(*at, skipGrace))
                return static_cast<CVerticalEventChunk*>(*at);
        if (sameMeasure)
            return nullptr;
        measure = measure->GetPrevMeasure();
        from = nullptr;
    }
    return nullptr;
}

// Returns a copy, and a blank one outside the range, so callers may ask for a verse the column
// lacks and keep the answer across later edits.
CLyricEntry CVerticalEventChunk::GetLyric(int index) const
{
    return index >= 0 && index < GetLyricCount() ? lyrics()[static_cast<size_t>(index)] : CLyricEntry();
}

// A verse is stored at its index, with blanks in the gaps: setting index 3 in a column with one
// verse adds blanks at 1 and 2. A blank beyond the end changes nothing.
void CVerticalEventChunk::SetLyric(const CLyricEntry& entry, int index)
{
    if (index < 0 || index >= kMaxLyrics)
        return;
    const size_t before = lyrics().size();
    if (index >= GetLyricCount() && entry.IsEmpty())
        return;
    std::vector<CLyricEntry>& entries = m_rare.edit().lyrics;
    if (index >= GetLyricCount())
        entries.resize(static_cast<size_t>(index) + 1);
    entries[static_cast<size_t>(index)] = entry;
    // Blanking the last verse also drops the blanks before it: of a, blank, b only a is left when
    // b goes.
    if (entry.IsEmpty())
        TrimLyrics();
    // The measure's lyric line count follows the columns' counts.
    if (lyrics().size() != before)
        if (CMeasure* measure = GetMeasure())
            measure->CountLyricLines();
    // The first verse's syllable is sung as the column's lyric event.
    if (index == 0)
        MakeMidiTwinsOfElement(this);
}

int CVerticalEventChunk::CountLyrics() const
{
    return static_cast<int>(std::count_if(lyrics().begin(), lyrics().end(), [](const CLyricEntry& e) { return !e.IsEmpty(); }));
}

void CVerticalEventChunk::SetLyricIndexInEdit(std::int32_t index)
{
    if (index != GetLyricIndexInEdit())
        m_rare.edit().lyricInEdit = index;
}

void CVerticalEventChunk::TrimLyrics()
{
    while (!lyrics().empty() && lyrics().back().IsEmpty())
        m_rare.edit().lyrics.pop_back();
}

void CVerticalEventChunk::ChangeGrace(CUndoTransaction* transaction, BYTE grace)
{
    vl::RunOperation(transaction, new COpVeGrace(this, grace ? 1 : 0));
}

// Without a transaction that keeps undo the verse is stored at once. Otherwise it goes in as an
// operation between its own Begin and End, which nest inside the group that InsertLyric or
// DeleteLyric has opened.
void CVerticalEventChunk::SetLyricEntry(CUndoTransaction* transaction, int index, const CLyricEntry& entry)
{
    if (!transaction || !transaction->KeepsUndo()) {
        SetLyric(entry, index);
        return;
    }
    transaction->Begin(kIdsSetLyric);
    transaction->Execute(new COpVeLyric(this, index, entry));
    transaction->End();
}

void CVerticalEventChunk::ChangeLyric(CUndoTransaction* transaction, int index, const CString& text,
                                      char separator)
{
    SetLyricEntry(transaction, index, CLyricEntry(text, separator, index));
}

bool CVerticalEventChunk::InsertLyric(CUndoTransaction* transaction, int index)
{
    const int count = GetLyricCount();
    if (index < 0 || index >= kMaxLyrics || count >= kMaxLyrics)
        return false;
    if (transaction)
        transaction->Begin(kIdsSetLyric);
    // Goes from the end down, so that each verse is copied before its place is overwritten. With
    // three verses and index 1, verse 2 goes to 3, verse 1 goes to 2, and 1 is then blanked.
    for (int k = count; k > index; --k)
        SetLyricEntry(transaction, k, GetLyric(k - 1));
    SetLyricEntry(transaction, index, CLyricEntry());
    if (transaction)
        transaction->End();
    return true;
}

void CVerticalEventChunk::DeleteLyric(CUndoTransaction* transaction, int index)
{
    const int count = GetLyricCount();
    if (index < 0 || index >= count)
        return;
    // A copy is needed because the calls below change and trim the list. Deleting verse 0 of a, b,
    // c gives a, b, then a, c and finally b, c.
    const std::vector<CLyricEntry> old = lyrics();
    if (transaction)
        transaction->Begin(kIdsSetLyric);
    // From the end, so that trimming only ever drops entries that are not needed any more.
    SetLyricEntry(transaction, count - 1, CLyricEntry());
    for (int k = count - 2; k >= index; --k)
        SetLyricEntry(transaction, k, old[static_cast<size_t>(k) + 1]);
    if (transaction)
        transaction->End();
}

// Gives 0 for a verse the column lacks, so that in DrawLyrics a neighbour with fewer verses counts
// as a point at its x.
std::int32_t CVerticalEventChunk::GetLyricWidth(int index) const
{
    return index >= 0 && index < GetLyricCount() ? lyrics()[static_cast<size_t>(index)].m_width : 0;
}

void CVerticalEventChunk::MeasureLyrics(CScoreDrawContext& context)
{
    if (lyrics().empty())
        return;
    for (CLyricEntry& entry : m_rare.edit().lyrics)
        entry.MeasureWidth(context, kLyricStyle);
}

// One node stands for the lyric lines of the whole row, owned by the column that was asked. A row
// whose measures count no lyric lines gets none.
bool CVerticalEventChunk::BuildLyricLayout(CLayoutNodePool& pool, CLineStaff& row)
{
    const auto& measures = row.GetMeasures();
    if (std::none_of(measures.begin(), measures.end(),
                     [](const CMeasure* measure) { return measure->GetLyricLineCount() > 0; }))
        return false;
    const int index = pool.Allocate();
    CLayoutNode* node = pool.Get(index);
    if (!node)
        return false;
    node->Place(0, static_cast<LONG>(row.GetVerticalPosition()), kLyricNodeKind, this, kLyricLineHandle);
    row.AddHandle(index);
    return true;
}

bool CVerticalEventChunk::Delete(CUndoTransaction* transaction, int)
{
    // Unrecorded, the column simply goes with what it holds.
    if (!GetMeasure() || !GetMeasure()->RecordsUndo(transaction))
        return CMeasureChunk::Delete(transaction, 0);
    for (int slot = 0; slot < kSlots; ++slot)
        if (CDurationChunk* element = m_slots[static_cast<size_t>(slot)]) {
            element->Delete(transaction, 0);
            // An element that stays would be deleted unrecorded with the column.
            if (m_slots[static_cast<size_t>(slot)] == element)
                return false;
        }
    // The column comes back from its bare record: its grace flag and verses come back through these.
    vl::RunOperation(transaction, new COpVeGrace(this, 0));
    // These store the text that is already there: nothing changes now, but undoing them writes
    // each verse back. They run before the column's own deletion, so that on undo the column
    // returns before its verses.
    for (int i = 0; i < GetLyricCount(); ++i)
        if (!lyrics()[static_cast<size_t>(i)].IsEmpty())
            SetLyricEntry(transaction, i, lyrics()[static_cast<size_t>(i)]);
    return CMeasureChunk::Delete(transaction, 0);
}

// Enters the link on both sides. The column's own list comes first, so a call back from AddEvent
// finds the data present and returns.
void CVerticalEventChunk::AddSpannerData(CTempoChunkData* data)
{
    if (!data || std::ranges::find(GetSpannerData(), data) != GetSpannerData().end())
        return;
    m_rare.edit().tempoChanges.push_back(data);
    data->AddEvent(this);
}

void CVerticalEventChunk::RemoveSpannerData(CTempoChunkData* data)
{
    if (std::ranges::find(GetSpannerData(), data) == GetSpannerData().end())
        return;
    std::erase(m_rare.edit().tempoChanges, data);
    data->RemoveEvent(this);
}

// Builds the column's area and those of its voices, then gives the row the column's own first and
// the voices' after it. Indices are kept and not pointers, because the pool's records can move
// while it grows.
void CVerticalEventChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    const int unit = row.GetLineSpacing();
    const LONG x = dx + GetX();
    const int column = pool.Allocate();
    pool.Get(column)->Set(this, x, 0x01000000, x + 1, 0x20FFFF00, x);
    RECT bounds = pool.Get(column)->m_rect;
    std::vector<int> areas;
    for (int slot = 0; slot < kSlots; ++slot) {
        CDurationChunk* element = GetVoiceElement(slot);
        if (!element || element->IsHidden())
            continue;
        if (auto* stem = dynamic_cast<CStemChunk*>(element)) {
            // Stems and heads leave the column's bounds as they are; only rests and tablature
            // widen them.
            stem->LayoutHitAreas(pool, unit, dx, areas);
            const LONG stemX = stem->GetX(unit) + dx;
            for (CNoteChunk* note : stem->GetNotes())
                note->LayoutHitAreas(pool, unit, stemX, dx, areas);
        } else if (auto* rest = dynamic_cast<CRestChunk*>(element)) {
            const int own = rest->LayoutHitAreas(pool, unit, x, areas);
            if (const CLayoutArea* restArea = pool.Get(own)) {
                bounds.left = std::min(bounds.left, restArea->m_rect.left);
                bounds.right = std::max(bounds.right, restArea->m_rect.right);
            }
        } else if (auto* tablature = dynamic_cast<CTabulatureStemChunk*>(element)) {
            const size_t first = areas.size();
            tablature->LayOut(pool, unit, dx, areas);
            for (size_t i = first; i < areas.size(); ++i)
                if (const CLayoutArea* area = pool.Get(areas[i])) {
                    bounds.left = std::min(bounds.left, area->m_rect.left);
                    bounds.right = std::max(bounds.right, area->m_rect.right);
                }
        }
    }
    const LONG minimum = GetGrace() ? unit * 9 / 16 : unit * 9 / 8;
    // With a unit of 16 and nothing to widen it, a column at x 100 ends up spanning 84 to 117.
    bounds.left -= unit;
    bounds.right = std::max<LONG>(bounds.right + unit, bounds.left + minimum);
    // The voices' areas may have grown the pool and moved its records: the column is found again.
    CLayoutArea* columnArea = pool.Get(column);
    columnArea->m_rect.left = bounds.left;
    columnArea->m_rect.right = bounds.right;
    row.AddArea(column);
    for (int index : areas)
        row.AddArea(index);
    if (m_arpeggio && !m_arpeggio->IsHidden())
        m_arpeggio->AddHitArea(pool, x, unit, row);
    CreateLyricArea(pool, dx, row);
}

std::uint32_t CVerticalEventChunk::LyricPositionWord(const CLineStaff& row)
{
    return static_cast<std::uint32_t>(lyricWord(lyricTopStep(row)));
}

void CVerticalEventChunk::CreateLyricArea(CHitAreaPool& pool, LONG dx, CLineStaff& row)
{
    if (lyrics().empty() || row.IsOssia())
        return;
    const int unit = row.GetLineSpacing();
    const LONG x = dx + GetX();
    // The area reaches at least one unit to each side and more for a wide syllable: with a unit of
    // 16 and a widest verse of 50, half is 25.
    LONG half = unit;
    for (const CLyricEntry& entry : lyrics())
        half = std::max<LONG>(half, entry.m_width / 2);
    const LONG top = lyricTopStep(row);
    const int lyric = pool.Allocate();
    CLayoutArea* lyricArea = pool.Get(lyric);
    // The area hangs down four steps for each verse, blank ones in between included, so three
    // verses reach 12 steps below the top.
    lyricArea->Set(this, x - half, lyricWord(top), x + half,
                   lyricWord(top - kLyricLineSteps * GetLyricCount()), x);
    lyricArea->m_flags |= CLayoutArea::kLyricArea;
    // The column's own x: the syllables are centred on it whatever their widths.
    lyricArea->m_words[0] = static_cast<std::uint32_t>(x);
    row.AddArea(lyric);
}

void CVerticalEventChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD)
{
    if (area && (area->m_flags & CLayoutArea::kLyricArea))
        DrawLyrics(context, *area);
}

void CVerticalEventChunk::MeasureUnmeasuredLyrics(CScoreDrawContext& context)
{
    // A syllable stored since the last measuring has no width yet.
    if (lyrics().empty())
        return;
    for (CLyricEntry& entry : m_rare.edit().lyrics)
        if (entry.m_width == 0 && !entry.IsEmpty())
            entry.MeasureWidth(context, kLyricStyle);
}

// Draws only when the area is in the row's lyric list: hyphens and extender lines run to the
// neighbouring lyric columns, which are found as the entries beside it.
void CVerticalEventChunk::DrawLyrics(CScoreDrawContext& context, const CLayoutArea& area)
{
    CLineStaff* row = area.m_row;
    CHitAreaPool* pool = row ? row->GetAreaPool() : nullptr;
    if (!pool)
        return;
    const std::vector<int>& list = row->GetLyricAreas();
    const auto at = std::find(list.begin(), list.end(), area.m_index);
    if (at == list.end())
        return;
    // The neighbours are the columns of the row's previous and next lyric areas.
    const auto neighbour = [&](std::vector<int>::const_iterator it,
                               LONG& neighbourX) -> CVerticalEventChunk* {
        const CLayoutArea* other = pool->Get(*it);
        auto* event = other ? dynamic_cast<CVerticalEventChunk*>(other->m_owner) : nullptr;
        if (event)
            neighbourX = static_cast<LONG>(other->m_words[0]);
        return event;
    };
    LONG prevX = 0, nextX = 0;
    CVerticalEventChunk* prev = at != list.begin() ? neighbour(at - 1, prevX) : nullptr;
    CVerticalEventChunk* next = at + 1 != list.end() ? neighbour(at + 1, nextX) : nullptr;
    MeasureUnmeasuredLyrics(context);
    if (next)
        next->MeasureUnmeasuredLyrics(context);
    LONG rowEnd = 0;
    for (const CMeasure* measure : row->GetMeasures())
        rowEnd += measure->GetSystemWidth();
    const LONG x = static_cast<LONG>(area.m_words[0]);
    const int position = static_cast<int>(lyricWord(lyricTopStep(*row)));
    for (int i = 0; i < GetLyricCount(); ++i) {
        const CLyricEntry& entry = lyrics()[static_cast<size_t>(i)];
        if (i == GetLyricIndexInEdit() || entry.IsEmpty())
            continue;
        // The gap runs from the end of the previous syllable to the start of the next. Columns at
        // 100 with width 40 and at 300 with width 60 give 120 and 270, so a lone hyphen between
        // them is centred at 195.
        const LONG left = prev ? prevX + prev->GetLyricWidth(i) / 2 : x / 2;
        const LONG right = next ? nextX - next->GetLyricWidth(i) / 2 : x + (rowEnd - x) / 2;
        if (entry.IsLoneExtender()) {
            context.RenderLyricFill(left, x, position, i, 0, "_", false);
            continue;
        }
        if (entry.IsLoneHyphen()) {
            context.RenderLyric((left + right) / 2, position, i, 0, "-");
            continue;
        }
        context.RenderLyric(x, position, i, 0, entry.m_text);
        // The hyphen goes halfway to the next column, or to the row's end without one, unless the
        // next column's verse is a lone hyphen and draws itself.
        if (entry.m_separator == '-' && !(next && next->GetLyric(i).IsLoneHyphen()))
            context.RenderLyric((x + (next ? nextX : rowEnd)) / 2, position, i, 0, "-");
        // Where a next column follows, its lone extender entry draws the line back to this
        // syllable. The last lyric column of the row draws its own, from the syllable's end to
        // halfway between the column and the row's end.
        if (!next && entry.m_separator == '_')
            context.RenderLyricFill(x + entry.m_width / 2, right, position, i, 0, "_", false);
    }
}
