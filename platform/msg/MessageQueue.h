#pragma once
// The main thread's message queue and the Win32 calls around it. Any thread may post (including a 1 ms
// timer thread): posting never blocks on the main thread, never calls the receiver and allocates nothing;
// it fails for a window that no longer exists or when the queue is full. Messages reach their windows
// on the main thread in the order they were posted.
//
// The user-interface side installs a waker (told, from any thread, that the queue has become non-empty)
// and a wait hook (run by GetMessage on the main thread while the queue is empty), so that posted messages
// are delivered from every loop: the toolkit's own, modal loops and GetMessage loops.

#include "platform/msg/Messages.h"

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once. Main thread only; from another thread it returns 0 and logs.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) the first queued message for `hwnd` (null: any) whose number
// lies in [filterMin, filterMax] (both 0: any). Callable from any thread.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits for a message; 0 when it is WM_QUIT. Main thread.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Character messages come from the toolkit already, so there is nothing to translate: returns FALSE.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);
DWORD GetMessageTime();

namespace vl {

constexpr size_t kMessageQueueCapacity = 65536;

using MessageWaker = void (*)();
using MessageWaitHook = void (*)();
using PreTranslateHook = BOOL (*)(MSG* msg);

void setMessageWaker(MessageWaker waker);
void setMessageWaitHook(MessageWaitHook hook);
// The application's pre-translation (accelerators, PreTranslateMessage chains); TRUE consumes.
void setPreTranslateHook(PreTranslateHook hook);

// One step of a message loop: pre-translation, then dispatch.
void processMessage(MSG& msg);
// Processes the messages queued now (not those they post in turn); returns how many.
size_t pumpPostedMessages();
size_t postedMessageCount();
// True while GetMessage waits on the main thread: the toolkit's waker must then leave the queue to it.
bool insideGetMessage();

// Where the mouse was last seen, in screen coordinates; stamped on posted messages.
void noteCursorPos(int x, int y);
POINT lastCursorPos();

} // namespace vl
