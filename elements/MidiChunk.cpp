/*
 * Keeps MIDI events as elements of a score measure. All kinds share one record, m_event, and a
 * table chosen by tag says which of its fields go to the file. Setters change a copy of the record
 * and pass it to ChangeEvent, which applies it through an undoable operation or directly; both
 * ways end in SetEvent, which stores the record and brings the MIDI twin up to date. Read, SetTime
 * and SetTextDirect write the record without going through SetEvent.
 */
#include "elements/MidiChunk.h"

#include "elements/OpMeasureChunk.h"
#include "elements/UndoTransaction.h"
#include "midi/MetaEvent.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/SysExEvent.h"
#include "midi/TrackEvent.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"

using vl::makeTag;

namespace {

// The voice byte of the record: -1 (written as 255) or a voice slot; anything else reads as none.
std::int32_t voiceFromByte(std::uint8_t byte)
{
    // The byte is taken as signed first, so 255 becomes -1 and 3 stays 3, while 4 and 200 (which
    // becomes -56) are out of range and give -1.
    const auto voice = static_cast<std::int32_t>(static_cast<std::int8_t>(byte));
    return voice >= -1 && voice <= 3 ? voice : -1;
}

// Asked before bytes are taken from a caller, so that creating or editing an event cannot exceed
// the record's limit.
bool fitsRecord(const std::vector<BYTE>& data)
{
    return data.size() <= CMidiChunk::kMaxDataBytes;
}

// What each kind's record holds after the common fields: up to two data words (a one-byte word is kept
// in the low byte), or the byte block of meta and system-exclusive events.
struct RecordLayout
{
    std::uint32_t tag;
    // Members of the record in file order, which need not be their numeric order: key pressure
    // stores data2 before data1.
    std::uint32_t MidiEventData::*words[2];
    int wordCount;
    // Applies to all words of the layout, not just to the first.
    bool oneByteWord;
    bool bytes;
};

// This table drives both reading and writing, so changing the order or width of an entry changes
// the file format of that kind.
constexpr RecordLayout kLayouts[] = {
    {makeTag("chpr"), {&MidiEventData::data2, nullptr}, 1, false, false},
    {makeTag("kepr"), {&MidiEventData::data2, &MidiEventData::data1}, 2, false, false},
    {makeTag("ctrl"), {&MidiEventData::data1, &MidiEventData::data2}, 2, false, false},
    {makeTag("bend"), {&MidiEventData::data1, nullptr}, 1, false, false},
    {makeTag("pchg"), {&MidiEventData::data1, nullptr}, 1, true, false},
    {makeTag("meta"), {nullptr, nullptr}, 0, false, true},
    {makeTag("sysx"), {nullptr, nullptr}, 0, false, true},
};

// Null for a tag that is not a MIDI element's; Read and WriteBody then stop after the common
// fields.
const RecordLayout* layoutOf(std::uint32_t tag)
{
    for (const RecordLayout& layout : kLayouts)
        if (layout.tag == tag)
            return &layout;
    return nullptr;
}

} // namespace

CMidiChunk::CMidiChunk(std::uint32_t id, std::uint32_t tag) : CMeasureChunk(tag, id)
{
    m_event.tag = tag;
}

bool CMidiChunk::IsMidiChunkTag(std::uint32_t tag)
{
    return layoutOf(tag) != nullptr;
}

// Sets only what all kinds share; each Create adds its own data words, status or bytes.
MidiEventData CMidiChunk::NewEvent(std::uint32_t tag, std::uint32_t time, std::int32_t voice)
{
    MidiEventData event;
    event.tag = tag;
    event.time = time;
    event.voice = voice;
    return event;
}

void CMidiChunk::Read(CScoreReadStream& stream)
{
    CMeasureChunk::Read(stream);
    // Status, time and voice come first for every kind, in the same order as in WriteBody.
    m_event.status = stream.ReadU32();
    m_event.time = stream.ReadU32();
    m_event.voice = voiceFromByte(stream.ReadU8());
    const RecordLayout* layout = layoutOf(GetTag());
    if (!layout)
        return;
    if (layout->bytes)
        stream.ReadByteVector(m_event.bytes);
    // The layout's entry picks which member of the record receives the word. wordCount keeps the
    // loop away from the null entries of the table.
    for (int i = 0; i < layout->wordCount; ++i)
        m_event.*layout->words[i] = layout->oneByteWord ? stream.ReadU8() : stream.ReadU32();
}

void CMidiChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(m_event.status);
    stream.Write(m_event.time);
    // No voice, -1, becomes 255 here and is turned back by voiceFromByte.
    stream.Write(static_cast<std::uint8_t>(m_event.voice & 0xFF));
    const RecordLayout* layout = layoutOf(GetTag());
    if (!layout)
        return;
    if (layout->bytes)
        stream.WriteBytes(m_event.bytes.data(), static_cast<int>(m_event.bytes.size()));
    for (int i = 0; i < layout->wordCount; ++i) {
        const std::uint32_t word = m_event.*layout->words[i];
        if (layout->oneByteWord)
            stream.Write(static_cast<std::uint8_t>(word & 0xFF));
        else
            stream.Write(word);
    }
}

// Changing the event to its own present value looks idle but records the contents. Inserting an
// element restores only its tag, id, position and one extra value, so undo needs this step to
// bring back the rest after the element has returned.
bool CMidiChunk::Delete(CUndoTransaction* transaction, int flags)
{
    if (!GetMeasure())
        return false;
    ChangeEvent(transaction, m_event);
    return CMeasureChunk::Delete(transaction, flags);
}

void CMidiChunk::ChangeVoice(CUndoTransaction* transaction, int voice)
{
    if (voice == m_event.voice)
        return;
    MidiEventData event = m_event;
    event.voice = voice;
    ChangeEvent(transaction, event);
}

// The record has to be stored before UpdateTwin runs, because the twin takes its values from
// m_event.
void CMidiChunk::SetEvent(const MidiEventData& event)
{
    m_event = event;
    // The tag is the element's own, whatever the record says.
    m_event.tag = GetTag();
    UpdateTwin();
    // The twin follows the time and voice too.
    MakeMidiTwinsOfElement(this);
}

// An element outside a measure, or a change for which the measure records no undo, is applied at
// once. Both ways do the same work, so setters need not care which one is taken.
bool CMidiChunk::ChangeEvent(CUndoTransaction* transaction, const MidiEventData& event)
{
    const CMeasure* measure = GetMeasure();
    if (measure && measure->RecordsUndo(transaction))
        return transaction->Execute(new COpMidiChunkChg(this, event));
    return COpMidiChunkChg::Apply(this, 0, event);
}

// Keeps time and position in step: the measure converts the time into a position, and without a
// measure the position is 0. The base class is named so that its own SetPosition runs, whatever a
// derived class overrides.
void CMidiChunk::SetTime(std::uint32_t time)
{
    m_event.time = time;
    const CMeasure* measure = GetMeasure();
    CMeasureChunk::SetPosition(measure ? measure->DurationToPosition(static_cast<std::int32_t>(time)) : 0);
}

// Moves the event in time and, if another system is given, into that system's measure of the same
// staff. A null system leaves it in its measure.
bool CMidiChunk::MoveEvent(CUndoTransaction* transaction, CMidiSystem* system, std::int32_t time)
{
    CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    const auto* twin = dynamic_cast<const CMidiMeasure*>(measure->GetPeer());
    // The measure's MIDI twin tells which system the event is in now; the target is found through
    // the score system paired with the given one, at the same staff index.
    if (twin && system && twin->GetSystem() != system) {
        auto* scoreSystem = dynamic_cast<CSystem*>(system->GetPeer());
        const CStaff* staff = measure->GetStaff();
        CMeasure* target = scoreSystem && staff ? scoreSystem->GetMeasureAt(staff->GetIndex()) : nullptr;
        // Nothing has been changed yet, so a failed move leaves the event as it was.
        if (!target)
            return false;
        // The measure changes before the time, because the operation for the time notes the
        // element's measure when it is made and has to find the element there later.
        ChangeMeasure(transaction, target);
    }
    if (static_cast<std::uint32_t>(time) == m_event.time)
        return true;
    MidiEventData event = m_event;
    event.time = static_cast<std::uint32_t>(time);
    return ChangeEvent(transaction, event);
}

// Shared by the Create methods of all kinds. It works in two steps: insert an element with the tag
// and id, then give it the event's contents through ChangeEvent. The result is null when the
// insertion fails or the element found is not a Member.
template <class Member>
Member* CMidiChunk::CreateMember(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                 const MidiEventData& event)
{
    // Checked before the insertion, so that data too long for the record leaves no empty element
    // behind.
    if (!measure || !fitsRecord(event.bytes))
        return nullptr;
    // Meta and system-exclusive elements need their status from the start, as their constructors
    // show; other kinds pass 0.
    const std::uint32_t extra =
        event.tag == makeTag("meta") || event.tag == makeTag("sysx") ? event.status : 0;
    const std::uint32_t position = measure->DurationToPosition(static_cast<std::int32_t>(event.time));
    const bool inserted =
        measure->RecordsUndo(transaction)
            ? transaction->Execute(new COpMeasureChunkIns(measure, event.tag, position, id, extra))
            : COpMeasureChunkIns::Apply(event.tag, id, measure, position, extra);
    // The insertion returns only success, so the element is fetched by its id.
    auto* element = inserted ? dynamic_cast<Member*>(measure->FindChunkById(id)) : nullptr;
    if (element)
        element->ChangeEvent(transaction, event);
    return element;
}

// The member pointer lets one routine serve the data words of every kind. An equal value counts as
// success and adds no step to the undo history.
bool CMidiChunk::ChangeWord(CUndoTransaction* transaction, std::uint32_t MidiEventData::*word,
                            std::uint32_t value)
{
    if (m_event.*word == value)
        return true;
    MidiEventData event = m_event;
    event.*word = value;
    return ChangeEvent(transaction, event);
}

// Data that is too long is refused and the record stays untouched. Unlike ChangeWord, this does
// not compare first, so equal bytes are still applied as a change.
bool CMidiChunk::ChangeBytes(CUndoTransaction* transaction, const std::vector<BYTE>& data)
{
    if (!fitsRecord(data))
        return false;
    MidiEventData event = m_event;
    event.bytes = data;
    return ChangeEvent(transaction, event);
}

// Channel pressure: the pressure in data 2.

CChanPressureChunk* CChanPressureChunk::Create(CUndoTransaction* transaction, CMeasure* measure,
                                               std::uint32_t id, std::uint32_t time, std::int32_t voice,
                                               std::uint32_t pressure)
{
    MidiEventData event = NewEvent(makeTag("chpr"), time, voice);
    // The pressure has to be in data2, the one word the table saves for this kind; key pressure
    // uses the same field, so SetPressure works for both.
    event.data2 = pressure;
    return CreateMember<CChanPressureChunk>(transaction, measure, id, event);
}

bool CChanPressureChunk::SetPressure(CUndoTransaction* transaction, std::uint32_t pressure)
{
    return ChangeWord(transaction, &MidiEventData::data2, pressure);
}

CMidiChannelPressure* CChanPressureChunk::GetMidiTwin() const
{
    return dynamic_cast<CMidiChannelPressure*>(GetPeer());
}

// An element without a twin of the right type is left alone here; its record still holds the
// value.
void CChanPressureChunk::UpdateTwin()
{
    if (CMidiChannelPressure* twin = GetMidiTwin())
        twin->SetValue(static_cast<int>(m_event.data2));
}

// Key pressure: the key in data 1, the pressure in data 2.

CKeyPressureChunk::CKeyPressureChunk(std::uint32_t id) : CChanPressureChunk(id, makeTag("kepr")) {}

CKeyPressureChunk* CKeyPressureChunk::Create(CUndoTransaction* transaction, CMeasure* measure,
                                             std::uint32_t id, std::uint32_t time, std::int32_t voice,
                                             std::uint32_t pressure, std::uint32_t key)
{
    MidiEventData event = NewEvent(makeTag("kepr"), time, voice);
    event.data1 = key;
    event.data2 = pressure;
    return CreateMember<CKeyPressureChunk>(transaction, measure, id, event);
}

bool CKeyPressureChunk::SetKey(CUndoTransaction* transaction, std::uint32_t key)
{
    return ChangeWord(transaction, &MidiEventData::data1, key);
}

CMidiKeyPressure* CKeyPressureChunk::GetMidiTwin() const
{
    return dynamic_cast<CMidiKeyPressure*>(GetPeer());
}

// Replaces the channel pressure version rather than adding to it, so it has to pass on the
// pressure as well as the key.
void CKeyPressureChunk::UpdateTwin()
{
    if (CMidiKeyPressure* twin = GetMidiTwin()) {
        twin->SetKey(static_cast<int>(m_event.data1));
        twin->SetValue(static_cast<int>(m_event.data2));
    }
}

// Controller: the controller number in data 1, the value in data 2.

CControlEvChunk::CControlEvChunk(std::uint32_t id) : CMidiChunk(id, makeTag("ctrl")) {}

// Lets go of the linked control events before the element itself is gone.
CControlEvChunk::~CControlEvChunk()
{
    ForgetControlEvents();
}

CControlEvChunk* CControlEvChunk::Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                         std::uint32_t time, std::int32_t voice, std::uint32_t controller,
                                         std::uint32_t value)
{
    MidiEventData event = NewEvent(makeTag("ctrl"), time, voice);
    event.data1 = controller;
    event.data2 = value;
    return CreateMember<CControlEvChunk>(transaction, measure, id, event);
}

// Base first: it stores the record and makes the twins, so a control event created by that call is
// already there to receive the controller and value.
void CControlEvChunk::SetEvent(const MidiEventData& event)
{
    CMidiChunk::SetEvent(event);
    if (CMidiControlEvent* twin = GetMidiTwin()) {
        twin->SetController(static_cast<int>(m_event.data1));
        twin->SetValue(static_cast<int>(m_event.data2));
    }
}

// The first linked control event stands for the element; null while there is none.
CMidiControlEvent* CControlEvChunk::GetMidiTwin() const
{
    const auto& events = GetControlEvents();
    return events.empty() ? nullptr : events.front();
}

// The index is only checked, not used to choose: every valid index reads the same record. An
// invalid one gives -1 here and 0 for controller, value and time.
int CControlEvChunk::GetVoice(int index) const
{
    return IsValidIndex(index) ? m_event.voice : -1;
}

int CControlEvChunk::GetController(int index) const
{
    return IsValidIndex(index) ? static_cast<int>(m_event.data1) : 0;
}

int CControlEvChunk::GetValue(int index) const
{
    return IsValidIndex(index) ? static_cast<int>(m_event.data2) : 0;
}

bool CControlEvChunk::SetValue(CUndoTransaction* transaction, int index, int value)
{
    // An invalid index ends the expression before anything is changed.
    return IsValidIndex(index) &&
           ChangeWord(transaction, &MidiEventData::data2, static_cast<std::uint32_t>(value));
}

std::int32_t CControlEvChunk::GetTimePosition(int index) const
{
    return IsValidIndex(index) ? static_cast<std::int32_t>(m_event.time) : 0;
}

// Moves the whole element, whichever valid index is named.
bool CControlEvChunk::MoveTo(CUndoTransaction* transaction, CMidiSystem* system, int index, std::int32_t time)
{
    return IsValidIndex(index) && MoveEvent(transaction, system, time);
}

// Pitch bend: the bend value in data 1.

CPitchBendChunk::CPitchBendChunk(std::uint32_t id) : CMidiChunk(id, makeTag("bend")) {}

CPitchBendChunk* CPitchBendChunk::Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                         std::uint32_t time, std::int32_t voice, std::uint32_t value)
{
    MidiEventData event = NewEvent(makeTag("bend"), time, voice);
    event.data1 = value;
    return CreateMember<CPitchBendChunk>(transaction, measure, id, event);
}

// The value goes through as given, with no range check; an unchanged value adds no undo step.
bool CPitchBendChunk::SetBend(CUndoTransaction* transaction, std::uint32_t value)
{
    return ChangeWord(transaction, &MidiEventData::data1, value);
}

CMidiPitchBend* CPitchBendChunk::GetMidiTwin() const
{
    return dynamic_cast<CMidiPitchBend*>(GetPeer());
}

void CPitchBendChunk::UpdateTwin()
{
    if (CMidiPitchBend* twin = GetMidiTwin())
        twin->SetBend(static_cast<std::int32_t>(m_event.data1));
}

// Program change: the program, one byte, in data 1.

CProgramChangeChunk::CProgramChangeChunk(std::uint32_t id) : CMidiChunk(id, makeTag("pchg")) {}

CProgramChangeChunk* CProgramChangeChunk::Create(CUndoTransaction* transaction, CMeasure* measure,
                                                 std::uint32_t id, std::uint32_t time, std::int32_t voice,
                                                 std::uint32_t program)
{
    MidiEventData event = NewEvent(makeTag("pchg"), time, voice);
    // The file keeps one byte for the program, so higher bits are dropped now and the value in
    // memory equals the one read back: 300 becomes 44.
    event.data1 = program & 0xFF;
    return CreateMember<CProgramChangeChunk>(transaction, measure, id, event);
}

bool CProgramChangeChunk::SetProgram(CUndoTransaction* transaction, std::uint32_t program)
{
    // Masked before the comparison in ChangeWord, so setting 300 while 44 is stored counts as no
    // change.
    return ChangeWord(transaction, &MidiEventData::data1, program & 0xFF);
}

CMidiProgramChange* CProgramChangeChunk::GetMidiTwin() const
{
    return dynamic_cast<CMidiProgramChange*>(GetPeer());
}

void CProgramChangeChunk::UpdateTwin()
{
    if (CMidiProgramChange* twin = GetMidiTwin())
        twin->SetProgram(static_cast<int>(m_event.data1));
}

// Meta event: the meta type as status, its data as the bytes.

CMetaEvChunk::CMetaEvChunk(std::uint32_t id, std::uint32_t type) : CMidiChunk(id, makeTag("meta"))
{
    // The type has to be known from the start, since the text methods build their conversion event
    // from it.
    m_event.status = type;
}

CMetaEvChunk* CMetaEvChunk::Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                   std::uint32_t type, std::uint32_t time, const std::vector<BYTE>& data)
{
    // Meta events carry no voice, hence -1.
    MidiEventData event = NewEvent(makeTag("meta"), time, -1);
    event.status = type;
    event.bytes = data;
    return CreateMember<CMetaEvChunk>(transaction, measure, id, event);
}

CMetaEvChunk* CMetaEvChunk::CreateText(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                       std::uint32_t type, std::uint32_t time, const CString& text)
{
    return Create(transaction, measure, id, type, time, TextBytes(type, text));
}

// A temporary MIDI text event does the conversion, so the score element and the MIDI side encode
// text alike. GetText goes the opposite way with the same class.
std::vector<BYTE> CMetaEvChunk::TextBytes(std::uint32_t type, const CString& text)
{
    CMidiMetaText event(0, static_cast<int>(type));
    event.SetText(text);
    return event.GetData();
}

bool CMetaEvChunk::SetData(CUndoTransaction* transaction, const std::vector<BYTE>& data)
{
    return ChangeBytes(transaction, data);
}

CString CMetaEvChunk::GetText() const
{
    CMidiMetaText event(0, static_cast<int>(m_event.status));
    event.SetData(m_event.bytes);
    return event.GetText();
}

// The type stays as it is and only the bytes change, with undo and the length check of
// ChangeBytes.
bool CMetaEvChunk::SetText(CUndoTransaction* transaction, const CString& text)
{
    return SetData(transaction, TextBytes(m_event.status, text));
}

// Writes the record alone: no undo step and no update of the twin. Text too long for the record is
// ignored and the old bytes stay.
void CMetaEvChunk::SetTextDirect(const CString& text)
{
    std::vector<BYTE> bytes = TextBytes(m_event.status, text);
    if (fitsRecord(bytes))
        m_event.bytes = std::move(bytes);
}

CMidiMetaEvent* CMetaEvChunk::GetMidiTwin() const
{
    return dynamic_cast<CMidiMetaEvent*>(GetPeer());
}

void CMetaEvChunk::UpdateTwin()
{
    if (CMidiMetaEvent* twin = GetMidiTwin())
        twin->SetData(m_event.bytes);
}

// System-exclusive event: its status byte and the message bytes.

CSysExEvChunk::CSysExEvChunk(std::uint32_t id, std::uint32_t status) : CMidiChunk(id, makeTag("sysx"))
{
    m_event.status = status;
}

CSysExEvChunk* CSysExEvChunk::Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t id,
                                     std::uint32_t status, std::uint32_t time, const std::vector<BYTE>& data)
{
    // As with meta events there is no voice; the status goes both into the record and, through
    // CreateMember, to the insertion.
    MidiEventData event = NewEvent(makeTag("sysx"), time, -1);
    event.status = status;
    event.bytes = data;
    return CreateMember<CSysExEvChunk>(transaction, measure, id, event);
}

bool CSysExEvChunk::SetData(CUndoTransaction* transaction, const std::vector<BYTE>& data)
{
    return ChangeBytes(transaction, data);
}

CMidiSysExEvent* CSysExEvChunk::GetMidiTwin() const
{
    return dynamic_cast<CMidiSysExEvent*>(GetPeer());
}

// Only the message bytes are passed on; a peer of another type, or none, is skipped.
void CSysExEvChunk::UpdateTwin()
{
    if (CMidiSysExEvent* twin = GetMidiTwin())
        twin->SetData(m_event.bytes);
}

// Takes the element's present event as the value to restore, so the operation has to be made
// before the change. The target is set by way of the measure, then the element, so the element
// should be in a measure.
COpMidiChunkChg::COpMidiChunkChg(CMidiChunk* element, const MidiEventData& event)
    : Base(0, event, element->GetEvent())
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

// The one place where the operation touches the element, also called directly by ChangeEvent when
// no undo is kept. It reports success in every case.
bool COpMidiChunkChg::Apply(CMidiChunk* element, int, const MidiEventData& event)
{
    element->SetEvent(event);
    return true;
}

// Null when the target found is not a MIDI element.
CMidiChunk* COpMidiChunkChg::FindTarget()
{
    return dynamic_cast<CMidiChunk*>(Target<CScoreObject>(kElementLevel));
}
