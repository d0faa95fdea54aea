/*
 * Empties each group's list while the group itself still exists.
 */
#include "midi/MidiEventAddingGroup.h"

CMidiNormalEventAddingGroup::~CMidiNormalEventAddingGroup()
{
    m_generated.DeleteAll();
}

CMidiNormalNoteAddingGroup::~CMidiNormalNoteAddingGroup()
{
    m_generated.DeleteAll();
}
