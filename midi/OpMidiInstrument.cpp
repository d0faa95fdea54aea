/*
 * Changes the song's instrument list and the instrument that channel events play. Insertion and
 * deletion are each other's inverse and pass the id and the settings along as plain values, so an
 * undone deletion builds a new instrument from them. The two event operations find their event
 * through EventLocator and then point it to an instrument, by id or by channel. Here a missing
 * event is a failure, even in a track rendered from a staff.
 */
#include "midi/OpMidiInstrument.h"

#include "host/MidiChannelRouting.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiStrings.h"
#include "midi/TrackEvent.h"

using vl::midi::EventLocator;

namespace {

CMidiInstrumentList* listOf(CMidi* song)
{
    return song ? song->GetInstrumentList() : nullptr;
}

// Id 0 stands for no instrument and gives null without a search of the list.
CMidiInstrument* findInstrument(CMidi* song, std::uint32_t id)
{
    CMidiInstrumentList* list = listOf(song);
    return list && id != 0 ? list->FindById(id) : nullptr;
}

// The cast turns both a missing event and one that isn't a channel event into null, so callers
// need a single check.
CMidiEvent* findChannelEvent(CMidi* song, const EventLocator& where)
{
    return dynamic_cast<CMidiEvent*>(where.findEvent(song));
}

} // namespace

COpMidiInstrumentIns::COpMidiInstrumentIns(CMidi* song, std::uint32_t id, std::uint8_t program,
                                           std::uint32_t port, std::uint8_t channel, bool percussion,
                                           bool channelFixed)
    : CMidiAtomOperation(song), m_id(id), m_program(program), m_port(port), m_channel(channel & 15),
      m_percussion(percussion), m_channelFixed(channelFixed)
{
    SetNameId(vl::midi::kStrUndoInsertInstrument);
}

// An id already in the list is refused, which keeps a second run from adding a twin; id 0 skips
// that check.
bool COpMidiInstrumentIns::Execute()
{
    CMidiInstrumentList* list = listOf(GetSong());
    if (!list || (m_id != 0 && list->FindById(m_id)))
        return false;
    auto* instrument = new CMidiInstrument(m_id, list);
    instrument->SetProgram(m_program);
    instrument->SetPort(m_port);
    instrument->SetChannel(m_channel);
    instrument->SetPercussion(m_percussion);
    instrument->SetChannelFixed(m_channelFixed);
    // Added last, so that the list receives the instrument with all its settings in place.
    list->AddInstrument(instrument);
    return true;
}

COperation* COpMidiInstrumentIns::CreateInverse() const
{
    auto* inverse = new COpMidiInstrumentDel(GetSong(), nullptr);
    inverse->m_id = m_id;
    inverse->m_program = m_program;
    inverse->m_port = m_port;
    inverse->m_channel = m_channel;
    inverse->m_percussion = m_percussion;
    inverse->m_channelFixed = m_channelFixed;
    return inverse;
}

// Reads the settings now, because Execute goes by the id alone and doesn't read them again. The
// instrument's own program is taken, so that one that follows its template comes back following
// it.
COpMidiInstrumentDel::COpMidiInstrumentDel(CMidi* song, const CMidiInstrument* instrument)
    : CMidiAtomOperation(song), m_id(instrument ? instrument->GetId() : 0)
{
    SetNameId(vl::midi::kStrUndoDeleteInstrument);
    if (!instrument)
        return;
    m_program = instrument->GetOwnProgram();
    m_port = instrument->GetPort();
    m_channel = instrument->GetChannel();
    m_percussion = instrument->IsPercussion();
    m_channelFixed = instrument->IsChannelFixed();
}

bool COpMidiInstrumentDel::Execute()
{
    CMidiInstrumentList* list = listOf(GetSong());
    CMidiInstrument* instrument = list ? list->FindById(m_id) : nullptr;
    // Without a list the instrument is null too, so the list isn't touched. A refusal by
    // DeleteInstrument becomes the failure of the operation.
    return instrument && list->DeleteInstrument(instrument);
}

COperation* COpMidiInstrumentDel::CreateInverse() const
{
    return new COpMidiInstrumentIns(GetSong(), m_id, m_program, m_port, m_channel, m_percussion,
                                    m_channelFixed);
}

// The old program is read here and not in Execute, so the operation must be built before the
// program changes.
COpMidiInstrumentChg::COpMidiInstrumentChg(CMidi* song, const CMidiInstrument* instrument,
                                           std::uint8_t program)
    : CMidiAtomOperation(song), m_id(instrument ? instrument->GetId() : 0), m_program(program),
      m_oldProgram(instrument ? instrument->GetOwnProgram() : CMidiInstrument::kTemplateProgram)
{
    SetNameId(vl::midi::kStrUndoInstrument);
}

bool COpMidiInstrumentChg::Execute()
{
    CMidiInstrumentList* list = listOf(GetSong());
    CMidiInstrument* instrument = list ? list->FindById(m_id) : nullptr;
    if (!instrument)
        return false;
    instrument->SetProgram(m_program);
    return true;
}

COperation* COpMidiInstrumentChg::CreateInverse() const
{
    auto* inverse = new COpMidiInstrumentChg(GetSong(), nullptr, m_oldProgram);
    inverse->m_id = m_id;
    return inverse;
}

COpMidiEventInstrChg::COpMidiEventInstrChg(CMidi* song, const CMidiEvent* event,
                                           const CMidiInstrument* instrument)
    : CMidiAtomOperation(song), m_where(EventLocator::of(event)),
      m_instrument(instrument ? instrument->GetId() : 0),
      m_oldInstrument(event && event->GetInstrument() ? event->GetInstrument()->GetId() : 0)
{
    SetNameId(vl::midi::kStrUndoChannel);
}

bool COpMidiEventInstrChg::Execute()
{
    CMidiEvent* event = findChannelEvent(GetSong(), m_where);
    if (!event)
        return false;
    // The event may have been found in another measure than the recorded one; the inverse copies
    // the place from here.
    m_where = EventLocator::of(event);
    event->SetInstrument(findInstrument(GetSong(), m_instrument));
    return true;
}

// For a change from instrument 7 to 9 the inverse sets 7 and remembers 9. The null arguments leave
// its fields empty until they are filled in here.
COperation* COpMidiEventInstrChg::CreateInverse() const
{
    auto* inverse = new COpMidiEventInstrChg(GetSong(), nullptr, nullptr);
    inverse->m_where = m_where;
    inverse->m_instrument = m_oldInstrument;
    inverse->m_oldInstrument = m_instrument;
    return inverse;
}

// The mask keeps the channel in 0 to 15: 16 becomes 0, and -1 becomes 15.
COpMidiEventChanChg::COpMidiEventChanChg(CMidi* song, const CMidiEvent* event, int channel)
    : CMidiAtomOperation(song), m_where(EventLocator::of(event)),
      m_channel(static_cast<std::uint8_t>(channel & 15)), m_oldChannel(event ? event->GetChannel() : 0)
{
    SetNameId(vl::midi::kStrUndoChannel);
}

// Prefers the instrument that already plays on the channel, then one made for it, so that the
// event's channel comes from an instrument. Only when neither can be had is the bare channel set
// on the event.
bool COpMidiEventChanChg::Execute()
{
    CMidiEvent* event = findChannelEvent(GetSong(), m_where);
    if (!event)
        return false;
    m_where = EventLocator::of(event);
    CMidiInstrumentList* list = listOf(GetSong());
    CMidiInstrument* instrument = list ? list->FindByChannel(m_channel) : nullptr;
    if (!instrument && GetSong())
        instrument = GetSong()->CreateInstrumentForChannel(m_channel);
    if (instrument)
        event->SetInstrument(instrument);
    else
        event->SetChannel(m_channel);
    return true;
}

// The way back goes by channel as well: after a move from channel 2 to 5 the inverse looks up,
// when it runs, the instrument then on channel 2.
COperation* COpMidiEventChanChg::CreateInverse() const
{
    auto* inverse = new COpMidiEventChanChg(GetSong(), nullptr, m_oldChannel);
    inverse->m_where = m_where;
    inverse->m_oldChannel = m_channel;
    return inverse;
}
