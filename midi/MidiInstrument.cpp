/*
 * Keeps one instrument's program, channel, port, transposition, pan, volume, mute and solo, and
 * passes changes on to a channel router and a MIDI output. An instrument linked to a staff voice
 * takes its name from the staff, and falls back on the staff's template for settings it does not
 * hold itself. Values found in track events are kept apart from the instrument's own program.
 * Edits that can be undone run as operations or through the staff, while the plain setters act at
 * once.
 */
#include "midi/MidiInstrument.h"

#include "elements/UndoTransaction.h"
#include "host/MidiChannelRouting.h"
#include "midi/Midi.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/OpMidiInstrument.h"
#include "midi/TrackEvent.h"
#include "score/Staff.h"
#include "score/records/InstrumentTemplateTable.h"

#include <algorithm>

using namespace vl::midi;

namespace {

// Both may be null, so code here tests them before each use and goes on without sound routing.
IMidiChannelRouter* g_router = nullptr;
IMidiInstrumentOutput* g_output = nullptr;

int clamp7InMidiInstrument(int value)
{
    return std::clamp(value, 0, 127);
}

} // namespace

namespace vl::midi {

IMidiChannelRouter* GetChannelRouter()
{
    return g_router;
}

void SetChannelRouter(IMidiChannelRouter* router)
{
    g_router = router;
}

IMidiInstrumentOutput* GetInstrumentOutput()
{
    return g_output;
}

void SetInstrumentOutput(IMidiInstrumentOutput* output)
{
    g_output = output;
}

// Command in the top byte, then 7 bits of port, 4 of channel and 12 of value. Command 130, port 1,
// channel 9, value 5 gives 0x82019005. A negative value keeps its low 12 bits, so -2 becomes
// 0xFFE.
DWORD PackPortChannelCommand(int command, std::uint32_t port, int channel, int value)
{
    return static_cast<DWORD>(command) << 24 | (port & 127u) << 16 | static_cast<DWORD>(channel & 15) << 12 |
           static_cast<DWORD>(value & 0xfff);
}

} // namespace vl::midi

CMidiInstrument::CMidiInstrument(std::uint32_t id, CMidiInstrumentList* list) : CMidiObject(id), m_list(list)
{
}

CMidiInstrument::~CMidiInstrument()
{
    // The router holds sounding instruments by address.
    if (IMidiChannelRouter* router = GetChannelRouter())
        router->ForgetInstrument(this);
    if (m_staff && m_voice >= 0) {
        CStaff* staff = m_staff;
        const int voice = m_voice;
        // The link is cleared before the staff is called, so a call back from it finds this
        // instrument already unlinked. The slot is emptied only if it still holds this instrument,
        // not a successor.
        m_staff = nullptr;
        m_voice = -1;
        if (staff->GetVoiceSlot(voice) == this)
            staff->AttachVoiceInstrument(nullptr, voice);
    }
}

CMidi* CMidiInstrument::GetSong() const
{
    return m_list ? m_list->GetSong() : nullptr;
}

CStaff* CMidiInstrument::GetStaff(int* voice) const
{
    if (voice)
        *voice = m_voice;
    return m_staff;
}

void CMidiInstrument::LinkStaffVoice(CStaff* staff, int voice)
{
    // Staff and instrument point at each other, and either side may set the link. This test, the
    // fields being set before the staff is called, and the slot check below stop the two from
    // calling each other endlessly.
    if (staff == m_staff && voice == m_voice)
        return;
    m_staff = staff;
    m_voice = staff ? voice : -1;
    if (staff && staff->GetVoiceSlot(voice) != this)
        staff->AttachVoiceInstrument(this, voice);
}

// Linked instruments answer with their voice in the staff, the others with their MIDI channel.
int CMidiInstrument::GetVoiceOrChannel() const
{
    return m_staff ? m_voice : m_channel;
}

void CMidiInstrument::GetName(CString* name) const
{
    if (!name)
        return;
    *name = m_staff ? m_staff->GetName() : m_name;
}

void CMidiInstrument::SetName(const CString& name)
{
    m_name = name;
    // The name is stored here too, so it remains when the staff link is gone; the comparison
    // avoids setting the staff's name again without a change.
    if (m_staff && m_staff->GetName() != name)
        m_staff->SetName(name);
}

// Copies the stored fields as they are, so a marker such as kTemplateTransposition is copied as a
// marker and resolved against this instrument's own staff. Name, links, pan, volume, mute and solo
// stay untouched.
void CMidiInstrument::CopySettings(const CMidiInstrument* other)
{
    if (!other)
        return;
    m_program = other->m_program;
    m_channel = other->m_channel;
    m_port = other->m_port;
    m_transposition = other->m_transposition;
    m_channelFixed = other->m_channelFixed;
    m_percussion = other->m_percussion;
}

bool CMidiInstrument::SharesChannelWith(const CMidiInstrument* other) const
{
    return !other || (other->m_channel == m_channel && other->m_port == m_port);
}

// The copy has the same id but no list and no staff, so it could not look up a template. Program,
// percussion, name and transposition are therefore stored as their resolved values. The caller
// owns the copy.
CMidiInstrument* CMidiInstrument::Clone() const
{
    auto* copy = new CMidiInstrument(GetId(), nullptr);
    copy->m_program = GetProgram();
    copy->m_voice = m_voice;
    copy->m_port = m_port;
    copy->m_channel = m_channel;
    copy->m_channelFixed = m_channelFixed;
    copy->m_percussion = IsPercussion();
    GetName(&copy->m_name);
    copy->m_transposition = GetTransposition();
    return copy;
}

const CInstrumentTemplate* CMidiInstrument::instrumentTemplate() const
{
    return m_staff ? m_staff->GetInstrumentTemplate() : nullptr;
}

// The own program comes first, then the low seven bits of the template's program, then 0.
std::uint8_t CMidiInstrument::GetProgram() const
{
    if (HasOwnProgram())
        return m_program;
    const CInstrumentTemplate* entry = instrumentTemplate();
    return entry ? static_cast<std::uint8_t>(entry->program & 127) : 0;
}

std::uint8_t CMidiInstrument::GetEffectiveProgram() const
{
    // A program taken from events wins over the instrument's own; kNoProgram means there is none.
    return m_programFromEvents < kNoProgram ? m_programFromEvents : GetProgram();
}

void CMidiInstrument::SetEffectiveProgram(std::uint8_t program)
{
    m_programFromEvents = program;
    // Passing kNoProgram drops the override, and the router then gets the instrument's own program
    // instead of the marker.
    if (IMidiChannelRouter* router = GetChannelRouter())
        router->SetChannelProgram(program < kNoProgram ? program : GetProgram(), this);
}

void CMidiInstrument::UpdateProgramFromEvents(CMidiTrack* track, int tick)
{
    m_programFromEvents = kNoProgram;
    if (!track)
        return;
    // Searching before tick + 1 lets a change exactly at the tick count. A track can carry events
    // of several instruments, so the search goes back until one belongs to this instrument.
    CMidiTrackEvent* event = track->FindLastEventBefore(tick + 1, kProgramChange, -1);
    while (event && static_cast<CMidiEvent*>(event)->GetInstrument() != this)
        event = track->FindPrevMatching(event, kProgramChange, -1);
    auto* change = static_cast<CMidiProgramChange*>(event);
    // If the change found is automatic, the override stays empty; earlier changes are not
    // searched. The router is not told here.
    if (change && !change->IsAutomatic())
        m_programFromEvents = static_cast<std::uint8_t>(change->GetProgram());
}

void CMidiInstrument::ChangeProgram(CUndoTransaction* undo, std::uint8_t program)
{
    // Compared with the own program, not the one from events, and done before the undo step opens,
    // so an unchanged program leaves no empty step.
    if (program == GetProgram())
        return;
    if (undo)
        undo->Begin(kStrUndoInstrument);
    // A linked instrument is changed through its staff and voice; an unlinked one by an operation,
    // which is deleted here only when no transaction takes it.
    if (m_staff) {
        m_staff->ChangeVoiceInstrument(undo, m_voice, program);
    } else {
        auto* operation = new COpMidiInstrumentChg(GetSong(), this, program);
        if (undo) {
            undo->Execute(operation);
        } else {
            operation->Execute();
            delete operation;
        }
    }
    if (undo)
        undo->End();
}

std::int32_t CMidiInstrument::GetTransposition() const
{
    if (HasOwnTransposition())
        return m_transposition;
    const CInstrumentTemplate* entry = instrumentTemplate();
    return entry ? entry->transposition : 0;
}

void CMidiInstrument::SetTransposition(std::int32_t transposition)
{
    const CInstrumentTemplate* entry = instrumentTemplate();
    // A value equal to the template's is stored as the marker, so GetTransposition keeps following
    // the template. With a template of -12, setting -12 stores the marker and setting 0 stores 0.
    m_transposition = entry && entry->transposition == transposition ? kTemplateTransposition : transposition;
    if (IMidiChannelRouter* router = GetChannelRouter())
        router->SetChannelTransposition(m_transposition, this);
}

bool CMidiInstrument::IsPercussion() const
{
    // With a staff the template alone decides, and a missing template means no percussion; the
    // stored flag serves only unlinked instruments.
    if (!m_staff)
        return m_percussion;
    const CInstrumentTemplate* entry = instrumentTemplate();
    return entry && entry->percussion != 0;
}

void CMidiInstrument::SetPan(int pan)
{
    m_pan = clamp7InMidiInstrument(pan);
    // Marks the pan as set directly rather than read from events. GetChannelFlags reports this
    // mark, and UpdatePanFromEvents clears it.
    m_panSet = true;
    if (IMidiChannelRouter* router = GetChannelRouter())
        router->SetChannelPan(m_pan, this);
}

void CMidiInstrument::SetVolume(int volume)
{
    m_volume = clamp7InMidiInstrument(volume);
    // The same mark for the volume, cleared by UpdateVolumeFromEvents.
    m_volumeSet = true;
    if (IMidiChannelRouter* router = GetChannelRouter())
        router->SetChannelVolume(m_volume, this);
}

namespace {

// The 7-bit value of the instrument's last controller event at or before the tick; -1 when none.
int controllerValueAt(const CMidiInstrument* instrument, CMidiTrack* track, int tick, int controller)
{
    if (!track)
        return -1;
    CMidiTrackEvent* event = track->FindLastEventBefore(tick + 1, kController, controller);
    // Passes over controller events that belong to other instruments on the same track.
    while (event && static_cast<CMidiEvent*>(event)->GetInstrument() != instrument)
        event = track->FindPrevMatching(event, kController, controller);
    if (!event)
        return -1;
    const auto* control = static_cast<CMidiControlEvent*>(event);
    // Controllers with a coarse half store 14 bits, so 8192 gives 8192 >> 7 = 64.
    return CMidiControlEvent::IsMsbController(controller) ? control->GetValue() >> 7 : control->GetValue();
}

} // namespace

void CMidiInstrument::UpdatePanFromEvents(CMidiTrack* track, int tick)
{
    const int value = controllerValueAt(this, track, tick, 10);
    // Without a pan event up to the tick the pan returns to the middle, 64, instead of keeping its
    // last value.
    m_pan = value < 0 ? 64 : clamp7InMidiInstrument(value);
    if (IMidiChannelRouter* router = GetChannelRouter())
        router->SetChannelPan(m_pan, this);
    m_panSet = false;
}

void CMidiInstrument::UpdateVolumeFromEvents(CMidiTrack* track, int tick)
{
    const int value = controllerValueAt(this, track, tick, 7);
    // Without a volume event the volume falls back to 100; a found value of 0 is kept, since only
    // negative means none.
    m_volume = value < 0 ? 100 : clamp7InMidiInstrument(value);
    if (IMidiChannelRouter* router = GetChannelRouter())
        router->SetChannelVolume(m_volume, this);
    m_volumeSet = false;
}

// Writes the value at this tick into each track that uses the instrument. An event of this
// instrument already at the tick is changed, otherwise one is inserted. All tracks share one undo
// step, and a track with no measure or system there is skipped.
void CMidiInstrument::SetControllerValue(CUndoTransaction* undo, int tick, int controller, int value)
{
    CMidi* song = GetSong();
    if (!m_list || !song || tick < 0)
        return;
    if (undo)
        undo->Begin(kStrUndoControllerValue);
    for (CMidiTrack* track = song->GetNextTrack(nullptr); track; track = song->GetNextTrack(track)) {
        if (track->GetInstrumentUseCount(this) < 1)
            continue;
        CMidiControlEvent* found = nullptr;
        CMidiTrackEvent* event = track->FindLastEventBefore(tick + 1, kController, controller);
        // The walk back ends at the first event before the tick, so older values are left alone.
        for (; event && event->GetAbsoluteTime() == tick;
             event = track->FindPrevMatching(event, kController, controller))
            if (static_cast<CMidiEvent*>(event)->GetInstrument() == this) {
                found = static_cast<CMidiControlEvent*>(event);
                break;
            }
        if (!found) {
            CMidiMeasure* measure = track->GetMeasureAt(tick, true);
            if (!measure || !measure->GetSystem())
                continue;
            // Events are inserted at a time relative to their system: tick 2000 in a system
            // starting at 1920 gives 80.
            const int time = tick - measure->GetSystem()->GetStartTick();
            found = static_cast<CMidiControlEvent*>(
                CMidiTrackEvent::InsertEvent(undo, measure, time, kController, controller));
            if (!found)
                continue;
            // The new event must be tied to this instrument, or later searches by instrument would
            // not find it.
            found->ChangeInstrument(undo, this);
        }
        // Controllers 0..31 keep 14 bits, the given value being the coarse half.
        const int stored = CMidiControlEvent::IsMsbController(controller) ? clamp7InMidiInstrument(value) << 7
                                                                          : clamp7InMidiInstrument(value);
        found->ChangeControl(undo, controller, stored);
    }
    if (undo)
        undo->End();
}

CMidiInstrument* CMidiInstrument::soloOfList() const
{
    return m_list ? m_list->GetSoloInstrument() : nullptr;
}

bool CMidiInstrument::IsMuted() const
{
    // While a solo is set it alone decides, and the instrument's own mute flag is ignored but kept
    // for later. Instruments on the solo's port and channel stay audible.
    if (const CMidiInstrument* solo = soloOfList())
        return !SharesChannelWith(solo);
    return m_mute;
}

bool CMidiInstrument::IsSoloed() const
{
    // Outside a list there is no common solo instrument, so the instrument's own stored flag
    // answers.
    if (!m_list)
        return m_storedSolo;
    const CMidiInstrument* solo = soloOfList();
    return solo && SharesChannelWith(solo);
}

bool CMidiInstrument::IsSoloInstrument() const
{
    return m_list ? soloOfList() == this : m_storedSolo;
}

void CMidiInstrument::SetMute(bool mute)
{
    m_mute = mute;
    if (!m_list)
        return;
    // Instruments on the same port and channel sound through one channel, so they take the same
    // mute state.
    for (CMidiInstrument* other : m_list->GetInstruments())
        if (other != this && SharesChannelWith(other))
            other->m_mute = mute;
}

void CMidiInstrument::SetSolo(bool solo)
{
    if (!m_list) {
        m_storedSolo = solo;
        return;
    }
    if (solo)
        m_list->SetSoloInstrument(this);
    else if (CMidiInstrument* current = soloOfList(); current && SharesChannelWith(current))
        m_list->SetSoloInstrument(nullptr);
}

namespace {

void sendController(const CMidiInstrument& instrument, IMidiInstrumentOutput* output, int controller,
                    int value)
{
    // The status byte with the channel is lowest, then the controller, then the value: controller
    // 7 with value 100 puts 0x07 in the second byte and 0x64 in the third.
    output->SendShortMessage(instrument.GetPort(), static_cast<DWORD>(kController | instrument.GetChannel()) |
                                                       static_cast<DWORD>(controller) << 8 |
                                                       static_cast<DWORD>(value & 127) << 16);
}

} // namespace

void CMidiInstrument::SendAllNotesOff() const
{
    if (IMidiInstrumentOutput* output = GetInstrumentOutput())
        sendController(*this, output, 123, 0);
}

void CMidiInstrument::SendSustainOff() const
{
    if (IMidiInstrumentOutput* output = GetInstrumentOutput())
        sendController(*this, output, kSustainController, 0);
}

void CMidiInstrument::SendInitialSettings() const
{
    IMidiInstrumentOutput* output = GetInstrumentOutput();
    if (!output)
        return;
    // The controller reset goes first, so that it cannot undo the settings sent after it.
    sendController(*this, output, 121, 0);
    output->SendShortMessage(m_port, static_cast<DWORD>(kProgramChange | m_channel) |
                                         static_cast<DWORD>(GetEffectiveProgram() & 127) << 8);
    // Transposition has no plain channel message here, so it travels as a packed timing command; a
    // negative one fits as 12 bits.
    output->SendTimingCommand(PackPortChannelCommand(130, m_port, m_channel, GetTransposition()));
    sendController(*this, output, 10, m_pan);
    sendController(*this, output, 7, m_volume);
    SendChannelFlags();
}

int CMidiInstrument::GetChannelFlags() const
{
    // Separate bits that add up: a pan set directly on a muted channel gives 4 + 128 = 132. Muting
    // by another channel's solo counts too.
    return (m_panSet ? 4 : 0) + (m_volumeSet ? 2 : 0) + (IsMuted() ? 128 : 0);
}

void CMidiInstrument::SendChannelFlags() const
{
    if (IMidiInstrumentOutput* output = GetInstrumentOutput())
        output->SendTimingCommand(PackPortChannelCommand(129, m_port, m_channel, GetChannelFlags()));
}

void CMidiInstrument::ReadFromRouter()
{
    IMidiChannelRouter* router = GetChannelRouter();
    if (!router)
        return;
    const IMidiChannelRouter::ChannelRecord record = router->GetChannelRecord(m_port, m_channel);
    // A program outside 0 to 127 in the record means no override.
    m_programFromEvents =
        record.program >= 0 && record.program < 128 ? static_cast<std::uint8_t>(record.program) : kNoProgram;
    m_pan = clamp7InMidiInstrument(record.pan);
    m_volume = clamp7InMidiInstrument(record.volume);
    const CInstrumentTemplate* entry = instrumentTemplate();
    // As in SetTransposition, a value equal to the template's is stored as the marker.
    m_transposition =
        entry && entry->transposition == record.transposition ? kTemplateTransposition : record.transposition;
}

void CMidiInstrument::AddUse(bool note)
{
    // Only the first use, and in RemoveUse the loss of the last, marks the routing as changed;
    // uses in between do not affect whether a channel is needed.
    if (++m_useCount == 1)
        m_routingChanged = true;
    if (note)
        ++m_noteCount;
}

void CMidiInstrument::RemoveUse(bool note)
{
    // Neither count goes below zero, so a surplus call changes nothing.
    if (m_useCount > 0 && --m_useCount == 0)
        m_routingChanged = true;
    if (note && m_noteCount > 0)
        --m_noteCount;
}

void CMidiInstrument::Delete(CUndoTransaction* undo)
{
    // Without a transaction or a song the list deletes the instrument directly, and the caller
    // must not use it afterwards.
    if (!undo || !GetSong()) {
        if (m_list)
            m_list->DeleteInstrument(this);
        return;
    }
    auto* operation = new COpMidiInstrumentDel(GetSong(), this);
    undo->Begin(kStrUndoDeleteInstrument);
    undo->Execute(operation);
    undo->End();
}

CMidiInstrument* InsertMidiInstrument(CUndoTransaction* undo, CMidi* song, std::uint8_t program,
                                      std::uint32_t port, std::uint8_t channel, bool percussion,
                                      bool channelFixed)
{
    CMidiInstrumentList* list = song ? song->GetInstrumentList() : nullptr;
    if (!list)
        return nullptr;
    // The id is chosen before the operation runs, because the operation gives back no pointer; the
    // new instrument is then looked up by that id.
    const std::uint32_t id = list->nextId();
    auto* operation = new COpMidiInstrumentIns(song, id, program, port, channel, percussion, channelFixed);
    if (undo) {
        undo->Begin(kStrUndoInsertInstrument);
        undo->Execute(operation);
        undo->End();
    } else {
        operation->Execute();
        delete operation;
    }
    return list->FindById(id);
}
