#pragma once
// CSplash: the picture shown at the screen's top-left corner while the program starts. It closes itself
// after three seconds, or earlier when start-up is ready to show the main window. Its owner keeps the
// object; only the window goes.

#include "platform/dlg/Dialog.h"

class CSplash : public CDialog
{
public:
    static constexpr UINT kTimerId = 2;
    static constexpr UINT kTimerPeriod = 3000;
    static constexpr int kWidth = 454, kHeight = 548;

    // Shows the splash modelessly; false when its window cannot be made.
    bool Show();
    // Stops the timer and destroys the window, if it still exists.
    void Close();

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()
};
