/*
 * Owe registers a measure with whichever hold live() returns; Release computes the registered
 * ones, but only when end() returns true.
 */
#include "score/EventTimesHold.h"

#include "score/Measure.h"

namespace vl {

EventTimesHold::~EventTimesHold()
{
    Release();
}

void EventTimesHold::Release()
{
    if (!end())
        return;
    for (CMeasure* measure : m_measures.firsts())
        measure->ComputeEventTimes();
}

bool EventTimesHold::Owe(CMeasure* measure)
{
    EventTimesHold* hold = live();
    if (hold)
        hold->m_measures.add(measure);
    return hold != nullptr;
}

} // namespace vl
