#pragma once
// CMidiAtomOperation: a single undoable change of the MIDI song. It holds the song, its root, and keeps
// any other target as an object id that it looks up in the song each time it runs, so that it survives
// the objects being rebuilt.

#include "elements/Operation.h"

class CMidi;

class CMidiAtomOperation : public CAtomOperation
{
public:
    explicit CMidiAtomOperation(CMidi* song) : m_song(song) {}
    // The song is the operation's root; the document adds nothing to find it.
    void SetDocument(IScoreHost*) override {}

protected:
    CMidi* GetSong() const { return m_song; }

private:
    CMidi* m_song;
};
