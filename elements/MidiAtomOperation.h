#pragma once
// CMidiAtomOperation: a single undoable change of the MIDI song. It keeps its targets as object ids and
// finds them again in the song each time it runs, so that it survives the objects being rebuilt.

#include "elements/Operation.h"

#include <cstdint>

class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;

class CMidiAtomOperation : public CAtomOperation
{
public:
    explicit CMidiAtomOperation(CMidi* song) : m_song(song) {}
    // The song is the operation's root; the document adds nothing to find it.
    void SetDocument(CVelmora4Doc*) override {}

protected:
    CMidi* GetSong() const { return m_song; }
    CMidiPart* FindPart(std::uint32_t partId) const;
    CMidiTrack* FindTrack(std::uint32_t partId, std::uint32_t trackId) const;
    CMidiSystem* FindSystem(std::uint32_t partId, std::uint32_t systemId) const;
    CMidiMeasure* FindMeasure(std::uint32_t measureId) const;

private:
    CMidi* m_song;
};
