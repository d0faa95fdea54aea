/*
 * Runs a job on a worker thread under a modal dialog that polls its progress. The job's side
 * reports page counts through atomics, the status text through a mutex-guarded string and page
 * progress through the slots. The timer handler reads them, redraws bars and clocks, and closes
 * the dialog once the job has ended. Cancelling just marks the job as aborted, so the dialog stays
 * open until the job returns.
 */
#include "app/MultithreadProgressDlg.h"

#include "platform/dlg/ControlStyles.h"
#include "platform/dlg/ProgressCtrl.h"
#include "platform/dlg/Static.h"
#include "platform/thread/Clock.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QWidget>

#include <algorithm>

IMPLEMENT_DYNAMIC(CMultithreadProgressDlg, CDialog)

BEGIN_MESSAGE_MAP(CMultithreadProgressDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMultithreadProgressDlg::CMultithreadProgressDlg(int threads, int totalPages, JobFunction job, void* argument)
    : CDialog(IDD, nullptr), m_job(job), m_pArgument(argument), m_totalPages(totalPages),
      m_startTick(GetTickCount())
{
    // The slots exist before the job starts and their number stays fixed, so GetSlot() needs no
    // lock.
    for (int i = 0; i < threads; ++i)
        m_slots.push_back(std::make_unique<CJobProgressDlg>());
}

CMultithreadProgressDlg::~CMultithreadProgressDlg() = default;

int CMultithreadProgressDlg::Run()
{
    if (!m_job)
        return 0;
    m_done.reset();
    vl::runWithModalDialog(*this, IDD, MultithreadProgressThreadProc, this);
    return m_nResult;
}

DWORD CMultithreadProgressDlg::MultithreadProgressThreadProc(LPVOID dialog)
{
    auto* self = static_cast<CMultithreadProgressDlg*>(dialog);
    // The result is stored before the signal, since the dialog may close as soon as the signal is
    // seen and Run() then reads m_nResult.
    self->m_nResult = self->m_job(self, self->m_pArgument);
    self->m_done.signal();
    return 0;
}

void CMultithreadProgressDlg::ResetOverall()
{
    m_startTick.store(GetTickCount());
}

void CMultithreadProgressDlg::RestartPages(int done, int total)
{
    m_pagesFinished.store(done);
    m_totalPages.store(total);
    ResetOverall();
}

void CMultithreadProgressDlg::ResetSlot(int i)
{
    if (CJobProgressDlg* slot = GetSlot(i))
        slot->Reset();
}

void CMultithreadProgressDlg::SetStatusTextId(UINT id)
{
    CString text;
    text.LoadString(id);
    // The text is loaded before the lock is taken, so GetStatusLine() waits for no more than an
    // assignment.
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_status = text;
}

CString CMultithreadProgressDlg::GetStatusLine() const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_status;
}

void CMultithreadProgressDlg::Abort()
{
    for (auto& slot : m_slots)
        slot->Cancel();
    // Set last: a thread that sees IsAborted() finds Cancel() already called on every slot.
    m_aborted.store(true);
}

CJobProgressDlg* CMultithreadProgressDlg::GetSlot(int i) const
{
    return i >= 0 && i < GetSlotCount() ? m_slots[static_cast<size_t>(i)].get() : nullptr;
}

double CMultithreadProgressDlg::GetOverallPosition() const
{
    const int total = m_totalPages.load();
    if (total <= 0)
        return 0.0;
    double overall = static_cast<double>(m_pagesFinished.load()) / total;
    // With 4 pages, 1 finished and one slot at 0.5, the sum is 0.25 + 0.125 = 0.375.
    for (const auto& slot : m_slots)
        overall += slot->GetPosition() / total;
    return overall;
}

BOOL CMultithreadProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetTimer(CProgressDlg::kTimerId, CProgressDlg::kTimerPeriod);
    m_done.watch(GetSafeHwnd(), CProgressDlg::kTimerId);
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(CProgressDlg::IDC_PROGRESS)))
        bar->SetRange32(0, 1000);
    layOutSlots();
    return TRUE;
}

void CMultithreadProgressDlg::layOutSlots()
{
    CWnd* group = GetDlgItem(IDC_GROUP);
    if (!group || !widget())
        return;
    // Two slots give 100: the controls under the group move down by 100, the window grows by 100
    // and moves up by 50.
    const int grow = kRowHeight * GetSlotCount();
    CRect box;
    group->GetWindowRect(&box);
    ScreenToClient(&box);

    // What lies below the rows (clocks, their labels, Cancel) moves down by the rows' height.
    for (CWnd* child : children()) {
        CRect r;
        child->GetWindowRect(&r);
        ScreenToClient(&r);
        if (child != group && r.top >= box.bottom)
            child->MoveWindow(r.left, r.top + grow, r.Width(), r.Height());
    }
    group->MoveWindow(box.left, box.top, box.Width(), box.Height() + grow);
    // The window grows by as much, half above and half below.
    QWidget* w = widget();
    w->setFixedSize(w->width(), w->height() + grow);
    w->move(w->x(), w->y() - grow / 2);

    // Row 0 has its text 20 to 40 pixels below the group's top and its bar at 40 to 60; row 1 lies
    // 50 lower.
    for (int i = 0; i < GetSlotCount(); ++i) {
        const CRect barRect(box.left + 10, box.top + 40 + kRowHeight * i, box.right - 10,
                            box.top + 60 + kRowHeight * i);
        auto bar = std::make_unique<CProgressCtrl>();
        bar->Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, barRect, this,
                    IDC_FIRST_SLOT_BAR + static_cast<UINT>(i));
        bar->SetRange32(0, 1000);
        m_bars.push_back(std::move(bar));
        auto line = std::make_unique<CStatic>();
        CRect lineRect = barRect;
        lineRect.OffsetRect(0, -20);
        line->Create("", WS_CHILD | WS_VISIBLE | SS_LEFT, lineRect, this);
        m_lines.push_back(std::move(line));
    }
}

void CMultithreadProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, CProgressDlg::IDC_ELAPSED, m_strElapsed);
    DDX_Text(pDX, CProgressDlg::IDC_REMAINING, m_strRemaining);
    DDX_Text(pDX, CProgressDlg::IDC_TOTAL, m_strTotal);
    DDX_Text(pDX, CProgressDlg::IDC_STATUS, m_strStatus);
}

void CMultithreadProgressDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != CProgressDlg::kTimerId)
        return;
    // There are no bars or lines when layOutSlots() returned early, so the loop stops at the
    // shortest list.
    for (size_t i = 0; i < m_slots.size() && i < m_bars.size() && i < m_lines.size(); ++i) {
        m_bars[i]->SetPos(CProgressDlg::barPosition(m_slots[i]->GetPosition()));
        m_lines[i]->SetWindowText(m_slots[i]->GetStatusText());
    }
    const double overall = GetOverallPosition();
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(CProgressDlg::IDC_PROGRESS)))
        bar->SetPos(CProgressDlg::barPosition(overall));
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps around.
    CProgressDlg::computeClocks(overall, GetTickCount() - m_startTick.load(), m_strElapsed, m_strRemaining,
                                m_strTotal);
    m_strStatus = GetStatusLine();
    UpdateData(FALSE);
    // Checked after the redraw, so the last figures are shown before the dialog closes.
    if (m_done.ended())
        EndDialog(0);
    else
        ShowWindow(SW_SHOW);
}

// Does not call the base handler, which would end the dialog while the worker still uses it. The
// disabled button shows that the request was taken; OnTimer() closes the dialog when the job ends.
void CMultithreadProgressDlg::OnCancel()
{
    Abort();
    if (CWnd* button = GetDlgItem(IDCANCEL))
        button->EnableWindow(FALSE);
}
