#pragma once
// CJobProgressDlg: a progress dialog that runs one job function on a worker thread and is the job's
// progress sink. Stages nest: each BeginStage(n) divides the current step of the enclosing stage into n
// steps, so code that knows nothing of its caller still moves the bar across exactly its share.
// A sink built without a job is never shown (the recognition's per-thread slots).

#include "app/ProgressDlg.h"
#include "host/ProgressSink.h"

#include <vector>

class CJobProgressDlg : public CProgressDlg, public IProgressSink
{
    DECLARE_DYNAMIC(CJobProgressDlg)
public:
    using JobFunction = int (*)(CJobProgressDlg* dialog, void* argument);

    explicit CJobProgressDlg(JobFunction job = nullptr, void* argument = nullptr);

    void Reset();
    // Main thread: runs the job on a worker under the modal dialog and returns the job's result.
    int RunJob();
    static DWORD JobProgressThreadProc(LPVOID dialog);

    void BeginStage(int n) override;
    void Step(int n) override;
    void EndStage() override;
    void SetStatusText(const CString& text) override;
    void SetStatusTextId(UINT id) override;
    CString GetStatusText() const override { return GetStatusLine(); }
    BOOL IsCancelled() const override { return CProgressDlg::IsCancelled(); }
    void UpdateAndPumpMessages();

    // One value the caller may hand to the job besides the argument (set before RunJob).
    void SetJobData(void* data) { m_pJobData = data; }
    void* GetJobData() const { return m_pJobData; }
    // Open sub-stages (0 at the top level).
    int GetStageDepth() const;

private:
    struct Stage
    {
        double position = 0.0;
        double stepSize = 1.0;
        double base = 0.0;
        int count = 1;
        int done = 0;
    };

    JobFunction m_job;
    void* m_pArgument;
    void* m_pJobData = nullptr;
    int m_nResult = 0;
    // Stages are written by the reporting thread and reset by others (a recognition resets its slots).
    mutable std::mutex m_stageMutex;
    Stage m_stage;
    std::vector<Stage> m_stack; // innermost last
};
