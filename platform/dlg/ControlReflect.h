#pragma once
// A control's own handling of the notifications it sends its parent. An entry ON_CONTROL_REFLECT(code, fn)
// in a control's message map runs fn when the control is about to send the parent WM_COMMAND with that
// code, and the parent then hears nothing of it; with ON_CONTROL_REFLECT_EX, fn returns whether it took
// the notification: FALSE lets it go on to the parent as well. A control class made of a standard control
// keeps its own behaviour this way (an in-place editor that applies its value when it loses the focus)
// without its parent having to know about it.

#include "platform/msg/CmdTarget.h"

// The message number the entries are filed under: never sent as a window message.
#define VL_WM_REFLECT_COMMAND (0xBC00 + WM_COMMAND)

// clang-format off
#define ON_CONTROL_REFLECT(code, fn)                                                                         \
    {VL_WM_REFLECT_COMMAND, static_cast<UINT>(code), 0, 0,                                                   \
     [](CCmdTarget* t, const vl::MsgCall&) -> LRESULT { VL_SELF(t)->fn(); return TRUE; }},
#define ON_CONTROL_REFLECT_EX(code, fn)                                                                      \
    {VL_WM_REFLECT_COMMAND, static_cast<UINT>(code), 0, 0,                                                   \
     [](CCmdTarget* t, const vl::MsgCall&) -> LRESULT { return VL_SELF(t)->fn() ? TRUE : FALSE; }},
// clang-format on
