#include "app/Splash.h"

#include "app/StartupIds.h"
#include "platform/wnd/WindowMessageMap.h"

BEGIN_MESSAGE_MAP(CSplash, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

bool CSplash::Show()
{
    if (!Create(IDD_SPLASH, nullptr))
        return false;
    ShowWindow(SW_SHOW);
    // Showing sizes the window by its template; the picture's own size and place come after.
    MoveWindow(0, 0, kWidth, kHeight);
    UpdateWindow();
    return true;
}

void CSplash::Close()
{
    if (!GetSafeHwnd())
        return;
    KillTimer(kTimerId);
    DestroyWindow();
}

BOOL CSplash::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTimer(kTimerId, kTimerPeriod, nullptr);
    return TRUE;
}

void CSplash::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kTimerId)
        Close();
}
