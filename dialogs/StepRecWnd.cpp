/*
 * Turns keypad clicks, key presses and WM_COMMAND messages into OnStepCommand calls on the step
 * recorder. Each route first asks OwningRecorder, which follows the chain from playback window to
 * attached run, recorder and step keyboard; where a link is null, no command is given. OnNotify
 * serves the keypad's areas, and TranslateStepKey serves the keyboard and menu-style commands. A
 * WM_KEYDOWN has to pass through before its WM_CHAR, because m_swallowChar carries the decision
 * from one to the other.
 */
#include "dialogs/StepRecWnd.h"

#include "dialogs/StepKeypad.h"
#include "platform/msg/KeyState.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiRecorder.h"

namespace {

// Keys of the computer keyboard and their step commands (the Ctrl variant first).
constexpr struct
{
    UINT key;
    // True demands Ctrl; false matches whether Ctrl is held or not.
    bool ctrl;
    UINT command;
} kKeyCommands[] = {
    {13, false, 325},  {39, true, 327},   {39, false, 325},  {107, false, 327}, {37, true, 326},
    {37, false, 324},  {46, false, 323},  {110, false, 323}, {57, false, 315},  {105, false, 315},
    {96, false, 316},  {97, false, 317},  {98, false, 318},  {99, false, 319},  {100, false, 320},
    {101, false, 321}, {102, false, 322}, {103, false, 313}, {104, false, 314}, {106, false, 311},
    {109, false, 312}, {111, false, 310},
};

bool ctrlDown()
{
    // The held state is the top bit of a signed SHORT, hence the test for a negative value.
    return GetKeyState(VK_CONTROL) < 0;
}

} // namespace

CStepRecWnd::CStepRecWnd()
{
    Create(kTitle, kCheckText, vl::stepkeypad::kBitmap, FALSE);
    for (const vl::stepkeypad::Area& a : vl::stepkeypad::kAreas)
        GetBitmapControl().AddButton(a.left, a.top, a.right, a.bottom, a.command, a.key, a.ctrl ? 1 : 0);
}

UINT CStepRecWnd::CommandOfKey(UINT key, bool ctrl)
{
    // The first match wins, so a Ctrl row must stand before the plain row of the same key. Key 39
    // gives 327 with Ctrl; without it that row is skipped and the next gives 325.
    for (const auto& k : kKeyCommands)
        if (k.key == key && (!k.ctrl || ctrl))
            return k.command;
    return 0;
}

CMidiRecorder* CStepRecWnd::OwningRecorder()
{
    const CMidiPlayback* window = CMidiPlayback::Instance();
    const CMidiPlayRun* run = window ? window->GetAttachedRun() : nullptr;
    CMidiRecorder* recorder = run ? run->GetRecorder() : nullptr;
    return recorder && recorder->GetStepKeyboard() ? recorder : nullptr;
}

BOOL CStepRecWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && TranslateStepKey(*pMsg))
        return TRUE;
    return CCheckedWindow::PreTranslateMessage(pMsg);
}

BOOL CStepRecWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    CMidiRecorder* recorder = OwningRecorder();
    // The notification code is itself the command number. The base class still gets the message
    // afterwards, whether or not a command was given.
    if (header && header->code >= kFirstCommand && header->code <= kLastCommand && recorder &&
        recorder->GetStepKeyboard() == this)
        recorder->OnStepCommand(header->code);
    return CCheckedWindow::OnNotify(wParam, lParam, pResult);
}

bool TranslateStepKey(const MSG& msg)
{
    CMidiRecorder* recorder = CStepRecWnd::OwningRecorder();
    CStepRecWnd* window = recorder ? recorder->GetStepKeyboard() : nullptr;
    if (!window)
        return false;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP: {
        const bool ctrl = ctrlDown();
        const UINT key = UINT(msg.wParam);
        const UINT command = CStepRecWnd::CommandOfKey(key, ctrl);
        const bool down = msg.message == WM_KEYDOWN;
        // Only a key press gives a command: the character that follows it is the same key again.
        if (down)
            window->m_swallowChar = command != 0;
        if (!command)
            return false;
        window->GetBitmapControl().PressByKey(key, ctrl ? 1 : 0, down ? TRUE : FALSE);
        if (down)
            recorder->OnStepCommand(command);
        return true;
    }
    case WM_CHAR:
        if (!window->m_swallowChar)
            return false;
        // Cleared after one character, so a press swallows one WM_CHAR at most.
        window->m_swallowChar = false;
        return true;
    case WM_COMMAND: {
        const UINT id = LOWORD(msg.wParam);
        if (id < CStepRecWnd::kFirstCommand || id > CStepRecWnd::kLastCommand)
            return false;
        recorder->OnStepCommand(id);
        return true;
    }
    default:
        return false;
    }
}
