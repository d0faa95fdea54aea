/*
 * Reads the tracks of a MIDI file merged in time order, not one after the other, and builds the
 * song as it goes. Read finds the header chunk, createTracks makes a TrackState for each track,
 * and readTracks keeps taking the track whose next event is earliest. Open notes, coarse
 * controllers and instruments are kept per channel and shared by the tracks, so the merged order
 * matters. Events reach the song through placeEvent and findMeasure, which appends systems when a
 * time lies beyond the last one. Failures travel up as false.
 */
#include "midi/MidiFileReader.h"

#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/SysExEvent.h"
#include "midi/TrackEvent.h"

#include <algorithm>
#include <climits>

using namespace vl::midi;

namespace {

constexpr std::uint32_t kTagRiff = 0x52494646; // "RIFF"
constexpr std::uint32_t kTagRmid = 0x524d4944; // "RMID"
constexpr std::uint32_t kTagData = 0x64617461; // "data"
constexpr std::uint32_t kTagMThd = 0x4d546864;
constexpr std::uint32_t kTagMTrk = 0x4d54726b;
// A file may not make the song larger than this many measures (systems times tracks): a time far beyond
// the music of a damaged file would otherwise grow systems without end.
constexpr long long kMaxMeasures = 2000000;
constexpr int kMaxSystems = 100000;
// A few bytes can also claim a time far beyond their music: a note held for 125 million ticks would
// become tens of thousands of tied bar pieces. The song may have this many systems and a few more per
// byte of the file, far more than any real file's bars take.
constexpr long long kSystemsBeyondBytes = 2048;
// A file of 1000 bytes may thus make 2048 + 2 * 1000 = 4048 systems in a part.
constexpr long long kSystemsPerByte = 2;

// Puts the first byte highest, whatever the machine's byte order, so that the bytes 52 49 46 46
// give 0x52494646 and compare directly with the constants above.
std::uint32_t tagOf(const BYTE b[4])
{
    return (static_cast<std::uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

} // namespace

CMidiFileReader::CMidiFileReader(const CString& path) : m_buffer(path), m_fromFile(true) {}

CMidiFileReader::CMidiFileReader(const BYTE* bytes, int size) : m_buffer(size, bytes), m_fromFile(false) {}

// The result is false in every case, so a failing method can set the text and leave in one
// statement. The buffer's offset is not touched, because GetErrorPosition reports it afterwards.
bool CMidiFileReader::setError(UINT id)
{
    CString text;
    text.LoadString(id);
    m_buffer.SetErrorText(text);
    return false;
}

CString CMidiFileReader::FormatErrorMessage() const
{
    CString text = GetErrorText();
    // Some failures return false without setting a text, for example a RIFF file without a data
    // chunk, so the general text stands in.
    if (text.IsEmpty())
        text.LoadString(kStrOpenFailed);
    CString pattern, position;
    pattern.LoadString(kStrAtPosition);
    position.Format(pattern, static_cast<unsigned>(GetErrorPosition()));
    return text + position;
}

bool CMidiFileReader::Read(CMidi* song)
{
    m_song = song;
    m_buffer.SetErrorText(CString());
    if (!song)
        return false;
    // Eight bytes cover a chunk's tag and size, so the reads of the first tag and the RIFF size
    // below need no check of their own.
    if ((m_fromFile && !m_buffer.LoadFile()) || m_buffer.GetSize() < 8)
        return setError(kStrFileMissing);
    m_buffer.SetOffset(0);
    BYTE tag[4];
    m_buffer.Read(4, tag);
    if (tagOf(tag) == kTagRiff) {
        // The RIFF size is skipped without being used. Sizes in the wrapper are little-endian,
        // while the numbers of the MIDI data inside are big-endian.
        m_buffer.ReadUInt32LE();
        if (!m_buffer.Read(4, tag) || tagOf(tag) != kTagRmid)
            return false;
        std::uint32_t chunkSize = 0;
        bool found = false;
        // The size starts at 0, so the first pass stays where it is and each later pass first
        // skips the body of the chunk read before. With a 10-byte chunk in front of the data, the
        // first header is read from offset 12 to 20 and the second pass moves on to 30.
        while (m_buffer.GetRemaining() >= 8) {
            // Compared before the cast below, so that the new offset stays within the buffer and
            // the size fits an int.
            if (chunkSize > static_cast<std::uint32_t>(m_buffer.GetRemaining()))
                break;
            m_buffer.SetOffset(m_buffer.GetOffset() + static_cast<int>(chunkSize));
            if (m_buffer.GetRemaining() < 8)
                break;
            m_buffer.Read(4, tag);
            chunkSize = m_buffer.ReadUInt32LE();
            if (tagOf(tag) == kTagData) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    } else {
        // A plain file has no wrapper: the four bytes just looked at belong to its header chunk
        // and are read again by readHeader.
        m_buffer.SetOffset(0);
    }
    if (readHeader())
        return true;
    song->RemoveAllParts();
    return false;
}

bool CMidiFileReader::readHeader()
{
    m_song->RemoveAllParts();
    m_tracks.clear();
    std::uint32_t length = 0;
    if (!m_buffer.ExpectChunk(kTagMThd, &length) || length < 6)
        return setError(kStrNotMidiFile);
    // ExpectChunk has already passed the tag and length, so start is the first byte of the
    // header's data.
    const int start = m_buffer.GetOffset();
    std::uint16_t format = 0, count = 0, division = 0;
    if (!m_buffer.ReadUInt16BE(&format) || !m_buffer.ReadUInt16BE(&count) ||
        !m_buffer.ReadUInt16BE(&division))
        return setError(kStrNotMidiFile);
    // Every length of the song divides by the resolution.
    if (division == 0)
        return setError(kStrNotMidiFile);
    // The song has no parts at this point, so the resolution is known before the first event is
    // placed.
    m_song->ApplyTicksPerQuarter(division);
    // A header that declares no tracks counts as a successful read and leaves a song without
    // parts.
    if (count < 1)
        return true;
    if (length > static_cast<std::uint32_t>(m_buffer.GetSize() - start))
        return setError(kStrBadTrackHeader);
    // Moves by the declared length and not by the six bytes read, so a longer header's extra
    // fields are skipped.
    m_buffer.SetOffset(start + static_cast<int>(length));
    // Each track needs its chunk header: a count the file cannot hold is refused before any is made.
    if (static_cast<long long>(count) * 8 > m_buffer.GetRemaining())
        return setError(kStrBadTrackHeader);
    if (!createTracks(format, count))
        return false;
    return readTracks();
}

// Formats 0 and 1 put their tracks into one part, on a common time line. In format 2 the tracks
// are independent sequences, so each gets a part of its own. The entries of m_tracks must follow
// the order of the chunks in the file, as readTrackHeaders pairs them by position.
bool CMidiFileReader::createTracks(int format, int count)
{
    CMidiPart* part = m_song->CreatePart(0);
    if (!part)
        return false;
    m_tracks.push_back(TrackState{});
    m_tracks.back().track = part->GetTrack(0);
    for (int i = 1; i < count; ++i) {
        CMidiTrack* track = nullptr;
        if (format <= 1) {
            track = new CMidiTrack(m_song->AllocateObjectId(), part, false);
            if (!part->AppendTrack(track)) {
                // A track that the part did not take still belongs to this method.
                delete track;
                return false;
            }
        } else {
            CMidiPart* next = m_song->CreatePart(i);
            if (!next)
                return false;
            track = next->GetTrack(0);
        }
        m_tracks.push_back(TrackState{});
        m_tracks.back().track = track;
    }
    if (format == 0)
        m_song->SetTracksSplit(false);
    return true;
}

// Notes for each track where its events begin and end and when its first event is due, then jumps
// over the body. After that readTracks can switch between the chunks by offset alone.
bool CMidiFileReader::readTrackHeaders()
{
    for (TrackState& state : m_tracks) {
        std::uint32_t length = 0;
        if (!m_buffer.ExpectChunk(kTagMTrk, &length))
            return setError(kStrBadTrackHeader);
        const int start = m_buffer.GetOffset();
        // A chunk that claims more than the file holds ends with the file.
        state.end =
            static_cast<int>(std::min<long long>(static_cast<long long>(start) + length, m_buffer.GetSize()));
        // An empty chunk has no delta time to read. Its position then equals its end, and
        // readTracks leaves it out of the queue.
        if (length > 0) {
            std::uint32_t delta = 0;
            if (!m_buffer.ReadVarLen(&delta))
                return setError(kStrUnexpectedEnd);
            state.nextTime = delta;
        }
        state.position = m_buffer.GetOffset();
        m_buffer.SetOffset(state.end);
    }
    return true;
}

// Keeps the waiting tracks sorted by the time of their next event and reads one event from the
// front at a time. A time signature in one track therefore sets the bar before later events of the
// other tracks are placed by it, and a note-off meets its note even across tracks.
bool CMidiFileReader::readTracks()
{
    if (!readTrackHeaders())
        return false;
    // The queue points into m_tracks, so that vector must not grow while events are read.
    std::vector<TrackState*> queue;
    for (TrackState& state : m_tracks)
        if (state.position < state.end)
            queue.push_back(&state);
    // The sort is stable, so tracks that start at the same time are first read in file order.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const TrackState* a, const TrackState* b) { return a->nextTime < b->nextTime; });
    while (!queue.empty()) {
        TrackState* state = queue.front();
        queue.erase(queue.begin());
        // The sum of the deltas is kept as a long long and can pass INT_MAX without wrapping.
        // readEvent casts it to int, so the limit has to be checked first.
        if (state->nextTime > INT_MAX) {
            setError(kStrTimeTooBig); // the track is dropped; the others go on
            continue;
        }
        if (!readEvent(*state))
            return false;
        if (state->position < state->end && !state->ended) {
            // The track goes in front of others with the same time, so it finishes its events of
            // one tick before another track has its turn. With tracks waiting at 48, 96 and 192,
            // one whose next event is at 96 becomes the second in the queue.
            auto at = std::find_if(queue.begin(), queue.end(), [&](const TrackState* other) {
                return other->nextTime >= state->nextTime;
            });
            queue.insert(at, state);
        }
    }
    return true;
}

// Reads one event and also the delta after it, because readTracks needs the time of the following
// event to put the track back into the queue.
bool CMidiFileReader::readEvent(TrackState& state)
{
    m_buffer.SetOffset(state.position);
    BYTE status = 0;
    if (!m_buffer.ReadByte(&status))
        return setError(kStrUnexpectedEnd);
    if (status & 0x80) {
        // Only channel messages set the running status. SysEx and meta events leave it as it was,
        // so data bytes after them still continue the last channel message.
        if (status < 0xf0)
            state.runningStatus = status;
    } else {
        if (!state.runningStatus)
            return setError(kStrBadStatus);
        // The byte was already the first data byte, so it is given back. After 90 3C 40, the bytes
        // 3E 40 are read as another note-on of channel 0.
        m_buffer.SetOffset(m_buffer.GetOffset() - 1);
        status = state.runningStatus;
    }
    const int time = static_cast<int>(state.nextTime);
    if (status != kMeta)
        state.channelPrefix = nullptr;
    if (status < 0xf0) {
        if (!readChannelEvent(state, time, status))
            return false;
        // An instrument name that comes later without a prefix is bound to this channel.
        state.channel = status & 0x0f;
    } else if (status == kSysEx || status == kSysExEscape) {
        if (!readSysExEvent(state, time, status))
            return false;
    } else if (status == kMeta) {
        BYTE type = 0;
        if (!m_buffer.ReadByte(&type))
            return setError(kStrUnexpectedEnd);
        if (!readMetaEvent(state, time, type))
            return false;
    } else {
        return setError(kStrBadStatus);
    }
    // No delta follows the last event of a chunk, and nothing after an end of track is read.
    if (m_buffer.GetOffset() < state.end && !state.ended) {
        std::uint32_t delta = 0;
        if (!m_buffer.ReadVarLen(&delta))
            return setError(kStrUnexpectedEnd);
        state.nextTime += delta;
    }
    state.position = m_buffer.GetOffset();
    return true;
}

bool CMidiFileReader::readChannelEvent(TrackState& state, int time, BYTE status)
{
    const BYTE kind = status & 0xf0;
    const BYTE channel = status & 0x0f;
    ChannelState& channelState = m_channels[channel];
    const std::uint32_t id = m_song->AllocateObjectId();
    if (kind == kNoteOff || kind == kNoteOn) {
        BYTE data[2] = {0, 0};
        if (!m_buffer.Read(2, data))
            return setError(kStrUnexpectedEnd);
        // Only seven bits count. The mask also keeps data[0] a valid index into the 128 lists of
        // pendingNotes.
        data[0] &= 0x7f;
        data[1] &= 0x7f;
        if (kind == kNoteOn && data[1] > 0) {
            // The length is unknown until the note ends. The note waits in pendingNotes until a
            // note-off, or the end of its track, passes it to closeNote.
            auto* note = new CMidiNote(id, data[0], data[1], 0, 0, channel);
            note->SetInstrument(GetChannelInstrument(channel));
            // The note is listed as pending only after it was placed, since placeEvent deletes an
            // event it cannot place.
            if (!placeEvent(state, time, note))
                return false;
            channelState.pendingNotes[data[0]].push_back(note);
            return true;
        }
        // A note-on of velocity 0 ends a note like a note-off of velocity 64. The last note of the key
        // to start ends first.
        auto& pending = channelState.pendingNotes[data[0]];
        // A note-off for a key with no open note is ignored and is not an error.
        if (pending.empty())
            return true;
        // The lists belong to a channel and not to a track, so this note may have started in
        // another track than the one being read.
        CMidiNote* note = pending.back();
        pending.pop_back();
        note->SetReleaseVelocities(kind == kNoteOn ? 64 : data[1], kind == kNoteOn ? 64 : data[1]);
        return closeNote(note, static_cast<long long>(time) - note->GetAbsoluteTime());
    }
    auto* event = static_cast<CMidiEvent*>(CMidiTrackEvent::CreateEvent(id, kind, 0));
    event->SetChannel(channel);
    if (!event->ReadData(m_buffer)) {
        delete event;
        return setError(kStrUnexpectedEnd);
    }
    if (kind == kProgramChange) {
        // A channel that changes to another program gets a second instrument.
        const auto program = static_cast<std::uint8_t>(static_cast<CMidiProgramChange*>(event)->GetProgram());
        CMidiInstrument* instrument = channelState.instrument;
        // An instrument made by earlier notes simply takes the channel's first program. Only a
        // different program after that clears the pointer, which makes GetChannelInstrument create
        // another. Programs 5, 5 and 9 on one channel thus give two instruments.
        if (!instrument || (channelState.programSet && instrument->GetProgram() != program)) {
            channelState.instrument = nullptr;
            instrument = GetChannelInstrument(channel);
        }
        if (instrument)
            instrument->SetProgram(program);
        channelState.programSet = true;
    }
    // Asked for after the program was handled, so a program change belongs to the instrument it
    // selects and not to the one before.
    event->SetInstrument(GetChannelInstrument(channel));
    if (kind != kController)
        return placeEvent(state, time, event);
    auto* control = static_cast<CMidiControlEvent*>(event);
    const int number = control->GetController();
    if (number >= 32 && number < 64) {
        // The fine half of a 14-bit value joins the coarse half sent at the same time.
        CMidiControlEvent*& coarse = channelState.pendingControllers[static_cast<size_t>(number - 32)];
        // Controller 39 looks for a waiting controller 7, since 39 - 32 = 7. If that one has
        // another time or track, the fine half is placed as an event of its own.
        if (coarse && coarse->GetAbsoluteTime() == time && coarse->GetTrack() == state.track) {
            coarse->SetLsb(control->GetValue());
            // Cleared so that a second fine value at the same tick does not overwrite the first
            // but becomes its own event.
            coarse = nullptr;
            delete control;
            return true;
        }
    }
    if (!placeEvent(state, time, control))
        return false;
    if (number < 32)
        channelState.pendingControllers[static_cast<size_t>(number)] = control;
    return true;
}

bool CMidiFileReader::readMetaEvent(TrackState& state, int time, BYTE type)
{
    std::uint32_t length = 0;
    if (!m_buffer.ReadVarLen(&length))
        return setError(kStrUnexpectedEnd);
    // Checked before the cast, so that the size fits an int and start + size stays within the
    // buffer.
    if (length > static_cast<std::uint32_t>(m_buffer.GetRemaining()))
        return setError(kStrUnexpectedEnd);
    const int start = m_buffer.GetOffset();
    const int size = static_cast<int>(length);
    CMidiMetaNumber* prefix = state.channelPrefix;
    // Cleared before the type is known, so any other meta event between a prefix and an instrument
    // name keeps the two from being joined.
    state.channelPrefix = nullptr;

    if (type == kMetaEndOfTrack) {
        m_buffer.SetOffset(start + size);
        // Notes of this track that are still open end here. The lists are shared by the channel's
        // tracks, so notes of other tracks are passed over and stay open.
        for (ChannelState& channel : m_channels)
            for (auto& pending : channel.pendingNotes)
                for (auto it = pending.begin(); it != pending.end();) {
                    CMidiNote* note = *it;
                    if (note->GetTrack() != state.track) {
                        ++it;
                        continue;
                    }
                    it = pending.erase(it);
                    // No note-off gave a release velocity, so the note's own velocity is used.
                    note->SetReleaseVelocities(note->GetVelocity(), note->GetVelocity());
                    if (!closeNote(note, static_cast<long long>(time) - note->GetAbsoluteTime()))
                        return false;
                }
        // Makes the bars up to the end of the track even when no event lies in them, so silence at
        // the end is kept.
        if (!findMeasure(state, time))
            return false;
        state.track->PlaceEndOfTrack(time);
        state.ended = true;
        return true;
    }

    // A number of another length than its kind has (a sequence number of none says "the track's
    // place") is kept as it stands instead of refusing the file.
    const bool oddNumber = (type == kMetaSequenceNumber && size != 2) ||
                           ((type == kMetaChannelPrefix || type == kMetaPortPrefix) && size != 1);
    CMidiMetaEvent* event = oddNumber ? new CMidiMetaData(m_song->AllocateObjectId(), type)
                                      : CMidiMetaEvent::Create(m_song->AllocateObjectId(), type);
    // A time signature sets its system's bar when it reads its data, so it is placed first.
    if (!placeEvent(state, time, event))
        return false;
    m_buffer.SetOffset(start);
    const bool read = event->ReadData(size, m_buffer);
    // Set from the declared length, so the next event starts at the right byte even if the event
    // read fewer bytes than it was given.
    m_buffer.SetOffset(start + size);
    if (!read) {
        // The event already stands in a measure, so it has to be taken out there. Deleting it
        // alone would leave the measure with a dead pointer.
        event->DetachFromMeasure(event->GetMeasure(), true);
        return false;
    }
    if (type == kMetaTrackName) {
        // The first text that is not empty names the track. Later track names stay in the song as
        // events only.
        CString name;
        state.track->GetName(&name);
        if (name.IsEmpty())
            state.track->SetNameDirect(static_cast<CMidiMetaText*>(event)->GetText());
    } else if (type == kMetaChannelPrefix && !oddNumber) {
        // A prefix of odd length was made as CMidiMetaData, so this cast holds only because the
        // condition excludes it.
        auto* number = static_cast<CMidiMetaNumber*>(event);
        // A value above 15 is stored as well. Like the initial 0xff, it makes the test below leave
        // an instrument name without a channel.
        state.channel = static_cast<BYTE>(number->GetValue());
        state.channelPrefix = number;
    } else if (type == kMetaInstrumentName && state.channel < 16) {
        // A bound name writes its channel prefix itself: the prefix just before it would come out twice,
        // and a name without one is written back without.
        const bool prefixed = prefix && prefix->GetAbsoluteTime() == time &&
                              prefix->GetValue() == state.channel && prefix->GetTrack() == state.track;
        static_cast<CMidiInstrumentNameText*>(event)->SetChannel(state.channel, prefixed);
        if (prefixed)
            prefix->DetachFromMeasure(prefix->GetMeasure(), true);
    }
    return true;
}

// The length is tested before the event is made, and the data is read before the event is placed.
// A failure therefore has at most an unplaced event to delete.
bool CMidiFileReader::readSysExEvent(TrackState& state, int time, BYTE status)
{
    std::uint32_t length = 0;
    if (!m_buffer.ReadVarLen(&length))
        return setError(kStrUnexpectedEnd);
    if (length > static_cast<std::uint32_t>(m_buffer.GetRemaining()))
        return setError(kStrUnexpectedEnd);
    // An escaped message takes its system status from its first byte.
    auto* event =
        static_cast<CMidiSysExEvent*>(CMidiTrackEvent::CreateEvent(m_song->AllocateObjectId(), status, 0));
    if (!event->ReadData(static_cast<int>(length), m_buffer)) {
        delete event;
        return setError(kStrUnexpectedEnd);
    }
    return placeEvent(state, time, event);
}

// Takes over the event: it is either added to a measure or deleted. After false the caller must
// not use the pointer again.
bool CMidiFileReader::placeEvent(TrackState& state, int time, CMidiTrackEvent* event)
{
    CMidiMeasure* measure = findMeasure(state, time);
    if (!measure) {
        delete event;
        return false;
    }
    CMidiSystem* system = measure->GetSystem();
    const bool partWide = event->GetStatus() == kMeta && (event->GetTypeValue() == kMetaTempo ||
                                                          event->GetTypeValue() == kMetaTimeSignature);
    int offset = time - system->GetStartTick();
    // In a bar of 1920 ticks, a signature at offset 1000 moves to the start of the next bar, while
    // one at 960 stays, as it is not past the half.
    if (event->GetStatus() == kMeta && event->GetTypeValue() == kMetaTimeSignature &&
        offset > system->GetDuration() / 2) {
        // A signature late in a bar belongs to the next one.
        measure = findMeasure(state, system->GetStartTick() + system->GetDuration());
        if (!measure) {
            delete event;
            return false;
        }
        system = measure->GetSystem();
        offset = 0;
    }
    // Tempo and time signature apply to the whole part, so they go into the system's first measure
    // whichever track carried them.
    if (partWide)
        measure = system->GetFirstMeasure();
    // Times are stored relative to the start of the system, not of the song.
    event->SetTimes(std::max(offset, 0));
    measure->AddEvent(event);
    return true;
}

// Returns the track's measure in the system that contains the time, or null with an error text
// when a limit is reached. The search starts at the track's last system, so rising times do not
// walk the whole part again. A system ends just before its start plus duration: with bars of 1920
// ticks, time 1920 lies in the second bar.
CMidiMeasure* CMidiFileReader::findMeasure(TrackState& state, int time)
{
    CMidiPart* part = state.track->GetPart();
    CMidiSystem* system = state.system;
    // Searching only forward would give a negative offset to an event before the current system.
    if (!system || time < system->GetStartTick())
        system = part->GetFirstSystem();
    while (system && static_cast<long long>(system->GetStartTick()) + system->GetDuration() <= time)
        system = system->GetNext();
    while (!system) {
        // Tested before each append, as a single far time could ask for any number of bars. With
        // 100 tracks, the limit on measures is reached at 20000 systems.
        if (part->GetSystemCount() >= kMaxSystems ||
            part->GetSystemCount() >= kSystemsBeyondBytes + kSystemsPerByte * m_buffer.GetSize() ||
            static_cast<long long>(part->GetSystemCount() + 1) * part->GetTrackCount() > kMaxMeasures) {
            setError(kStrTimeTooBig);
            return nullptr;
        }
        CMidiSystem* last = part->GetLastSystem();
        CMidiSystem* added = part->AppendSystem(true);
        // A new bar takes over the signature of the bar before it, so a signature holds until
        // another one replaces it.
        if (last) {
            int values[4];
            last->GetTimeSignature(values);
            added->SetTimeSignature(values[0], values[1], values[2], values[3]);
        }
        // The system stays null until a bar reaches past the time, so the loop fills the gap with
        // empty bars.
        if (static_cast<long long>(added->GetStartTick()) + added->GetDuration() > time)
            system = added;
    }
    state.system = system;
    return system->GetMeasure(state.track);
}

// Needed because the note being closed may belong to another track than the one being read. Gives
// null for a track this reader did not make.
CMidiFileReader::TrackState* CMidiFileReader::stateOf(const CMidiTrack* track)
{
    for (TrackState& state : m_tracks)
        if (state.track == track)
            return &state;
    return nullptr;
}

bool CMidiFileReader::closeNote(CMidiNote* note, long long duration)
{
    TrackState* state = stateOf(note->GetTrack());
    if (!state)
        return true;
    // Keeps start plus duration within an int, and turns a negative length into 0.
    duration = std::clamp<long long>(duration, 0, INT_MAX - note->GetAbsoluteTime());
    // The bars up to the note's end have to exist before the note is spread over them.
    if (!findMeasure(*state, static_cast<int>(note->GetAbsoluteTime() + duration)))
        return false;
    state->track->SetNoteSpan(note, static_cast<int>(duration));
    return true;
}

// The pointer is kept until a program change clears it, so the events in between share one
// instrument. Channels above 15 have no entry in m_channels and give null.
CMidiInstrument* CMidiFileReader::GetChannelInstrument(BYTE channel)
{
    if (channel > 15 || !m_song)
        return nullptr;
    ChannelState& state = m_channels[channel];
    if (!state.instrument)
        state.instrument = m_song->CreateInstrumentForChannel(channel);
    return state.instrument;
}
