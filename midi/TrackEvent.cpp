/*
 * Implements the base event of a MIDI measure and its channel events: controllers, pressures,
 * pitch bends and program changes. A factory builds an empty event from a status, and the event is
 * then filled by assignment, by file bytes or by field edits. Edits mostly work on a detached
 * clone whose data is handed back through one undoable operation, while moves, inserts and deletes
 * have operations of their own. Subclasses supply their data bytes, and the shared channel class
 * turns these into playback words and file bytes. Being attached to a measure ties an event to
 * instrument use counts, so binding, attaching and destruction must keep them in step.
 */
#include "midi/TrackEvent.h"

#include "elements/ControlChange.h"
#include "elements/UndoTransaction.h"
#include "midi/InstrumentNames.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiNumericBoundParams.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTimeParam.h"
#include "midi/MidiTrack.h"
#include "midi/OpMidiEvent.h"
#include "midi/OpMidiInstrument.h"
#include "midi/SysExEvent.h"
#include "platform/core/Arithmetic.h"
#include "score/Chunk.h"
#include "score/Measure.h"

#include <algorithm>
#include <climits>
#include <cstdint>

using namespace vl::midi;

CString vl::midi::GetPitchName(int key)
{
    // Keys outside 0..127 are pulled to the nearest end, so the octave printed below stays within
    // 0..10.
    key = std::clamp(key, 0, 127);
    int semitone = key % 12;
    // Gives every letter two slots, natural and sharp, by skipping the slot E# would take. Key 65
    // has semitone 5, which becomes 6: letter index 3 and even, so "F-5". Key 61 has semitone 1:
    // index 0 and odd, so "C#-5".
    if (semitone >= 5)
        ++semitone;
    CString text;
    text.Format("%c%s-%d", "CDEFGAB"[semitone / 2], semitone % 2 ? "#" : "", key / 12);
    return text;
}

// ---- CMidiTrackEvent

CMidiTrackEvent::~CMidiTrackEvent()
{
    // The link is cleared before the group is told, so nothing the group does in response finds
    // this event still pointing at it.
    if (CMidiNoteGroup* group = m_generatingGroup) {
        m_generatingGroup = nullptr;
        group->OnEventDeleted(this);
    }
    // An event deleted directly (not through its measure) must not stay in the measure's list.
    if (m_measure) {
        // Only the base part of the event is left here, so virtual calls no longer reach the
        // subclass. That is why a channel event gives up its instrument count in its own
        // destructor, which runs earlier.
        CMidiMeasure* measure = m_measure;
        m_measure = nullptr;
        measure->RemoveEvent(this, false);
    }
}

// The new event has zero values, no measure and no instrument, and it belongs to the caller. A
// controller number is held to 0..127, whereas a meta type keeps just its low 8 bits.
CMidiTrackEvent* CMidiTrackEvent::CreateEvent(std::uint32_t id, BYTE status, int subType)
{
    switch (status) {
    case kNoteOn:
        return new CMidiNote(id, 0, 0, 0, 0);
    case kKeyPressure:
        return new CMidiKeyPressure(id, 0, 0);
    case kController:
        return new CMidiControlEvent(id, std::clamp(subType, 0, 127), 0);
    case kProgramChange:
        return new CMidiProgramChange(id, 0);
    case kChannelPressure:
        return new CMidiChannelPressure(id, 0);
    case kPitchBend:
        return new CMidiPitchBend(id, 0);
    case kSysEx:
        return new CMidiSysExEvent(id);
    case kSysExEscape:
        return new CMidiSysCommon(id, static_cast<BYTE>(subType));
    case kMeta:
        return CMidiMetaEvent::Create(id, subType & 255);
    default:
        return nullptr;
    }
}

CMidiTrackEvent* CMidiTrackEvent::Clone() const
{
    // The copy has no measure, so AssignData gives a channel event's copy the instrument's id but
    // not the pointer. GetFactorySubType supplies what the status lacks, such as the controller
    // number.
    return completeClone(CreateEvent(GetId(), m_status, GetFactorySubType()));
}

CMidiTrackEvent* CMidiTrackEvent::completeClone(CMidiTrackEvent* copy) const
{
    // A null from the factory passes straight through, so Clone returns null for a status the
    // factory does not know.
    if (!copy)
        return nullptr;
    copy->AssignData(*this);
    copy->SetTime(m_time);
    copy->SetTime2(m_time2);
    return copy;
}

CString CMidiTrackEvent::loaded(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

CString CMidiTrackEvent::number(long long value)
{
    CString text;
    text.Format("%lld", value);
    return text;
}

std::unique_ptr<CMidiTrackEvent> CMidiTrackEvent::cloneWithData() const
{
    return std::unique_ptr<CMidiTrackEvent>(Clone());
}

// Takes over the operation: the caller must not delete it or use it afterwards in either case.
// Without a transaction it is run and destroyed here, which leaves nothing to undo.
void CMidiTrackEvent::execute(CUndoTransaction* transaction, COperation* operation)
{
    if (transaction) {
        transaction->Execute(operation);
        return;
    }
    operation->Execute();
    delete operation;
}

// Only the low 8 bits of the value are written.
bool CMidiTrackEvent::put(CMidiByteBuffer& buffer, int value)
{
    return buffer.WriteByte(static_cast<BYTE>(value));
}

// The work runs before this returns, so callers may pass lambdas that capture their locals by
// reference. Edits made inside the work share the one named step.
void CMidiTrackEvent::runStep(CUndoTransaction* transaction, UINT nameId, const std::function<void()>& work)
{
    if (transaction)
        transaction->Begin(nameId);
    work();
    if (transaction)
        transaction->End();
}

bool CMidiTrackEvent::AttachToMeasure(CMidiMeasure* measure)
{
    return attachToMeasure(measure, nullptr);
}

bool CMidiTrackEvent::attachToMeasure(CMidiMeasure* measure, const CMidiTrackEvent* anchor)
{
    // Attaching again to the same measure is refused; otherwise the event would be inserted and
    // counted twice.
    if (!measure || m_measure == measure)
        return false;
    // The old measure must let go first, because an event has room for one measure pointer and
    // would otherwise stay in two lists.
    if (m_measure)
        DetachFromMeasure(m_measure, false);
    m_measure = measure;
    if (anchor)
        measure->insertAfter(this, anchor);
    else
        measure->insertSorted(this);
    if (CMidiEvent* channelEvent = AsChannelEvent()) {
        // A copy that kept only the id finds its instrument in the song it joins.
        if (!channelEvent->m_instrument && channelEvent->m_instrumentId != CMidiObject::kNoId)
            channelEvent->setInstrumentDirect(measure->findInstrument(channelEvent->m_instrumentId));
        // Counting comes after the lookup, so that it is made with the instrument the event ends
        // up with.
        measure->countInstrument(channelEvent, 1);
    }
    return true;
}

bool CMidiTrackEvent::DetachFromMeasure(CMidiMeasure* measure, bool destroy)
{
    if (!measure || m_measure != measure)
        return false;
    // Cleared before the event is removed or deleted. With no measure set, the destructors neither
    // remove the event from the list again nor take the instrument count down a second time.
    m_measure = nullptr;
    measure->RemoveEvent(this, false);
    if (destroy)
        delete this;
    return true;
}

CMidiTrack* CMidiTrackEvent::GetTrack() const
{
    return m_measure ? m_measure->GetTrack() : nullptr;
}

CMidi* CMidiTrackEvent::GetSong() const
{
    return m_measure ? m_measure->GetSong() : nullptr;
}

// A measure's start plus a time inside it is held to the int range: a damaged file can start a measure near
// the largest tick.
int CMidiTrackEvent::GetAbsoluteTime() const
{
    // The sum is made in 64 bits because two large ints could overflow before the clamp sees them.
    // Without a measure the start counts as 0, so the plain time comes back as it is.
    return ClampToInt(static_cast<std::int64_t>(m_measure ? m_measure->GetStartTick() : 0) + m_time);
}

int CMidiTrackEvent::GetAbsoluteAltTime() const
{
    // Unlike the played time, the written time of an event without a measure is reported as 0, not
    // as its stored value.
    return m_measure ? ClampToInt(static_cast<std::int64_t>(m_measure->GetStartTick()) + m_time2) : 0;
}

CString CMidiTrackEvent::GetColumnCaption(int column) const
{
    switch (column) {
    case kColumnStatus:
        return loaded(kStrCaptionStatus);
    case kColumnChannel:
        return loaded(m_measure && m_measure->GetScoreMeasure() ? kStrCaptionVoice : kStrCaptionChannel);
    case kColumnTime:
        return loaded(kStrCaptionTime);
    case kColumnDuration:
        return loaded(kStrCaptionDuration);
    case kColumnPitch:
        return loaded(kStrCaptionPitch);
    default:
        // Columns 5 to 9 use five consecutive string ids: column 7 gives kStrCaptionP1 + 2.
        // Subclasses replace these general captions for the value columns they know.
        return column >= 5 && column <= 9 ? loaded(kStrCaptionP1 + static_cast<UINT>(column - 5)) : CString();
    }
}

CString CMidiTrackEvent::GetColumnText(int column, int layer) const
{
    if (column == kColumnStatus) {
        // A status below 0x80 would make the subtraction below wrap to a huge unsigned index.
        if (m_status < 0x80)
            return CString();
        const UINT nibble = static_cast<UINT>(m_status >> 4) - 8;
        // This test has to come before the one for 0xF0 and above, which would return an empty
        // text for a meta event.
        if (m_status == kMeta)
            return loaded(kStrMetaNumber + 19);
        if (m_status >= 0xF0 && m_status != kSysEx && m_status != kSysExEscape)
            return CString();
        // The status names lie in consecutive strings in the order of the high four bits: 0x90
        // gives 9 - 8 = 1, the string after note-off, and both 0xF0 and 0xF7 give 7.
        return loaded(kStrStatusNoteOff + nibble);
    }
    if (column == kColumnTime && m_measure)
        return CMidiTimeParam(layer == 1 ? GetAbsoluteAltTime() : GetAbsoluteTime(), this, kColumnTime)
            .Format();
    return CString();
}

std::unique_ptr<CMidiParam> CMidiTrackEvent::CreateFieldEditor(int column) const
{
    if (column != kColumnTime || !m_measure)
        return nullptr;
    // The editor starts from the played time, even when the list shows the written layer.
    return std::make_unique<CMidiTimeParam>(GetAbsoluteTime(), this, kColumnTime);
}

bool CMidiTrackEvent::ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor)
{
    if (editor.GetField() != kColumnTime || editor.GetKind() != CMidiParam::Kind::Time || !m_measure)
        return false;
    runStep(transaction, kStrUndoStartTime, [&] {
        // The time change and the instrument update sit in one step, so a single undo takes back
        // both. The order matters: which program change rules the event depends on where it now
        // stands. Events in a measure tied to a score measure skip the update.
        ChangeTime(transaction, editor.GetValue());
        if (m_measure && !m_measure->GetScoreMeasure())
            UpdateInstrument(transaction);
    });
    return true;
}

// Takes ticks from the start of the song, not from the measure's system. A negative or unchanged
// time, or an event without a measure, makes no operation at all.
void CMidiTrackEvent::ChangeTime(CUndoTransaction* transaction, int absoluteTime)
{
    if (!m_measure || GetAbsoluteTime() == absoluteTime || absoluteTime < 0)
        return;
    execute(transaction, new COpMidiEventTimeChg(GetSong(), this, absoluteTime));
}

void CMidiTrackEvent::Delete(CUndoTransaction* transaction)
{
    if (!m_measure)
        return;
    runStep(transaction, kStrUndoDeleteEvent,
            [&] { execute(transaction, new COpMidiEventDel(GetSong(), this)); });
}

void CMidiTrackEvent::ChangeData(CUndoTransaction* transaction, const CMidiTrackEvent& state)
{
    // A state of another status is ignored, since AssignData expects the same class. Equal data is
    // dropped too, so an edit that changes nothing adds no operation.
    if (state.GetStatus() != m_status || HasSameData(state))
        return;
    if (!m_measure) {
        // An event outside a measure has no song for an operation to work on, so it takes the data
        // at once and without undo.
        AssignData(state);
        return;
    }
    execute(transaction, new COpMidiEventDataChg(GetSong(), this, state));
}

CMidiTrackEvent* CMidiTrackEvent::InsertEvent(CUndoTransaction* transaction, CMidiMeasure* measure, int time,
                                              BYTE status, int subType)
{
    CMidi* song = measure ? measure->GetSong() : nullptr;
    if (!song || time < 0)
        return nullptr;
    // The id is fixed before the operation is made, because it is the only handle by which the
    // inserted event can be found afterwards.
    const std::uint32_t id = transaction ? transaction->NewObjectId() : song->AllocateObjectId();
    std::unique_ptr<CMidiTrackEvent> state(CreateEvent(id, status, subType));
    if (!state)
        return nullptr;
    // Sets the played and the written time alike, as a new event has no difference between them
    // yet.
    state->SetTimes(time);
    execute(transaction, new COpMidiEventIns(song, measure, *state));
    // The state object is owned here and dies on return, so the result is the event that now
    // stands in the measure under the same id.
    return measure->FindEventById(id);
}

// ---- CMidiEvent

CMidiEvent::~CMidiEvent()
{
    // The measure can no longer tell a channel event once this part is gone, so uncount here.
    if (CMidiMeasure* measure = GetMeasure(); measure && m_instrument)
        measure->countInstrument(this, -1);
    m_instrument = nullptr;
}

BYTE CMidiEvent::GetChannel() const
{
    // While an instrument is bound its channel wins, and a value given through SetChannel stays
    // hidden until the event is unbound.
    return m_instrument ? m_instrument->GetChannel() : m_channel;
}

void CMidiEvent::setInstrumentDirect(CMidiInstrument* instrument)
{
    m_instrument = instrument;
    m_instrumentId = instrument ? instrument->GetId() : CMidiObject::kNoId;
    // The channel is copied as well, so an event whose instrument is later taken away keeps the
    // channel it had at binding.
    if (instrument)
        m_channel = instrument->GetChannel();
}

void CMidiEvent::SetInstrument(CMidiInstrument* instrument)
{
    if (instrument == m_instrument)
        return;
    CMidiMeasure* measure = GetMeasure();
    // The counting call is given only the event, not the instrument, so the old one must be
    // uncounted before the pointer changes and the new one counted after it.
    if (measure && m_instrument)
        measure->countInstrument(this, -1);
    setInstrumentDirect(instrument);
    if (measure && m_instrument)
        measure->countInstrument(this, 1);
    // Channels are given when the song starts to sound (the router's registration brings the routing up
    // to date): opening and saving a score keeps the channels it stored.
}

void CMidiEvent::ChangeInstrument(CUndoTransaction* transaction, CMidiInstrument* instrument)
{
    if (instrument == m_instrument)
        return;
    // An operation is made only when undo is kept and the event is in a song; otherwise the
    // instrument is bound directly and nothing is recorded.
    if (transaction && transaction->KeepsUndo() && GetSong()) {
        transaction->Execute(new COpMidiEventInstrChg(GetSong(), this, instrument));
        return;
    }
    SetInstrument(instrument);
}

void CMidiEvent::UpdateInstrument(CUndoTransaction* transaction)
{
    const CMidiTrack* track = GetTrack();
    const CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part || !m_instrument)
        return;
    // The search uses the channel and port of the present instrument, so an event without one is
    // left alone. If nothing is found the event keeps the instrument it has.
    CMidiInstrument* ruling =
        part->FindInstrumentForEvent(this, m_instrument->GetChannel(), m_instrument->GetPort());
    if (ruling && ruling != m_instrument)
        ChangeInstrument(transaction, ruling);
}

void CMidiEvent::AssignData(const CMidiTrackEvent& other)
{
    auto* event = dynamic_cast<const CMidiEvent*>(&other);
    if (!event)
        return;
    // A detached event needs the channel here, since it returns below with no instrument to ask.
    m_channel = event->m_channel;
    if (!GetMeasure()) {
        // A detached copy keeps the id alone.
        m_instrument = nullptr;
        m_instrumentId = event->m_instrumentId;
        return;
    }
    CMidiInstrument* instrument = event->m_instrument;
    if (!instrument && event->m_instrumentId != CMidiObject::kNoId)
        instrument = GetMeasure()->findInstrument(event->m_instrumentId);
    SetInstrument(instrument);
    // Binding an instrument overwrote the stored channel with the instrument's, so the source's
    // own value is put back. GetChannel still answers from the instrument while one is bound.
    m_channel = event->m_channel;
}

bool CMidiEvent::HasSameData(const CMidiTrackEvent& other) const
{
    auto* event = dynamic_cast<const CMidiEvent*>(&other);
    // Compares the channel in effect and not the instrument. Two events on different instruments
    // with the same channel count as equal, so ChangeData cannot carry a change of instrument
    // alone; that is the task of ChangeInstrument.
    return event && event->GetStatus() == GetStatus() && event->GetChannel() == GetChannel();
}

int CMidiEvent::dataByteCount() const
{
    // These two statuses have one data byte. Their messageData still returns a second value of 0,
    // which WriteBytes must leave out or the next delta time would be misread.
    return GetStatus() == kProgramChange || GetStatus() == kChannelPressure ? 1 : 2;
}

DWORD CMidiEvent::GetMessage(int index) const
{
    // Message numbers start at 1, and negative ones ask for ending messages. Anything outside the
    // count gives 0, so messageData only sees valid numbers.
    if (index == 0 || index > GetMessageCount() || index < -GetMessageCount())
        return 0;
    const auto [d1, d2] = messageData(index);
    // The end of a note is its note-off.
    const BYTE status = index < 0 && GetStatus() == kNoteOn ? kNoteOff : GetStatus();
    // The top byte names the output port of the event's instrument.
    const DWORD port = m_instrument ? (m_instrument->GetPort() & 127u) << 24 : 0;
    // The status has its low four bits free, so the channel can be merged with a plain OR. A
    // centred pitch bend on channel 0 has data 0 and 64 and gives 0x004000E0 on port 0.
    return static_cast<DWORD>(status | GetChannel()) | static_cast<DWORD>(d1 & 127) << 8 |
           static_cast<DWORD>(d2 & 127) << 16 | port;
}

bool CMidiEvent::WriteBytes(CMidiByteBuffer& buffer, int) const
{
    for (int i = 1; i <= GetMessageCount(); ++i) {
        // Every message after the first follows at once.
        if (i > 1 && !put(buffer, 0))
            return false;
        // The status is written again for each message, without running status, and the port bits
        // are dropped. Controller 7 with value 12805 on channel 0 writes 176, 7, 100, then a delta
        // of 0, then 176, 39, 5.
        const DWORD word = GetMessage(i);
        if (!put(buffer, static_cast<int>(word & 255)) || !put(buffer, static_cast<int>((word >> 8) & 127)))
            return false;
        if (dataByteCount() == 2 && !put(buffer, static_cast<int>((word >> 16) & 127)))
            return false;
    }
    return true;
}

CString CMidiEvent::GetColumnText(int column, int layer) const
{
    if (column == kColumnChannel)
        return number(GetColumnChannel() + 1);
    return CMidiTrackEvent::GetColumnText(column, layer);
}

int CMidiEvent::GetColumnChannel() const
{
    // The static cast relies on hasVoiceColumn, which has just shown by dynamic_cast that the peer
    // is a CChunk and not null.
    return hasVoiceColumn() ? static_cast<const CChunk*>(GetPeer())->GetVoice() : GetChannel();
}

bool CMidiEvent::hasVoiceColumn() const
{
    const auto* element = dynamic_cast<const CChunk*>(GetPeer());
    // An element whose voice lies outside 0..3 does not count as having one, and the column falls
    // back to the channel.
    return element && element->GetVoice() >= 0 && element->GetVoice() <= 3;
}

std::unique_ptr<CMidiParam> CMidiEvent::CreateFieldEditor(int column) const
{
    if (column == kColumnChannel)
        return std::make_unique<CMidiChannelParam>(GetColumnChannel() + 1, hasVoiceColumn(), this,
                                                   kColumnChannel);
    return CMidiTrackEvent::CreateFieldEditor(column);
}

bool CMidiEvent::ApplyFieldEdit(CUndoTransaction* transaction, const CMidiParam& editor)
{
    const int field = editor.GetField();
    // The channel and the columns from pitch upward are numeric; the time column lies between them
    // and goes on to the base class.
    if (field == kColumnChannel || field >= kColumnPitch) {
        if (!editor.IsNumeric())
            return false;
        if (field == kColumnChannel && GetPeer()) {
            // An event of the score has the voice of its element in place of a channel of its own; the
            // column counts voices from 1, as it shows them.
            runStep(transaction, kStrUndoVoice, [&] {
                // Fetched before the voice changes, so the rebuild below works on the measure the
                // event started in, whatever the change does to the event.
                CMidiMeasure* measure = GetMeasure();
                // Wraps in both directions, since % keeps the sign of a negative number: an entry
                // of 5 gives voice 0, and an entry of 0 gives -1, then 3.
                ChangeVoice(transaction, ((editor.GetValue() - 1) % 4 + 4) % 4);
                // The voices are rebuilt inside the same step, so undo takes back the voice change
                // and its effects on the measure together.
                if (CMeasure* scoreMeasure = measure ? measure->GetScoreMeasure() : nullptr)
                    scoreMeasure->RebuildVoices(transaction);
            });
            return true;
        }
        if (field == kColumnChannel) {
            runStep(transaction, kStrUndoChannel, [&] { ChangeChannel(transaction, editor.GetValue() - 1); });
            return true;
        }
        return applyValueEdit(transaction, field, editor.GetValue());
    }
    return CMidiTrackEvent::ApplyFieldEdit(transaction, editor);
}

void CMidiEvent::ChangeVoice(CUndoTransaction* transaction, int voice)
{
    if (auto* element = dynamic_cast<CChunk*>(GetPeer()))
        element->ChangeVoice(transaction, voice);
}

void CMidiEvent::ChangeChannel(CUndoTransaction* transaction, int channel)
{
    // An event that plays an instrument moves to the song's instrument on that channel.
    if (m_instrument && GetSong()) {
        execute(transaction, new COpMidiEventChanChg(GetSong(), this, channel));
        return;
    }
    // Reached by an event with no instrument or no song. The detached copy never holds an
    // instrument pointer, so the channel set on it is the one GetChannel returns when the data is
    // compared.
    changeCopy<CMidiEvent>(transaction,
                           [&](CMidiEvent& event) { event.SetChannel(static_cast<BYTE>(channel & 15)); });
}

// ---- CMidiControlEvent

CMidiControlEvent::CMidiControlEvent(std::uint32_t id, int controller, int value, BYTE channel)
    : CMidiEvent(id, kController, channel), m_controller(controller & 127)
{
    // Needs m_controller set first, because it decides whether the value is shifted into the upper
    // 7 bits. A new event therefore starts without an LSB.
    SetMsb(value);
}

CMidiControlEvent::~CMidiControlEvent()
{
    // The source is cleared before it is told, so a call back into this event finds no source any
    // more.
    if (IControlChange* source = std::exchange(m_source, nullptr))
        source->ForgetControlEvent(this);
}

void CMidiControlEvent::RefreshFromScore()
{
    // An event generated by a group is left as it is, even if it has a source.
    if (m_source && !GetGeneratingGroup())
        RefreshMidiEvent(this);
}

void CMidiControlEvent::SetController(int controller)
{
    m_controller = std::clamp(controller, 0, 127);
    // Leaving the 14-bit range keeps only the low 7 bits and drops the LSB flag, so the value
    // again fits a single message.
    if (!IsMsbController(m_controller)) {
        m_value &= 127;
        m_hasLsb = false;
    }
}

void CMidiControlEvent::SetValue(int value)
{
    if (IsMsbController(m_controller)) {
        m_value = value & 0x3FFF;
        // The flag is set by a non-zero LSB and is not cleared here. After 12805 (100 * 128 + 5),
        // setting 12800 still sends two messages, the second with 0; on an event that had no LSB,
        // 12800 sends one.
        m_hasLsb = (m_value & 127) != 0 || m_hasLsb;
    } else {
        m_value = value & 127;
    }
}

void CMidiControlEvent::SetMsb(int value)
{
    m_value = IsMsbController(m_controller) ? (value & 127) * 128 : value & 127;
    // A coarse value replaces the whole 14 bits: any earlier LSB becomes 0 and is no longer sent.
    m_hasLsb = false;
}

void CMidiControlEvent::SetLsb(int value)
{
    if (IsMsbController(m_controller)) {
        m_value = (m_value & 0x3F80) | (value & 127);
        // Even an LSB of 0 counts as given and makes the event send its second message.
        m_hasLsb = true;
    } else {
        m_value = value & 127;
    }
}

void CMidiControlEvent::AssignData(const CMidiTrackEvent& other)
{
    CMidiEvent::AssignData(other);
    if (auto* event = dynamic_cast<const CMidiControlEvent*>(&other)) {
        // The fields are copied directly, since going through SetValue could keep an old LSB flag.
        // The link to the score element is not part of the data and stays as it was.
        m_controller = event->m_controller;
        m_value = event->m_value;
        m_hasLsb = event->m_hasLsb;
    }
}

bool CMidiControlEvent::HasSameData(const CMidiTrackEvent& other) const
{
    auto* event = dynamic_cast<const CMidiControlEvent*>(&other);
    return event && CMidiEvent::HasSameData(other) && event->m_controller == m_controller &&
           event->m_value == m_value && event->m_hasLsb == m_hasLsb;
}

bool CMidiControlEvent::ReadData(CMidiByteBuffer& buffer)
{
    BYTE data[2];
    // Both bytes are read before anything is stored, so a failed read leaves the event unchanged.
    if (!buffer.Read(2, data))
        return false;
    // A fine controller from a file, such as 39, stays an event of its own with 7 bits; it is not
    // joined here to the value of controller 7.
    m_controller = data[0] & 127;
    SetMsb(data[1]);
    return true;
}

std::pair<int, int> CMidiControlEvent::messageData(int index) const
{
    if (!IsMsbController(m_controller))
        return {m_controller, m_value & 127};
    // Message 1 carries the upper 7 bits under the controller itself, and message 2 the lower 7
    // under controller + 32, so the coarse part goes out first.
    if (index > 1)
        return {m_controller + 32, m_value & 127};
    return {m_controller, (m_value >> 7) & 127};
}

CString CMidiControlEvent::GetColumnCaption(int column) const
{
    if (column == kColumnValue)
        return loaded(IsMsbController(m_controller) ? kStrCaptionMsb : kStrCaptionValue);
    if (column == kColumnValue2 && IsMsbController(m_controller))
        return loaded(kStrCaptionLsb);
    return CMidiEvent::GetColumnCaption(column);
}

CString CMidiControlEvent::GetColumnText(int column, int layer) const
{
    const bool msb = IsMsbController(m_controller);
    // The status column shows the controller's name in place of the general status text; the names
    // are consecutive strings indexed by controller number.
    if (column == kColumnStatus)
        return loaded(kStrControllerNames + static_cast<UINT>(m_controller));
    if (column == kColumnValue)
        return number(msb ? (m_value >> 7) & 127 : m_value & 127);
    if (column == kColumnValue2 && msb)
        return number(m_value & 127);
    return CMidiEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiControlEvent::CreateFieldEditor(int column) const
{
    const bool msb = IsMsbController(m_controller);
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(msb ? (m_value >> 7) & 127 : m_value & 127, 0, 127,
                                                        this, kColumnValue);
    if (column == kColumnValue2 && msb)
        return std::make_unique<CMidiNumericBoundParam>(m_value & 127, 0, 127, this, kColumnValue2);
    return CMidiEvent::CreateFieldEditor(column);
}

bool CMidiControlEvent::applyValueEdit(CUndoTransaction* transaction, int field, int value)
{
    const bool msb = IsMsbController(m_controller);
    if (field != kColumnValue && !(field == kColumnValue2 && msb))
        return false;
    int v = value;
    // Each column edits one half and keeps the other. With 12805 stored, entering 90 in the value
    // column gives 90 * 128 + 5 = 11525, and entering 9 in the second gives 12800 + 9 = 12809.
    if (msb)
        v = field == kColumnValue ? (value & 127) * 128 + (m_value & 127)
                                  : (m_value & 0x3F80) + (value & 127);
    runStep(transaction, kStrUndoControllerValue, [&] { ChangeControl(transaction, m_controller, v); });
    return true;
}

void CMidiControlEvent::ChangeControl(CUndoTransaction* transaction, int controller, int value)
{
    changeCopy<CMidiControlEvent>(transaction, [&](CMidiControlEvent& event) {
        // The controller must be set before the value, because SetValue cuts the value to 14 or 7
        // bits according to the controller in force.
        event.SetController(controller);
        event.SetValue(value);
    });
}

// ---- CMidiChannelPressure and CMidiKeyPressure

void CMidiChannelPressure::AssignData(const CMidiTrackEvent& other)
{
    CMidiEvent::AssignData(other);
    if (auto* event = dynamic_cast<const CMidiChannelPressure*>(&other))
        m_value = event->m_value;
}

bool CMidiChannelPressure::HasSameData(const CMidiTrackEvent& other) const
{
    auto* event = dynamic_cast<const CMidiChannelPressure*>(&other);
    return event && CMidiEvent::HasSameData(other) && event->m_value == m_value;
}

bool CMidiChannelPressure::ReadData(CMidiByteBuffer& buffer)
{
    BYTE value = 0;
    if (!buffer.ReadByte(&value))
        return false;
    // SetValue keeps the low 7 bits, so a byte with its top bit set still gives a value in 0..127.
    SetValue(value);
    return true;
}

std::pair<int, int> CMidiChannelPressure::messageData(int) const
{
    // The 0 only fills the second place of the playback word; it is not written to a file.
    return {m_value, 0};
}

CString CMidiChannelPressure::GetColumnCaption(int column) const
{
    return column == kColumnValue ? loaded(kStrCaptionPressure) : CMidiEvent::GetColumnCaption(column);
}

CString CMidiChannelPressure::GetColumnText(int column, int layer) const
{
    return column == kColumnValue ? number(m_value) : CMidiEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiChannelPressure::CreateFieldEditor(int column) const
{
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(m_value, 0, 127, this, kColumnValue);
    return CMidiEvent::CreateFieldEditor(column);
}

bool CMidiChannelPressure::applyValueEdit(CUndoTransaction* transaction, int field, int value)
{
    if (field != kColumnValue)
        return false;
    runStep(transaction, kStrUndoChannelPressure, [&] { ChangePressure(transaction, value); });
    return true;
}

void CMidiChannelPressure::ChangePressure(CUndoTransaction* transaction, int value)
{
    changeCopy<CMidiChannelPressure>(transaction,
                                     [&](CMidiChannelPressure& event) { event.SetValue(value); });
}

void CMidiKeyPressure::AssignData(const CMidiTrackEvent& other)
{
    CMidiChannelPressure::AssignData(other);
    if (auto* event = dynamic_cast<const CMidiKeyPressure*>(&other))
        m_key = event->m_key;
}

bool CMidiKeyPressure::HasSameData(const CMidiTrackEvent& other) const
{
    auto* event = dynamic_cast<const CMidiKeyPressure*>(&other);
    // The pressure and, through it, the status and channel are compared by the base classes, so
    // only the key is left to check here.
    return event && CMidiChannelPressure::HasSameData(other) && event->m_key == m_key;
}

bool CMidiKeyPressure::ReadData(CMidiByteBuffer& buffer)
{
    BYTE data[2];
    if (!buffer.Read(2, data))
        return false;
    // The two setters treat a byte above 127 differently: SetKey clamps, so 200 becomes 127, while
    // SetValue masks, so 200 becomes 72.
    SetKey(data[0]);
    SetValue(data[1]);
    return true;
}

std::pair<int, int> CMidiKeyPressure::messageData(int) const
{
    return {m_key, GetValue()};
}

CString CMidiKeyPressure::GetColumnText(int column, int layer) const
{
    return column == kColumnPitch ? GetPitchName(m_key) : CMidiChannelPressure::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiKeyPressure::CreateFieldEditor(int column) const
{
    if (column == kColumnPitch)
        return std::make_unique<CMidiPitchParam>(m_key, this, kColumnPitch);
    return CMidiChannelPressure::CreateFieldEditor(column);
}

bool CMidiKeyPressure::applyValueEdit(CUndoTransaction* transaction, int field, int value)
{
    // Only the pitch column belongs to this class; the pressure column is passed down and so runs
    // under the channel pressure's step name.
    if (field != kColumnPitch)
        return CMidiChannelPressure::applyValueEdit(transaction, field, value);
    runStep(transaction, kStrUndoKeyPressure, [&] { ChangeKey(transaction, value); });
    return true;
}

void CMidiKeyPressure::ChangeKey(CUndoTransaction* transaction, int key)
{
    changeCopy<CMidiKeyPressure>(transaction, [&](CMidiKeyPressure& event) { event.SetKey(key); });
}

// ---- CMidiPitchBend

void CMidiPitchBend::AssignData(const CMidiTrackEvent& other)
{
    CMidiEvent::AssignData(other);
    if (auto* event = dynamic_cast<const CMidiPitchBend*>(&other))
        m_bend = event->m_bend;
}

bool CMidiPitchBend::HasSameData(const CMidiTrackEvent& other) const
{
    auto* event = dynamic_cast<const CMidiPitchBend*>(&other);
    return event && CMidiEvent::HasSameData(other) && event->m_bend == m_bend;
}

bool CMidiPitchBend::ReadData(CMidiByteBuffer& buffer)
{
    BYTE data[2];
    if (!buffer.Read(2, data))
        return false;
    // The low 7 bits come first, and 64 is taken from the high part to move the centre to 0. Bytes
    // 0 and 64 give 0, 0 and 0 give -8192, and 127 and 127 give 127 + 63 * 128 = 8191.
    SetBend((data[0] & 127) + ((data[1] & 127) - 64) * 128);
    return true;
}

std::pair<int, int> CMidiPitchBend::messageData(int) const
{
    // The inverse of ReadData: the offset makes the value 0..16383 before it is split. A bend of
    // 100 becomes 8292, which is sent as 100 and 64.
    const int u = m_bend + 8192;
    return {u & 127, (u >> 7) & 127};
}

CString CMidiPitchBend::GetColumnCaption(int column) const
{
    return column == kColumnValue ? loaded(kStrCaptionPitchBend) : CMidiEvent::GetColumnCaption(column);
}

CString CMidiPitchBend::GetColumnText(int column, int layer) const
{
    return column == kColumnValue ? number(m_bend) : CMidiEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiPitchBend::CreateFieldEditor(int column) const
{
    if (column == kColumnValue)
        return std::make_unique<CMidiNumericBoundParam>(m_bend, -8192, 8191, this, kColumnValue);
    return CMidiEvent::CreateFieldEditor(column);
}

bool CMidiPitchBend::applyValueEdit(CUndoTransaction* transaction, int field, int value)
{
    if (field != kColumnValue)
        return false;
    runStep(transaction, kStrUndoPitchBend, [&] { ChangeBend(transaction, value); });
    return true;
}

void CMidiPitchBend::ChangeBend(CUndoTransaction* transaction, int bend)
{
    changeCopy<CMidiPitchBend>(transaction, [&](CMidiPitchBend& event) { event.SetBend(bend); });
}

// ---- CMidiProgramChange

void CMidiProgramChange::AssignData(const CMidiTrackEvent& other)
{
    CMidiEvent::AssignData(other);
    if (auto* event = dynamic_cast<const CMidiProgramChange*>(&other)) {
        m_program = event->m_program;
        // The automatic mark travels with the data, so a program edit made on a copy does not lose
        // it.
        m_automatic = event->m_automatic;
    }
}

bool CMidiProgramChange::HasSameData(const CMidiTrackEvent& other) const
{
    auto* event = dynamic_cast<const CMidiProgramChange*>(&other);
    return event && CMidiEvent::HasSameData(other) && event->m_program == m_program &&
           event->m_automatic == m_automatic;
}

bool CMidiProgramChange::ReadData(CMidiByteBuffer& buffer)
{
    BYTE program = 0;
    if (!buffer.ReadByte(&program))
        return false;
    SetProgram(program);
    return true;
}

std::pair<int, int> CMidiProgramChange::messageData(int) const
{
    return {m_program, 0};
}

CString CMidiProgramChange::GetDisplayText() const
{
    // Channel 10 plays drums: its programs choose kits, not instruments.
    if (GetChannel() == 9)
        return CString();
    return GetInstrumentName(m_program, kNameSetGeneralMidi);
}

CString CMidiProgramChange::GetColumnCaption(int column) const
{
    return column == kColumnValue ? loaded(kStrCaptionInstrument) : CMidiEvent::GetColumnCaption(column);
}

CString CMidiProgramChange::GetColumnText(int column, int layer) const
{
    // The list shows the name and not the number, so the column is empty on the percussion
    // channel, though its editor still offers the program.
    return column == kColumnValue ? GetDisplayText() : CMidiEvent::GetColumnText(column, layer);
}

std::unique_ptr<CMidiParam> CMidiProgramChange::CreateFieldEditor(int column) const
{
    if (column == kColumnValue)
        return std::make_unique<CMidiInstrumentParam>(m_program, this, kColumnValue);
    return CMidiEvent::CreateFieldEditor(column);
}

bool CMidiProgramChange::applyValueEdit(CUndoTransaction* transaction, int field, int value)
{
    if (field != kColumnValue)
        return false;
    runStep(transaction, kStrUndoInstrument, [&] { ChangeProgram(transaction, value); });
    return true;
}

void CMidiProgramChange::UpdateInstrument(CUndoTransaction* transaction)
{
    const CMidiTrack* track = GetTrack();
    // Replaces the base behaviour, which matches only the event itself. Nothing happens outside a
    // track with a part.
    if (CMidiPart* part = track ? track->GetPart() : nullptr)
        part->UpdateEventInstruments(transaction);
}

void CMidiProgramChange::ChangeProgram(CUndoTransaction* transaction, int program)
{
    // SetProgram masks and does not clamp, so 128 would become program 0. Choosing the present
    // program again makes no operation, because ChangeData finds equal data.
    changeCopy<CMidiProgramChange>(transaction,
                                   [&](CMidiProgramChange& event) { event.SetProgram(program); });
}
