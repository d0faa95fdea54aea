#pragma once
// The meta events (status 0xFF): numbers, texts, end of track, tempo, SMPTE offset, time and key
// signatures, and any other type kept as raw bytes. Each writes its exact file bytes (0xFF, type,
// variable-length length, data) and reads its data back from a buffer; refusing data that is too short.
// A meta event's values are its data bytes: copying, comparing and undoing go through them.

#include "midi/TrackEvent.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CMidiMetaEvent : public CMidiTrackEvent
{
public:
    CMidiMetaEvent(std::uint32_t id, int type) : CMidiTrackEvent(id, vl::midi::kMeta), m_type(type & 255) {}
    // The event class of a meta type.
    static CMidiMetaEvent* Create(std::uint32_t id, int type);

    int GetTypeValue() const override { return m_type; }
    int GetMessageCount() const override { return 0; }
    // Reads `length` data bytes at the cursor; false when they are too few for the type.
    virtual bool ReadData(int length, CMidiByteBuffer& buffer);
    // The data bytes as the file holds them.
    virtual std::vector<BYTE> GetData() const { return {}; }
    bool SetData(const std::vector<BYTE>& data);

    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool WriteBytes(CMidiByteBuffer& buffer, int layer) const override;
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    bool ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor) override;

protected:
    // Changes a copy of the event by an edited field; false for a field the class does not edit.
    virtual bool applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const
    {
        (void)copy;
        (void)editor;
        return false;
    }
    // The undo step of a field edit.
    virtual UINT editStepName() const;
    // The value column's text.
    virtual CString valueText() const { return CString(); }

private:
    int m_type;
};

// Any meta type this program does not interpret, kept byte for byte.
class CMidiMetaData : public CMidiMetaEvent
{
public:
    using CMidiMetaEvent::CMidiMetaEvent;
    // Raw bytes stay raw, also for a type that usually has a class of its own.
    CMidiTrackEvent* Clone() const override
    {
        return completeClone(new CMidiMetaData(GetId(), GetTypeValue()));
    }
    bool ReadData(int length, CMidiByteBuffer& buffer) override;
    std::vector<BYTE> GetData() const override { return m_data; }
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;

protected:
    bool applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const override;
    CString valueText() const override;

private:
    std::vector<BYTE> m_data;
};

// A number in a fixed count of bytes: sequence number (2), channel and port prefix (1).
class CMidiMetaNumber : public CMidiMetaEvent
{
public:
    CMidiMetaNumber(std::uint32_t id, int byteCount, int type);
    std::uint32_t GetValue() const { return m_value; }
    void SetValue(std::uint32_t value) { m_value = value & mask(); }
    int GetByteCount() const { return m_byteCount; }
    bool ReadData(int length, CMidiByteBuffer& buffer) override;
    std::vector<BYTE> GetData() const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;

protected:
    bool applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const override;
    CString valueText() const override;

private:
    std::uint32_t mask() const { return m_byteCount >= 4 ? 0xFFFFFFFFu : (1u << (8 * m_byteCount)) - 1; }
    int m_byteCount;
    std::uint32_t m_value = 0;
};

// A text event (text, copyright, lyric, marker, cue point, program, device). The file's bytes are kept as
// they are; the program shows them as Windows-1252.
class CMidiMetaText : public CMidiMetaEvent
{
public:
    using CMidiMetaEvent::CMidiMetaEvent;
    virtual CString GetText() const;
    virtual void SetText(const CString& text);
    bool ReadData(int length, CMidiByteBuffer& buffer) override;
    std::vector<BYTE> GetData() const override { return {m_bytes.begin(), m_bytes.end()}; }
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    void ChangeText(CUndoTransaction* transaction, const CString& text);

protected:
    bool applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const override;
    UINT editStepName() const override;
    CString valueText() const override { return GetText(); }

private:
    std::string m_bytes;
};

// The name of its track.
class CMidiTrackNameText : public CMidiMetaText
{
public:
    explicit CMidiTrackNameText(std::uint32_t id) : CMidiMetaText(id, vl::midi::kMetaTrackName) {}
};

// The name of an instrument, bound to the channel it names. Such a name writes a channel prefix before
// itself, unless it was read from a file where no prefix stood before it.
class CMidiInstrumentNameText : public CMidiMetaText
{
public:
    explicit CMidiInstrumentNameText(std::uint32_t id) : CMidiMetaText(id, vl::midi::kMetaInstrumentName) {}
    // The channel 0..15 it names, -1 for none.
    int GetChannel() const { return m_channel; }
    void SetChannel(int channel, bool writesPrefix = true)
    {
        m_channel = channel >= 0 && channel < 16 ? channel : -1;
        m_writesPrefix = writesPrefix;
    }
    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool WriteBytes(CMidiByteBuffer& buffer, int layer) const override;

private:
    int m_channel = -1;
    bool m_writesPrefix = true;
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
    // The command of the timing library that sets the tempo.
    static constexpr DWORD kTempoCommand = 137;

    explicit CMidiTempo(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaTempo) {}
    bool DetachFromMeasure(CMidiMeasure* measure, bool destroy) override;

    std::uint32_t GetMicrosecondsPerQuarter() const { return m_microseconds; }
    void SetMicrosecondsPerQuarter(std::uint32_t value) { m_microseconds = value & 0xFFFFFF; }
    void SetBeatsPerMinute(int bpm) { SetMicrosecondsPerQuarter(ConvertMidiTempo(bpm)); }
    int GetBeatsPerMinute() const
    {
        return static_cast<int>(ConvertMidiTempo(static_cast<int>(m_microseconds)));
    }
    // Beats per minute to microseconds per quarter and back; 0 for a value below 1.
    static std::uint32_t ConvertMidiTempo(int value)
    {
        return value < 1 ? 0 : 60000000u / static_cast<std::uint32_t>(value);
    }

    int GetMessageCount() const override { return 1; }
    DWORD GetMessage(int index) const override;
    bool ReadData(int length, CMidiByteBuffer& buffer) override;
    std::vector<BYTE> GetData() const override;
    CString GetColumnCaption(int column) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;

protected:
    bool applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const override;
    UINT editStepName() const override;
    CString valueText() const override;

private:
    std::uint32_t m_microseconds = 500000;
};

// An SMPTE offset: hours, minutes, seconds, frames and hundredths of a frame.
class CMidiMetaSMPTE : public CMidiMetaEvent
{
public:
    explicit CMidiMetaSMPTE(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaSmpte) {}
    const std::array<BYTE, 5>& GetValues() const { return m_values; }
    bool ReadData(int length, CMidiByteBuffer& buffer) override;
    std::vector<BYTE> GetData() const override { return {m_values.begin(), m_values.end()}; }
    int GetColumnCount() const override { return 10; }
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;

protected:
    bool applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const override;
    UINT editStepName() const override;

private:
    std::array<BYTE, 5> m_values{};
};

// The time signature of its system: it keeps no values of its own.
class CMidiTimeSignature : public CMidiMetaEvent
{
public:
    // The command of the timing library that sets the bar.
    static constexpr DWORD kMetrumCommand = 147;

    explicit CMidiTimeSignature(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaTimeSignature) {}
    // Numerator, denominator, clocks per click and 32nd notes per quarter; 4, 4, 120, 8 outside a system.
    void GetValues(int values[4]) const;

    void AssignData(const CMidiTrackEvent&) override {}
    bool HasSameData(const CMidiTrackEvent& other) const override
    {
        return dynamic_cast<const CMidiTimeSignature*>(&other) != nullptr;
    }
    int GetMessageCount() const override { return 1; }
    DWORD GetMessage(int index) const override;
    bool ReadData(int length, CMidiByteBuffer& buffer) override;
    std::vector<BYTE> GetData() const override;
    int GetColumnCount() const override { return 9; }
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    bool ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor) override;
};

// A key signature: -7..7 (flats negative) and the mode, 0 major, 1 minor.
class CMidiMetaKeySignature : public CMidiMetaEvent
{
public:
    explicit CMidiMetaKeySignature(std::uint32_t id) : CMidiMetaEvent(id, vl::midi::kMetaKeySignature) {}
    int GetKey() const { return m_key; }
    int GetMode() const { return m_mode; }
    void SetKey(int key, int mode);

    bool ReadData(int length, CMidiByteBuffer& buffer) override;
    std::vector<BYTE> GetData() const override;
    int GetColumnCount() const override { return 7; }
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;

protected:
    bool applyToCopy(CMidiMetaEvent& copy, const CMidiParam& editor) const override;
    UINT editStepName() const override;

private:
    int m_key = 0;
    int m_mode = 0;
};
