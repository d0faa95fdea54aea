#pragma once
// CMidiTrackEvent and the channel events: the events a MIDI measure holds. Times are ticks from the start
// of the system that holds the event's measure; the alt time is the time as written, the plain time the
// played one (layer 0 reads the played values, layer 1 the written ones). The measure owns its events; an
// event knows its measure while it sits in one. Meta and system events live in MetaEvent.h and
// SysExEvent.h.
//
// Every event can copy itself (Clone), write its Standard MIDI File bytes (WriteBytes), answer the
// columns of the event list and hand out and apply field editors; its edits go through undoable
// operations inside the caller's transaction.

#include "midi/MidiObject.h"
#include "midi/MidiViewItemMap.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CMidi;
class IControlChange;
class CMidiByteBuffer;
class CMidiEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiNoteGroup;
class CMidiParam;
class CMidiTrack;
class COperation;
class CUndoTransaction;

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

constexpr int kMetaSequenceNumber = 0;
constexpr int kMetaText = 1;
constexpr int kMetaCopyright = 2;
constexpr int kMetaTrackName = 3;
constexpr int kMetaInstrumentName = 4;
constexpr int kMetaLyric = 5;
constexpr int kMetaChannelPrefix = 32;
constexpr int kMetaPortPrefix = 33;
constexpr int kMetaEndOfTrack = 47;
constexpr int kMetaTempo = 81;
constexpr int kMetaSmpte = 84;
constexpr int kMetaTimeSignature = 88;
constexpr int kMetaKeySignature = 89;

constexpr int kSustainController = 64;

// List columns; a column number is also the field an editor of that column changes.
constexpr int kColumnStatus = 0;
constexpr int kColumnChannel = 1;
constexpr int kColumnTime = 2;
constexpr int kColumnDuration = 3;
constexpr int kColumnPitch = 4;
constexpr int kColumnValue = 5;
constexpr int kColumnValue2 = 6;

// "C-5" for key 60, "C#-5" for 61.
CString GetPitchName(int key);
} // namespace vl::midi

class CMidiTrackEvent : public CMidiObject
{
public:
    CMidiTrackEvent(std::uint32_t id, BYTE status) : CMidiObject(id), m_status(status) {}
    ~CMidiTrackEvent() override;

    // The event for a status and sub-type (meta type; system status for 0xF7); null for a status that
    // carries a channel or that no event class has.
    static CMidiTrackEvent* CreateEvent(std::uint32_t id, BYTE status, int subType);

    BYTE GetStatus() const { return m_status; }
    // The meta type or the controller number; -1 for events that have neither.
    virtual int GetTypeValue() const { return -1; }
    // What the factory needs besides the status to make an event of this class.
    virtual int GetFactorySubType() const { return GetTypeValue() < 0 ? 0 : GetTypeValue(); }
    virtual bool HasDuration() const { return false; }
    // The event as a channel event, null for the others: what dynamic_cast<CMidiEvent*> gives, in one
    // call, since a measure asks it of every event it takes in or lets go.
    virtual CMidiEvent* AsChannelEvent() { return nullptr; }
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

    // A detached copy with the same id, times and data.
    virtual CMidiTrackEvent* Clone() const;
    // Takes over the data of an event of the same class (not id, times or links).
    virtual void AssignData(const CMidiTrackEvent& other) = 0;
    virtual bool HasSameData(const CMidiTrackEvent& other) const = 0;

    // Playback: message words (status | data1 << 8 | data2 << 16 | port << 24) for 1..count, and the
    // ending messages of a duration event for -1..-count.
    virtual int GetMessageCount() const { return 1; }
    virtual DWORD GetMessage(int index) const
    {
        (void)index;
        return m_status;
    }
    // Every event sounds as played; as written only when no group generated it.
    virtual bool IsPlayable(int layer) const { return layer == 0 || !m_generatingGroup; }
    // The event's file bytes without the leading delta time; false when the buffer refused a byte.
    virtual bool WriteBytes(CMidiByteBuffer& buffer, int layer) const = 0;
    virtual CString GetDisplayText() const { return CString(); }

    // The event list's columns.
    virtual int GetColumnCount() const { return 6; }
    virtual CString GetColumnCaption(int column) const;
    virtual CString GetColumnText(int column, int layer) const;
    // An editor for the column's field, or null for a column that cannot be edited.
    virtual std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const;
    // Applies an edited field through undoable operations; false when the editor does not fit.
    virtual bool ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor);

    // Undoable edits. ChangeData gives the event the data of `state` (an event of its class).
    virtual void ChangeTime(CUndoTransaction* transaction, int absoluteTime);
    virtual void Delete(CUndoTransaction* transaction);
    // After a move of an event of no score element: a channel event takes the instrument of the program
    // change now in force for it; nothing for other events.
    virtual void UpdateInstrument(CUndoTransaction* transaction) { (void)transaction; }
    void ChangeData(CUndoTransaction* transaction, const CMidiTrackEvent& state);
    // Inserts an event made by the factory at a time relative to the measure's system; null on failure.
    static CMidiTrackEvent* InsertEvent(CUndoTransaction* transaction, CMidiMeasure* measure, int time,
                                        BYTE status, int subType);

    // Becomes the measure's event; false when it already is.
    virtual bool AttachToMeasure(CMidiMeasure* measure);
    // Leaves the measure (deleting itself when asked); false when it is not in that measure.
    virtual bool DetachFromMeasure(CMidiMeasure* measure, bool destroy);
    // Takes its values again from its score element before the measure is re-sorted.
    virtual void RefreshFromScore() {}
    // The event a view edits in place of this one: a generated note answers the first note of its chain.
    virtual CMidiTrackEvent* GetOriginalEvent() { return this; }
    // An undoable copy of this event's data at a time relative to the measure's system; null when the
    // class cannot be copied so.
    virtual CMidiTrackEvent* InsertCopy(CUndoTransaction* transaction, CMidiMeasure* measure, int time)
    {
        (void)transaction;
        (void)measure;
        (void)time;
        return nullptr;
    }

    // The performance group that generated this event; null for an event of the score or the file. The
    // group hears of the event's destruction.
    CMidiNoteGroup* GetGeneratingGroup() const { return m_generatingGroup; }
    void SetGeneratingGroup(CMidiNoteGroup* group) { m_generatingGroup = group; }

    CMidiMeasure* GetMeasure() const { return m_measure; }
    // Asks the cache for what a walk of the song reads of the event (its times and measure), ahead of the
    // step that reads it: pooled events straddle cache lines, so both ends are asked for.
    void Prefetch() const
    {
        __builtin_prefetch(&m_time);
        __builtin_prefetch(&m_measure);
    }
    CMidiTrack* GetTrack() const;
    CMidi* GetSong() const;
    int GetAbsoluteTime() const;
    int GetAbsoluteAltTime() const;

    // What each view draws for the event, under the view's key.
    void RegisterViewItem(const void* viewKey, IMidiViewItem* item) { m_viewItems.Register(viewKey, item); }
    IMidiViewItem* FindViewItem(const void* viewKey) const { return m_viewItems.Find(viewKey); }
    void UnregisterViewItem(const void* viewKey) { m_viewItems.Unregister(viewKey); }

protected:
    // Writes one byte when the buffer has room for it.
    static bool put(CMidiByteBuffer& buffer, int value);
    // The string-table text of `id`, and a number as the event list shows it.
    static CString loaded(UINT id);
    static CString number(long long value);
    // Runs a step of undoable work, or the work alone without a transaction.
    static void runStep(CUndoTransaction* transaction, UINT nameId, const std::function<void()>& work);
    // Runs one operation inside the transaction, or at once and forgotten without one.
    static void execute(CUndoTransaction* transaction, COperation* operation);
    std::unique_ptr<CMidiTrackEvent> cloneWithData() const;
    // Edits a copy of this event (of class Event) and gives the event its data as one undoable change.
    template <class Event, class Edit> void changeCopy(CUndoTransaction* transaction, Edit&& edit)
    {
        std::unique_ptr<CMidiTrackEvent> state = cloneWithData();
        if (!state)
            return;
        edit(static_cast<Event&>(*state));
        ChangeData(transaction, *state);
    }
    // Gives a new event of this class this event's data and times.
    CMidiTrackEvent* completeClone(CMidiTrackEvent* copy) const;
    // AttachToMeasure's work; with an anchor the event goes in after it where both sort equal, placed once.
    bool attachToMeasure(CMidiMeasure* measure, const CMidiTrackEvent* anchor);

private:
    friend class CMidiMeasure;
    BYTE m_status;
    int m_time = 0;
    int m_time2 = 0;
    CMidiNoteGroup* m_generatingGroup = nullptr;
    CMidiMeasure* m_measure = nullptr;
    CMidiViewItemMap m_viewItems;
};

// A channel event. It plays through an instrument of the song's list, which gives its channel; an event
// without one keeps a channel of its own. While the event sits in a track's measure the track and the
// instrument count it. A detached copy keeps only the instrument's id and finds the instrument again in
// its song when it joins a measure, so that no copy kept for undo points at an instrument that is gone.
class CMidiEvent : public CMidiTrackEvent
{
public:
    CMidiEvent(std::uint32_t id, BYTE status, BYTE channel)
        : CMidiTrackEvent(id, status), m_channel(channel & 15)
    {
    }
    ~CMidiEvent() override;
    CMidiEvent* AsChannelEvent() override { return this; }
    BYTE GetChannel() const;
    // The event's own channel; an instrument's channel replaces it.
    void SetChannel(BYTE channel) { m_channel = channel & 15; }
    int GetFilterNumber() const { return GetChannel(); }
    CMidiInstrument* GetInstrument() const { return m_instrument; }
    std::uint32_t GetInstrumentId() const { return m_instrumentId; }
    // Binds the event to an instrument without undo, moving the use counts of its track.
    virtual void SetInstrument(CMidiInstrument* instrument);
    // Through an undoable operation when the transaction keeps undo, else at once.
    void ChangeInstrument(CUndoTransaction* transaction, CMidiInstrument* instrument);
    void UpdateInstrument(CUndoTransaction* transaction) override;
    // Reads the data bytes that follow the status in a file; false when they are missing.
    virtual bool ReadData(CMidiByteBuffer& buffer) = 0;

    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    DWORD GetMessage(int index) const override;
    bool WriteBytes(CMidiByteBuffer& buffer, int layer) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    bool ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor) override;
    void ChangeChannel(CUndoTransaction* transaction, int channel);
    // The score twin moves to another voice (0..3) with undo; nothing without one.
    virtual void ChangeVoice(CUndoTransaction* transaction, int voice);
    // What the channel column shows and edits, from 0: the voice (0..3) of a score twin, whose edit there
    // changes its voice, else the channel.
    int GetColumnChannel() const;

protected:
    // The score twin has a voice, which the channel column shows and edits.
    bool hasVoiceColumn() const;
    // The two data bytes of message `index`, before the channel is added to the status.
    virtual std::pair<int, int> messageData(int index) const = 0;
    // How many data bytes a message of this status has on the wire.
    int dataByteCount() const;
    // Applies an edit of the value columns; false when the column is not one of the class's.
    virtual bool applyValueEdit(CUndoTransaction*, int field, int value)
    {
        (void)field;
        (void)value;
        return false;
    }
    // Sets the pointer alone (the caller keeps the counts).
    void setInstrumentDirect(CMidiInstrument* instrument);

private:
    friend class CMidiMeasure;
    friend class CMidiTrackEvent;
    BYTE m_channel;
    CMidiInstrument* m_instrument = nullptr;
    std::uint32_t m_instrumentId = CMidiObject::kNoId;
};

// A controller. Controllers 0..31 carry 14 bits (MSB * 128 + LSB, the LSB sent as controller + 32); the
// others 7 bits. A 14-bit value whose LSB was never given plays and writes the MSB message alone.
class CMidiControlEvent : public CMidiEvent
{
public:
    CMidiControlEvent(std::uint32_t id, int controller, int value, BYTE channel = 0);
    ~CMidiControlEvent() override;
    // The score element whose controller value `index` the event plays; the element hears of the event's
    // destruction. A copy has none.
    IControlChange* GetSource() const { return m_source; }
    int GetSourceIndex() const { return m_sourceIndex; }
    void SetSource(IControlChange* source, int index)
    {
        m_source = source;
        m_sourceIndex = source ? index : -1;
    }
    // An event of a score element takes its values from it again.
    void RefreshFromScore() override;
    static bool IsMsbController(int controller) { return controller >= 0 && controller < 32; }
    int GetTypeValue() const override { return m_controller; }
    int GetController() const { return m_controller; }
    void SetController(int controller);
    // The whole value: 14 bits for an MSB controller, else 7.
    int GetValue() const { return m_value; }
    void SetValue(int value);
    // A 7-bit value as given in the coarse message (MSB controllers: the upper 7 bits).
    void SetMsb(int value);
    void SetLsb(int value);
    bool HasLsb() const { return m_hasLsb; }

    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool ReadData(CMidiByteBuffer& buffer) override;
    int GetMessageCount() const override { return IsMsbController(m_controller) && m_hasLsb ? 2 : 1; }
    int GetColumnCount() const override { return IsMsbController(m_controller) ? 7 : 6; }
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    void ChangeControl(CUndoTransaction* transaction, int controller, int value);

protected:
    std::pair<int, int> messageData(int index) const override;
    bool applyValueEdit(CUndoTransaction* transaction, int field, int value) override;

private:
    int m_controller;
    int m_value = 0;
    bool m_hasLsb = false;
    IControlChange* m_source = nullptr;
    int m_sourceIndex = -1;
};

class CMidiChannelPressure : public CMidiEvent
{
public:
    CMidiChannelPressure(std::uint32_t id, int value, BYTE channel = 0)
        : CMidiChannelPressure(id, vl::midi::kChannelPressure, value, channel)
    {
    }
    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value & 127; }

    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool ReadData(CMidiByteBuffer& buffer) override;
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    void ChangePressure(CUndoTransaction* transaction, int value);

protected:
    CMidiChannelPressure(std::uint32_t id, BYTE status, int value, BYTE channel)
        : CMidiEvent(id, status, channel), m_value(value & 127)
    {
    }
    std::pair<int, int> messageData(int index) const override;
    bool applyValueEdit(CUndoTransaction* transaction, int field, int value) override;

private:
    int m_value;
};

// Aftertouch of one key.
class CMidiKeyPressure : public CMidiChannelPressure
{
public:
    CMidiKeyPressure(std::uint32_t id, int key, int value, BYTE channel = 0)
        : CMidiChannelPressure(id, vl::midi::kKeyPressure, value, channel), m_key(key & 127)
    {
    }
    int GetKey() const { return m_key; }
    void SetKey(int key) { m_key = key < 0 ? 0 : (key > 127 ? 127 : key); }

    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool ReadData(CMidiByteBuffer& buffer) override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    void ChangeKey(CUndoTransaction* transaction, int key);

protected:
    std::pair<int, int> messageData(int index) const override;
    bool applyValueEdit(CUndoTransaction* transaction, int field, int value) override;

private:
    int m_key;
};

// A pitch bend, -8192..8191 around the centre 0 (sent as 14 bits with the centre at 8192).
class CMidiPitchBend : public CMidiEvent
{
public:
    CMidiPitchBend(std::uint32_t id, int bend, BYTE channel = 0)
        : CMidiEvent(id, vl::midi::kPitchBend, channel)
    {
        SetBend(bend);
    }
    int GetBend() const { return m_bend; }
    void SetBend(int bend) { m_bend = bend < -8192 ? -8192 : (bend > 8191 ? 8191 : bend); }

    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool ReadData(CMidiByteBuffer& buffer) override;
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    void ChangeBend(CUndoTransaction* transaction, int bend);

protected:
    std::pair<int, int> messageData(int index) const override;
    bool applyValueEdit(CUndoTransaction* transaction, int field, int value) override;

private:
    int m_bend = 0;
};

class CMidiProgramChange : public CMidiEvent
{
public:
    CMidiProgramChange(std::uint32_t id, int program, BYTE channel = 0)
        : CMidiEvent(id, vl::midi::kProgramChange, channel), m_program(program & 127)
    {
    }
    int GetProgram() const { return m_program; }
    void SetProgram(int program) { m_program = program & 127; }
    // An initial program change that a track of a staff makes for itself.
    bool IsAutomatic() const { return m_automatic; }
    void SetAutomatic(bool automatic) { m_automatic = automatic; }

    void AssignData(const CMidiTrackEvent& other) override;
    bool HasSameData(const CMidiTrackEvent& other) const override;
    bool ReadData(CMidiByteBuffer& buffer) override;
    // The General MIDI name of the program; empty on the percussion channel.
    CString GetDisplayText() const override;
    CString GetColumnCaption(int column) const override;
    CString GetColumnText(int column, int layer) const override;
    std::unique_ptr<CMidiParam> CreateFieldEditor(int column) const override;
    void ChangeProgram(CUndoTransaction* transaction, int program);
    // A moved program change may now rule other events: every channel event of its part is matched again.
    void UpdateInstrument(CUndoTransaction* transaction) override;

protected:
    std::pair<int, int> messageData(int index) const override;
    bool applyValueEdit(CUndoTransaction* transaction, int field, int value) override;

private:
    int m_program;
    bool m_automatic = false;
};

// The rest of the family: whoever includes the event classes gets all of them.
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/SysExEvent.h"
