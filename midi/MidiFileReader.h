#pragma once
// CMidiFileReader: turns a Standard MIDI File (formats 0, 1 and 2, plain or inside a RIFF "RMID" wrapper)
// into a MIDI song: parts, tracks, systems one bar long with the file's time signatures, and measures
// filled with events. Note-on and note-off pairs become notes with a length, tied across bar lines. The
// song keeps the file's ticks. Every read is bounded by the loaded bytes; a damaged file gives an error
// text and the position where reading stopped, and leaves the song empty.

#include "midi/MidiByteBuffer.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class CMidi;
class CMidiControlEvent;
class CMidiMeasure;
class CMidiInstrument;
class CMidiMetaNumber;
class CMidiNote;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiFileReader
{
public:
    explicit CMidiFileReader(const CString& path);
    // Reads the bytes of a file already in memory.
    CMidiFileReader(const BYTE* bytes, int size);
    CMidiFileReader(const CMidiFileReader&) = delete;
    CMidiFileReader& operator=(const CMidiFileReader&) = delete;

    bool Read(CMidi* song);
    CString GetErrorText() const { return m_buffer.GetErrorText(); }
    int GetErrorPosition() const { return m_buffer.GetOffset(); }
    // What the opener shows: the error text (or the general one) and the position in hexadecimal.
    CString FormatErrorMessage() const;

private:
    struct TrackState
    {
        CMidiTrack* track = nullptr;
        CMidiSystem* system = nullptr;
        BYTE runningStatus = 0;
        BYTE channel = 0xff;
        int position = 0;
        int end = 0;
        bool ended = false;
        long long nextTime = 0;
        // The channel prefix read last, while no other event followed it.
        CMidiMetaNumber* channelPrefix = nullptr;
    };
    struct ChannelState
    {
        std::array<std::vector<CMidiNote*>, 128> pendingNotes;
        std::array<CMidiControlEvent*, 32> pendingControllers{};
        CMidiInstrument* instrument = nullptr;
        bool programSet = false;
    };

    bool readHeader();
    bool createTracks(int format, int count);
    bool readTrackHeaders();
    bool readTracks();
    bool readEvent(TrackState& state);
    bool readChannelEvent(TrackState& state, int time, BYTE status);
    bool readMetaEvent(TrackState& state, int time, BYTE type);
    bool readSysExEvent(TrackState& state, int time, BYTE status);
    bool placeEvent(TrackState& state, int time, CMidiTrackEvent* event);
    CMidiMeasure* findMeasure(TrackState& state, int time);
    bool closeNote(CMidiNote* note, long long duration);
    bool setError(UINT id);
    // The channel's current instrument, made on first use.
    CMidiInstrument* GetChannelInstrument(BYTE channel);
    TrackState* stateOf(const CMidiTrack* track);

    CMidiByteBuffer m_buffer;
    bool m_fromFile;
    CMidi* m_song = nullptr;
    std::array<ChannelState, 16> m_channels;
    std::vector<TrackState> m_tracks; // in file order
};
