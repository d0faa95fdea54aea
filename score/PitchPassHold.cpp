#include "score/PitchPassHold.h"

#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

namespace vl {
namespace {

thread_local PitchPassHold* t_pitchPassHold = nullptr;

} // namespace

PitchPassHold::PitchPassHold()
{
    if (t_pitchPassHold)
        return;
    t_pitchPassHold = this;
    m_active = true;
}

PitchPassHold::~PitchPassHold()
{
    Release();
}

void PitchPassHold::Release()
{
    if (!m_active)
        return;
    m_active = false;
    t_pitchPassHold = nullptr;
    for (CMeasure* measure : m_measures.firsts())
        measure->RecomputePitches();
    for (CVerticalEventChunk* column : m_columns.firsts())
        column->ArrangeVoices();
}

bool PitchPassHold::Owe(CMeasure* measure)
{
    PitchPassHold* hold = t_pitchPassHold;
    if (hold)
        hold->m_measures.add(measure);
    return hold != nullptr;
}

bool PitchPassHold::Owe(CVerticalEventChunk* column)
{
    PitchPassHold* hold = t_pitchPassHold;
    if (hold)
        hold->m_columns.add(column);
    return hold != nullptr;
}

} // namespace vl
