/*
 * Runs a job on a worker thread while a modal dialog reports on it. The two sides meet only in
 * shared state: the job stores a position, a status line and a done flag, and the dialog's timer
 * polls them, so none of the setters touches a control. Each tick refreshes the bar and clocks,
 * then either brings the window onto the screen or, once the flag is set, ends the dialog.
 * Cancelling raises a flag too, and the dialog stays until the job returns.
 */
#include "app/ProgressDlg.h"

#include "platform/dlg/ProgressCtrl.h"
#include "platform/msg/WindowHandles.h"
#include "platform/thread/Clock.h"
#include "platform/thread/KernelObjects.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CProgressDlg, CDialog)

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(CWnd* pParent) : CDialog(IDD, pParent), m_startTick(GetTickCount()) {}

// The text is shared between the job and the dialog's thread, so it is replaced under the lock;
// the next tick picks it up.
void CProgressDlg::SetStatusLine(const CString& text)
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_status = text;
}

void CProgressDlg::SetDone(bool done)
{
    if (done)
        m_done.signal();
    else
        m_done.reset();
}

// The copy is made before the lock is released, so a caller never sees a half-written line.
CString CProgressDlg::GetStatusLine() const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_status;
}

// The fraction is cut, not rounded: 0.4567 gives 456, and 1000 is reached only at 1.0 or above.
int CProgressDlg::barPosition(double position)
{
    if (!(position > 0.0)) // also NaN
        return 0;
    return position >= 1.0 ? 1000 : static_cast<int>(position * 1000.0);
}

// 3725 seconds give "01:02:05". Hours are not wrapped into days, so 100 hours simply take a third
// digit.
CString CProgressDlg::formatClock(DWORD seconds)
{
    CString s;
    s.Format("%02i:%02i:%02i", static_cast<int>(seconds / 3600), static_cast<int>((seconds % 3600) / 60),
             static_cast<int>(seconds % 60));
    return s;
}

// With 30 seconds gone at position 0.25 the total is 30 / 0.25 = 120 seconds, so 90 remain.
void CProgressDlg::computeClocks(double position, DWORD elapsedMs, CString& elapsed, CString& remaining,
                                 CString& total)
{
    const DWORD s = elapsedMs / 1000;
    elapsed = formatClock(s);
    // Leaves the caller's remaining and total texts as they were.
    if (!(position > 0.01))
        return;
    // A job that steps past its count does not make the remaining time negative.
    const DWORD t = std::max(s, static_cast<DWORD>(static_cast<double>(s) / std::min(position, 1.0)));
    total = formatClock(t);
    remaining = formatClock(t - s);
}

BOOL CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS)))
        bar->SetRange32(0, 1000);
    SetTimer(kTimerId, kTimerPeriod);
    m_done.watch(GetSafeHwnd(), kTimerId);
    // The modal loop is about to show the window: it stays modal but off the screen until the first tick.
    if (widget())
        widget()->setAttribute(Qt::WA_DontShowOnScreen, true);
    return TRUE;
}

// The off-screen attribute doubles as the "not shown yet" mark, so later ticks return at once.
void CProgressDlg::showNow()
{
    QWidget* w = widget();
    if (!w || !w->testAttribute(Qt::WA_DontShowOnScreen))
        return;
    w->setAttribute(Qt::WA_DontShowOnScreen, false);
    // Qt already counts the off-screen window as visible, and show() on a visible widget does
    // nothing; hiding it first makes the show real.
    if (w->isVisible())
        w->hide();
    w->show();
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ELAPSED, m_strElapsed);
    DDX_Text(pDX, IDC_REMAINING, m_strRemaining);
    DDX_Text(pDX, IDC_TOTAL, m_strTotal);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
}

void CProgressDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kTimerId)
        return;
    const double position = GetPosition();
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS)))
        bar->SetPos(barPosition(position));
    // Time counts from the dialog's construction. The unsigned difference stays right when the
    // tick count wraps around once.
    computeClocks(position, GetTickCount() - m_startTick, m_strElapsed, m_strRemaining, m_strTotal);
    m_strStatus = GetStatusLine();
    UpdateData(FALSE);
    if (!IsDone())
        showNow();
    else
        EndDialog(0);
}

// The base class is not called, since it would end the dialog while the job still runs.
void CProgressDlg::OnCancel()
{
    Cancel();
    if (CWnd* button = GetDlgItem(IDCANCEL))
        button->EnableWindow(FALSE);
}

namespace vl {

void runWithModalDialog(CDialog& dialog, UINT templateId, LPTHREAD_START_ROUTINE work, void* context)
{
    if (!isMainThread() || !Resources::instance().dialog(templateId)) {
        work(context);
        return;
    }
    HANDLE thread = CreateThread(nullptr, 0, work, context, 0, nullptr);
    if (!thread) {
        work(context);
        return;
    }
    dialog.DoModal();
    // Normally the work has ended already; if the dialog could not be made it is still running, and the
    // user interface must stay alive for any question it hands to this thread.
    while (WaitForSingleObject(thread, 10) == WAIT_TIMEOUT)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Reached only after the thread has ended, so `context` may live on the caller's stack.
    CloseHandle(thread);
}

} // namespace vl
