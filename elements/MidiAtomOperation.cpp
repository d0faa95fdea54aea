/*
 * Finds the MIDI objects behind an operation's stored ids, starting from the song at each call; a
 * missing song or part gives null.
 */
#include "elements/MidiAtomOperation.h"

#include "midi/Midi.h"
#include "midi/MidiPart.h"

CMidiPart* CMidiAtomOperation::FindPart(std::uint32_t partId) const
{
    return m_song ? m_song->FindPartById(partId) : nullptr;
}

// The track id is searched only within the named part, so both ids have to match.
CMidiTrack* CMidiAtomOperation::FindTrack(std::uint32_t partId, std::uint32_t trackId) const
{
    CMidiPart* part = FindPart(partId);
    return part ? part->FindTrackById(trackId) : nullptr;
}

CMidiSystem* CMidiAtomOperation::FindSystem(std::uint32_t partId, std::uint32_t systemId) const
{
    CMidiPart* part = FindPart(partId);
    return part ? part->FindSystemById(systemId) : nullptr;
}

CMidiMeasure* CMidiAtomOperation::FindMeasure(std::uint32_t measureId) const
{
    return m_song ? m_song->FindMeasureById(measureId) : nullptr;
}
