/*
 * Keeps the timing of a run of equal bars in a part, with one measure slot for each track. Systems
 * form a chain, and UpdateStartTimes derives each start tick from the system before it, so a
 * change of bar count, bar length or time signature must end in a call to it. Bar lengths come
 * from the score system's used length or from the time signature, and the other lengths and splits
 * build on them. Time and key signatures live as meta events in the measures, and a system without
 * its own takes over what came before.
 */
#include "midi/MidiSystem.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"
#include "score/System.h"

#include <algorithm>

using namespace vl::midi;

namespace {
// Score time units per eighth of a quarter's worth of ticks: a whole note is 172032 units.
constexpr long long kScoreUnitsPerEightQuarters = 344064;

// Callers compute in 64 bits and saturate here, so a very long song stops at the int limits
// instead of wrapping to a negative time.
int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}
} // namespace

CMidiSystem::CMidiSystem(std::uint32_t id, CMidiPart* part) : CMidiObject(id), m_part(part)
{
    // The slots start empty, one for each track the part has now; later changes go through
    // InsertMeasureSlot and RemoveMeasureSlot.
    m_measures.assign(part ? static_cast<size_t>(part->GetTrackCount()) : 0, nullptr);
    SetTimeSignature(4, 4, 120, 8);
}

CMidiSystem::~CMidiSystem()
{
    // Measures aren't deleted here, only cut loose. One that already points to another system
    // keeps that link.
    for (CMidiMeasure* measure : m_measures)
        if (measure && measure->m_system == this)
            measure->m_system = nullptr;
}

CMidi* CMidiSystem::GetSong() const
{
    return m_part ? m_part->GetSong() : nullptr;
}

CMidiSystem* CMidiSystem::GetPrev() const
{
    return CLinkedItemChain<CMidiSystem>::prev(this);
}

CMidiSystem* CMidiSystem::GetNext() const
{
    return CLinkedItemChain<CMidiSystem>::next(this);
}

int CMidiSystem::GetTicksPerQuarter() const
{
    CMidi* song = GetSong();
    return song ? song->GetTicksPerQuarter() : CMidi::kDefaultTicksPerQuarter;
}

CSystem* CMidiSystem::GetScoreSystem() const
{
    return dynamic_cast<CSystem*>(GetPeer());
}

int CMidiSystem::GetMeasureLength() const
{
    // The score's length wins unless the flag asks for the time signature, so a bar the score has
    // over- or underfilled can differ from the nominal length.
    if (const CSystem* score = m_lengthFromTimeSignature ? nullptr : GetScoreSystem())
        return ScoreToTicks(static_cast<std::uint32_t>(std::max(score->GetUsedLength(), 0)));
    return GetNominalMeasureLength();
}

int CMidiSystem::GetNominalMeasureLength() const
{
    // At 480 ticks per quarter, 6/8 gives 4 * 480 * 6 / 8 = 1440. Dividing last keeps precision,
    // and SetTimeSignature keeps the denominator from being 0.
    return clampToInt(4LL * GetTicksPerQuarter() * m_numerator / m_denominator);
}

void CMidiSystem::SetLengthFromTimeSignature(bool fromTimeSignature)
{
    if (m_lengthFromTimeSignature == fromTimeSignature)
        return;
    m_lengthFromTimeSignature = fromTimeSignature;
    // The flag is already set when the score recomputes its event times, and the start ticks
    // follow, since they build on the bar length. Measures are invalidated last, once the new
    // times are in place.
    if (CSystem* score = GetScoreSystem())
        score->ComputeEventTimes();
    UpdateStartTimes();
    InvalidateAll();
}

int CMidiSystem::GetDuration() const
{
    return clampToInt(static_cast<long long>(GetMeasureLength()) * m_barCount);
}

// Works from the time signature alone, even where GetDuration would use the score's length. Two
// 3/4 bars at 96 ticks per quarter give 576.
int CMidiSystem::GetDurationAt(int ticksPerQuarter) const
{
    return clampToInt(4LL * ticksPerQuarter * m_numerator / m_denominator * m_barCount);
}

int CMidiSystem::GetEndTime() const
{
    // The next system's stored start is used as it is, so after a length change this value is
    // right only once UpdateStartTimes has run.
    if (CMidiSystem* next = GetNext())
        return next->m_startTick;
    return clampToInt(static_cast<long long>(m_startTick) + GetDuration());
}

int CMidiSystem::GetTicksPerBeat() const
{
    // Integer division can give 0 when the denominator exceeds four times the resolution, which is
    // why the split methods test for a beat below 1.
    return GetTicksPerQuarter() * 4 / m_denominator;
}

int CMidiSystem::SplitBeat(int ticks, int* rest) const
{
    const int beat = GetTicksPerBeat();
    if (beat < 1) {
        *rest = ticks;
        return 0;
    }
    *rest = ticks % beat;
    return ticks / beat;
}

int CMidiSystem::ScoreToTicks(std::uint32_t units) const
{
    const unsigned long long tpq = static_cast<unsigned>(std::max(GetTicksPerQuarter(), 0));
    // A whole note of 172032 units at 480 ticks per quarter gives 172032 * 480 * 8 / 344064 = 1920
    // ticks.
    return clampToInt(static_cast<long long>(units * tpq * 8 / kScoreUnitsPerEightQuarters));
}

int CMidiSystem::TicksToScore(int ticks) const
{
    const long long divisor = 8LL * GetTicksPerQuarter();
    // Both conversions round toward zero, so a round trip can lose a tick: at 480 per quarter, 1
    // tick becomes 89 units, and those convert back to 0.
    return divisor > 0 ? clampToInt(ticks * kScoreUnitsPerEightQuarters / divisor) : 0;
}

bool CMidiSystem::sameTimeSignature(const CMidiSystem& other) const
{
    // All four values count, so a change of the click settings alone makes two systems differ.
    return m_numerator == other.m_numerator && m_denominator == other.m_denominator &&
           m_clocksPerClick == other.m_clocksPerClick &&
           m_thirtySecondsPerQuarter == other.m_thirtySecondsPerQuarter;
}

void CMidiSystem::SplitDuration(int ticks, int* bars, int* beats, int* ticksInBeat) const
{
    *bars = *beats = *ticksInBeat = 0;
    const int bar = GetMeasureLength();
    // Counts from the start of this system. Following systems with the same time signature are
    // used up first, and whatever is left at the first differing one is split by that system's own
    // bars and beats.
    long long rest = static_cast<long long>(ticks) - GetDuration();
    const CMidiSystem* differing = nullptr;
    for (const CMidiSystem* system = GetNext(); system && rest >= 1; system = system->GetNext()) {
        if (!sameTimeSignature(*system)) {
            differing = system;
            break;
        }
        rest -= system->GetDuration();
    }
    long long kept = ticks;
    if (differing && rest >= 1) {
        int b = 0, bt = 0, t = 0;
        // A 4/4 bar followed by a 3/4 system, at 480 ticks per quarter, splits 3840 into 1920 here
        // and 1920 there: 1 bar plus 1 bar and 1 beat. The parts are simply added, so beats from
        // both sides aren't carried into bars.
        differing->SplitDuration(static_cast<int>(rest), &b, &bt, &t);
        *bars += b;
        *beats += bt;
        *ticksInBeat += t;
        kept = ticks - rest;
    }
    // Without a usable bar length everything kept goes to the ticks, which avoids a division by
    // zero; the beat test below does the same for the remainder.
    if (bar < 1) {
        *ticksInBeat += static_cast<int>(kept);
        return;
    }
    *bars += static_cast<int>(kept / bar);
    const int remainder = static_cast<int>(kept % bar);
    const int beat = GetTicksPerBeat();
    if (beat < 1) {
        *ticksInBeat += remainder;
        return;
    }
    *beats += remainder / beat;
    *ticksInBeat += remainder % beat;
}

int CMidiSystem::JoinDuration(int bars, int beats, int ticks) const
{
    long long total = 0;
    const CMidiSystem* system = this;
    int barsLeftInSystem = m_barCount;
    while (bars > 0 && system) {
        // Where the time signature changes, the differing system takes over the remaining bars,
        // beats and ticks. Two bars and a beat from a single 4/4 bar into 3/4 give 1920 + 1440 +
        // 480 = 3840.
        if (!sameTimeSignature(*system))
            return clampToInt(total + system->JoinDuration(bars, beats, ticks));
        total += system->GetMeasureLength();
        --bars;
        if (--barsLeftInSystem < 1) {
            system = system->GetNext();
            barsLeftInSystem = system ? system->m_barCount : 0;
        }
    }
    return clampToInt(total + static_cast<long long>(beats) * GetTicksPerBeat() + ticks);
}

void CMidiSystem::SetBarCount(int count)
{
    m_barCount = std::max(count, 1);
    UpdateStartTimes();
}

void CMidiSystem::UpdateStartTimes()
{
    // Playback stops before any start tick moves under it.
    if (m_part)
        m_part->StopPlayback();
    // Runs from this system to the end of the chain and trusts the start of the one before it, so
    // the call belongs on the earliest system that changed. The first in the chain gets 0.
    for (CMidiSystem* system = this; system; system = system->GetNext()) {
        CMidiSystem* prev = system->GetPrev();
        system->m_startTick = prev ? clampToInt(prev->m_startTick + static_cast<long long>(prev->m_barCount) *
                                                                        prev->GetMeasureLength())
                                   : 0;
    }
    // Bar numbers and lengths from here on may have changed under the drum pattern.
    if (m_part && m_index >= 0)
        if (CMidiTrack* drums = m_part->GetExistingAutoDrumTrack())
            drums->RefillDrumPattern(this);
}

void CMidiSystem::GetTimeSignature(int values[4]) const
{
    values[0] = m_numerator;
    values[1] = m_denominator;
    values[2] = m_clocksPerClick;
    values[3] = m_thirtySecondsPerQuarter;
}

CMidiTimeSignature* CMidiSystem::GetTimeSignatureEvent() const
{
    CMidiMeasure* first = GetFirstMeasure();
    if (!first)
        return nullptr;
    return static_cast<CMidiTimeSignature*>(first->FindFirstMatchingFrom(0, kMeta, kMetaTimeSignature));
}

void CMidiSystem::SetTimeSignature(int numerator, int denominator, int clocks, int thirtySeconds)
{
    // A bar needs at least one beat, and a denominator that is a power of two (a 0 here would divide by
    // zero in every length).
    numerator = std::clamp(numerator, 1, 255);
    if (denominator < 1 || denominator > 256 || (denominator & (denominator - 1)) != 0)
        denominator = 4;
    for (CMidiSystem* system = this; system; system = system->GetNext()) {
        // The new signature spreads over the following systems until one that has a time signature
        // event of its own.
        if (system != this && system->GetTimeSignatureEvent())
            break;
        system->m_numerator = numerator;
        system->m_denominator = denominator;
        system->m_clocksPerClick = clocks;
        system->m_thirtySecondsPerQuarter = thirtySeconds;
    }
    UpdateStartTimes();
    CMidiMeasure* first = GetFirstMeasure();
    CMidiSystem* prev = GetPrev();
    // An event is added only where the signature really changes: at the start of the chain or
    // after a system with other values. The fields are set by now, so the comparison sees the new
    // ones.
    if (first && !GetTimeSignatureEvent() && (!prev || !sameTimeSignature(*prev))) {
        CMidi* song = GetSong();
        first->AddEvent(new CMidiTimeSignature(song ? song->AllocateObjectId() : 0));
    }
}

CMidiMetaKeySignature* CMidiSystem::GetKeySignatureEvent(int trackIndex) const
{
    if (!m_part || trackIndex < 0 || trackIndex >= m_part->GetTrackCount())
        return nullptr;
    // The search covers the track up to this system's end, so the event found may belong to an
    // earlier system. Callers that change or remove it must check its measure's system first.
    if (auto* found =
            m_part->GetTrack(trackIndex)->FindLastEventBefore(GetEndTime(), kMeta, kMetaKeySignature))
        return static_cast<CMidiMetaKeySignature*>(found);
    CMidiMeasure* measure = GetMeasureAt(trackIndex);
    if (!measure)
        return nullptr;
    return static_cast<CMidiMetaKeySignature*>(measure->FindFirstMatchingFrom(0, kMeta, kMetaKeySignature));
}

CMidiMetaKeySignature* CMidiSystem::GetFirstKeySignatureEvent() const
{
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (CMidiMetaKeySignature* key = GetKeySignatureEvent(i))
            return key;
    return nullptr;
}

void CMidiSystem::SetKeySignature(int trackIndex, int key, int mode)
{
    CMidiMetaKeySignature* current = GetKeySignatureEvent(trackIndex);
    if (current && current->GetKey() == key && current->GetMode() == mode)
        return;
    CMidiSystem* prevSystem = GetPrev();
    CMidiMetaKeySignature* previous = prevSystem ? prevSystem->GetKeySignatureEvent(trackIndex) : nullptr;
    if (current) {
        // When the wanted key is already in force from the system before, this system's own event
        // is redundant and is detached rather than rewritten.
        if (previous && previous != current && previous->GetKey() == key && previous->GetMode() == mode) {
            if (current->GetMeasure() && current->GetMeasure()->GetSystem() == this)
                current->DetachFromMeasure(current->GetMeasure(), true);
            return;
        }
        // Only an event of this system is edited in place. Editing an inherited one would change
        // the key of earlier systems too, so a new event is made below instead.
        if (current->GetMeasure() && current->GetMeasure()->GetSystem() == this) {
            current->SetKey(key, mode);
            return;
        }
    }
    CMidiMeasure* measure = GetMeasureAt(trackIndex);
    if (!measure)
        return;
    CMidi* song = GetSong();
    auto* event = new CMidiMetaKeySignature(song ? song->AllocateObjectId() : 0);
    event->SetKey(key, mode);
    measure->AddEvent(event);
}

void CMidiSystem::RemoveKeySignature(int trackIndex)
{
    CMidiMetaKeySignature* current = GetKeySignatureEvent(trackIndex);
    // An inherited key is left alone, as removing it would alter the system that owns it.
    if (current && current->GetMeasure() && current->GetMeasure()->GetSystem() == this)
        current->DetachFromMeasure(current->GetMeasure(), true);
}

CMidiMeasure* CMidiSystem::GetMeasureAt(int slot) const
{
    return slot >= 0 && slot < GetMeasureCount() ? m_measures[static_cast<size_t>(slot)] : nullptr;
}

void CMidiSystem::SetMeasureAt(int slot, CMidiMeasure* measure)
{
    if (slot >= 0 && slot < GetMeasureCount())
        m_measures[static_cast<size_t>(slot)] = measure;
}

CMidiMeasure* CMidiSystem::GetMeasure(const CMidiTrack* track) const
{
    // A track of another part could have the same index, so membership is checked before the index
    // is used as a slot.
    if (!track || !m_part || m_part->IndexOfTrack(track) < 0)
        return nullptr;
    return GetMeasureAt(track->GetIndex());
}

CMidiMeasure* CMidiSystem::FindMeasureById(std::uint32_t id) const
{
    for (CMidiMeasure* measure : m_measures)
        if (measure && measure->GetId() == id)
            return measure;
    return nullptr;
}

CMidiMeasure* CMidiSystem::GetMeasureBefore(const CMidiMeasure* measure) const
{
    auto at = std::find(m_measures.begin(), m_measures.end(), measure);
    // The null test matters because a null argument would match the first empty slot. The
    // neighbour returned may itself be null.
    if (!measure || at == m_measures.end() || at == m_measures.begin())
        return nullptr;
    return *(at - 1);
}

CMidiMeasure* CMidiSystem::GetMeasureAfter(const CMidiMeasure* measure) const
{
    auto at = std::find(m_measures.begin(), m_measures.end(), measure);
    if (!measure || at == m_measures.end() || at + 1 == m_measures.end())
        return nullptr;
    return *(at + 1);
}

void CMidiSystem::InsertMeasureSlot(int slot)
{
    slot = std::clamp(slot, 0, GetMeasureCount());
    m_measures.insert(m_measures.begin() + slot, nullptr);
}

void CMidiSystem::RemoveMeasureSlot(int slot)
{
    if (slot >= 0 && slot < GetMeasureCount())
        m_measures.erase(m_measures.begin() + slot);
}

void CMidiSystem::ForgetMeasure(const CMidiMeasure* measure)
{
    // Slots are emptied, not erased, so the later ones still line up with their track indexes.
    for (CMidiMeasure*& slot : m_measures)
        if (slot == measure)
            slot = nullptr;
}

void CMidiSystem::InvalidateAll()
{
    for (CMidiMeasure* measure : m_measures)
        if (measure)
            measure->Invalidate(false);
    // The commit comes once, after every measure has been invalidated.
    if (m_part)
        m_part->GetPendingUpdates().Commit(true);
}

bool CMidiSystem::GetMarkedTrackSpan(int* first, int* last) const
{
    if (m_measures.empty())
        return false;
    auto marked = [this](int slot) {
        CMidiMeasure* measure = GetMeasureAt(slot);
        return measure && measure->HasMarkedEvent();
    };
    const bool markedFirst = marked(0);
    // Without both output pointers only the yes or no is wanted, and slot 0 counts like the
    // others.
    if (!first || !last) {
        for (int slot = 0; slot < GetMeasureCount(); ++slot)
            if (marked(slot))
                return true;
        return false;
    }
    *first = *last = 0;
    bool found = false;
    // Slot 0 is kept out of the span. With slots 0, 2 and 4 marked the result is 2 to 4; with slot
    // 0 alone it is true with both ends 0.
    for (int slot = 1; slot < GetMeasureCount(); ++slot) {
        if (!marked(slot))
            continue;
        if (!found)
            *first = slot;
        *last = slot;
        found = true;
    }
    return found || markedFirst;
}
