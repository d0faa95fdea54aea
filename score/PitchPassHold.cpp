#include "score/PitchPassHold.h"

#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

namespace vl {
namespace {

thread_local PitchPassHold* t_pitchPassHold = nullptr;

// Keeps the order in which each was first owed.
template <class T> void pitchPassHoldAdd(std::vector<T*>& order, std::unordered_set<const T*>& owed, T* item)
{
    if (owed.insert(item).second)
        order.push_back(item);
}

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
    for (CMeasure* measure : m_measures)
        measure->RecomputePitches();
    for (CVerticalEventChunk* column : m_columns)
        column->ArrangeVoices();
}

bool PitchPassHold::Owe(CMeasure* measure)
{
    PitchPassHold* hold = t_pitchPassHold;
    if (hold)
        pitchPassHoldAdd(hold->m_measures, hold->m_owedMeasures, measure);
    return hold != nullptr;
}

bool PitchPassHold::Owe(CVerticalEventChunk* column)
{
    PitchPassHold* hold = t_pitchPassHold;
    if (hold)
        pitchPassHoldAdd(hold->m_columns, hold->m_owedColumns, column);
    return hold != nullptr;
}

} // namespace vl
