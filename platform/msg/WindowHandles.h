#pragma once
// Window handles. A handle names a live window until it is destroyed and is never given out again in
// the same run, so a message posted to a window that has since gone is recognised and refused. Checking a
// handle is lock-free and safe from any thread; creating, destroying and resolving windows happen on the
// main thread.

#include "platform/core/Types.h"

namespace vl {

// What a handle leads to: the window's message procedure.
class MessageTarget
{
public:
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageTarget() = default;
};

// A new handle for `target`; null when all handle slots are in use.
HWND registerWindow(MessageTarget* target);
void unregisterWindow(HWND hwnd);
// The target of a live handle, or null. Main thread only.
MessageTarget* windowTarget(HWND hwnd);

// The thread that runs the windows (the one that loaded the library).
bool isMainThread();

} // namespace vl

BOOL IsWindow(HWND hwnd);
