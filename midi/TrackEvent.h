#pragma once
// CMidiTrackEvent and its kin: the events a MIDI measure holds. Times are ticks from the start of the
// system that holds the event's measure; the second time is the played copy of the written one. The
// measure owns its events; an event knows its measure while it sits in one.

#include "midi/MidiObject.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <utility>
#include <vector>

class CMidi;
class CMidiMeasure;
class CMidiTrack;

namespace vl::midi {
constexpr BYTE kNoteOff = 128;
constexpr BYTE kNoteOn = 144;
constexpr BYTE kKeyPressure = 160;
constexpr BYTE kController = 176;
constexpr BYTE kProgramChange = 192;
constexpr BYTE kChannelPressure = 208;
constexpr BYTE kPitchBend = 224;
constexpr BYTE kSysEx = 240;
constexpr BYTE kSysExEscape = 247;
constexpr BYTE kMeta = 255;

constexpr int kMetaTrackName = 3;
constexpr int kMetaEndOfTrack = 47;
constexpr int kMetaTempo = 81;
constexpr int kMetaTimeSignature = 88;
constexpr int kMetaKeySignature = 89;

constexpr int kSustainController = 64;
} // namespace vl::midi

class CMidiTrackEvent : public CMidiObject
{
public:
    CMidiTrackEvent(std::uint32_t id, BYTE status) : CMidiObject(id), m_status(status) {}
    ~CMidiTrackEvent() override;

    BYTE GetStatus() const { return m_status; }
    // The meta type or the controller number; -1 for events that have neither.
    virtual int GetTypeValue() const { return -1; }
    int GetTime() const { return m_time; }
    int GetTime2() const { return m_time2; }
    virtual void SetTime(int ticks) { m_time = ticks; }
    virtual void SetTime2(int ticks) { m_time2 = ticks; }
    // Both times at once, as a move does.
    void SetTimes(int ticks)
    {
        SetTime(ticks);
        SetTime2(ticks);
    }

    // Becomes the measure's event; false when it already is.
    virtual bool AttachToMeasure(CMidiMeasure* measure);
    // Leaves the measure (deleting itself when asked); false when it is not in that measure.
    virtual bool DetachFromMeasure(CMidiMeasure* measure, bool destroy);
    // Takes its values again from its score element before the measure is re-sorted.
    virtual void RefreshFromScore() {}

    CMidiMeasure* GetMeasure() const { return m_measure; }
    CMidiTrack* GetTrack() const;
    CMidi* GetSong() const;
    int GetAbsoluteTime() const;
    int GetAbsoluteAltTime() const;

private:
    friend class CMidiMeasure;
    BYTE m_status;
    int m_time = 0;
    int m_time2 = 0;
    CMidiMeasure* m_measure = nullptr;
};

// A channel event. Without instruments the filter of a range selection is its channel.
class CMidiEvent : public CMidiTrackEvent
{
public:
    CMidiEvent(std::uint32_t id, BYTE status, BYTE channel)
        : CMidiTrackEvent(id, status), m_channel(channel & 15)
    {
    }
    BYTE GetChannel() const { return m_channel; }
    void SetChannel(BYTE channel) { m_channel = channel & 15; }
    int GetFilterNumber() const { return m_channel; }

private:
    BYTE m_channel;
};

// A note: a note-on with its length. Tied pieces (a long note split at bar lines) are chained through
// the tie links; a piece that goes away unhooks itself from its neighbours.
class CMidiNote : public CMidiEvent
{
public:
    CMidiNote(std::uint32_t id, int key, int velocity, int time, int duration, BYTE channel = 0);
    // A copy with a new id, in no measure and no tie chain.
    CMidiNote(std::uint32_t id, const CMidiNote& other);
    ~CMidiNote() override;

    int GetKey() const { return m_key; }
    int GetVelocity() const { return m_velocity; }
    int GetDuration() const { return m_duration; }
    int GetDuration2() const { return m_duration2; }
    void SetDuration(int ticks)
    {
        m_duration = ticks;
        m_duration2 = ticks;
    }
    int GetReleaseVelocity() const { return m_releaseVelocity; }
    void SetReleaseVelocity(int velocity) { m_releaseVelocity = velocity & 127; }
    int GetVoice() const { return m_voice; }
    void SetVoice(int voice) { m_voice = voice & 3; }

    CMidiNote* GetTieNext() const { return m_tieNext; }
    CMidiNote* GetTiePrev() const { return m_tiePrev; }
    // Ties `second` after `first`, unhooking their former partners.
    static void JoinTie(CMidiNote* first, CMidiNote* second);
    // The first piece of the chain this note belongs to.
    CMidiNote* GetTieHead();
    // The written (kind 0) or played (kind 1) duration summed over the chain from its first piece.
    int GetTiedDuration(int kind);

private:
    int m_key;
    int m_velocity;
    int m_duration;
    int m_duration2;
    int m_releaseVelocity = 64;
    int m_voice = 0;
    CMidiNote* m_tieNext = nullptr;
    CMidiNote* m_tiePrev = nullptr;
};

class CMidiControlEvent : public CMidiEvent
{
public:
    CMidiControlEvent(std::uint32_t id, int controller, int value, BYTE channel = 0)
        : CMidiEvent(id, vl::midi::kController, channel), m_controller(controller), m_value(value)
    {
    }
    int GetTypeValue() const override { return m_controller; }
    int GetValue() const { return m_value; }
    // The low seven bits of a 14-bit value, sent as controller number + 32; -1 when there are none.
    int GetLowValue() const { return m_lowValue; }
    void SetLowValue(int value) { m_lowValue = value & 127; }

private:
    int m_controller;
    int m_value;
    int m_lowValue = -1;
};

// Aftertouch of one key.
class CMidiKeyPressure : public CMidiEvent
{
public:
    CMidiKeyPressure(std::uint32_t id, int key, int value, BYTE channel = 0)
        : CMidiEvent(id, vl::midi::kKeyPressure, channel), m_key(key), m_value(value)
    {
    }
    int GetKey() const { return m_key; }
    int GetValue() const { return m_value; }

private:
    int m_key;
    int m_value;
};

class CMidiChannelPressure : public CMidiEvent
{
public:
    CMidiChannelPressure(std::uint32_t id, int value, BYTE channel = 0)
        : CMidiEvent(id, vl::midi::kChannelPressure, channel), m_value(value)
    {
    }
    int GetValue() const { return m_value; }

private:
    int m_value;
};

// A pitch bend of 14 bits, 8192 in the centre.
class CMidiPitchBend : public CMidiEvent
{
public:
    CMidiPitchBend(std::uint32_t id, int value, BYTE channel = 0)
        : CMidiEvent(id, vl::midi::kPitchBend, channel), m_value(value)
    {
    }
    int GetValue() const { return m_value; }

private:
    int m_value;
};

// A system exclusive message (240) or its escape form (247), with the bytes that follow the length.
class CMidiSysExEvent : public CMidiTrackEvent
{
public:
    CMidiSysExEvent(std::uint32_t id, BYTE status) : CMidiTrackEvent(id, status) {}
    const std::vector<BYTE>& GetData() const { return m_data; }
    void SetData(std::vector<BYTE> data) { m_data = std::move(data); }

private:
    std::vector<BYTE> m_data;
};

class CMidiProgramChange : public CMidiEvent
{
public:
    CMidiProgramChange(std::uint32_t id, int program, BYTE channel = 0)
        : CMidiEvent(id, vl::midi::kProgramChange, channel), m_program(program)
    {
    }
    int GetProgram() const { return m_program; }
    // An initial program change that a track of a staff makes for itself.
    bool IsAutomatic() const { return m_automatic; }
    void SetAutomatic(bool automatic) { m_automatic = automatic; }

private:
    int m_program;
    bool m_automatic = false;
};

class CMidiMetaEvent : public CMidiTrackEvent
{
public:
    CMidiMetaEvent(std::uint32_t id, int type) : CMidiTrackEvent(id, vl::midi::kMeta), m_type(type) {}
    int GetTypeValue() const override { return m_type; }
    // The raw bytes of a meta event this program does not interpret (texts, sequencer data and the like).
    const std::vector<BYTE>& GetData() const { return m_data; }
    void SetData(std::vector<BYTE> data) { m_data = std::move(data); }

private:
    int m_type;
    std::vector<BYTE> m_data;
};

// The end of a track; the track keeps it after its content and forgets it when it leaves.
class CMidiMetaEOT : public CMidiMetaEvent
{
public:
    explicit CMidiMetaEOT(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaEndOfTrack) {}
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;
};

class CMidiTempo : public CMidiMetaEvent
{
public:
    explicit CMidiTempo(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaTempo) {}
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;

    std::uint32_t GetMicrosecondsPerQuarter() const { return m_microseconds; }
    void SetMicrosecondsPerQuarter(std::uint32_t value) { m_microseconds = value; }
    void SetBeatsPerMinute(int bpm)
    {
        m_microseconds = bpm < 1 ? 0 : 60000000u / static_cast<std::uint32_t>(bpm);
    }
    int GetBeatsPerMinute() const
    {
        return m_microseconds ? static_cast<int>(60000000u / m_microseconds) : 0;
    }

private:
    std::uint32_t m_microseconds = 500000;
};

// The time signature of its system: it keeps no values of its own.
class CMidiTimeSignature : public CMidiMetaEvent
{
public:
    explicit CMidiTimeSignature(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaTimeSignature) {}
    // Numerator, denominator, clocks per click and 32nd notes per quarter; 4, 4, 120, 8 outside a system.
    void GetValues(int values[4]) const;
};

class CMidiMetaKeySignature : public CMidiMetaEvent
{
public:
    explicit CMidiMetaKeySignature(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaKeySignature) {}
    int GetKey() const { return m_key; }
    int GetMode() const { return m_mode; }
    void SetKey(int key, int mode)
    {
        m_key = static_cast<std::int8_t>(key);
        m_mode = mode ? 1 : 0;
    }

private:
    int m_key = 0;
    int m_mode = 0;
};
