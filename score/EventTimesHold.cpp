#include "score/EventTimesHold.h"

#include "score/Measure.h"

namespace vl {
namespace {

thread_local EventTimesHold* t_eventTimesHold = nullptr;

} // namespace

EventTimesHold::EventTimesHold()
{
    if (t_eventTimesHold)
        return;
    t_eventTimesHold = this;
    m_active = true;
}

EventTimesHold::~EventTimesHold()
{
    Release();
}

void EventTimesHold::Release()
{
    if (!m_active)
        return;
    m_active = false;
    t_eventTimesHold = nullptr;
    for (CMeasure* measure : m_measures.firsts())
        measure->ComputeEventTimes();
}

bool EventTimesHold::Owe(CMeasure* measure)
{
    EventTimesHold* hold = t_eventTimesHold;
    if (hold)
        hold->m_measures.add(measure);
    return hold != nullptr;
}

} // namespace vl
