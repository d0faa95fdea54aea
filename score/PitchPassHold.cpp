/*
 * Collects the measures and columns that ask for work while a hold lives, and does that work when
 * the outermost hold is released.
 */
#include "score/PitchPassHold.h"

#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

namespace vl {

PitchPassHold::~PitchPassHold()
{
    Release();
}

void PitchPassHold::Release()
{
    if (!end())
        return;
    for (CMeasure* measure : m_measures.firsts())
        measure->RecomputePitches();
    for (CVerticalEventChunk* column : m_columns.firsts())
        column->ArrangeVoices();
}

bool PitchPassHold::Owe(CMeasure* measure)
{
    PitchPassHold* hold = live();
    // A false result leaves the caller to do the work itself at once.
    if (hold)
        hold->m_measures.add(measure);
    return hold != nullptr;
}

bool PitchPassHold::Owe(CVerticalEventChunk* column)
{
    PitchPassHold* hold = live();
    if (hold)
        hold->m_columns.add(column);
    return hold != nullptr;
}

} // namespace vl
