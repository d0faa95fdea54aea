/*
 * Adds, removes and renames the tracks of a part. A removed track isn't copied: the object itself,
 * with its measures and events, moves into a HeldTrack that the operation and its inverse share.
 * Deletion fills the holder and insertion empties it, so at any time the track belongs either to
 * the part or to the holder.
 */
#include "midi/OpMidiTrack.h"

#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

namespace {

CMidiPart* findPart(CMidi* song, std::uint32_t id)
{
    return song ? song->FindPartById(id) : nullptr;
}

CMidiTrack* findTrack(CMidi* song, std::uint32_t part, std::uint32_t track)
{
    CMidiPart* p = findPart(song, part);
    return p ? p->FindTrackById(track) : nullptr;
}

// Goes through the measures in order and returns the first name event found, or null if the track
// has none.
CMidiTrackNameText* firstNameEvent(const CMidiTrack* track)
{
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* event : m->GetEvents())
            if (auto* name = dynamic_cast<CMidiTrackNameText*>(event))
                return name;
    return nullptr;
}

} // namespace

// Runs when the last operation sharing the holder is gone. While the track lies in a part the
// pointer is null and nothing is deleted.
vl::midi::HeldTrack::~HeldTrack()
{
    delete track;
}

COpMidiTrackIns::COpMidiTrackIns(CMidi* song, const CMidiPart* part, std::uint32_t trackId, int index,
                                 const CString& name)
    : CMidiAtomOperation(song), m_part(part ? part->GetId() : 0), m_track(trackId), m_index(index), m_name(name),
      m_held(std::make_shared<vl::midi::HeldTrack>())
{
    SetNameId(vl::midi::kStrUndoAddTrack);
}

bool COpMidiTrackIns::Execute()
{
    CMidiPart* part = findPart(GetSong(), m_part);
    if (!part || part->FindTrackById(m_track))
        return false;
    if (CMidiTrack* held = m_held->track) {
        // Cleared so that the holder won't later delete a track that is back in the part.
        m_held->track = nullptr;
        return part->InsertTrack(m_index, held);
    }
    auto* track = new CMidiTrack(m_track, part, false);
    track->SetNameDirect(m_name);
    // The measures are made only after the part has accepted the track; a refused track is still
    // owned here.
    if (!part->InsertTrack(m_index, track)) {
        delete track;
        return false;
    }
    // Gives the track one empty measure for each system of the part. A redo after an undo takes
    // the held track above instead, so these measures keep their ids.
    for (CMidiSystem* system = part->GetFirstSystem(); system; system = system->GetNext())
        track->AppendMeasure(new CMidiMeasure(GetSong()->AllocateObjectId()), system);
    return true;
}

COperation* COpMidiTrackIns::CreateInverse() const
{
    auto* inverse = new COpMidiTrackDel(GetSong(), nullptr);
    inverse->m_part = m_part;
    inverse->m_track = m_track;
    inverse->m_index = m_index;
    inverse->m_name = m_name;
    // Without the shared holder the deletion would store the track where this insertion doesn't
    // look, and a redo would build an empty one.
    inverse->m_held = m_held;
    return inverse;
}

COpMidiTrackDel::COpMidiTrackDel(CMidi* song, const CMidiTrack* track)
    : CMidiAtomOperation(song), m_held(std::make_shared<vl::midi::HeldTrack>())
{
    SetNameId(vl::midi::kStrUndoRemoveTrack);
    if (!track || !track->GetPart())
        return;
    m_part = track->GetPart()->GetId();
    m_track = track->GetId();
    m_index = track->GetIndex();
    track->GetName(&m_name);
}

bool COpMidiTrackDel::Execute()
{
    CMidiTrack* track = findTrack(GetSong(), m_part, m_track);
    // A full holder is refused, since storing a second track would lose the only pointer to the
    // first.
    if (!track || m_held->track)
        return false;
    m_index = track->GetIndex();
    track->GetPart()->RemoveTrack(track, false);
    // The part has let the track go without destroying it; from here the holder owns it.
    m_held->track = track;
    return true;
}

COperation* COpMidiTrackDel::CreateInverse() const
{
    auto* inverse = new COpMidiTrackIns(GetSong(), nullptr, m_track, m_index, m_name);
    inverse->m_part = m_part;
    inverse->m_held = m_held;
    return inverse;
}

COpMidiTrackNameChg::COpMidiTrackNameChg(CMidi* song, const CMidiTrack* track, const CString& name)
    : CMidiAtomOperation(song), m_name(name)
{
    SetNameId(vl::midi::kStrUndoStaffName);
    if (!track || !track->GetPart())
        return;
    m_part = track->GetPart()->GetId();
    m_track = track->GetId();
    track->GetName(&m_oldName);
}

// Refuses a track that has a staff. The old name is read again on each run, so the inverse
// restores the name that was really replaced.
bool COpMidiTrackNameChg::Execute()
{
    CMidiTrack* track = findTrack(GetSong(), m_part, m_track);
    if (!track || track->GetStaff())
        return false;
    track->GetName(&m_oldName);
    track->SetNameDirect(m_name);
    // Keeps the text of the first name event equal to the track's name. When there is none, no
    // event is added.
    if (CMidiTrackNameText* event = firstNameEvent(track))
        event->SetText(m_name);
    return true;
}

COperation* COpMidiTrackNameChg::CreateInverse() const
{
    auto* inverse = new COpMidiTrackNameChg(GetSong(), nullptr, m_oldName);
    inverse->m_part = m_part;
    inverse->m_track = m_track;
    inverse->m_oldName = m_name;
    return inverse;
}
