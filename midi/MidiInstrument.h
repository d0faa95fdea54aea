#pragma once
// CMidiInstrument: the MIDI output of one voice of a staff: port, channel, transposition, program, volume,
// pan, mute and solo. A transposition of 100 and a program of 255 mean the instrument template's value.

#include <cstdint>

class CStaff;

class CMidiInstrument
{
public:
    static constexpr std::int32_t kTemplateTransposition = 100;
    static constexpr std::uint8_t kTemplateProgram = 255;

    std::uint32_t GetPort() const { return m_port; }
    void SetPort(std::uint32_t port) { m_port = port; }
    std::uint8_t GetChannel() const { return m_channel; }
    void SetChannel(std::uint8_t channel) { m_channel = channel; }
    bool IsChannelFixed() const { return m_channelFixed; }
    void SetChannelFixed(bool fixed) { m_channelFixed = fixed; }
    std::int32_t GetTransposition() const { return m_transposition; }
    void SetTransposition(std::int32_t transposition) { m_transposition = transposition; }
    std::uint8_t GetProgram() const { return m_program; }
    void SetProgram(std::uint8_t program) { m_program = program; }
    bool HasVolume() const { return m_hasVolume; }
    std::uint8_t GetVolume() const { return m_volume; }
    void SetVolume(std::uint8_t volume)
    {
        m_volume = volume;
        m_hasVolume = true;
    }
    bool HasPan() const { return m_hasPan; }
    std::uint8_t GetPan() const { return m_pan; }
    void SetPan(std::uint8_t pan)
    {
        m_pan = pan;
        m_hasPan = true;
    }
    bool IsMuted() const { return m_muted; }
    void SetMuted(bool muted) { m_muted = muted; }
    bool IsSoloed() const { return m_soloed; }
    void SetSoloed(bool soloed) { m_soloed = soloed; }

    // The staff and voice slot the instrument plays.
    void LinkStaffVoice(CStaff* staff, int voice)
    {
        m_staff = staff;
        m_voice = voice;
    }
    CStaff* GetStaff() const { return m_staff; }
    int GetVoice() const { return m_voice; }

private:
    CStaff* m_staff = nullptr;
    int m_voice = 0;
    std::uint32_t m_port = 0;
    std::int32_t m_transposition = kTemplateTransposition;
    std::uint8_t m_channel = 0;
    std::uint8_t m_program = kTemplateProgram;
    std::uint8_t m_volume = 100;
    std::uint8_t m_pan = 64;
    bool m_channelFixed = false;
    bool m_hasVolume = false;
    bool m_hasPan = false;
    bool m_muted = false;
    bool m_soloed = false;
};
