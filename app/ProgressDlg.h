#pragma once
// CProgressDlg: the modal "Please Wait" dialog of a long operation. The job, on another thread, writes the
// position and the status line; a 500 ms timer on the dialog's thread shows them with the elapsed, remaining
// and total time. The dialog stays off the screen until its first tick, so a short job never flashes a
// window, and it ends at the first tick after the job has said it is done.

#include "app/JobEndSignal.h"
#include "platform/dlg/Dialog.h"
#include "platform/thread/Thread.h"

#include <atomic>
#include <mutex>

class CProgressDlg : public CDialog
{
    DECLARE_DYNAMIC(CProgressDlg)
public:
    enum { IDD = 309 };
    // Control ids shared with the recognition's dialog.
    enum : UINT {
        IDC_PROGRESS = 2042,
        IDC_ELAPSED = 2049,
        IDC_REMAINING = 2050,
        IDC_TOTAL = 2051,
        IDC_STATUS = 2052,
    };
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kTimerPeriod = 500;

    explicit CProgressDlg(CWnd* pParent = nullptr);

    // Any thread. Cancel only marks the dialog: the job decides when to return.
    void Cancel() { m_cancelled.store(true); }
    BOOL IsCancelled() const { return m_cancelled.load(); }
    double GetPosition() const { return m_position.load(); }
    void SetPosition(double position) { m_position.store(position); }
    // Set by the job's thread after it has stored its result; cleared when a job starts.
    void SetDone(bool done = true);
    BOOL IsDone() const { return m_done.ended(); }
    void SetStatusLine(const CString& text);
    CString GetStatusLine() const;

    // The bar position (0..1000) of a progress position; positions past either end stop at the end.
    static int barPosition(double position);
    // "hh:mm:ss".
    static CString formatClock(DWORD seconds);
    // The three clocks after `elapsedMs` at `position`; total and remaining change only once the position
    // is above 0.01, so neither a division by zero nor a wild first estimate reaches the user.
    static void computeClocks(double position, DWORD elapsedMs, CString& elapsed, CString& remaining,
                              CString& total);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    // Brings the window onto the screen once (the first tick of a job still running).
    void showNow();
    DECLARE_MESSAGE_MAP()

    DWORD m_startTick;
    CString m_strElapsed;
    CString m_strRemaining;
    CString m_strTotal;
    CString m_strStatus; // the dialog thread's copy of the status line

private:
    std::atomic<double> m_position{0.0};
    vl::JobEndSignal m_done;
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_statusMutex;
    CString m_status;
};

namespace vl {
// Runs `work(context)` on a new worker thread while `dialog` runs modally on this thread, and returns once
// both have ended. The work must make the dialog end (its done flag) when it returns. Where no window may
// be made (a worker thread, or the dialog's template is missing) the work runs here without a dialog.
void runWithModalDialog(CDialog& dialog, UINT templateId, LPTHREAD_START_ROUTINE work, void* context);
} // namespace vl
