#pragma once
// Undoable changes of the song's instruments and of the instrument a channel event plays. Instruments are
// found again by id in the song's instrument list each time an operation runs.

#include "elements/MidiAtomOperation.h"
#include "midi/OpMidiEvent.h"

#include <cstdint>

class CMidiEvent;
class CMidiInstrument;

// Creates an instrument with a given id and settings in the song's list.
class COpMidiInstrumentIns : public CMidiAtomOperation
{
public:
    COpMidiInstrumentIns(CMidi* song, std::uint32_t id, std::uint8_t program, std::uint32_t port,
                         std::uint8_t channel, bool percussion, bool channelFixed);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiInstrumentDel;
    std::uint32_t m_id;
    std::uint8_t m_program;
    std::uint32_t m_port;
    std::uint8_t m_channel;
    bool m_percussion;
    bool m_channelFixed;
};

// Removes and destroys an instrument that no event uses.
class COpMidiInstrumentDel : public CMidiAtomOperation
{
public:
    COpMidiInstrumentDel(CMidi* song, const CMidiInstrument* instrument);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    friend class COpMidiInstrumentIns;
    std::uint32_t m_id;
    std::uint8_t m_program = 255;
    std::uint32_t m_port = 0;
    std::uint8_t m_channel = 0;
    bool m_percussion = false;
    bool m_channelFixed = false;
};

// Sets an instrument's own program (255: the template's).
class COpMidiInstrumentChg : public CMidiAtomOperation
{
public:
    COpMidiInstrumentChg(CMidi* song, const CMidiInstrument* instrument, std::uint8_t program);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    std::uint32_t m_id;
    std::uint8_t m_program;
    std::uint8_t m_oldProgram;
};

// Gives a channel event another instrument (id 0: none).
class COpMidiEventInstrChg : public CMidiAtomOperation
{
public:
    COpMidiEventInstrChg(CMidi* song, const CMidiEvent* event, const CMidiInstrument* instrument);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    vl::midi::EventLocator m_where;
    std::uint32_t m_instrument;
    std::uint32_t m_oldInstrument;
};

// Moves a channel event to the song's instrument on a channel, making one when the channel has none.
class COpMidiEventChanChg : public CMidiAtomOperation
{
public:
    COpMidiEventChanChg(CMidi* song, const CMidiEvent* event, int channel);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    vl::midi::EventLocator m_where;
    std::uint8_t m_channel;
    std::uint8_t m_oldChannel;
};
