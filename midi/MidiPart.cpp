/*
 * Keeps a part as a grid of tracks and systems. Each system has one measure slot per track, so a
 * track's index is also its slot number, and edits must keep the two in step. Structural edits
 * stop playback first, then renumber what follows. On top of the grid the code converts ticks to
 * bars and beats and back, builds a play order from the linked score part, and finds the
 * instrument in force for an event.
 */
#include "midi/MidiPart.h"

#include "elements/UndoTransaction.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiFlatIterator.h"
#include "midi/MidiHints.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSongHost.h"
#include "midi/MidiStrings.h"
#include "midi/MidiStyles.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/PlayOrder.h"
#include "midi/TrackEvent.h"
#include "score/Part.h"
#include "score/System.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace vl::midi;

namespace {
// One mode for all parts, read at each call. A text has to be parsed in the same mode in which it
// was formatted.
int g_timeDisplay = 0;
// A song never needs more columns than this; a tick far beyond the music (a damaged file) must not make
// the part append systems without end.
constexpr int kMidiPartMaxSystems = 100000;
} // namespace

int vl::midi::GetTimeDisplay()
{
    return g_timeDisplay;
}

void vl::midi::SetTimeDisplay(int display)
{
    g_timeDisplay = display;
}

CMidiPart::CMidiPart(std::uint32_t id, CMidi* song) : CMidiRangeSelectionObject(id), m_song(song) {}

CMidiPart::~CMidiPart()
{
    // The drum track is one of m_tracks and is deleted with them, so the pointer is just cleared.
    m_drumTrack = nullptr;
    for (CMidiTrack* track : m_tracks)
        delete track;
    m_tracks.clear();
    m_lastFoundSystem = nullptr;
    m_systems.clear(true);
}

int CMidiPart::GetTrackCount(bool withoutFirst) const
{
    const int count = static_cast<int>(m_tracks.size());
    return withoutFirst && count > 0 ? count - 1 : count;
}

CMidiTrack* CMidiPart::GetTrack(int index) const
{
    return index >= 0 && index < GetTrackCount() ? m_tracks[static_cast<size_t>(index)] : nullptr;
}

CMidiTrack* CMidiPart::GetFirstTrack() const
{
    return GetTrack(0);
}

CMidiTrack* CMidiPart::FindTrackById(std::uint32_t id) const
{
    for (CMidiTrack* track : m_tracks)
        if (track->GetId() == id)
            return track;
    return nullptr;
}

int CMidiPart::IndexOfTrack(const CMidiTrack* track) const
{
    if (!track || track->GetPart() != this)
        return -1;
    // The index stored in the track saves a search, but it counts only if that place really holds
    // the track.
    const int index = track->GetIndex();
    return GetTrack(index) == track ? index : -1;
}

// Brings the stored indices from `from` on in line with the vector. It has to run after each
// insertion or removal, since IndexOfTrack relies on them.
void CMidiPart::renumberTracks(int from)
{
    for (int i = std::max(from, 0); i < GetTrackCount(); ++i)
        m_tracks[static_cast<size_t>(i)]->m_index = i;
    // Track numbers also run through the whole song, so a change here can shift those of later
    // parts.
    if (m_song)
        m_song->RenumberTracksFrom(m_index);
}

CString CMidiPart::GetName() const
{
    // A linked score part supplies the name; m_name counts only without one.
    const auto* part = dynamic_cast<const CPart*>(GetPeer());
    return part ? part->GetName() : m_name;
}

// Puts the track into the vector and opens a slot for it in each system, then pairs its measures
// with the systems in order: first with first, second with second. Refuses only a null track.
bool CMidiPart::InsertTrack(int index, CMidiTrack* track)
{
    if (!track)
        return false;
    StopPlayback();
    // An index out of range is moved to the nearer end: with 3 tracks, 9 becomes 3 and the track
    // is appended.
    index = std::clamp(index, 0, GetTrackCount());
    track->m_part = this;
    m_tracks.insert(m_tracks.begin() + index, track);
    renumberTracks(index);

    CMidiMeasure* measure = track->GetFirstMeasure();
    for (CMidiSystem* system = GetFirstSystem(); system; system = system->GetNext()) {
        // The slot is opened even when the track has no measure left for it; otherwise the slots
        // of later tracks would no longer match their indices.
        system->InsertMeasureSlot(index);
        if (measure) {
            system->SetMeasureAt(index, measure);
            measure->m_system = system;
            measure = measure->GetNext();
        }
    }
    // Measures left over get new systems: a track of 6 measures put into a part of 4 systems adds
    // 2.
    for (; measure; measure = measure->GetNext()) {
        CMidiSystem* system = CreateSystem(m_song ? m_song->AllocateObjectId() : 0, GetSystemCount(), false);
        system->SetMeasureAt(index, measure);
        measure->m_system = system;
    }
    // The views are told last, when the track already has its index and its measures their
    // systems.
    if (m_song) {
        m_song->OnTrackAdded(track);
        CMidiTrackInsertHint hint(track);
        m_song->NotifyViews(kTrackInserted, &hint);
    }
    return true;
}

bool CMidiPart::AppendTrack(CMidiTrack* track)
{
    return InsertTrack(GetTrackCount(), track);
}

// Takes a track out of the vector, the slots and the pending measures. With `destroy` the track is
// deleted; otherwise the caller keeps it, detached from the part. A track that is not in this part
// is ignored.
void CMidiPart::RemoveTrack(CMidiTrack* track, bool destroy)
{
    const int index = IndexOfTrack(track);
    if (index < 0)
        return;
    StopPlayback();
    const std::uint32_t id = track->GetId();
    // The first notice goes out while the track still has its index and its slots, so a view can
    // still find its place.
    if (m_song) {
        m_song->OnTrackRemoved(track);
        CMidiTrackRemoveHint hint(kTrackRemoving, track, id);
        m_song->NotifyViews(kTrackRemoving, &hint);
    }
    for (CMidiMeasure* measure = track->GetFirstMeasure(); measure; measure = measure->GetNext())
        m_pending.Remove(measure);
    if (track == m_drumTrack)
        m_drumTrack = nullptr;
    m_tracks.erase(m_tracks.begin() + index);
    // From here on the local `index` alone remembers the old place, which is also the number of
    // the slot to take out of each system.
    track->m_index = -1;
    renumberTracks(index);
    for (CMidiSystem* system = GetFirstSystem(); system; system = system->GetNext())
        system->RemoveMeasureSlot(index);
    if (m_song) {
        CMidiTrackRemoveHint hint(kTrackRemoved, track, id);
        m_song->NotifyViews(kTrackRemoved, &hint);
    }
    // Deleting waits until after the second notice, because its hint still carries the track
    // pointer.
    if (destroy) {
        delete track;
        return;
    }
    // A track kept for later (an undone insertion) holds nothing of this part any more; inserting it
    // again places its measures anew.
    for (CMidiMeasure* measure = track->GetFirstMeasure(); measure; measure = measure->GetNext())
        measure->m_system = nullptr;
    track->m_part = nullptr;
}

bool CMidiPart::CanRemoveTrack(const CMidiTrack* track) const
{
    if (IndexOfTrack(track) < 0)
        return false;
    // Without a score, only fixed tracks must stay. With one, the drum track stays, and the answer
    // for any other track depends on the number of tracks with a staff.
    if (!IsScoreLinked())
        return !track->IsFixed();
    if (track == m_drumTrack)
        return false;
    const int staffTracks = static_cast<int>(std::count_if(
        m_tracks.begin(), m_tracks.end(), [](const CMidiTrack* t) { return t->GetStaff() != nullptr; }));
    // With a single staff track left this is false whichever track was asked about, so a linked
    // part keeps at least one staff.
    return staffTracks > 1;
}

bool CMidiPart::Reset()
{
    StopPlayback();
    m_drumTrack = nullptr;
    for (CMidiTrack* track : m_tracks)
        delete track;
    m_tracks.clear();
    m_lastFoundSystem = nullptr;
    m_systems.clear(true);
    // There are no tracks at this point, so this call serves to have the song renumber the parts
    // that follow.
    renumberTracks(0);
    return InsertTrack(0, new CMidiTrack(m_song ? m_song->AllocateObjectId() : 0, this, true));
}

CMidiSystem* CMidiPart::FindSystemById(std::uint32_t id) const
{
    for (CMidiSystem* system = GetFirstSystem(); system; system = system->GetNext())
        if (system->GetId() == id)
            return system;
    return nullptr;
}

int CMidiPart::IndexOfSystem(const CMidiSystem* system) const
{
    if (!system || system->GetPart() != this || GetSystem(system->GetIndex()) != system)
        return -1;
    return system->GetIndex();
}

// Finds the last system that starts at or before the tick, or strictly before it when `exclusive`.
// With starts 0 and 1920, tick 1920 gives the second system, but the first when exclusive, since
// 1920 + 1 > 1920. The sum is done in long long so that it cannot overflow.
CMidiSystem* CMidiPart::FindSystemAt(int tick, bool exclusive) const
{
    const long long shift = exclusive ? 1 : 0;
    const auto startsBy = [&](const CMidiSystem* system) { return system->GetStartTick() + shift <= tick; };
    // Start ticks rise along the chain, so the walk may start from the last answer: a render asks for
    // ticks close together, and the answer is then a step or two away.
    CMidiSystem* found = m_lastFoundSystem ? m_lastFoundSystem : GetFirstSystem();
    // The walk back stops at the first system, so a tick before all starts still gives that one;
    // null means the part has no systems.
    while (found && !startsBy(found) && found->GetPrev())
        found = found->GetPrev();
    while (found && found->GetNext() && startsBy(found->GetNext()))
        found = found->GetNext();
    // This pointer must be dropped whenever the system goes, as RemoveSystem, Reset and the
    // destructor do.
    m_lastFoundSystem = found;
    return found;
}

int CMidiPart::GetEndTime() const
{
    CMidiSystem* last = GetLastSystem();
    return last ? last->GetEndTime() : 0;
}

// Adds up the bars of the systems before this one, counting from 0: with bar counts 1, 4 and 1,
// the third system starts at bar 5. Gives -1 for a system that is not in the part.
int CMidiPart::GetFirstBarOfSystem(const CMidiSystem* system) const
{
    int bars = 0;
    for (CMidiSystem* at = GetFirstSystem(); at; at = at->GetNext()) {
        if (at == system)
            return bars;
        bars += at->GetBarCount();
    }
    return -1;
}

int CMidiPart::GetLastSystemBarNumber() const
{
    CMidiSystem* last = GetLastSystem();
    return last ? 1 + GetFirstBarOfSystem(last) : 0;
}

void CMidiPart::RenumberSystemsFrom(CMidiSystem* system)
{
    if (!system)
        return;
    CMidiSystem* prev = system->GetPrev();
    int index = prev ? prev->m_index + 1 : 0;
    for (CMidiSystem* at = system; at; at = at->GetNext())
        at->m_index = index++;
    // Runs after the indices are set, from the first system whose place changed.
    system->UpdateStartTimes();
}

// Inserts a system of one bar before the one now at `index` and gives tracks their measures in it.
// Without `withMeasures`, only the staffless tracks of a score-linked part get one; the others are
// left for the caller to fill.
CMidiSystem* CMidiPart::CreateSystem(std::uint32_t id, int index, bool withMeasures)
{
    StopPlayback();
    auto* system = new CMidiSystem(id, this);
    system->m_barCount = 1;
    system->m_index = index;
    m_systems.insertBefore(system, m_systems.at(index));
    RenumberSystemsFrom(system);
    // Read back from the system, because the renumbering derives the index from the place in the
    // chain and not from the argument.
    const int position = system->m_index;
    for (CMidiTrack* track : m_tracks) {
        if (!withMeasures && (track->GetStaff() || !IsScoreLinked()))
            continue;
        auto* measure = new CMidiMeasure(m_song ? m_song->AllocateObjectId() : 0);
        // A track may have fewer measures than there are systems before this one, so the position
        // is held to its count. A measure the track refuses still belongs to this method.
        if (!track->InsertMeasureAt(std::min(position, track->GetMeasureCount()), measure, system))
            delete measure;
    }
    return system;
}

CMidiSystem* CMidiPart::AppendSystem(bool withMeasures)
{
    return CreateSystem(m_song ? m_song->AllocateObjectId() : 0, GetSystemCount(), withMeasures);
}

void CMidiPart::RemoveSystem(CMidiSystem* system, bool allMeasures)
{
    if (!system || system->GetPart() != this || !m_systems.contains(system))
        return;
    StopPlayback();
    // A recording run goes on: its iterators leave the system while it is still in the part.
    if (IMidiPlayControl* run = m_song ? m_song->FindPlayRun() : nullptr)
        run->OnSystemRemoved(system);
    // Must happen before FindSystemAt is asked again, or its walk would start from a system
    // outside the chain.
    if (m_lastFoundSystem == system)
        m_lastFoundSystem = nullptr;
    // Unlinking does not delete the system; its slots are still read below.
    CMidiSystem* next = m_systems.unlink(system);
    if (next)
        RenumberSystemsFrom(next);
    for (int slot = 0; slot < system->GetMeasureCount(); ++slot) {
        CMidiMeasure* measure = system->GetMeasureAt(slot);
        CMidiTrack* track = GetTrack(slot);
        if (!measure || !track)
            continue;
        // Without `allMeasures`, a measure linked to the score stays in its track, and so do all
        // measures of a part without a score.
        if (allMeasures || (!measure->GetPeer() && IsScoreLinked()))
            track->RemoveMeasure(measure);
    }
}

CMidiSystem* CMidiPart::GetOrAppendSystemAt(int tick, bool exclusive)
{
    const long long shift = exclusive ? 1 : 0;
    CMidiSystem* system = FindSystemAt(tick, exclusive);
    // If the last system ends at 3840, tick 3840 needs a new system, but not when exclusive, since
    // 3840 + 1 > 3840.
    while (!system || system->GetEndTime() + shift <= tick) {
        if (GetSystemCount() >= kMidiPartMaxSystems)
            return nullptr;
        system = AppendSystem(true);
        // A system of no length would never bring the end closer to the tick, and the loop would
        // run on to the system limit.
        if (system->GetDuration() < 1)
            return nullptr;
    }
    return system;
}

// Gives the measure and beat counted from 0 and the ticks left over. With one system of 1920 ticks
// per bar and 480 per beat, tick 5000 is measure 2 (rest 1160), beat 2, tick 200.
void CMidiPart::SplitTime(int tick, int* measure, int* beat, int* tickInBeat) const
{
    *measure = 0;
    *beat = 0;
    CMidiSystem* system = GetFirstSystem();
    // Here tickInBeat is left unwritten, so callers set it beforehand.
    if (!system)
        return;
    // The last system is never left, so a tick past the end is counted on in its measure length.
    while (system->GetEndTime() <= tick && system->GetNext()) {
        *measure += system->GetBarCount();
        system = system->GetNext();
    }
    const int relative = tick - system->GetStartTick();
    const int length = system->GetMeasureLength();
    int position = relative;
    if (length >= 1 && relative >= length) {
        *measure += relative / length;
        position = relative % length;
    }
    const int perBeat = system->GetTicksPerBeat();
    int rest = position;
    if (perBeat >= 1) {
        *beat = position / perBeat;
        rest = position % perBeat;
    }
    if (tickInBeat)
        *tickInBeat = rest;
}

// The way back from SplitTime, with all counts from 0. Whole measures are used up system by
// system, since their lengths can differ, and surplus beats carry into measures. Negative input or
// a part without systems gives 0.
int CMidiPart::JoinTime(int measure, int beat, int tickInBeat) const
{
    CMidiSystem* system = GetFirstSystem();
    if (measure < 0 || beat < 0 || tickInBeat < 0 || !system)
        return 0;
    long long acc = 0;
    int bars = system->GetBarCount();
    auto beatTerm = [&](const CMidiSystem* s) {
        return beat >= 1 ? static_cast<long long>(s->GetTicksPerBeat()) * beat : 0;
    };
    auto result = [&](const CMidiSystem* s) {
        // The sum is kept in long long and cut to the int range only here, so a huge measure
        // number gives INT_MAX instead of wrapping round.
        return static_cast<int>(std::clamp<long long>(acc + beatTerm(s) + tickInBeat, 0, INT_MAX));
    };
    for (;;) {
        if (measure < 1)
            return result(system);
        while (measure > 0 && bars >= 1) {
            --measure;
            --bars;
            acc += system->GetMeasureLength();
        }
        const int numerator = system->GetNumerator();
        // With one-bar systems of 4 beats and 480 ticks per beat, measure 1, beat 5 becomes
        // measure 1, beat 1 after the first bar: 1920 + 1920 + 480 = 4320.
        if (measure < 1 && beat >= numerator) {
            // The beats carry into the next measure.
            measure = 1;
            beat -= numerator;
        }
        if (bars > 0)
            continue;
        if (!system->GetNext())
            break;
        // When the measures run out together with the bars, the target is the first bar of the
        // next system, so the beats are counted in that system's length.
        system = system->GetNext();
        bars = system->GetBarCount();
    }
    // Past the last system its measures go on.
    const long long length = system->GetMeasureLength();
    const int numerator = system->GetNumerator();
    while (measure > 0) {
        acc += length * measure;
        if (beat < numerator)
            return result(system);
        // Beats beyond the bar become measures and go round again: with 4 beats to the bar, beat 9
        // adds 2 measures and leaves beat 1.
        measure = beat / numerator;
        beat %= numerator;
    }
    return result(system);
}

CString CMidiPart::FormatTime(int tick) const
{
    CString text;
    if (GetTimeDisplay() == kTimeDisplayTicks) {
        text.Format("%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(tick)));
        return text;
    }
    int measure = 0, beat = 0, inBeat = 0;
    SplitTime(tick, &measure, &beat, &inBeat);
    return FormatTimeParts(measure, beat, inBeat);
}

CString CMidiPart::FormatTimeParts(int measure, int beat, int tickInBeat) const
{
    // FormatTime calls this method only in the other display mode, so the two cannot call each
    // other in a circle.
    if (GetTimeDisplay() == kTimeDisplayTicks)
        return FormatTime(JoinTime(measure, beat, tickInBeat));
    CString text;
    // Counts start at 0 inside and at 1 on screen: measure 2, beat 2, tick 200 is shown as
    // 3:3:0200.
    text.Format("%u:%u:%04u", static_cast<unsigned>(measure + 1), static_cast<unsigned>(beat + 1),
                static_cast<unsigned>(tickInBeat));
    return text;
}

int CMidiPart::ParseTime(const CString& text) const
{
    if (GetTimeDisplay() == kTimeDisplayTicks) {
        const char* begin = text.c_str();
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(begin, &end, 10);
        // A text without a leading number is refused, while text after a nonzero number is
        // ignored: "12x" gives 12.
        if (value == 0 && *end != '\0')
            return -1;
        if (value < 0)
            return -1;
        // Both tests are needed, because long may be wider than int or just as wide.
        return errno == ERANGE || value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
    int measure = 0, beat = 0, inBeat = 0;
    // ParseTimeParts lets "0:1" through as measure -1; as a time it is refused here.
    if (!ParseTimeParts(text, &measure, &beat, &inBeat) || measure < 0 || beat < 0 || inBeat < 0)
        return -1;
    return JoinTime(measure, beat, inBeat);
}

bool CMidiPart::ParseTimeParts(const CString& text, int* measure, int* beat, int* tickInBeat) const
{
    if (GetTimeDisplay() == kTimeDisplayTicks) {
        const int tick = ParseTime(text);
        if (tick < 0)
            return false;
        SplitTime(tick, measure, beat, tickInBeat);
        return true;
    }
    int m = 0, b = 0, t = 0;
    const int read = std::sscanf(text.c_str(), "%d:%d:%d", &m, &b, &t);
    // Bar and beat are required, the ticks may be left out: "2:3" gives measure 1, beat 2, tick 0.
    if (read < 2)
        return false;
    *measure = m - 1;
    *beat = b - 1;
    *tickInBeat = read >= 3 ? t : 0;
    return true;
}

CString CMidiPart::GetTitle(bool shortForm) const
{
    const CString name = GetName();
    CString pattern;
    if (shortForm)
        pattern.LoadString(name.IsEmpty() ? kStrTrackShort : kStrTrackShortNamed);
    else
        pattern.LoadString(name.IsEmpty() ? kStrPartLong : kStrPartLongNamed);
    CString text;
    text.Format(pattern, static_cast<unsigned>(m_index + 1), name.c_str());
    return text;
}

CPart* CMidiPart::GetScorePart() const
{
    return dynamic_cast<CPart*>(GetPeer());
}

void CMidiPart::RefreshScorePart() const
{
    if (CPart* part = GetScorePart())
        part->Repaginate();
}

// Lists the systems to play: the whole score in its own play order, or, with measures selected,
// just the selected stretch. Gives null when no score part is linked.
std::unique_ptr<CPlayOrder> CMidiPart::CreatePlayOrder() const
{
    CPart* part = GetScorePart();
    if (!part)
        return nullptr;
    auto order = std::make_unique<CPlayOrder>();
    const CSystemManager& manager = part->GetSystemManager();
    bool selected = false;
    for (int i = 0; i < manager.GetSystemCount() && !selected; ++i)
        selected = manager.GetSystem(i) && manager.GetSystem(i)->HasSelectedMeasure();
    if (!selected) {
        part->BuildPlayOrder(*order);
        return order;
    }
    // The first run of selected systems along the next-system links; the step bound keeps a damaged
    // chain from looping.
    bool inRun = false;
    int steps = manager.GetSystemCount();
    for (CSystem* system = manager.GetFirstSystem(); system && steps-- > 0;
         system = system->GetNextSystem()) {
        if (system->HasSelectedMeasure()) {
            order->AddEntry(manager.IndexOfSystem(system), system, 0);
            inRun = true;
        } else if (inRun) {
            // A gap ends the list: with systems 2, 3 and 6 selected, only 2 and 3 are played.
            break;
        }
    }
    return order;
}

// Called before tracks or systems change, so that playback does not run over a grid being rebuilt.
void CMidiPart::StopPlayback()
{
    if (m_song)
        m_song->StopUnlessRecording();
}

bool CMidiPart::HasSelection() const
{
    if (IsInRange())
        return true;
    return std::any_of(m_tracks.begin(), m_tracks.end(),
                       [](const CMidiTrack* t) { return t->HasSelection(); });
}

void CMidiPart::ChangeDivision(int oldTicksPerQuarter, int newTicksPerQuarter)
{
    if (CMidiSystem* first = GetFirstSystem())
        first->UpdateStartTimes();
    for (CMidiTrack* track : m_tracks)
        track->ChangeDivision(oldTicksPerQuarter, newTicksPerQuarter);
}

void CMidiPart::forEachChild(const std::function<void(CMidiRangeSelectionObject&)>& visit)
{
    for (CMidiTrack* track : m_tracks)
        visit(*track);
}

namespace {

// A new plain track at `index` with an empty measure in every system, ending at `end`.
CMidiTrack* insertSplitTrack(CMidiPart* part, int index, int end)
{
    CMidi* song = part->GetSong();
    auto* track = new CMidiTrack(song ? song->AllocateObjectId() : 0, part, false);
    if (!part->InsertTrack(index, track)) {
        delete track;
        return nullptr;
    }
    // A system whose slot InsertTrack left empty gets its measure here, in system order. The
    // end-of-track event is placed afterwards, once there are measures to hold it.
    for (CMidiSystem* system = part->GetFirstSystem(); system; system = system->GetNext())
        if (!system->GetMeasure(track))
            track->AppendMeasure(new CMidiMeasure(song ? song->AllocateObjectId() : 0), system);
    track->PlaceEndOfTrack(end);
    return track;
}

} // namespace

// Makes the drum track on first use and refills its pattern on each call, so the pattern follows
// the systems as they are now. RemoveTrack clears the pointer, so a later call makes a new track.
CMidiTrack* CMidiPart::GetAutoDrumTrack()
{
    if (!m_drumTrack) {
        auto* track = new CMidiTrack(m_song ? m_song->AllocateObjectId() : 0, this, false);
        if (!InsertTrack(GetTrackCount(), track)) {
            delete track;
            return nullptr;
        }
        CString name;
        name.LoadString(vl::midi::kStrAutoDrumTrack);
        track->SetNameDirect(name);
        for (CMidiSystem* system = GetFirstSystem(); system; system = system->GetNext())
            track->AppendMeasure(new CMidiMeasure(m_song ? m_song->AllocateObjectId() : 0), system);
        m_drumTrack = track;
    }
    m_drumTrack->RefillDrumPattern(GetFirstSystem());
    return m_drumTrack;
}

// Gives each event the instrument of the program change last met for its port and channel, its own
// track before the rest of the part. If track 1 alone has a change on channel 3, later channel 3
// events of track 2 take it too.
void CMidiPart::UpdateEventInstruments(CUndoTransaction* transaction)
{
    // The walk is taken first: changing instruments must not disturb it.
    std::vector<CMidiEvent*> events;
    {
        CMidiFlatIterator walk(true, this, nullptr);
        walk.Start(0, 0);
        while (walk.Next())
            if (auto* event = dynamic_cast<CMidiEvent*>(walk.GetCursor().GetEvent());
                event && event->GetInstrument())
                events.push_back(event);
    }
    using Key = std::pair<std::uint32_t, int>; // (port, channel)
    using Table = std::map<Key, CMidiInstrument*>;
    std::map<const CMidiTrack*, Table> byTrack;
    Table inPart;
    if (transaction)
        transaction->Begin(vl::midi::kStrUndoChannel);
    for (CMidiEvent* event : events) {
        CMidiInstrument* instrument = event->GetInstrument();
        const Key key(instrument->GetPort(), instrument->GetChannel());
        Table& ofTrack = byTrack[event->GetTrack()];
        if (event->GetStatus() == kProgramChange) {
            ofTrack[key] = instrument;
            inPart[key] = instrument;
            continue;
        }
        auto found = ofTrack.find(key);
        if (found == ofTrack.end()) {
            found = inPart.find(key);
            // No program change met so far: the event keeps the instrument it has.
            if (found == inPart.end())
                continue;
        }
        if (found->second != instrument)
            event->ChangeInstrument(transaction, found->second);
    }
    if (transaction)
        transaction->End();
}

CMidiProgramChange* CMidiPart::FindProgramChangeBefore(int tick, int channel, std::uint32_t port) const
{
    CMidiProgramChange* latest = nullptr;
    for (int t = 0; t < GetTrackCount(); ++t)
        if (CMidiProgramChange* found = GetTrack(t)->FindProgramChangeFor(tick, channel, port);
            found && (!latest || found->GetAbsoluteTime() > latest->GetAbsoluteTime()))
            latest = found;
    return latest;
}

CMidiProgramChange* CMidiPart::FindProgramChangeForEvent(const CMidiTrackEvent* event, int channel,
                                                         std::uint32_t port) const
{
    if (!event)
        return nullptr;
    const int tick = event->GetAbsoluteTime();
    const CMidiTrack* track = event->GetTrack();
    CMidiProgramChange* own = track ? track->FindProgramChangeFor(tick, channel, port) : nullptr;
    // A change on the event's own track wins even over a later one elsewhere, the same precedence
    // as in UpdateEventInstruments.
    return own ? own : FindProgramChangeBefore(tick, channel, port);
}

CMidiInstrument* CMidiPart::FindInstrumentForEvent(const CMidiTrackEvent* event, int channel,
                                                   std::uint32_t port) const
{
    const CMidiProgramChange* change = FindProgramChangeForEvent(event, channel, port);
    return change ? change->GetInstrument() : nullptr;
}

// Spreads the events of the first track over new tracks, one for each channel in use when `split`
// is set, otherwise a single one for all channels. Does nothing without a track or a system.
void CMidiPart::SplitFirstTrackByChannel(bool split)
{
    CMidiTrack* first = GetFirstTrack();
    if (!first || !GetFirstSystem())
        return;
    int end = GetEndTime();
    // The new tracks end where the first one does; the end of the part serves when its
    // end-of-track event has no measure.
    if (CMidiMetaEOT* eot = first->GetEndOfTrack(); eot && eot->GetMeasure())
        end = eot->GetAbsoluteTime();
    std::vector<CMidiTrack*> channelTracks(16, nullptr);
    CMidiTrack* defaultTrack = nullptr;
    if (split) {
        // A copy: new tracks do not change the first track's table, but stay on the safe side.
        const CMidiTrack::InstrumentCounts uses = first->GetInstrumentUses();
        for (const auto& [instrument, count] : uses) {
            if (count < 1)
                continue;
            const int channel = instrument->GetChannel() & 15;
            // Several instruments can share a channel; they share its track as well.
            if (channelTracks[static_cast<size_t>(channel)])
                continue;
            // Keeps the new tracks in channel order behind the first. If channels 9, 0 and 4 turn
            // up in that order, 9 goes to index 1, then 0 to 1, then 4 to 2, which leaves 9 at 3.
            int index = 1;
            for (int lower = 0; lower < channel; ++lower)
                if (channelTracks[static_cast<size_t>(lower)])
                    ++index;
            channelTracks[static_cast<size_t>(channel)] = insertSplitTrack(this, index, end);
        }
        // The track of the lowest channel in use. If no channel was in use, this is whatever track
        // came second before, or null.
        defaultTrack = GetTrack(1);
    } else {
        CMidiTrack* track = insertSplitTrack(this, GetTrackCount(), end);
        // All 16 channels lead to the same track, so the call below needs no case of its own.
        std::fill(channelTracks.begin(), channelTracks.end(), track);
        defaultTrack = track;
    }
    first->DistributeEventsByChannel(channelTracks, defaultTrack);
}

// The group is made on first use as a copy of the song's, and later calls return the same one
// without copying again. A part without a song starts from a default group.
CMidiStylesGroup& CMidiPart::GetStylesGroup()
{
    if (!m_styles) {
        m_styles = std::make_unique<CMidiStylesGroup>();
        if (CMidi* song = GetSong())
            m_styles->CopyFrom(song->GetStylesGroup());
    }
    return *m_styles;
}
