#pragma once
// CMultithreadProgressDlg: the progress dialog of a recognition. One overall bar for the pages, and one bar
// with a status line per recognition thread; each thread reports into its own slot sink (a CJobProgressDlg
// that is never shown). The job runs on a worker thread; the recognition threads it starts count the
// finished pages. Unlike CProgressDlg this dialog shows itself at once.

#include "app/JobEndSignal.h"
#include "app/JobProgressDlg.h"
#include "host/RecognitionProgress.h"

#include <memory>
#include <vector>

class CProgressCtrl;
class CStatic;

class CMultithreadProgressDlg : public CDialog, public IRecognitionProgress
{
    DECLARE_DYNAMIC(CMultithreadProgressDlg)
public:
    enum { IDD = 25005 };
    enum : UINT {
        IDC_GROUP = 2100,
        IDC_FIRST_SLOT_BAR = 2043, // + slot index
    };
    // Pixels of one slot row: a status line above a bar, each 20 high.
    static constexpr int kRowHeight = 50;

    using JobFunction = int (*)(CMultithreadProgressDlg* dialog, void* argument);

    CMultithreadProgressDlg(int threads, int totalPages, JobFunction job, void* argument);
    ~CMultithreadProgressDlg() override;

    // Main thread: runs the job on a worker under the modal dialog and returns the job's result.
    int Run();
    static DWORD MultithreadProgressThreadProc(LPVOID dialog);

    // Any thread.
    void ResetOverall();
    void ResetSlot(int i) override;
    void SetStatusTextId(UINT id) override;
    CString GetStatusLine() const;
    BOOL IsAborted() const override { return m_aborted.load(); }
    void Abort() override;
    int GetSlotCount() const override { return static_cast<int>(m_slots.size()); }
    // Slot sink i, or null for an index out of range.
    CJobProgressDlg* GetSlot(int i) const override;
    void SetTotalPages(int pages) { m_totalPages.store(pages); }
    int GetTotalPages() const { return m_totalPages.load(); }
    // Counted by the recognition threads after each recognized page.
    void PageFinished() override { m_pagesFinished.fetch_add(1); }
    void RestartPages(int done, int total) override;
    int GetPagesFinished() const { return m_pagesFinished.load(); }
    DWORD GetPageResultOption() const { return m_pageResultOption; }
    void SetPageResultOption(DWORD option) { m_pageResultOption = option; }
    // Overall progress: finished pages plus the parts of the pages in work, over the total (0 while the
    // total is not positive).
    double GetOverallPosition() const;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void layOutSlots();

    JobFunction m_job;
    void* m_pArgument;
    int m_nResult = 0;
    DWORD m_pageResultOption = 0;
    std::atomic<int> m_totalPages;
    std::atomic<int> m_pagesFinished{0};
    std::atomic<DWORD> m_startTick;
    vl::JobEndSignal m_done;
    std::atomic<bool> m_aborted{false};
    mutable std::mutex m_statusMutex;
    CString m_status;

    std::vector<std::unique_ptr<CJobProgressDlg>> m_slots;
    std::vector<std::unique_ptr<CProgressCtrl>> m_bars;
    std::vector<std::unique_ptr<CStatic>> m_lines;
    CString m_strElapsed;
    CString m_strRemaining;
    CString m_strTotal;
    CString m_strStatus;
};
