#pragma once
// The MIDI events a measure carries without notation of their own: channel and key pressure, controller,
// pitch bend, program change, meta and system-exclusive events. They draw nothing and are never hit or
// selected; each keeps one event record that its file record, its undo operation and its MIDI twin
// share. A created element takes the position of its time, so that it sorts and pastes by time.

#include "elements/ControlChange.h"
#include "elements/ScoreValueOperation.h"
#include "platform/core/String.h"
#include "score/MeasureChunk.h"

#include <cstdint>
#include <vector>

class CMidiChannelPressure;
class CMidiControlEvent;
class CMidiKeyPressure;
class CMidiMetaEvent;
class CMidiPitchBend;
class CMidiProgramChange;
class CMidiSysExEvent;

struct MidiEventData
{
    std::uint32_t tag = 0;
    std::uint32_t time = 0;
    std::int32_t voice = -1;
    std::uint32_t status = 0;
    std::uint32_t data1 = 0;
    std::uint32_t data2 = 0;
    std::vector<BYTE> bytes;
    bool operator==(const MidiEventData&) const = default;
};

class CMidiChunk : public CMeasureChunk
{
public:
    // A meta or system-exclusive record is header (10), measure and position (8), status, time and voice
    // (9) and the byte count (2) before its bytes, all within a record length of 65535.
    static constexpr std::size_t kMaxDataBytes = 65535 - 10 - 8 - 9 - 2;
    // The meta type of a staff's track name.
    static constexpr std::uint32_t kTrackNameType = 3;

    CMidiChunk(std::uint32_t id, std::uint32_t tag);

    // The word that a deletion keeps, so that undo makes a meta or system-exclusive element again with it.
    std::uint32_t GetExtraValue() const { return m_event.status; }
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    // The record first, so that undoing the removal gives the re-created element its data back.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    void ChangeVoice(CUndoTransaction* transaction, int voice) override;

    void GetEvent(MidiEventData& event) const { event = m_event; }
    const MidiEventData& GetEvent() const { return m_event; }
    // Assigns the record and brings the MIDI twin up to date.
    virtual void SetEvent(const MidiEventData& event);
    // Recorded when the measure keeps undo, else directly.
    bool ChangeEvent(CUndoTransaction* transaction, const MidiEventData& event);
    // Without undo: the time, and the position of that time in the measure.
    void SetTime(std::uint32_t time);
    // The MIDI side moved the twin: into the measure of the element's staff under that MIDI system when it
    // is another one, then to the time. False, nothing changed, when that measure is missing.
    bool MoveEvent(CUndoTransaction* transaction, CMidiSystem* system, std::int32_t time);

    static bool IsMidiChunkTag(std::uint32_t tag);

protected:
    virtual void UpdateTwin() {}
    // Inserts an element of the tag at the position of the record's time and gives it the record; null
    // when it could not be made as the class.
    template <class Member>
    static Member* CreateMember(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                const MidiEventData& event);
    // Changes one data word, recording nothing when it is equal.
    bool ChangeWord(CUndoTransaction* transaction, std::uint32_t MidiEventData::*word, std::uint32_t value);
    // Meta and system-exclusive data: false, nothing recorded, when it would not fit the record; an equal
    // value is recorded too.
    bool ChangeBytes(CUndoTransaction* transaction, const std::vector<BYTE>& data);
    // A record of the member's tag at the time in the voice.
    static MidiEventData NewEvent(std::uint32_t tag, std::uint32_t time, std::int32_t voice);

    MidiEventData m_event;
};

class CChanPressureChunk : public CMidiChunk
{
public:
    CChanPressureChunk(std::uint32_t id, std::uint32_t tag) : CMidiChunk(id, tag) {}
    static CChanPressureChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                      std::uint32_t time, std::int32_t voice, std::uint32_t pressure);
    std::uint32_t GetPressure() const { return m_event.data2; }
    bool SetPressure(CUndoTransaction* transaction, std::uint32_t pressure);
    CMidiChannelPressure* GetMidiTwin() const;

protected:
    void UpdateTwin() override;
};

class CKeyPressureChunk : public CChanPressureChunk
{
public:
    explicit CKeyPressureChunk(std::uint32_t id);
    static CKeyPressureChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                     std::uint32_t time, std::int32_t voice, std::uint32_t pressure,
                                     std::uint32_t key);
    std::uint32_t GetKey() const { return m_event.data1; }
    bool SetKey(CUndoTransaction* transaction, std::uint32_t key);
    CMidiKeyPressure* GetMidiTwin() const;

protected:
    void UpdateTwin() override;
};

class CControlEvChunk : public CMidiChunk, public IControlChange
{
public:
    explicit CControlEvChunk(std::uint32_t id);
    ~CControlEvChunk() override;
    static CControlEvChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                   std::uint32_t time, std::int32_t voice, std::uint32_t controller,
                                   std::uint32_t value);
    void SetEvent(const MidiEventData& event) override;
    CMidiControlEvent* GetMidiTwin() const;

    int GetEventCount() const override { return 1; }
    int GetVoice(int index) const override;
    int GetController(int index) const override;
    int GetValue(int index) const override;
    bool SetValue(CUndoTransaction* transaction, int index, int value) override;
    std::int32_t GetTimePosition(int index) const override;
    bool MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time) override;
};

class CPitchBendChunk : public CMidiChunk
{
public:
    explicit CPitchBendChunk(std::uint32_t id);
    static CPitchBendChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                   std::uint32_t time, std::int32_t voice, std::uint32_t value);
    std::uint32_t GetBend() const { return m_event.data1; }
    bool SetBend(CUndoTransaction* transaction, std::uint32_t value);
    CMidiPitchBend* GetMidiTwin() const;

protected:
    void UpdateTwin() override;
};

class CProgramChangeChunk : public CMidiChunk
{
public:
    explicit CProgramChangeChunk(std::uint32_t id);
    // The program is kept in one byte.
    static CProgramChangeChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                       std::uint32_t time, std::int32_t voice, std::uint32_t program);
    std::uint32_t GetProgram() const { return m_event.data1; }
    bool SetProgram(CUndoTransaction* transaction, std::uint32_t program);
    CMidiProgramChange* GetMidiTwin() const;

protected:
    void UpdateTwin() override;
};

// The byte-carrying members refuse data that would not fit their record (null or false, nothing
// recorded), and record a change of data even when it is equal.
class CMetaEvChunk : public CMidiChunk
{
public:
    CMetaEvChunk(std::uint32_t id, std::uint32_t type);
    static CMetaEvChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                std::uint32_t type, std::uint32_t time, const std::vector<BYTE>& data);
    static CMetaEvChunk* CreateText(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                    std::uint32_t type, std::uint32_t time, const CString& text);
    std::uint32_t GetMetaType() const { return m_event.status; }
    const std::vector<BYTE>& GetData() const { return m_event.bytes; }
    bool SetData(CUndoTransaction* transaction, const std::vector<BYTE>& data);
    // The text a text event of the element's meta type reads from its bytes.
    CString GetText() const;
    bool SetText(CUndoTransaction* transaction, const CString& text);
    // The bytes of the text assigned directly: no operation, no twin update.
    void SetTextDirect(const CString& text);
    CMidiMetaEvent* GetMidiTwin() const;
    // The data bytes of a text event of the type holding the text.
    static std::vector<BYTE> TextBytes(std::uint32_t type, const CString& text);

protected:
    void UpdateTwin() override;
};

class CSysExEvChunk : public CMidiChunk
{
public:
    static constexpr std::uint32_t kSysExStatus = 240;

    CSysExEvChunk(std::uint32_t id, std::uint32_t status);
    static CSysExEvChunk* Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                 std::uint32_t status, std::uint32_t time, const std::vector<BYTE>& data);
    const std::vector<BYTE>& GetData() const { return m_event.bytes; }
    bool SetData(CUndoTransaction* transaction, const std::vector<BYTE>& data);
    CMidiSysExEvent* GetMidiTwin() const;

protected:
    void UpdateTwin() override;
};

// The whole record of a MIDI event element, old and new, so that undo gives back every field.
class COpMidiChunkChg : public CScoreValueOperation<COpMidiChunkChg, CMidiChunk,
                                                    CScoreAtomOperation::kElementLevel, MidiEventData>
{
public:
    COpMidiChunkChg(CMidiChunk* element, const MidiEventData& event);
    static bool Apply(CMidiChunk* element, int, const MidiEventData& event);

private:
    friend Base;
    COpMidiChunkChg() = default;
    CMidiChunk* FindTarget() override;
};
