/*
 * Applies a new tick resolution to a MIDI song and keeps the one it replaced, which the inverse
 * then applies.
 */
#include "elements/OpMidiDivisionChg.h"

#include "midi/Midi.h"

COpMidiDivisionChg::COpMidiDivisionChg(CMidi* song, int ticksPerQuarter)
    : CMidiAtomOperation(song), m_ticksPerQuarter(ticksPerQuarter)
{
    if (song)
        m_oldTicksPerQuarter = song->GetTicksPerQuarter();
}

bool COpMidiDivisionChg::Execute()
{
    CMidi* song = GetSong();
    if (!song || m_ticksPerQuarter < 1)
        return false;
    // Read again at each run, so the inverse restores what this run replaced.
    m_oldTicksPerQuarter = song->GetTicksPerQuarter();
    song->ApplyTicksPerQuarter(m_ticksPerQuarter);
    return true;
}

COperation* COpMidiDivisionChg::CreateInverse() const
{
    return new COpMidiDivisionChg(GetSong(), m_oldTicksPerQuarter);
}
