#pragma once
// vl::EventTimesHold: while one lives on a thread, a measure's event times are owed instead of computed
// each time a column of it takes, gives up or reorders its voices, or an element moves in it (without a
// hold, a move computes them at once). Its maker reads no times the owed work would change while it lives:
// a file's import reading a measure's notes, or a respacing (which keeps every measure's order, so the
// times stand). Released, every owed measure computes its times once, in the order they were first owed.
// A hold made while another lives on the thread leaves everything to the outer one.

#include "score/OwedList.h"
#include "score/ThreadHold.h"

class CMeasure;

namespace vl {

class EventTimesHold : public ThreadHold<EventTimesHold>
{
public:
    EventTimesHold() = default;
    ~EventTimesHold();

    // Computes what is owed and ends the hold (once; the destructor releases a hold still living).
    void Release();
    // True when a hold lives on this thread: the measure's times are then owed.
    static bool Owe(CMeasure* measure);

private:
    OwedList<CMeasure> m_measures;
};

} // namespace vl
