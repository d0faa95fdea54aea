#pragma once
// vl::PitchPassHold: while one lives on a thread (a file's loading finishing its objects, a transposition
// moving every head of its measures), a measure's pitch pass and a column's voice arrangement are owed
// instead of run each time a chord asks for them. Released, the hold runs every owed measure's pass once,
// in the order they were first asked for, and then arranges every owed column's voices once, over the
// pitches now final. A hold made while another lives on the thread leaves everything to the outer one.

#include "score/OwedList.h"
#include "score/ThreadHold.h"

class CMeasure;
class CVerticalEventChunk;

namespace vl {

class PitchPassHold : public ThreadHold<PitchPassHold>
{
public:
    PitchPassHold() = default;
    ~PitchPassHold();

    // Runs what is owed and ends the hold (once; the destructor releases a hold still living).
    void Release();
    // True when a hold lives on this thread: the measure's pass (the column's arrangement) is then owed.
    static bool Owe(CMeasure* measure);
    static bool Owe(CVerticalEventChunk* column);

private:
    OwedList<CMeasure> m_measures;
    OwedList<CVerticalEventChunk> m_columns;
};

} // namespace vl
