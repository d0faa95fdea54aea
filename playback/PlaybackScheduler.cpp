/*
 * Playback starts with Prepare, which sets an iterator on the run's position and, outside linear
 * mode, fills the timer library's buffer. Refill tops the buffer up, and OnTakenEvent turns the
 * number of a played record back into its cursor and passes the effect to the views, the run or
 * the router. Both fills can stop at a full buffer; m_resume, m_partial and m_admitted remember
 * where, so the next call neither loses nor repeats a word. The lists hold plain pointers into the
 * song, so the On...Removed methods must run while those objects are still linked.
 */
#include "playback/PlaybackScheduler.h"

#include "host/MidiChannelRouting.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiFlatIterator.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiPlayback.h"
#include "playback/PlaybackHints.h"
#include "playback/TimerLibrary.h"

#include <algorithm>
#include <climits>

namespace {

constexpr BYTE kNoteOnStatus = 0x90;
constexpr BYTE kProgramStatus = 0xC0;
constexpr BYTE kControllerStatus = 0xB0;
constexpr BYTE kMetaStatus = 0xFF;

// Port, channel and key of a note message word.
std::uint32_t noteKey(DWORD word)
{
    // Key in bits 0-6, channel in 7-10, port from 11 up. Velocity and the status nibble are left
    // out, so a note-on and its note-off give the same value. Port 1, channel 2, key 60 gives 2048
    // + 256 + 60 = 2364.
    return (word >> 24 & 0x7F) << 11 | (word & 0x0F) << 7 | (word >> 8 & 0x7F);
}

CMidiNote* noteOf(CMidiTrackEvent* event)
{
    return dynamic_cast<CMidiNote*>(event);
}

// The note a note-off ends.
CMidiNote* endedNote(CMidiTrackEvent* event)
{
    auto* end = dynamic_cast<CMidiDurationEndEvent*>(event);
    return end ? dynamic_cast<CMidiNote*>(end->GetStart()) : nullptr;
}

// Tempo events play from the song's first track and, in a score's song, from the first staff's track
// (where tempo marks have their twins); copies on other staves and parts would only repeat them.
bool isTempoTrack(const CMidi* song, const CMidiTrack* track)
{
    const CMidiPart* part = song && song->GetPartCount() > 0 ? song->GetPart(0) : nullptr;
    if (!part || !track || track->GetPart() != part)
        return false;
    // The first track qualifies even when it has no staff.
    if (track == part->GetTrack(0))
        return true;
    // The first track with a staff decides, whichever track was asked about; later staves get
    // false.
    for (int t = 0; t < part->GetTrackCount(); ++t)
        if (part->GetTrack(t)->GetStaff())
            return part->GetTrack(t) == track;
    return false;
}

bool inChain(CMidiNote* chainMember, const CMidiNote* note)
{
    // Starting from the head of the chain makes the answer the same for whichever member is passed
    // in.
    for (CMidiNote* n = chainMember ? chainMember->GetTieStart() : nullptr; n; n = n->GetTieNext())
        if (n == note)
            return true;
    return false;
}

} // namespace

CPlaybackScheduler::CPlaybackScheduler(CMidiPlayRun* run) : m_run(run)
{
    Reset();
}

CPlaybackScheduler::~CPlaybackScheduler()
{
    // Needs m_run and the song alive, because the off hints reach the views through them.
    ClearHighlights();
    m_iterator.reset();
    if (m_buffer)
        CTimerLibrary::FreeCircularBuffer(m_buffer);
}

CMidi* CPlaybackScheduler::song() const
{
    return m_run ? m_run->GetSong() : nullptr;
}

// m_nextSequence is not set back here: a late message from before the reset then finds no new
// cursor under its number.
void CPlaybackScheduler::Reset()
{
    if (!m_buffer)
        m_buffer = CTimerLibrary::AllocCircularBuffer(kBufferRecords);
    else
        CTimerLibrary::ClearCircularBuffer(m_buffer);
    m_cursors.clear();
    for (auto& list : m_pending)
        list.clear();
    ClearHighlights();
    m_iterator.reset();
    m_noteOns.clear();
    m_resume = false;
    m_partial = 1;
    m_admitted = -1;
}

bool CPlaybackScheduler::IsForward() const
{
    return !m_iterator || m_iterator->IsForward();
}

bool CPlaybackScheduler::isFull() const
{
    return CTimerLibrary::IsBufFull(m_buffer) != 0;
}

void CPlaybackScheduler::recreatePendingLists()
{
    // Both tables are indexed by part index, and without a song they are empty, so users check the
    // index first. The blank systems also make a tied note at the start of a pass sound, as no
    // previous system is known.
    CMidi* s = song();
    const size_t parts = s ? size_t(s->GetPartCount()) : 0;
    m_pending.assign(parts, {});
    m_systems.assign(parts, {});
}

void CPlaybackScheduler::resetIterator(bool byScoreTick, int fromTick)
{
    ClearHighlights();
    // A recording run walks the song without repeats and jumps although it is not linear. The
    // order is fixed when an iterator is built, so a change of mode needs a new one; otherwise the
    // old one is only restarted.
    const bool playOrder = !m_run->IsLinear() && !m_run->IsRecording();
    if (m_iterator && m_iteratorUsesPlayOrder != playOrder)
        m_iterator.reset();
    if (!m_iterator && song()) {
        m_iterator = std::make_unique<CMidiFlatIterator>(true, song(), playOrder);
        m_iteratorUsesPlayOrder = playOrder;
    }
    if (!m_iterator)
        return;
    if (byScoreTick)
        m_iterator->StartAtScoreTick(0, fromTick);
    else
        m_iterator->Start(true, 0, fromTick);
    // Steps onto the first position. With m_resume set, the next fill handles that position
    // instead of stepping past it.
    m_iterator->Next();
    // The first position is written by the next fill.
    m_resume = true;
    m_partial = 1;
    m_admitted = -1;
}

void CPlaybackScheduler::Prepare()
{
    m_noteOns.clear();
    m_cursors.clear();
    if (m_run->IsLinear())
        resetIterator(true, m_run->GetPosition());
    else
        resetIterator(false, m_run->GetPosition());
    // Has to come before FillPlayOrder, which looks up the pending notes and systems by part
    // index.
    recreatePendingLists();
    if (m_run->IsLinear()) {
        m_position = m_run->GetPosition();
        // Unbounded until the first SetPosition narrows the range.
        m_rangeFrom = INT_MIN;
        m_rangeTo = INT_MAX;
    } else {
        // The start marker has empty message words and user word 0, so it has no cursor to report
        // back.
        put(m_run->GetPosition(), 0, 0);
        FillPlayOrder();
    }
    CTimerLibrary::SetPending_WM_TAKENEVENT(m_buffer, 0);
}

void CPlaybackScheduler::put(int time, DWORD forward, DWORD backward)
{
    const TimerEventRecord record{time, forward, backward, 0, 0};
    CTimerLibrary::PutEvent(m_buffer, &record);
}

bool CPlaybackScheduler::putWithCursor(int time, DWORD forward, DWORD backward,
                                       const CMidiEventCursor& cursor, int index, bool bothUsers)
{
    // Tested before anything changes: on false no number is used up and no cursor is listed, so
    // the caller can retry the same word later.
    if (isFull())
        return false;
    // Sequence 0 stands for "no cursor"; numbers wrap long after any record left the buffer.
    if (m_nextSequence == 0)
        m_nextSequence = 1;
    const std::uint32_t sequence = m_nextSequence++;
    // Cursors are listed in the order their records are written; OnTakenEvent relies on this.
    m_cursors.push_back({sequence, cursor, index});
    const TimerEventRecord record{time, forward, backward, sequence, bothUsers ? sequence : 0};
    CTimerLibrary::PutEvent(m_buffer, &record);
    return true;
}

bool CPlaybackScheduler::nextPass(int endTime)
{
    if (!m_run->IsLooping())
        return false;
    // Worked out before the position moves, so the locate record is stamped with the offset that
    // the finished pass was written with.
    const int endRelative = endTime - m_run->GetOffset();
    m_run->SetPositionToScoreTick(std::max(m_run->GetStartTick(), 0), false);
    // The library's locate puts the song clock back to the run's position.
    const DWORD locate = PackCommand24(150, std::uint32_t(m_run->GetPosition()));
    put(endRelative, locate, locate);
    // The new pass starts with no pending notes and no known systems. The note-on times are
    // emptied too: a larger time left from the old pass would win the comparison in admit and hold
    // back note-offs of the new one.
    recreatePendingLists();
    resetIterator(false, m_run->GetPosition());
    m_noteOns.clear();
    return true;
}

void CPlaybackScheduler::notePart(const CMidiEventCursor& cursor)
{
    CMidiPart* part = cursor.GetPart();
    CMidiMeasure* measure = cursor.GetMeasure();
    CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!part || part->GetIndex() < 0 || size_t(part->GetIndex()) >= m_systems.size() || !system)
        return;
    PartSystems& systems = m_systems[size_t(part->GetIndex())];
    // Only a change of system shifts the pair, so all events of one system see the same previous
    // one. FillPlayOrder calls this before admit, which compares a tie's origin with that previous
    // system.
    if (systems.current != system) {
        systems.previous = systems.current;
        systems.current = system;
    }
}

bool CPlaybackScheduler::writeJump(const CMidiEventCursor& marker, int relativeTime)
{
    // The jump ends the part's pending notes itself, so the earlier note-on times no longer decide
    // whether a note-off may be written.
    m_noteOns.clear();
    CMidiPart* part = marker.GetPart();
    if (part && part->GetIndex() >= 0 && size_t(part->GetIndex()) < m_pending.size()) {
        std::vector<Pending>& pending = m_pending[size_t(part->GetIndex())];
        // Each written note-off leaves the list at once, so a fill that stops here resumes with the rest.
        while (!pending.empty()) {
            CMidiNote* note = pending.front().note;
            CMidiDurationEndEvent* end = note->GetChainEndEvent();
            // A chain without an end event has nothing to send; it is dropped so that the loop can
            // go on.
            if (!end) {
                pending.erase(pending.begin());
                continue;
            }
            CMidiEventCursor cursor;
            cursor.Reset(end, 1);
            if (!putWithCursor(relativeTime, end->GetMessage(1), end->GetMessage(-1), cursor, 1, true))
                return false;
            pending.erase(pending.begin());
        }
        // After the jump the next system is not the one played before: tied notes sound again.
        m_systems[size_t(part->GetIndex())] = PartSystems();
    }
    // The marker goes last, after the note-offs. If it does not fit, the next fill comes back here
    // with the pending list already empty and writes only the marker.
    return putWithCursor(relativeTime, 0, 0, marker, 0, false);
}

bool CPlaybackScheduler::admit(const CMidiEventCursor& cursor, int time)
{
    CMidiTrackEvent* event = cursor.GetEvent();
    CMidi* s = song();
    const int end = m_run->GetEndPlayTime();
    CMidiNote* note = noteOf(event);
    // The end is exclusive for notes but not for other events: with an end of 1920, a note at 1920
    // is refused while a note-off at 1920 can still be written.
    if (note && end >= 0 && time == end)
        return false;
    if (dynamic_cast<CMidiTempo*>(event) && !isTempoTrack(s, event->GetTrack()))
        return false;
    // Meta events pass without the IsPlayable test, which is how tempo changes get a cursor and
    // reach the run.
    if (event->GetStatus() != kMetaStatus && !event->IsPlayable(0))
        return false;
    if (event->GetMessageCount() < 1)
        return false;
    CMidiPart* part = cursor.GetPart();
    const size_t partIndex = part && part->GetIndex() >= 0 ? size_t(part->GetIndex()) : SIZE_MAX;
    if (note && note->GetTiePrev()) {
        // The tie sounds on from the note before, unless a jump came in between.
        const CMidiNote* from = note->GetTiePrev();
        CMidiMeasure* fromMeasure = from->GetMeasure();
        const bool sameMeasure = fromMeasure && fromMeasure == cursor.GetMeasure();
        const bool previousSystem = fromMeasure && partIndex < m_systems.size() &&
                                    fromMeasure->GetSystem() == m_systems[partIndex].previous &&
                                    m_systems[partIndex].previous != nullptr;
        // The pending entry of the chain's earlier note stays, so the chain still ends with one
        // note-off. If the origin lies elsewhere, as after a jump, the note falls through and is
        // struck anew.
        if (sameMeasure || previousSystem)
            return false;
    }
    if (note) {
        const std::uint32_t key = noteKey(note->GetMessage(1));
        auto [at, fresh] = m_noteOns.emplace(key, time);
        // Keeps the latest time when several notes share port, channel and key.
        if (!fresh)
            at->second = std::max(at->second, time);
        if (partIndex < m_pending.size())
            m_pending[partIndex].push_back({note, time});
        return true;
    }
    if (CMidiNote* ended = endedNote(event)) {
        int started = INT_MIN;
        bool found = false;
        if (partIndex < m_pending.size()) {
            std::vector<Pending>& pending = m_pending[partIndex];
            // Matches by chain, because the pending entry is the note that was struck and the
            // note-off may belong to a later tied note. The entry goes even if the note-off is
            // then held back.
            for (auto it = pending.begin(); it != pending.end(); ++it)
                if (inChain(it->note, ended)) {
                    started = it->time;
                    found = true;
                    pending.erase(it);
                    break;
                }
        }
        const auto latest = m_noteOns.find(noteKey(event->GetMessage(1)));
        if (latest == m_noteOns.end())
            return true;
        // A later note-on of the same port, channel and key was written: this note-off would cut it.
        return found && started >= latest->second;
    }
    return true;
}

// True means that playback goes on, even if nothing was written in this call; false means that the
// song or range is over and the run does not loop.
bool CPlaybackScheduler::FillPlayOrder()
{
    if (!song() || !m_iterator)
        return false;
    // An exhausted walk ended with the song (its time is the latest there is).
    if (m_iterator->IsExhausted() && !nextPass(m_run->EndOfPlayTime(0)))
        return false;
    if (isFull())
        return true;
    for (;;) {
        if (!m_resume) {
            m_partial = 1;
            m_admitted = -1;
            // The end of the walk is dealt with at the top of the next call, which starts another
            // pass or reports the end.
            if (!m_iterator->Next())
                return true;
        }
        m_resume = true;
        if (!m_iterator->IsValid())
            return true;
        const CMidiEventCursor cursor = m_iterator->GetCursor();
        const int time = m_iterator->GetTime();
        const int relative = time - m_run->GetOffset();
        const int end = m_run->GetEndPlayTime();
        if (end >= 0 && time > end) {
            // Cleared before nextPass, not after: a new pass sets m_resume for its first position,
            // and clearing it later would skip that position.
            m_resume = false;
            return nextPass(end);
        }
        if (cursor.IsMarker()) {
            // On a full buffer m_resume stays set, so the next call meets the same marker again.
            if (!writeJump(cursor, relative))
                return true;
            m_resume = false;
            continue;
        }
        notePart(cursor);
        // Decided once per position. Asking admit again after a full buffer would list the note as
        // pending twice, or find a note-off's entry already gone and drop it.
        if (m_admitted < 0)
            m_admitted = cursor.GetEvent() && admit(cursor, time) ? 1 : 0;
        if (!m_admitted) {
            m_resume = false;
            continue;
        }
        CMidiTrackEvent* event = cursor.GetEvent();
        // Message words count from 1. If an event of three words meets a full buffer at word 2,
        // m_partial becomes 2 and the next fill writes words 2 and 3 only.
        for (int i = std::max(m_partial, 1); i <= event->GetMessageCount(); ++i) {
            if (!putWithCursor(relative, event->GetMessage(i), 0, cursor, i, false)) {
                m_partial = i;
                return true;
            }
        }
        m_partial = 1;
        m_resume = false;
    }
}

// Returns whether records were written. They go out through put without a cursor, so linear
// playback sends no highlights or router changes from here.
bool CPlaybackScheduler::FillLinear()
{
    if (!m_iterator)
        return false;
    bool wrote = false;
    const bool forward = m_iterator->IsForward();
    for (;;) {
        if (isFull())
            return wrote;
        if (!m_resume) {
            m_partial = 1;
            if (!m_iterator->Next())
                return wrote;
        }
        m_resume = true;
        if (!m_iterator->IsValid())
            return wrote;
        const CMidiEventCursor cursor = m_iterator->GetCursor();
        const int time = m_iterator->GetTime();
        // An event past the range stays current for the next move.
        if (forward ? time > m_rangeTo : time < m_rangeFrom)
            return wrote;
        CMidiTrackEvent* event = cursor.GetEvent();
        CMidiNote* note = noteOf(event);
        // Of a tie chain only the first note-on and the last note-off are written. The joints
        // between are skipped in both directions, so the chain sounds as one note.
        const bool skip = !event || (forward ? time < m_rangeFrom : time > m_rangeTo) ||
                          event->GetStatus() == kMetaStatus || !event->IsPlayable(0) ||
                          (note && note->GetTiePrev()) ||
                          (endedNote(event) && endedNote(event)->GetTieNext());
        if (!skip) {
            for (int i = std::max(m_partial, 1); i <= event->GetMessageCount(); ++i) {
                if (isFull()) {
                    m_partial = i;
                    return true;
                }
                // Both words are stored, the second being the message for backward play.
                put(time, event->GetMessage(i), event->GetMessage(-i));
                wrote = true;
            }
        }
        m_partial = 1;
        m_resume = false;
    }
}

bool CPlaybackScheduler::Refill()
{
    if (m_run->IsLinear())
        return FillLinear();
    // The fill runs first. After the walk has ended, cursors not yet reported back still count as
    // something to come, so the last notes are not cut off.
    return FillPlayOrder() || !m_cursors.empty();
}

void CPlaybackScheduler::SetPosition(int tick)
{
    tick = std::max(tick, 0);
    if (!m_iterator)
        return;
    const bool forward = tick >= m_position;
    // Turning round empties the buffer of records meant for the old direction, puts the window at
    // the old position, and then turns the buffer and the iterator together.
    if (tick != m_position && forward != m_iterator->IsForward()) {
        CTimerLibrary::ClearCircularBuffer(m_buffer);
        if (CMidiPlayback* window = CMidiPlayback::Instance())
            window->GoToTime(m_position);
        CTimerLibrary::CBufSetDir(m_buffer, forward ? 1 : -1);
        m_iterator->SetDirection(forward);
    }
    // Both ends are inclusive. Going from 960 to 480 gives the range 480 to 960, walked downwards.
    m_rangeFrom = std::min(m_position, tick);
    m_rangeTo = std::max(m_position, tick);
    m_position = tick;
    FillLinear();
}

void CPlaybackScheduler::OnTakenEvent(DWORD userWord)
{
    if (userWord != 0) {
        // Compared for equality, not by size, since the numbers wrap.
        auto found = std::find_if(m_cursors.begin(), m_cursors.end(),
                                  [userWord](const Entry& e) { return e.sequence == userWord; });
        // A number no longer listed comes from before a stop or a clear: nothing to do.
        if (found != m_cursors.end()) {
            const auto last = found + 1;
            // Everything listed before the reported number counts as played too: with 5, 6, 7, 8
            // listed and 7 reported, 5 to 7 are handled and 8 stays. They leave m_cursors first,
            // so code called from onEventPlayed finds the list up to date.
            std::vector<Entry> played(m_cursors.begin(), last);
            m_cursors.erase(m_cursors.begin(), last);
            for (const Entry& entry : played)
                if (entry.cursor.GetEvent())
                    onEventPlayed(entry.cursor, entry.index);
        }
    }
    // Done for word 0 and unknown numbers as well.
    CTimerLibrary::SetPending_WM_TAKENEVENT(m_buffer, 0);
}

void CPlaybackScheduler::highlight(const CMidiEventCursor& cursor, CMidiTrackEvent* event, bool on)
{
    CMidi* s = song();
    if (!s)
        return;
    CMidiNote* note = noteOf(event);
    CScoreSyncObject* scoreNote = nullptr;
    if (note)
        if (auto* original = noteOf(note->GetOriginalEvent()))
            scoreNote = original->GetPeer();
    // The hint lives on the stack, so views must take what they need during the call.
    CPlayHighlight hint(cursor, event, scoreNote, on);
    s->NotifyViews(CPlayHighlight::kKind, &hint);
}

void CPlaybackScheduler::onEventPlayed(const CMidiEventCursor& cursor, int index)
{
    CMidiPart* part = cursor.GetPart();
    if (part)
        m_run->SetPartTime(part->GetIndex(), cursor.GetAbsoluteTime());
    // An event of several words comes back once per word; only the first has an effect beyond the
    // part's time.
    if (index != 1)
        return;
    CMidiTrackEvent* event = cursor.GetEvent();
    if (CMidiNote* note = noteOf(event)) {
        highlight(cursor, note, true);
        // Kept until the note-off so that ClearHighlights can switch the note off if playback
        // stops in between.
        m_sounding.push_back(cursor);
        return;
    }
    if (CMidiNote* ended = endedNote(event)) {
        highlight(cursor, ended, false);
        // The listed note may be an earlier member of the chain than the one that ends, hence the
        // match by chain.
        std::erase_if(m_sounding,
                      [ended](const CMidiEventCursor& c) { return inChain(noteOf(c.GetEvent()), ended); });
        return;
    }
    if (auto* tempo = dynamic_cast<CMidiTempo*>(event)) {
        m_run->SetSongTempo(tempo->GetMicrosecondsPerQuarter());
        return;
    }
    auto* channelEvent = dynamic_cast<CMidiEvent*>(event);
    CMidiInstrument* instrument = channelEvent ? channelEvent->GetInstrument() : nullptr;
    IMidiChannelRouter* router = vl::midi::GetChannelRouter();
    if (!instrument || !router)
        return;
    const DWORD word = event->GetMessage(1);
    // Drops the channel nibble, so the comparison holds for all 16 channels.
    const BYTE status = word & 0xF0;
    if (status == kProgramStatus) {
        router->SetChannelProgram(int(word >> 8 & 0x7F), instrument);
    } else if (auto* control = dynamic_cast<CMidiControlEvent*>(event);
               control && status == kControllerStatus) {
        // Takes bits 7 to 13 of the value: 12800 gives 100.
        const int value = (control->GetValue() >> 7) & 0x7F;
        // Controllers 10 and 7 are MIDI pan and volume. They are passed on only when HasPan or
        // HasVolume is false for the instrument.
        if (control->GetController() == 10 && !instrument->HasPan())
            router->SetChannelPan(value, instrument);
        else if (control->GetController() == 7 && !instrument->HasVolume())
            router->SetChannelVolume(value, instrument);
    }
}

void CPlaybackScheduler::ClearHighlights()
{
    std::vector<CMidiEventCursor> sounding;
    // The list is emptied before the views are told, so a nested call finds nothing left to switch
    // off.
    sounding.swap(m_sounding);
    for (const CMidiEventCursor& cursor : sounding)
        highlight(cursor, cursor.GetEvent(), false);
}

void CPlaybackScheduler::OnEventRemoved(const CMidiTrackEvent* event)
{
    auto touches = [event](const CMidiEventCursor& c) {
        CMidiTrackEvent* e = c.GetEvent();
        // A note-off's cursor also leads to its note, so it has to go when the note is removed.
        return e == event || (e && endedNote(e) == event);
    };
    std::erase_if(m_cursors, [&](const Entry& e) { return touches(e.cursor); });
    std::erase_if(m_sounding, touches);
    for (auto& list : m_pending)
        std::erase_if(list, [event](const Pending& p) { return p.note == event; });
    if (m_iterator)
        m_iterator->OnEventRemoved(event);
}

// The predicate reads the measure's track or system, so callers must come before those links are
// cut. Notes and cursors without a measure stay.
void CPlaybackScheduler::dropMeasures(const std::function<bool(const CMidiMeasure*)>& gone)
{
    auto inGone = [&](const CMidiEventCursor& c) {
        const CMidiMeasure* measure = c.GetMeasure();
        return measure && gone(measure);
    };
    std::erase_if(m_cursors, [&](const Entry& e) { return inGone(e.cursor); });
    std::erase_if(m_sounding, inGone);
    for (auto& list : m_pending)
        std::erase_if(list,
                      [&](const Pending& p) { return p.note->GetMeasure() && gone(p.note->GetMeasure()); });
}

void CPlaybackScheduler::OnTrackRemoved(const CMidiTrack* track)
{
    dropMeasures([track](const CMidiMeasure* measure) { return measure->GetTrack() == track; });
    if (m_iterator)
        m_iterator->OnTrackRemoved(track);
}

void CPlaybackScheduler::OnSystemRemoved(const CMidiSystem* system)
{
    dropMeasures([system](const CMidiMeasure* measure) { return measure->GetSystem() == system; });
    if (m_iterator)
        m_iterator->OnSystemRemoved(system);
}

void CPlaybackScheduler::OnTrackAdded(CMidiTrack* track)
{
    if (m_iterator)
        m_iterator->OnTrackAdded(track);
}

void CPlaybackScheduler::OnSongRemoved()
{
    m_iterator.reset();
    // Cleared directly, not with ClearHighlights, so no hints go through a song that is leaving.
    m_sounding.clear();
    m_cursors.clear();
    for (auto& list : m_pending)
        list.clear();
}
