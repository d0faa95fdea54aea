/*
 * Owns a song's instruments and keeps three things in step with them: the id counter, the solo and
 * percussion pointers, and the channel assignment. Instruments enter through CreateInstrument or
 * AddInstrument and leave through DeleteInstrument or DeleteAll, which also clear the pointers to
 * them. A change of routing is only flagged on the instruments; UpdateRouting later sorts the list
 * by InstrumentLess and hands the song to the router. Separately, UpdateFromEvents refreshes pan,
 * volume and program at a tick from the tracks that use the instruments.
 */
#include "midi/MidiInstrumentList.h"

#include "elements/UndoTransaction.h"
#include "host/MidiChannelRouting.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiPart.h"
#include "midi/MidiSongHost.h"
#include "midi/MidiStrings.h"
#include "midi/MidiTrack.h"
#include "platform/core/String.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <map>

namespace {

// A staff without system manager or part gives -1 and so sorts ahead of part 0.
int partIndexOf(const CStaff* staff)
{
    const CSystemManager* manager = staff->GetSystemManager();
    const CPart* part = manager ? manager->GetPart() : nullptr;
    return part ? static_cast<int>(part->GetIndex()) : -1;
}

} // namespace

// Instruments bound to a staff come before unbound ones. Two on one staff compare by voice, two
// under one system manager by staff index, others by part index. Unbound ones compare by port,
// then channel: port 0 channel 9 comes before port 1 channel 0.
bool InstrumentLess(const CMidiInstrument* a, const CMidiInstrument* b)
{
    int voiceA = -1;
    int voiceB = -1;
    const CStaff* staffA = a->GetStaff(&voiceA);
    const CStaff* staffB = b->GetStaff(&voiceB);
    if (staffA && !staffB)
        return true;
    if (!staffA && staffB)
        return false;
    if (staffA) {
        if (staffA == staffB)
            return voiceA < voiceB;
        if (staffA->GetSystemManager() == staffB->GetSystemManager())
            return staffA->GetIndex() < staffB->GetIndex();
        return partIndexOf(staffA) < partIndexOf(staffB);
    }
    if (a->GetPort() != b->GetPort())
        return a->GetPort() < b->GetPort();
    return a->GetChannel() < b->GetChannel();
}

CMidiInstrumentList::CMidiInstrumentList(IMidiSongHost* host) : m_host(host) {}

CMidiInstrumentList::~CMidiInstrumentList()
{
    DeleteAll();
}

std::uint32_t CMidiInstrumentList::nextId()
{
    // Ids count within the list: a staff's voice instruments are made while a score loads, and drawing on
    // the document's counter there would renumber every object read after them.
    return ++m_lastId;
}

CMidiInstrument* CMidiInstrumentList::CreateInstrument()
{
    auto* instrument = new CMidiInstrument(nextId(), this);
    m_instruments.push_back(instrument);
    return instrument;
}

void CMidiInstrumentList::AddInstrument(CMidiInstrument* instrument)
{
    if (!instrument || Contains(instrument))
        return;
    instrument->m_list = this;
    if (instrument->GetId() == CMidiObject::kNoId)
        instrument->SetId(nextId());
    // An instrument may bring its own id, so the counter is raised to it: with m_lastId 3 and an
    // incoming id 10, the next new instrument gets 11 and not a duplicate later on.
    m_lastId = std::max(m_lastId, instrument->GetId());
    m_instruments.push_back(instrument);
    // A record that stored the instrument as soloed makes it the list's solo.
    if (instrument->m_storedSolo) {
        instrument->m_storedSolo = false;
        m_solo = instrument;
    }
}

bool CMidiInstrumentList::Contains(const CMidiInstrument* instrument) const
{
    return std::find(m_instruments.begin(), m_instruments.end(), instrument) != m_instruments.end();
}

CMidiInstrument* CMidiInstrumentList::FindById(std::uint32_t id) const
{
    for (CMidiInstrument* instrument : m_instruments)
        if (instrument->GetId() == id)
            return instrument;
    return nullptr;
}

bool CMidiInstrumentList::DeleteInstrument(CMidiInstrument* instrument)
{
    auto at = std::find(m_instruments.begin(), m_instruments.end(), instrument);
    // Events keep a plain pointer to their instrument, so one in use must stay.
    if (at == m_instruments.end() || instrument->GetUseCount() > 0)
        return false;
    m_instruments.erase(at);
    // Both pointers are plain and would dangle after the delete. Once m_percussion is null, the
    // next GetPercussionInstrument makes a new instrument.
    if (m_solo == instrument)
        m_solo = nullptr;
    if (m_percussion == instrument)
        m_percussion = nullptr;
    delete instrument;
    return true;
}

CMidiInstrument* CMidiInstrumentList::FindByChannel(std::uint8_t channel)
{
    // Routing may assign other channels and reorder the list, so it is brought up to date before
    // the search. While the router holds an instrument of this list the update changes nothing,
    // and the channels in force are searched.
    UpdateRouting();
    for (CMidiInstrument* instrument : m_instruments)
        if (instrument->GetChannel() == channel)
            return instrument;
    return nullptr;
}

void CMidiInstrumentList::SetSoloInstrument(CMidiInstrument* instrument)
{
    if (instrument && instrument->GetList() != this)
        return;
    m_solo = instrument;
}

CMidiInstrument* CMidiInstrumentList::GetPercussionInstrument()
{
    if (!m_percussion) {
        CMidiInstrument* instrument = CreateInstrument();
        CString name;
        name.LoadString(vl::midi::kStrPercussion);
        instrument->SetName(name);
        instrument->SetPercussion(true);
        instrument->SetProgram(0);
        // An own value, not the 100 that means the template's. SetTransposition could store 100
        // here; SetOwnTransposition keeps the 0.
        instrument->SetOwnTransposition(0);
        m_percussion = instrument;
    }
    return m_percussion;
}

int CMidiInstrumentList::GetNameKind() const
{
    const CScore* score = m_ownSong ? m_ownSong->GetScore() : nullptr;
    return score ? score->GetInstrumentTemplates().GetInstrumentNameSet() : 0;
}

void CMidiInstrumentList::MarkAllForRouting()
{
    for (CMidiInstrument* instrument : m_instruments)
        instrument->SetRoutingChanged(true);
}

bool CMidiInstrumentList::UpdateRouting()
{
    if (!m_host)
        return true;
    IMidiChannelRouter* router = vl::midi::GetChannelRouter();
    // Channels must not change under an instrument the router holds. The flags stay set on this
    // way out, so a later call still does the work.
    if (router && router->HoldsInstrumentOf(this))
        return false;
    if (m_instruments.empty())
        return true;
    bool changed = false;
    // The loop runs to its end even after a changed instrument is found, because it also clears
    // the flags.
    for (CMidiInstrument* instrument : m_instruments) {
        changed = changed || instrument->IsRoutingChanged();
        instrument->SetRoutingChanged(false);
    }
    if (!changed)
        return true;
    std::stable_sort(m_instruments.begin(), m_instruments.end(), InstrumentLess);
    if (router && m_ownSong)
        router->AssignChannels(m_ownSong);
    return true;
}

void CMidiInstrumentList::UpdateFromEvents(int tick)
{
    CMidi* song = m_ownSong;
    // An instrument used on several tracks ends up with the last of them, since later tracks
    // overwrite the entry. One that no track lists is updated with a null track.
    std::map<const CMidiInstrument*, CMidiTrack*> trackOf;
    if (song)
        for (CMidiTrack* track = song->GetNextTrack(nullptr); track; track = song->GetNextTrack(track))
            for (const auto& [instrument, count] : track->GetInstrumentUses())
                if (count > 0)
                    trackOf[instrument] = track;
    for (CMidiInstrument* instrument : m_instruments) {
        if (instrument->GetUseCount() == 0)
            continue;
        auto found = trackOf.find(instrument);
        CMidiTrack* track = found == trackOf.end() ? nullptr : found->second;
        instrument->UpdatePanFromEvents(track, tick);
        instrument->UpdateVolumeFromEvents(track, tick);
        instrument->UpdateProgramFromEvents(track, tick);
    }
}

void CMidiInstrumentList::SendAllInitialSettings() const
{
    for (const CMidiInstrument* instrument : m_instruments)
        if (instrument->GetUseCount() != 0)
            instrument->SendInitialSettings();
}

void CMidiInstrumentList::SendSustainOffAll() const
{
    for (const CMidiInstrument* instrument : m_instruments)
        instrument->SendSustainOff();
}

void CMidiInstrumentList::DeleteUnused(CUndoTransaction* undo)
{
    // Deleting can change m_instruments, so the walk goes over a copy.
    const std::vector<CMidiInstrument*> copy = m_instruments;
    if (undo)
        undo->Begin(vl::midi::kStrUndoDeleteInstrument);
    for (CMidiInstrument* instrument : copy)
        if (instrument->GetUseCount() < 1 && instrument != m_percussion && Contains(instrument))
            instrument->Delete(undo);
    if (undo)
        undo->End();
}

void CMidiInstrumentList::DeleteAll()
{
    m_solo = nullptr;
    m_percussion = nullptr;
    std::vector<CMidiInstrument*> instruments;
    // The list is emptied before the first delete and each instrument loses its link to it, so a
    // destructor that asks for its list gets null.
    instruments.swap(m_instruments);
    for (CMidiInstrument* instrument : instruments) {
        instrument->m_list = nullptr;
        delete instrument;
    }
}
