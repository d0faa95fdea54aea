#pragma once
// CMidiInstrument: the sound that channel events play: a program on a MIDI channel of an output port, with
// transposition, pan, volume, percussion, mute and solo. The document's CMidiInstrumentList owns it; a
// staff binds one to each of its voices, and such an instrument takes program, transposition and
// percussion from the staff's instrument template unless it has its own (program 255 and transposition
// 100 mean "the template's"). Every change is told to the channel router; settings are sent to the device
// only while the playback window exists.

#include "midi/MidiObject.h"
#include "platform/core/String.h"

#include <cstdint>

class CInstrumentTemplate;
class CMidi;
class CMidiInstrumentList;
class CMidiTrack;
class CStaff;
class CUndoTransaction;

class CMidiInstrument : public CMidiObject
{
public:
    static constexpr std::int32_t kTemplateTransposition = 100;
    static constexpr std::uint8_t kTemplateProgram = 255;
    static constexpr std::uint8_t kNoProgram = 255;

    CMidiInstrument() = default;
    CMidiInstrument(std::uint32_t id, CMidiInstrumentList* list);
    ~CMidiInstrument() override;

    CMidiInstrumentList* GetList() const { return m_list; }
    CMidi* GetSong() const;

    // Binding to a staff voice.
    CStaff* GetStaff(int* voice = nullptr) const;
    int GetVoice() const { return m_voice; }
    // Stores the pair when it differs and tells the staff.
    void LinkStaffVoice(CStaff* staff, int voice);
    // The voice with a staff, else the channel.
    int GetVoiceOrChannel() const;
    void GetName(CString* name) const;
    void SetName(const CString& name);

    void CopySettings(const CMidiInstrument* other);
    bool SharesChannelWith(const CMidiInstrument* other) const;
    // A copy for another list: same id, no list, resolved values.
    CMidiInstrument* Clone() const;

    // Program: own, else the template's, else 0.
    bool HasOwnProgram() const { return m_program < kTemplateProgram; }
    std::uint8_t GetOwnProgram() const { return m_program; }
    void SetProgram(std::uint8_t program) { m_program = program; }
    std::uint8_t GetProgram() const;
    std::uint8_t GetProgramFromEvents() const { return m_programFromEvents; }
    std::uint8_t GetEffectiveProgram() const;
    void SetEffectiveProgram(std::uint8_t program);
    void UpdateProgramFromEvents(CMidiTrack* track, int tick);
    void ChangeProgram(CUndoTransaction* undo, std::uint8_t program);

    // Transposition: own, else the template's, else 0.
    bool HasOwnTransposition() const { return m_transposition != kTemplateTransposition; }
    std::int32_t GetOwnTransposition() const { return m_transposition; }
    std::int32_t GetTransposition() const;
    // Stores 100 when the template already gives the value.
    void SetTransposition(std::int32_t transposition);
    // Stores the value as given (a file's record).
    void SetOwnTransposition(std::int32_t transposition) { m_transposition = transposition; }

    bool IsPercussion() const;
    bool GetOwnPercussion() const { return m_percussion; }
    void SetPercussion(bool percussion) { m_percussion = percussion; }

    std::uint8_t GetChannel() const { return m_channel; }
    // Channels above 15 are taken as 15.
    void SetChannel(std::uint8_t channel) { m_channel = channel > 15 ? 15 : channel; }
    std::uint32_t GetPort() const { return m_port; }
    void SetPort(std::uint32_t port) { m_port = port; }
    bool IsChannelFixed() const { return m_channelFixed; }
    void SetChannelFixed(bool fixed) { m_channelFixed = fixed; }

    // Pan and volume, 0..127; the set flags mark values given explicitly rather than read from events.
    int GetPan() const { return m_pan; }
    int GetVolume() const { return m_volume; }
    bool HasPan() const { return m_panSet; }
    bool HasVolume() const { return m_volumeSet; }
    void SetPan(int pan);
    void SetVolume(int volume);
    void UpdatePanFromEvents(CMidiTrack* track, int tick);
    void UpdateVolumeFromEvents(CMidiTrack* track, int tick);
    void SetControllerValue(CUndoTransaction* undo, int tick, int controller, int value);

    // Mute and solo. The list keeps at most one solo instrument; solo and mute act on everything that
    // shares port and channel.
    bool IsMuted() const;
    bool IsSoloed() const;
    bool GetOwnMute() const { return m_mute; }
    void SetOwnMute(bool mute) { m_mute = mute; }
    void SetMute(bool mute);
    void SetSolo(bool solo);
    // This very instrument is the list's solo (or, outside a list, was stored as soloed).
    bool IsSoloInstrument() const;

    // Sending, only while the playback window exists.
    void SendAllNotesOff() const;
    void SendSustainOff() const;
    void SendInitialSettings() const;
    void SendChannelFlags() const;
    int GetChannelFlags() const;
    void ReadFromRouter();

    // How many channel events refer to the instrument, and how many of them are notes.
    int GetUseCount() const { return m_useCount; }
    int GetNoteCount() const { return m_noteCount; }
    void AddUse(bool note);
    void RemoveUse(bool note);
    bool IsRoutingChanged() const { return m_routingChanged; }
    void SetRoutingChanged(bool changed) { m_routingChanged = changed; }

    // Delete through undo: one step "Delete instrument".
    void Delete(CUndoTransaction* undo);

private:
    friend class CMidiInstrumentList;
    const CInstrumentTemplate* instrumentTemplate() const;
    CMidiInstrument* soloOfList() const;

    CMidiInstrumentList* m_list = nullptr;
    int m_useCount = 0;
    int m_noteCount = 0;
    bool m_routingChanged = false;
    CStaff* m_staff = nullptr;
    int m_voice = -1;
    std::uint8_t m_program = kTemplateProgram;
    std::uint8_t m_programFromEvents = kNoProgram;
    std::uint8_t m_channel = 0;
    std::uint32_t m_port = 0;
    bool m_channelFixed = false;
    bool m_percussion = false;
    std::int32_t m_transposition = kTemplateTransposition;
    int m_pan = 64;
    int m_volume = 100;
    bool m_mute = false;
    // The solo state of an instrument outside a list, as a record stored it.
    bool m_storedSolo = false;
    bool m_panSet = false;
    bool m_volumeSet = false;
    CString m_name;
};

// One undo step "Insert instrument"; answers the new instrument of the song's list.
CMidiInstrument* InsertMidiInstrument(CUndoTransaction* undo, CMidi* song, std::uint8_t program,
                                      std::uint32_t port, std::uint8_t channel, bool percussion,
                                      bool channelFixed);
