#include "midi/MidiEventAddingGroup.h"

#include <vector>

CMidiNormalEventAddingGroup::~CMidiNormalEventAddingGroup()
{
    m_generated.DeleteAll();
}

void CMidiNormalEventAddingGroup::deleteUncovered()
{
    std::vector<CMidiMeasure*> measures;
    GetMeasures(measures);
    m_generated.DeleteOutside(measures);
}

CMidiNormalNoteAddingGroup::~CMidiNormalNoteAddingGroup()
{
    m_generated.DeleteAll();
}

void CMidiNormalNoteAddingGroup::deleteUncovered()
{
    std::vector<CMidiMeasure*> measures;
    GetMeasures(measures);
    m_generated.DeleteOutside(measures);
}
