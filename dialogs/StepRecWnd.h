#pragma once
// CStepRecWnd: the on-screen keypad of step recording. Its keys and the matching keys of the computer
// keyboard (whatever window has the focus) become step commands for the step recorder that owns the
// window: note values, undo of the last step, beat and bar moves.

#include "dialogs/CheckedWindow.h"

class CMidiRecorder;

class CStepRecWnd : public CCheckedWindow
{
public:
    static constexpr UINT kTitle = 146, kCheckText = 145;
    static constexpr UINT kFirstCommand = 310, kLastCommand = 327;

    // Made hidden, with the keypad's areas; the "2" key (value 1) is selected.
    CStepRecWnd();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // The step command of a key with the Ctrl state; 0 for a key without one.
    static UINT CommandOfKey(UINT key, bool ctrl);
    // The step recorder that owns a step window now, or null.
    static CMidiRecorder* OwningRecorder();

private:
    friend bool TranslateStepKey(const MSG& msg);
    // Set by a key the keypad took: the character message that follows it is swallowed too.
    bool m_swallowChar = false;
};

// Offered every message the program takes: while a step window belongs to the active step recorder, a
// key press with a step command becomes that command (once: its character is swallowed), its release
// lets the keypad key go, and a WM_COMMAND of a step command is handed over. True when handled.
bool TranslateStepKey(const MSG& msg);
