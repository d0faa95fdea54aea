/*
 * Release relinks the staves registered through Owe, provided end() returns true; when Owe returns
 * false, nothing was registered.
 */
#include "score/KeyRelinkHold.h"

#include "score/Staff.h"

namespace vl {

KeyRelinkHold::~KeyRelinkHold()
{
    Release();
}

void KeyRelinkHold::Release()
{
    if (!end())
        return;
    for (CStaff* staff : m_staves.firsts())
        staff->RelinkKeySignatures();
}

bool KeyRelinkHold::Owe(CStaff* staff)
{
    KeyRelinkHold* hold = live();
    if (hold)
        hold->m_staves.add(staff);
    return hold != nullptr;
}

} // namespace vl
