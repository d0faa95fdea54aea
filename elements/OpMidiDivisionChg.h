#pragma once
// COpMidiDivisionChg: changes the song's ticks per quarter; its inverse restores the old resolution.

#include "elements/MidiAtomOperation.h"

class COpMidiDivisionChg : public CMidiAtomOperation
{
public:
    COpMidiDivisionChg(CMidi* song, int ticksPerQuarter);
    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    int m_ticksPerQuarter;
    int m_oldTicksPerQuarter = 0;
};
