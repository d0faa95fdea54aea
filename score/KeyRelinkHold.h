#pragma once
// vl::KeyRelinkHold: while one lives on a thread, a staff's key signature links are owed instead of
// relinked along the whole staff for every key signature put into one of its measures (a transposition
// gives every measure of its staves a key signature of its own). Released, every owed staff relinks
// once, in the order first owed. A hold made while another lives on the thread leaves everything to the
// outer one.

#include "score/OwedList.h"
#include "score/ThreadHold.h"

class CStaff;

namespace vl {

class KeyRelinkHold : public ThreadHold<KeyRelinkHold>
{
public:
    KeyRelinkHold() = default;
    ~KeyRelinkHold();

    // Relinks what is owed and ends the hold (once; the destructor releases a hold still living).
    void Release();
    // True when a hold lives on this thread: the staff's relink is then owed.
    static bool Owe(CStaff* staff);

private:
    OwedList<CStaff> m_staves;
};

} // namespace vl
