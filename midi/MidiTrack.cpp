#include "midi/MidiTrack.h"

#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiHints.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiStyles.h"
#include "midi/MidiSystem.h"
#include "midi/OpMidiTrack.h"
#include "midi/TrackEvent.h"
#include "elements/UndoTransaction.h"
#include "platform/core/ExactCast.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/records/DrumStyleAssignments.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

using namespace vl::midi;

namespace {

bool matchesInMidiTrack(const CMidiTrackEvent* event, int status, int type)
{
    return event->GetStatus() == status && event->GetTypeValue() == type;
}

// Deletes an event through its measure when it sits in one.
void destroyEvent(CMidiTrackEvent* event)
{
    if (event->GetMeasure())
        event->DetachFromMeasure(event->GetMeasure(), true);
    else
        delete event;
}

} // namespace

CMidiTrack::CMidiTrack(std::uint32_t id, CMidiPart* part, bool fixed)
    : CMidiRangeSelectionObject(id), m_part(part), m_fixed(fixed)
{
}

CMidiTrack::~CMidiTrack()
{
    m_destroying = true;
    while (CMidiMeasure* measure = m_measures.first()) {
        m_measures.unlink(measure);
        delete measure;
    }
    delete m_endOfTrack;
}

CStaff* CMidiTrack::GetStaff() const
{
    return vl::exactCast<CStaff>(GetPeer());
}

CMidi* CMidiTrack::GetSong() const
{
    return m_part ? m_part->GetSong() : nullptr;
}

int CMidiTrack::GetSongNumber() const
{
    return m_index + (m_part ? m_part->GetFirstTrackNumber() : 0);
}

void CMidiTrack::GetName(CString* name) const
{
    const CStaff* staff = GetStaff();
    *name = staff ? staff->GetName() : m_name;
}

void CMidiTrack::SetNameDirect(const CString& name)
{
    m_name = name;
}

namespace {

// One undo step of a single track operation; without a transaction the operation just runs.
bool runTrackStep(CUndoTransaction* transaction, UINT name, COperation* operation)
{
    if (!transaction) {
        const bool done = operation->Execute();
        delete operation;
        return done;
    }
    transaction->Begin(name);
    const bool done = transaction->Execute(operation);
    transaction->End();
    return done;
}

} // namespace

void CMidiTrack::SetName(CUndoTransaction* transaction, const CString& name)
{
    if (CStaff* staff = GetStaff()) {
        staff->ChangeNameAndAbbreviation(transaction, name, name);
        return;
    }
    runTrackStep(transaction, vl::midi::kStrUndoStaffName, new COpMidiTrackNameChg(GetSong(), this, name));
}

bool CMidiTrack::DeleteTrack(CUndoTransaction* transaction)
{
    if (!m_part || !m_part->CanRemoveTrack(this))
        return false;
    if (CStaff* staff = GetStaff()) {
        CSystemManager* grid = staff->GetSystemManager();
        if (!grid)
            return false;
        grid->DeleteStaff(transaction, staff);
        return true;
    }
    return runTrackStep(transaction, vl::midi::kStrUndoRemoveTrack, new COpMidiTrackDel(GetSong(), this));
}

void CMidiTrack::GetDisplayName(CString* text, bool shortForm) const
{
    CString name;
    GetName(&name);
    const unsigned number = static_cast<unsigned>(std::max(m_index, 0));
    CMidi* song = GetSong();
    CString pattern;
    if (shortForm || !song || song->GetPartCount() < 2) {
        pattern.LoadString(name.IsEmpty() ? kStrTrackShort : kStrTrackShortNamed);
        text->Format(pattern, number, name.c_str());
        return;
    }
    const unsigned partNumber = static_cast<unsigned>(m_part->GetIndex() + 1);
    pattern.LoadString(name.IsEmpty() ? kStrTrackLong : kStrTrackLongNamed);
    text->Format(pattern, partNumber, number, name.c_str());
}

CMidiMeasure* CMidiTrack::GetNextMeasure(const CMidiMeasure* measure) const
{
    return measure && measure->GetTrack() == this ? measure->GetNext() : nullptr;
}

CMidiMeasure* CMidiTrack::FindMeasureById(std::uint32_t id) const
{
    for (CMidiMeasure* measure = m_measures.first(); measure; measure = measure->GetNext())
        if (measure->GetId() == id)
            return measure;
    return nullptr;
}

CMidiMeasure* CMidiTrack::GetMeasureAt(int tick, bool startCountsAsAfter) const
{
    CMidiSystem* system = m_part ? m_part->FindSystemAt(tick, startCountsAsAfter) : nullptr;
    return system ? system->GetMeasure(this) : nullptr;
}

bool CMidiTrack::placesEndAtLastSystem() const
{
    return !m_part || m_part->IsScoreLinked();
}

bool CMidiTrack::AppendMeasure(CMidiMeasure* measure, CMidiSystem* system, EndPlacement end)
{
    if (!measure || measure->GetTrack())
        return false;
    if (m_part) {
        m_part->StopPlayback();
        if (!system)
            system = m_part->GetSystem(m_measures.count());
        if (!system)
            system = m_part->AppendSystem(false);
    }
    measure->m_system = system;
    if (system)
        system->SetMeasureAt(m_index, measure);
    measure->m_track = this;
    m_measures.insertBefore(measure, nullptr);
    measure->RegisterInstruments();
    if (placesEndAtLastSystem() && (end == EndPlacement::kMove || !m_endOfTrack))
        UpdateEndOfTrackToLastMeasure();
    RefillDrumPattern(system);
    return true;
}

bool CMidiTrack::InsertMeasureAt(int index, CMidiMeasure* measure, CMidiSystem* system)
{
    if (!measure || measure->GetTrack() || index < 0 || index > m_measures.count())
        return false;
    if (m_part) {
        m_part->StopPlayback();
        if (!system)
            system = m_part->GetSystem(index);
    }
    measure->m_system = system;
    if (system)
        system->SetMeasureAt(m_index, measure);
    measure->m_track = this;
    m_measures.insertBefore(measure, m_measures.at(index));
    measure->RegisterInstruments();
    if (placesEndAtLastSystem())
        UpdateEndOfTrackToLastMeasure();
    RefillDrumPattern(system);
    return true;
}

bool CMidiTrack::RemoveMeasure(CMidiMeasure* measure)
{
    if (m_part)
        m_part->StopPlayback();
    if (!measure || measure->GetTrack() != this)
        return false;
    if (m_endOfTrack && m_endOfTrack->GetMeasure() == measure)
        m_endOfTrack->DetachFromMeasure(measure, true);
    measure->RemoveAllEvents(true);
    if (m_part)
        m_part->GetPendingUpdates().Remove(measure);
    m_measures.unlink(measure);
    measure->m_track = nullptr;
    if (placesEndAtLastSystem())
        UpdateEndOfTrackToLastMeasure();
    delete measure;
    return true;
}

CMidiTrackEvent* CMidiTrack::GetEventAfter(const CMidiTrackEvent* event) const
{
    CMidiMeasure* measure = m_measures.first();
    if (event) {
        measure = event->GetMeasure();
        if (!measure || measure->GetTrack() != this)
            return nullptr;
        if (CMidiTrackEvent* next = measure->GetEventAfter(event))
            return next;
        measure = measure->GetNext();
    }
    for (; measure; measure = measure->GetNext())
        if (!measure->GetEvents().empty())
            return measure->GetEvents().front();
    return nullptr;
}

CMidiTrackEvent* CMidiTrack::GetEventBefore(const CMidiTrackEvent* event) const
{
    CMidiMeasure* measure = m_measures.last();
    if (event) {
        measure = event->GetMeasure();
        if (!measure || measure->GetTrack() != this)
            return nullptr;
        if (CMidiTrackEvent* prev = measure->GetEventBefore(event))
            return prev;
        measure = measure->GetPrev();
    }
    for (; measure; measure = measure->GetPrev())
        if (!measure->GetEvents().empty())
            return measure->GetEvents().back();
    return nullptr;
}

CMidiTrackEvent* CMidiTrack::FindNextMatching(const CMidiTrackEvent* after, int status, int type) const
{
    for (CMidiTrackEvent* event = GetEventAfter(after); event; event = GetEventAfter(event))
        if (matchesInMidiTrack(event, status, type))
            return event;
    return nullptr;
}

CMidiTrackEvent* CMidiTrack::FindPrevMatching(const CMidiTrackEvent* before, int status, int type) const
{
    for (CMidiTrackEvent* event = GetEventBefore(before); event; event = GetEventBefore(event))
        if (matchesInMidiTrack(event, status, type))
            return event;
    return nullptr;
}

CMidiTrackEvent* CMidiTrack::FindLastEventBefore(int tick, int status, int type) const
{
    for (CMidiMeasure* measure = GetMeasureAt(tick, false); measure; measure = measure->GetPrev()) {
        const long long relative = static_cast<long long>(tick) - measure->GetStartTick();
        const int limit = static_cast<int>(std::clamp<long long>(relative, INT_MIN, INT_MAX));
        if (CMidiTrackEvent* found = measure->FindLastMatchingBefore(limit, status, type))
            return found;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiTrack::FindEventAt(int tick, int status, int type) const
{
    CMidiTrackEvent* before = FindLastEventBefore(tick, status, type);
    CMidiTrackEvent* candidate = FindNextMatching(before, status, type);
    return candidate && candidate->GetAbsoluteTime() == tick ? candidate : nullptr;
}

CMidiProgramChange* CMidiTrack::FindProgramChangeFor(int tick, int channel, std::uint32_t port) const
{
    const int after = tick == INT_MAX ? tick : tick + 1;
    for (CMidiTrackEvent* event = FindLastEventBefore(after, kProgramChange, -1); event;
         event = FindPrevMatching(event, kProgramChange, -1)) {
        const CMidiInstrument* instrument = static_cast<CMidiEvent*>(event)->GetInstrument();
        if (instrument && instrument->GetChannel() == channel && instrument->GetPort() == port)
            return static_cast<CMidiProgramChange*>(event);
    }
    return nullptr;
}

int CMidiTrack::GetEndTick() const
{
    for (CMidiMeasure* measure = m_measures.last(); measure; measure = measure->GetPrev())
        if (!measure->GetEvents().empty()) {
            const CMidiTrackEvent* last = measure->GetEvents().back();
            return std::max(last->GetAbsoluteTime(), last->GetAbsoluteAltTime());
        }
    return 0;
}

bool CMidiTrack::moveEventImpl(CMidiTrackEvent* event, int tick, bool endInclusive)
{
    tick = std::max(tick, 0);
    CMidiMeasure* current = event->GetMeasure();
    if (current && current->GetTrack() == this && event->GetAbsoluteTime() == tick)
        return false;
    if (current && current->GetTrack() == this && current->GetSystem()) {
        const CMidiSystem* system = current->GetSystem();
        const int end = system->GetEndTime();
        if (system->GetStartTick() <= tick && (tick < end || (endInclusive && tick == end))) {
            event->SetTimes(tick - system->GetStartTick());
            current->RepositionEvent(event);
            return true;
        }
    }
    if (!m_part)
        return false;
    CMidiSystem* system = m_part->GetOrAppendSystemAt(tick, endInclusive);
    CMidiMeasure* target = system ? system->GetMeasure(this) : nullptr;
    if (!target)
        return false;
    if (current)
        event->DetachFromMeasure(current, false);
    event->SetTimes(tick - system->GetStartTick());
    target->AddEvent(event);
    return true;
}

void CMidiTrack::MoveEventTo(CMidiTrackEvent* event, int tick)
{
    if (event)
        moveEventImpl(event, tick, false);
}

bool CMidiTrack::MoveEvent(CMidiTrackEvent* event, int tick, bool endInclusive)
{
    if (!event)
        return false;
    if (event->GetStatus() == kNoteOn) {
        MoveNote(static_cast<CMidiNote*>(event), tick, -1);
        return true;
    }
    return moveEventImpl(event, tick, endInclusive);
}

void CMidiTrack::MoveNote(CMidiNote* note, int tick, int duration)
{
    if (!note)
        return;
    if (duration < 0)
        duration = note->GetTiedDuration(0);
    const bool inPlace = note->GetTrack() == this && note->GetAbsoluteTime() == tick;
    if (inPlace && note->GetTiedDuration(0) == duration)
        return;
    if (!inPlace)
        moveEventImpl(note, tick, false);
    SetNoteSpan(note, duration);
}

void CMidiTrack::SetNoteSpan(CMidiNote* note, int duration)
{
    CMidiMeasure* measure = note ? note->GetMeasure() : nullptr;
    if (!measure || measure->GetTrack() != this || !m_part)
        return;
    duration = std::max(duration, 0);
    int room = measure->GetLength() - note->GetTime();
    // Only a note that ends beyond the last system needs the search that appends systems; one that ends in
    // its own measure (as a render's mostly do) ends before the last system's end.
    const CMidiSystem* last = m_part->GetLastSystem();
    if (!last || duration > room) {
        const long long end = static_cast<long long>(note->GetAbsoluteTime()) + duration;
        if (!last || last->GetEndTime() + 1LL <= end)
            m_part->GetOrAppendSystemAt(static_cast<int>(std::min<long long>(end, INT_MAX)), true);
    }

    CMidiNote* piece = note;
    int remaining = duration;
    while (remaining > room && room >= 1) {
        CMidiMeasure* following = piece->GetMeasure()->GetNext();
        if (!following)
            break;
        piece->SetDurations(room, room);
        CMidiNote* next = piece->GetTieNext();
        if (!next) {
            next = new CMidiNote(GetSong()->AllocateObjectId(), *piece);
            piece->SetTiedTo(next);
        }
        next->SetTimes(0);
        if (next->GetMeasure() == following)
            following->RepositionEvent(next);
        else {
            if (next->GetMeasure())
                next->DetachFromMeasure(next->GetMeasure(), false);
            following->AddEvent(next);
        }
        remaining -= room;
        room = following->GetLength();
        piece = next;
    }
    piece->SetDurations(remaining, remaining);
    // The pieces beyond go from the last one back, each handing the chain's end to the one before.
    CMidiNote* tail = piece->GetTieEnd();
    while (tail != piece) {
        CMidiNote* before = tail->GetTiePrev();
        destroyEvent(tail);
        tail = before;
    }
    if (CMidiDurationEndEvent* end = piece->GetEndEvent()) {
        CMidiNote* head = piece->GetTieStart();
        end->SetChainHead(head != piece ? head : nullptr);
        // The written end of a tied note is its first note's.
        if (head != piece)
            end->SetTime2(0);
    }
}

void CMidiTrack::PlaceEndOfTrack(int tick)
{
    if (!m_endOfTrack) {
        CMidi* song = GetSong();
        m_endOfTrack = new CMidiMetaEOT(song ? song->AllocateObjectId() : 0);
    }
    moveEventImpl(m_endOfTrack, tick, true);
    if (!m_endOfTrack->GetMeasure()) {
        // Nowhere to put it (no systems yet): it comes back when the track has measures.
        delete m_endOfTrack;
        m_endOfTrack = nullptr;
    }
}

void CMidiTrack::UpdateEndOfTrackToLastMeasure()
{
    CMidiMeasure* last = m_measures.last();
    if (last && last->GetSystem())
        PlaceEndOfTrack(last->GetSystem()->GetEndTime());
}

void CMidiTrack::ForgetEndOfTrack(const CMidiMetaEOT* event)
{
    if (event == m_endOfTrack)
        m_endOfTrack = nullptr;
}

void CMidiTrack::CommitChanges(bool full)
{
    if (m_part)
        m_part->GetPendingUpdates().Commit(full);
}

void CMidiTrack::ChangeDivision(int oldTicksPerQuarter, int /*newTicksPerQuarter*/)
{
    if (GetStaff() || (m_part && m_part->IsScoreLinked())) {
        for (CMidiMeasure* measure = m_measures.first(); measure; measure = measure->GetNext())
            measure->Invalidate(false);
        return;
    }
    // Absolute ticks stay; the events are redistributed under the new bar lengths.
    std::vector<std::pair<CMidiTrackEvent*, int>> moves;
    auto oldStartOf = [&](const CMidiSystem* target) {
        long long start = 0;
        for (const CMidiSystem* s = m_part ? m_part->GetFirstSystem() : nullptr; s && s != target;
             s = s->GetNext())
            start += s->GetDurationAt(oldTicksPerQuarter);
        return start;
    };
    for (CMidiMeasure* measure = m_measures.first(); measure; measure = measure->GetNext()) {
        if (!measure->GetSystem())
            continue;
        const long long oldStart = oldStartOf(measure->GetSystem());
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            if (event->GetStatus() == kNoteOff)
                continue;
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetTiePrev())
                continue;
            moves.emplace_back(event,
                               static_cast<int>(std::min<long long>(oldStart + event->GetTime(), INT_MAX)));
        }
    }
    for (auto& [event, tick] : moves) {
        event->SetTimes(event->GetTime() + 1);
        if (auto* note = dynamic_cast<CMidiNote*>(event))
            MoveNote(note, tick, note->GetTiedDuration(0));
        else
            moveEventImpl(event, tick, true);
    }
}

void CMidiTrack::UpdateKeyRange()
{
    m_lowestKey = m_highestKey = -1;
    for (CMidiMeasure* measure = m_measures.first(); measure; measure = measure->GetNext()) {
        measure->UpdateKeyRange();
        if (measure->GetLowestKey() < 0)
            continue;
        m_lowestKey =
            m_lowestKey < 0 ? measure->GetLowestKey() : std::min(m_lowestKey, measure->GetLowestKey());
        m_highestKey = std::max(m_highestKey, measure->GetHighestKey());
    }
}

void CMidiTrack::forEachChild(const std::function<void(CMidiRangeSelectionObject&)>& visit)
{
    for (CMidiMeasure* measure = m_measures.first(); measure; measure = measure->GetNext())
        visit(*measure);
}

int CMidiTrack::rangeLimit() const
{
    return m_part ? m_part->GetEndTime() : INT_MAX;
}

void CMidiTrack::selectRangeInChildren(std::uint32_t filterMask)
{
    const int from = GetRangeStart();
    const int to = GetRangeEnd();
    for (CMidiMeasure* measure = m_measures.first(); measure; measure = measure->GetNext()) {
        const CMidiSystem* system = measure->GetSystem();
        if (!system)
            continue;
        const int start = system->GetStartTick();
        const int end = system->GetEndTime();
        if (from >= 0 && end <= from)
            continue;
        if (to >= 0 && start >= to)
            break;
        measure->SelectRange(from >= 0 ? from - start : -1, to >= 0 ? to - start : -1, filterMask);
    }
}

bool CMidiTrack::HasSelection() const
{
    if (IsInRange())
        return true;
    for (CMidiMeasure* measure = m_measures.first(); measure; measure = measure->GetNext())
        if (measure->HasSelection())
            return true;
    return false;
}

// ---- Instruments

namespace {

int countOf(const CMidiTrack::InstrumentCounts& counts, const CMidiInstrument* instrument)
{
    for (const auto& [entry, count] : counts)
        if (entry == instrument)
            return count;
    return 0;
}

// Adds `delta` to the instrument's entry, making or dropping it; answers the new count.
int adjust(CMidiTrack::InstrumentCounts& counts, CMidiInstrument* instrument, int delta)
{
    for (auto at = counts.begin(); at != counts.end(); ++at) {
        if (at->first != instrument)
            continue;
        at->second = std::max(at->second + delta, 0);
        const int count = at->second;
        if (count < 1)
            counts.erase(at);
        return count;
    }
    if (delta <= 0)
        return 0;
    counts.emplace_back(instrument, delta);
    return delta;
}

} // namespace

int CMidiTrack::GetInstrumentUseCount(const CMidiInstrument* instrument) const
{
    return countOf(m_instrumentUses, instrument);
}

int CMidiTrack::GetNoteInstrumentCount(const CMidiInstrument* instrument) const
{
    return countOf(m_noteInstruments, instrument);
}

void CMidiTrack::AddInstrumentUse(CMidiInstrument* instrument)
{
    if (!instrument)
        return;
    instrument->AddUse(false);
    if (adjust(m_instrumentUses, instrument, 1) <= 1)
        EnsureInitialProgramChange(instrument);
}

void CMidiTrack::RemoveInstrumentUse(CMidiInstrument* instrument)
{
    if (!instrument || GetInstrumentUseCount(instrument) < 1)
        return;
    instrument->RemoveUse(false);
    if (adjust(m_instrumentUses, instrument, -1) < 2)
        RemoveInitialProgramChange(instrument);
}

void CMidiTrack::AddNoteInstrument(CMidiInstrument* instrument)
{
    if (!instrument)
        return;
    instrument->AddUse(true);
    if (adjust(m_instrumentUses, instrument, 1) < 2)
        EnsureInitialProgramChange(instrument);
    if (adjust(m_noteInstruments, instrument, 1) < 2)
        if (CMidi* song = GetSong())
            song->NotifyViews(kTrackInstrumentsChanged, nullptr);
}

void CMidiTrack::RemoveNoteInstrument(CMidiInstrument* instrument)
{
    if (!instrument || GetInstrumentUseCount(instrument) < 1)
        return;
    instrument->RemoveUse(true);
    if (adjust(m_instrumentUses, instrument, -1) < 2)
        RemoveInitialProgramChange(instrument);
    if (GetNoteInstrumentCount(instrument) > 0 && adjust(m_noteInstruments, instrument, -1) < 1)
        if (CMidi* song = GetSong())
            song->NotifyViews(kTrackInstrumentsChanged, nullptr);
}

bool CMidiTrack::keepsInitialProgramChanges() const
{
    return !m_destroying && (GetStaff() || IsAutoDrumTrack());
}

CMidiProgramChange* CMidiTrack::findInitialProgramChange(const CMidiInstrument* instrument) const
{
    for (CMidiTrackEvent* event = FindNextMatching(nullptr, kProgramChange, -1); event;
         event = FindNextMatching(event, kProgramChange, -1)) {
        auto* change = static_cast<CMidiProgramChange*>(event);
        if (change->IsAutomatic() && change->GetInstrument() == instrument)
            return change;
    }
    return nullptr;
}

CMidiProgramChange* CMidiTrack::EnsureInitialProgramChange(CMidiInstrument* instrument)
{
    if (!instrument || !keepsInitialProgramChanges())
        return nullptr;
    if (CMidiProgramChange* change = findInitialProgramChange(instrument))
        return change;
    CMidiMeasure* first = GetFirstMeasure();
    CMidi* song = GetSong();
    if (!first || !song)
        return nullptr;
    auto* change = new CMidiProgramChange(song->AllocateObjectId(), instrument->GetProgram());
    change->SetAutomatic(true);
    first->AddEvent(change);
    change->SetInstrument(instrument);
    return change;
}

void CMidiTrack::RemoveInitialProgramChange(CMidiInstrument* instrument)
{
    if (!instrument || !keepsInitialProgramChanges())
        return;
    // Only when nothing but the automatic change itself still uses the instrument.
    if (GetInstrumentUseCount(instrument) > 1)
        return;
    if (CMidiProgramChange* change = findInitialProgramChange(instrument))
        destroyEvent(change);
}

CMidiInstrument* CMidiTrack::GetDefaultInstrument() const
{
    if (CMidiTrackEvent* event = FindNextMatching(nullptr, kProgramChange, -1))
        if (CMidiInstrument* instrument = static_cast<CMidiEvent*>(event)->GetInstrument())
            return instrument;
    if (CMidiTrackEvent* event = FindNextMatching(nullptr, kNoteOn, -1))
        if (CMidiInstrument* instrument = static_cast<CMidiEvent*>(event)->GetInstrument())
            return instrument;
    if (CStaff* staff = GetStaff())
        if (CMidiInstrument* instrument = staff->GetVoiceSlot(0))
            return instrument;
    return m_instrumentUses.empty() ? nullptr : m_instrumentUses.front().first;
}

bool CMidiTrack::IsAutoDrumTrack() const
{
    return m_part && m_part->GetExistingAutoDrumTrack() == this;
}

void CMidiTrack::RefillDrumPattern(CMidiSystem* from)
{
    // Filling adds events, which may place the end of the track; that must not start a second fill.
    if (m_refilling || !from || !m_part || !IsAutoDrumTrack())
        return;
    CMidi* song = GetSong();
    const CScore* score = song ? song->GetScore() : nullptr;
    const int firstBar = m_part->GetFirstBarOfSystem(from);
    if (!score || firstBar < 0)
        return;
    const CDrumStyleAssignments& plan = score->GetDrumAssignments();
    m_refilling = true;
    long long bar = firstBar;
    int entry = 0;
    for (CMidiMeasure* measure = from->GetMeasure(this); measure && measure->GetSystem();
         measure = measure->GetNext()) {
        while (entry < plan.GetCount() && bar > static_cast<long long>(plan.GetAt(entry).end))
            ++entry;
        if (entry >= plan.GetCount())
            break;
        const CDrumPattern& pattern = plan.GetAt(entry);
        // A gap in a plan that was never made whole is silence.
        measure->FillDrumPattern(bar < static_cast<long long>(pattern.begin) ? nullptr : &pattern);
        bar += std::max(measure->GetSystem()->GetBarCount(), 1);
    }
    m_refilling = false;
}

void CMidiTrack::DistributeEventsByChannel(const std::vector<CMidiTrack*>& channelTracks,
                                           CMidiTrack* defaultTrack)
{
    for (CMidiMeasure* measure = GetFirstMeasure(); measure; measure = measure->GetNext())
        measure->DistributeEvents(channelTracks, defaultTrack);
}

CMidiStylesGroup& CMidiTrack::GetStylesGroup()
{
    if (!m_styles) {
        m_styles = std::make_unique<CMidiStylesGroup>();
        if (m_part)
            m_styles->CopyFrom(m_part->GetStylesGroup());
    }
    return *m_styles;
}

namespace {

// The grid row of a score part's main staff by its place among the main staves; the row count past them.
int mainStaffRow(const CSystemManager& grid, int mainIndex)
{
    int seen = 0;
    for (int row = 0; row < grid.GetStaffCount(); ++row) {
        const CStaff* staff = grid.GetStaff(row);
        if (staff && staff->GetOssiaKind() == 0 && seen++ == mainIndex)
            return row;
    }
    return grid.GetStaffCount();
}

} // namespace

CMidiTrack* AddMidiTrack(CUndoTransaction* transaction, CMidiPart* part, int index, const CString& name)
{
    CMidi* song = part ? part->GetSong() : nullptr;
    if (!song)
        return nullptr;
    index = std::clamp(index, 0, part->GetTrackCount());
    CPart* scorePart = part->GetScorePart();
    if (scorePart) {
        if (!transaction)
            return nullptr;
        // The first track has no staff: track i is the twin of main staff i - 1.
        CSystemManager& grid = scorePart->GetSystemManager();
        transaction->Begin(vl::midi::kStrUndoCreateStaff);
        CStaff* staff = grid.CreateStaff(transaction, mainStaffRow(grid, index - 1));
        if (staff)
            staff->ChangeNameAndAbbreviation(transaction, name, name);
        transaction->End();
        return staff ? dynamic_cast<CMidiTrack*>(staff->GetPeer()) : nullptr;
    }
    const std::uint32_t id = song->AllocateObjectId();
    const bool done =
        runTrackStep(transaction, vl::midi::kStrUndoAddTrack, new COpMidiTrackIns(song, part, id, index, name));
    return done ? part->FindTrackById(id) : nullptr;
}
