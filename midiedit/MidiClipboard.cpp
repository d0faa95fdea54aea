/*
 * Copies marked MIDI events into detached rows and edits parts by deleting, clearing, shifting and
 * inserting events. Copy clones first and makes times relative afterwards; Paste chooses target
 * tracks, makes room, maps the held instruments and then places each row. Delete and Paste both
 * open a Transactions object, whose destructor takes everything back unless the command reached
 * finish(true). Note edits go through notes(), other recorded edits through the song's
 * transaction. Both commands empty the changed-measure list at the start and fill it as they go.
 */
#include "midiedit/MidiClipboard.h"

#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/OpMidiEvent.h"
#include "midi/OpMidiSystem.h"
#include "midi/TrackEvent.h"
#include "score/Staff.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

using namespace vl::midi;

namespace {

constexpr UINT kStrUndoCut = 44183;
constexpr UINT kStrUndoPaste = 44093;

// The marker that closes a track belongs to the track itself: it is not copied, deleted or
// shifted, and it does not count as content when the part's end is measured.
bool isEndOfTrack(const CMidiTrackEvent* event)
{
    return event->GetStatus() == kMeta && event->GetTypeValue() == kMetaEndOfTrack;
}

// A program change that only states its instrument's program is part of the instrument, not material.
bool isInstrumentProgram(const CMidiTrackEvent* event)
{
    auto* change = dynamic_cast<const CMidiProgramChange*>(event);
    return change && change->GetInstrument() && change->GetProgram() == change->GetInstrument()->GetProgram();
}

// The ids of a measure's events as they stand: deleting a note takes its end event and tie pieces along,
// so the events are found again by id before each use.
std::vector<std::uint32_t> eventIds(const CMidiMeasure* measure)
{
    std::vector<std::uint32_t> ids;
    for (const CMidiTrackEvent* event : measure->GetEvents())
        ids.push_back(event->GetId());
    return ids;
}

// Where the part's last event ends (a note with its whole length).
int contentEnd(const CMidiPart* part)
{
    int end = 0;
    for (int index = 0; index < part->GetTrackCount(); ++index)
        for (CMidiMeasure* m = part->GetTrack(index)->GetFirstMeasure(); m; m = m->GetNext())
            for (const CMidiTrackEvent* event : m->GetEvents())
                if (!isEndOfTrack(event))
                    end = std::max(end, event->GetAbsoluteTime());
    return end;
}

// Ownership depends on the path: a transaction is handed the operation and it is not touched here
// again, while without one the operation is executed and deleted on the spot.
void run(CUndoTransaction* transaction, COperation* operation)
{
    if (transaction) {
        transaction->Execute(operation);
        return;
    }
    operation->Execute();
    delete operation;
}

} // namespace

// The song's transaction with the command's step open, and the one the note edits go through. In a part
// linked to a score the note edits are not recorded: the caller writes the changed score measures again
// inside the step. Meanwhile the notes do not pass their edits on to their score heads, which would
// change the score outside the step, where undo cannot reach.
struct CMidiClipboard::Transactions
{
    Transactions(CMidiPart* part, UINT name)
        : song(part->GetSong()), outer(song->GetUndoTransaction())
    {
        // The song may have no transaction. In that case `outer` is null, and an unlinked part's
        // edits are made with a null transaction.
        if (outer)
            outer->Begin(name);
        if (part->IsScoreLinked()) {
            // The local transaction draws on the song's own id counter rather than a separate one,
            // so objects made by note edits are numbered in the same sequence as the rest of the
            // song.
            local = std::make_unique<CUndoTransaction>(nullptr, nullptr, song->GetNextIdCounter());
            local->Begin(name);
            twinsOff.emplace();
        }
    }
    ~Transactions()
    {
        // Every early return after the object is made relies on this: leaving the scope without
        // finish(true) cancels the step, including tracks and systems already added in it.
        if (!closed)
            finish(false);
    }
    CUndoTransaction* notes() const { return local ? local.get() : outer; }
    // Closes both (notes first) or takes both back.
    void finish(bool success)
    {
        // Set before anything else so that the destructor does not close the transactions a second
        // time.
        closed = true;
        twinsOff.reset();
        for (CUndoTransaction* transaction : {local.get(), outer})
            if (transaction && success)
                transaction->End();
            else if (transaction)
                transaction->Cancel();
    }
    std::uint32_t newId() const { return outer ? outer->NewObjectId() : song->AllocateObjectId(); }

    // The order of these two members matters: members are initialised in the order of declaration,
    // and `outer` is read through `song`.
    CMidi* song;
    CUndoTransaction* outer;
    std::unique_ptr<CUndoTransaction> local;
    std::optional<CMidiTwinsOff> twinsOff;
    bool closed = false;
};

// Defined here and not in the header because destroying the held events needs the complete
// CMidiTrackEvent type, which the header only declares.
CMidiClipboard::CMidiClipboard() = default;
CMidiClipboard::~CMidiClipboard() = default;

bool CMidiClipboard::IsEmpty() const
{
    return m_tracks.empty();
}

// The clipboard keeps ownership of the events, so the pointers are good only until the next
// successful Copy replaces the rows or the clipboard goes away. A row out of range gives an empty
// list.
std::vector<const CMidiTrackEvent*> CMidiClipboard::GetHeldEvents(int row) const
{
    std::vector<const CMidiTrackEvent*> out;
    if (row >= 0 && row < GetHeldTrackCount())
        for (const HeldEvent& held : m_tracks[static_cast<size_t>(row)])
            out.push_back(held.event.get());
    return out;
}

// Works in passes: collect the marked events of each track, clone them into local rows, then shift
// all times so that the earliest is 0. The members are replaced only at the end, so the early
// returns leave the old contents whole.
bool CMidiClipboard::Copy(CMidiPart* part)
{
    if (!part)
        return false;
    // What each track would give; a tied note travels with its first piece, note ends with their notes.
    std::vector<std::vector<const CMidiTrackEvent*>> taken(static_cast<size_t>(part->GetTrackCount()));
    int first = -1, last = -1;
    for (int index = 0; index < part->GetTrackCount(); ++index) {
        for (CMidiMeasure* m = part->GetTrack(index)->GetFirstMeasure(); m; m = m->GetNext())
            for (const CMidiTrackEvent* event : m->GetEvents()) {
                auto* note = dynamic_cast<const CMidiNote*>(event);
                if (!event->IsMarked() || event->GetGeneratingGroup() || event->GetStatus() == kNoteOff ||
                    (note && note->GetTiePrev()) || isEndOfTrack(event))
                    continue;
                taken[static_cast<size_t>(index)].push_back(event);
            }
        if (!taken[static_cast<size_t>(index)].empty()) {
            first = first < 0 ? index : first;
            last = index;
        }
    }
    if (first < 0)
        return false;

    std::vector<std::vector<HeldEvent>> tracks;
    std::vector<HeldInstrument> instruments;
    auto hold = [&](const std::vector<const CMidiTrackEvent*>& events) {
        std::vector<HeldEvent> row;
        for (const CMidiTrackEvent* event : events) {
            HeldEvent held;
            held.event.reset(event->Clone());
            if (!held.event)
                continue;
            // The clone is given the absolute time for now, because times from different measures
            // must be comparable when the common start is sought below.
            held.event->SetTimes(event->GetAbsoluteTime());
            if (auto* note = dynamic_cast<const CMidiNote*>(event))
                held.duration = note->GetTiedDuration(0);
            if (auto* channel = dynamic_cast<const CMidiEvent*>(event); channel && channel->GetInstrument()) {
                const CMidiInstrument* source = channel->GetInstrument();
                // Events that share an instrument share one held entry. The source pointer serves
                // as the key, so two instruments with equal settings still get separate entries.
                auto found = std::find_if(instruments.begin(), instruments.end(),
                                          [&](const HeldInstrument& h) { return h.source == source; });
                if (found == instruments.end())
                    found = instruments.insert(
                        instruments.end(),
                        {source, source->GetProgram(), source->GetChannel(), source->GetVoice(), source->GetPort(),
                         source->IsPercussion(), source->IsChannelFixed()});
                held.instrument = static_cast<int>(found - instruments.begin());
            }
            row.push_back(std::move(held));
        }
        tracks.push_back(std::move(row));
    };
    // The first track always makes row 0, even when nothing in it is marked, because Paste sends
    // row 0 to the first track. Tracks without marks inside the range keep an empty row to
    // preserve the spacing: marks in tracks 2 and 4 give rows for tracks 0, 2, 3 and 4.
    hold(taken[0]);
    for (int index = std::max(first, 1); index <= last; ++index)
        hold(taken[static_cast<size_t>(index)]);

    // For a controller at 960 and a note at 1200 lasting 240, start is 960 and end is 1440. The
    // held times become 0 and 240, and the length is 480.
    int start = -1, end = 0;
    for (const auto& row : tracks)
        for (const HeldEvent& held : row) {
            const int at = held.event->GetTime();
            start = start < 0 ? at : std::min(start, at);
            end = std::max(end, at + held.duration);
        }
    for (auto& row : tracks)
        for (HeldEvent& held : row)
            held.event->SetTimes(held.event->GetTime() - start);
    // The source pointers served only to match instruments during the copy. They would dangle once
    // the document closed, so they are cleared before the contents are kept.
    for (HeldInstrument& instrument : instruments)
        instrument.source = nullptr;

    m_tracks = std::move(tracks);
    m_instruments = std::move(instruments);
    m_firstTrackIndex = first;
    m_startTime = start;
    // A single event at one tick still takes a tick, so that repeats do not fall on one another.
    m_length = std::max(1, end - start);
    return true;
}

// Returns true even when nothing was marked; false means only that there was no part or song.
bool CMidiClipboard::Delete(CMidiPart* part)
{
    m_changed.clear();
    if (!part || !part->GetSong())
        return false;
    Transactions undo(part, kStrUndoCut);
    for (int index = 0; index < part->GetTrackCount(); ++index)
        for (CMidiMeasure* m = part->GetTrack(index)->GetFirstMeasure(); m; m = m->GetNext())
            for (std::uint32_t id : eventIds(m)) {
                // An id from the list may no longer be in the measure, because deleting an earlier
                // note took this event along. The lookup then gives null and the event is skipped.
                CMidiTrackEvent* event = m->FindEventById(id);
                auto* note = dynamic_cast<CMidiNote*>(event);
                if (!event || !event->IsMarked() || event->GetStatus() == kNoteOff ||
                    (note && note->GetTiePrev()) || isInstrumentProgram(event) || isEndOfTrack(event))
                    continue;
                noteChanged(m);
                // An event with a generating group is taken out of its measure directly, with no
                // transaction; the other two branches pass one on.
                if (event->GetGeneratingGroup())
                    m->RemoveEvent(event, true);
                else if (note)
                    note->Delete(undo.notes());
                else
                    event->Delete(undo.outer);
            }
    undo.finish(true);
    return true;
}

bool CMidiClipboard::Cut(CMidiPart* part)
{
    // Copy must come first, since it clones events that Delete then removes. Its result is
    // ignored: with nothing marked the old contents stay, and the result is that of Delete.
    Copy(part);
    return Delete(part);
}

// The order of the steps matters. Clearing and shifting come before placing, or they would catch
// the new material, and the systems are extended before anything is moved or placed in them.
bool CMidiClipboard::Paste(CMidiPart* part, int count, int time, int trackIndex, int mode, bool intoOneTrack,
                           bool asNewTracks)
{
    m_changed.clear();
    if (IsEmpty() || !part || !part->GetSong() || time < 0 || trackIndex < 0 || mode < kMix || mode > kShift)
        return false;
    count = std::clamp(count, 1, kMaxPasteCount);

    // Computed in 64 bits, so the product cannot overflow before the check. The limit of half the
    // int range leaves headroom for later sums of ticks.
    const long long span = static_cast<long long>(count) * m_length;
    if (time + span > std::numeric_limits<int>::max() / 2)
        return false;
    const int length = static_cast<int>(span);
    Transactions undo(part, kStrUndoPaste);

    // Held rows onto target tracks; the first row always goes to the part's first track. As new tracks,
    // each row past the part's last track gets a new one, added in this step.
    std::vector<CMidiTrack*> targets(m_tracks.size(), nullptr);
    targets[0] = part->GetFirstTrack();
    int target = asNewTracks ? part->GetTrackCount() : trackIndex;
    // When no further track is available, the remaining targets stay null and their rows are not
    // pasted. With both intoOneTrack and asNewTracks, the first pass adds a track and later rows
    // reuse it, because the target index does not advance.
    for (size_t row = 1; row < m_tracks.size(); ++row) {
        if (target >= part->GetTrackCount() && !(asNewTracks && AddMidiTrack(undo.outer, part, target, {})))
            break;
        targets[row] = part->GetTrack(target);
        if (!intoOneTrack)
            ++target;
    }
    // Rows were meant for new tracks but not even the first could be added, so the whole step is
    // taken back.
    if (asNewTracks && m_tracks.size() > 1 && !targets[1])
        return false;
    // A shift needs room for what it moves: up to the part's last event, not its last (empty) system.
    const int reach = (mode == kShift ? std::max(time, contentEnd(part)) : time) + length;
    if (!AppendSystemsUpTo(undo.outer, part, reach))
        return false;
    if (mode == kReplace) {
        for (CMidiTrack* track : targets)
            if (track && !clearSpan(track, time, time + length, undo))
                return false;
    } else if (mode == kShift) {
        for (int index = 0; index < part->GetTrackCount(); ++index)
            shiftFrom(part->GetTrack(index), time, length, undo);
    }
    // Done once ahead of the repeats, so that all of them share the same instruments and a missing
    // one is inserted a single time.
    const std::vector<CMidiInstrument*> instruments = mapInstruments(targets, undo);
    for (int repeat = 0; repeat < count; ++repeat)
        for (size_t row = 0; row < m_tracks.size(); ++row)
            if (targets[row])
                for (const HeldEvent& held : m_tracks[row])
                    place(held, targets[row],
                          held.instrument >= 0 ? instruments[static_cast<size_t>(held.instrument)] : nullptr,
                          time + repeat * m_length + held.event->GetTime(), undo);
    undo.finish(true);
    return true;
}

// Treats notes and other events differently. An event without length goes when it lies from `from`
// to `to`, both included; a note is cut back to the parts outside the span. Returns false only
// when the rest of a split note cannot be placed, and Paste then cancels the step.
bool CMidiClipboard::clearSpan(CMidiTrack* track, int from, int to, Transactions& undo)
{
    CMidiMeasure* m = track->GetMeasureAt(from, false);
    std::set<std::uint32_t> done;
    for (; m && m->GetStartTick() <= to; m = m->GetNext())
        for (std::uint32_t id : eventIds(m)) {
            CMidiTrackEvent* event = m->FindEventById(id);
            if (!event || event->GetStatus() == kNoteOff || isInstrumentProgram(event) || isEndOfTrack(event))
                continue;
            auto* note = dynamic_cast<CMidiNote*>(event);
            if (!note) {
                const int at = event->GetAbsoluteTime();
                if (at < from || at > to)
                    continue;
                noteChanged(m);
                if (event->GetGeneratingGroup())
                    m->RemoveEvent(event, true);
                else
                    event->Delete(undo.outer);
                continue;
            }
            // A tied note shows up as several pieces, possibly in several measures. Each leads to
            // the same head, and the set of ids makes sure the chain is handled once, as a whole.
            CMidiNote* head = note->GetTieStart();
            if (!done.insert(head->GetId()).second)
                continue;
            const int start = head->GetAbsoluteTime();
            const int end = start + head->GetTiedDuration(0);
            // A note touching the span only at an edge keeps its whole length.
            if (end <= from || start > to || (start == to && end > to))
                continue;
            noteChanged(m);
            // With a span from 100 to 200, a note from 50 to 300 becomes one of 50 at 50 and
            // another of 100 at 200. One from 150 to 300 is moved to 200 with length 100. One
            // wholly inside is deleted.
            if (start < from) {
                if (end > to) {
                    // InsertNoteCopy takes a time counted from the start of the system, so the
                    // system's start tick is subtracted; ChangeTimeAndDuration below takes the
                    // absolute tick. The loop may meet the new copy, but it starts at `to` and the
                    // edge test leaves it alone.
                    CMidiSystem* system = track->GetPart()->FindSystemAt(to, false);
                    CMidiMeasure* into = system ? system->GetMeasure(track) : nullptr;
                    if (!into ||
                        !head->InsertNoteCopy(undo.notes(), into, to - system->GetStartTick(), end - to))
                        return false;
                    noteChanged(into);
                }
                head->ChangeTiedDuration(undo.notes(), from - start);
            } else if (end > to) {
                head->ChangeTimeAndDuration(undo.notes(), to, end - to);
            } else {
                head->Delete(undo.notes());
            }
        }
    return true;
}

void CMidiClipboard::shiftFrom(CMidiTrack* track, int from, int by, Transactions& undo)
{
    // Gathered first, moved from the latest on, so that nothing moves onto an event still to be moved.
    struct Moving
    {
        std::uint32_t id;
        int start;
        CMidiMeasure* measure;
    };
    std::vector<Moving> moving;
    std::set<std::uint32_t> seen;
    for (CMidiMeasure* m = track->GetMeasureAt(from, false); m; m = m->GetNext())
        for (const CMidiTrackEvent* event : m->GetEvents()) {
            if (event->GetStatus() == kNoteOff || isInstrumentProgram(event) || isEndOfTrack(event))
                continue;
            auto* note = dynamic_cast<const CMidiNote*>(event);
            const CMidiTrackEvent* head = note ? note->GetTieStart() : event;
            const int start = head->GetAbsoluteTime();
            const int end = note ? start + note->GetTieStart()->GetTiedDuration(0) : start;
            // A note qualifies as soon as it sounds past the point, even if it began earlier;
            // other events must start at or after it. Tied pieces are recorded once, under their
            // head.
            if ((note ? end > from : start >= from) && seen.insert(head->GetId()).second)
                moving.push_back({head->GetId(), start, head->GetMeasure()});
        }
    std::sort(moving.begin(), moving.end(), [](const Moving& a, const Moving& b) { return a.start > b.start; });
    for (const Moving& entry : moving) {
        CMidiTrackEvent* event = nullptr;
        // Looked up again by id, because moves already made may have changed which events the
        // measures hold. The search starts at the measure of the old start and runs on to the end
        // of the track.
        for (CMidiMeasure* m = track->GetMeasureAt(entry.start, false); m && !event; m = m->GetNext())
            event = m->FindEventById(entry.id);
        if (!event)
            continue;
        noteChanged(event->GetMeasure());
        // An event with a generating group is removed here, not moved.
        if (event->GetGeneratingGroup()) {
            event->GetMeasure()->RemoveEvent(event, true);
            continue;
        }
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note) {
            event->ChangeTime(undo.outer, entry.start + by);
        } else if (entry.start >= from) {
            note->ChangeTime(undo.notes(), entry.start + by);
        } else {
            // A note sounding across the point is split: its rest starts again after the gap.
            const int end = entry.start + note->GetTiedDuration(0);
            CMidiSystem* system = track->GetPart()->FindSystemAt(from + by, false);
            if (CMidiMeasure* into = system ? system->GetMeasure(track) : nullptr) {
                note->InsertNoteCopy(undo.notes(), into, from + by - system->GetStartTick(), end - from);
                noteChanged(into);
            }
            note->ChangeTiedDuration(undo.notes(), from - entry.start);
        }
        // The measure left behind was listed before the move; this adds the one at the new start.
        if (CMidiMeasure* now = track->GetMeasureAt(entry.start + by, false))
            noteChanged(now);
    }
}

// The result runs parallel to m_instruments, so a held event's index can be used on it directly.
std::vector<CMidiInstrument*> CMidiClipboard::mapInstruments(const std::vector<CMidiTrack*>& targets,
                                                            Transactions& undo)
{
    CMidi* song = undo.song;
    std::vector<CMidiInstrument*> mapped(m_instruments.size(), nullptr);
    for (size_t index = 0; index < m_instruments.size(); ++index) {
        const HeldInstrument& held = m_instruments[index];
        // With a score the instrument is the same voice of the target staff; a track without a staff (the
        // part's first) has no voices and takes the channel's instrument instead.
        if (song->GetScore()) {
            // Takes the first row that uses this instrument, has a target with a staff and gets an
            // instrument for the voice. If no row does, the search falls through to the channel.
            for (size_t row = 0; row < m_tracks.size() && !mapped[index]; ++row) {
                CStaff* staff = targets[row] ? targets[row]->GetStaff() : nullptr;
                bool uses = false;
                for (const HeldEvent& e : m_tracks[row])
                    uses = uses || e.instrument == static_cast<int>(index);
                if (staff && uses && held.voice >= 0)
                    mapped[index] = staff->GetVoiceInstrument(held.voice);
            }
            if (mapped[index])
                continue;
        }
        // An instrument already on the channel is reused whatever its program; only when there is
        // none is a new one inserted from the held settings.
        mapped[index] = song->GetInstrumentList()->FindByChannel(static_cast<std::uint8_t>(held.channel));
        if (!mapped[index])
            mapped[index] =
                InsertMidiInstrument(undo.outer, song, static_cast<std::uint8_t>(held.program), held.port,
                                     static_cast<std::uint8_t>(held.channel), held.percussion, held.channelFixed);
    }
    return mapped;
}

void CMidiClipboard::place(const HeldEvent& held, CMidiTrack* target, CMidiInstrument* instrument, int at,
                           Transactions& undo)
{
    CMidiSystem* system = target->GetPart()->FindSystemAt(at, false);
    CMidiMeasure* measure = system ? system->GetMeasure(target) : nullptr;
    // Without a measure at that time the event is dropped and the paste goes on.
    if (!measure)
        return;
    const int time = at - system->GetStartTick();
    if (auto* note = dynamic_cast<CMidiNote*>(held.event.get())) {
        // The held length is that of the whole tie chain, so it is passed along explicitly.
        CMidiNote* copy = note->InsertNoteCopy(undo.notes(), measure, time, held.duration);
        if (copy && instrument && copy->GetInstrument() != instrument)
            copy->ChangeInstrument(undo.notes(), instrument);
    } else {
        // The held event must stay as it is for further repeats and pastes, so a clone gets the
        // new id, time and instrument.
        std::unique_ptr<CMidiTrackEvent> state(held.event->Clone());
        if (!state)
            return;
        state->SetId(undo.newId());
        state->SetTimes(time);
        if (auto* channel = dynamic_cast<CMidiEvent*>(state.get()); channel && instrument)
            channel->SetInstrument(instrument);
        run(undo.outer, new COpMidiEventIns(undo.song, measure, *state));
    }
    noteChanged(measure);
}

// Keeps measures in the order of their first change, each once, and ignores null. The list holds
// plain pointers and does not own the measures.
void CMidiClipboard::noteChanged(CMidiMeasure* measure)
{
    if (measure && std::find(m_changed.begin(), m_changed.end(), measure) == m_changed.end())
        m_changed.push_back(measure);
}
