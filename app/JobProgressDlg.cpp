#include "app/JobProgressDlg.h"

#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowHandles.h"

IMPLEMENT_DYNAMIC(CJobProgressDlg, CProgressDlg)

// The members start as Reset leaves them; the constructor pumps no messages.
CJobProgressDlg::CJobProgressDlg(JobFunction job, void* argument) : m_job(job), m_pArgument(argument) {}

void CJobProgressDlg::Reset()
{
    {
        std::lock_guard<std::mutex> lock(m_stageMutex);
        m_stage = Stage{};
        m_stack.clear();
    }
    SetStatusText("");
}

int CJobProgressDlg::RunJob()
{
    if (!m_job)
        return 0;
    SetDone(false);
    vl::runWithModalDialog(*this, IDD, JobProgressThreadProc, this);
    return m_nResult;
}

DWORD CJobProgressDlg::JobProgressThreadProc(LPVOID dialog)
{
    auto* self = static_cast<CJobProgressDlg*>(dialog);
    self->m_nResult = self->m_job(self, self->m_pArgument);
    self->SetDone();
    return 0;
}

void CJobProgressDlg::BeginStage(int n)
{
    {
        std::lock_guard<std::mutex> lock(m_stageMutex);
        m_stack.push_back(m_stage);
        // A stage of no steps would divide by zero; it takes its parent's step in one.
        const int count = n > 0 ? n : 1;
        m_stage.stepSize /= count;
        m_stage.count = count;
        m_stage.done = 0;
        m_stage.base = m_stage.position;
    }
    UpdateAndPumpMessages();
}

void CJobProgressDlg::Step(int n)
{
    {
        std::lock_guard<std::mutex> lock(m_stageMutex);
        m_stage.done += n;
    }
    UpdateAndPumpMessages();
}

void CJobProgressDlg::EndStage()
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    // Closing a stage that was never opened leaves the top level as it is.
    if (m_stack.empty())
        return;
    m_stage = m_stack.back();
    m_stack.pop_back();
}

void CJobProgressDlg::SetStatusText(const CString& text)
{
    SetStatusLine(text);
    UpdateAndPumpMessages();
}

void CJobProgressDlg::SetStatusTextId(UINT id)
{
    CString text;
    text.LoadString(id);
    SetStatusText(text);
}

int CJobProgressDlg::GetStageDepth() const
{
    std::lock_guard<std::mutex> lock(m_stageMutex);
    return static_cast<int>(m_stack.size());
}

void CJobProgressDlg::UpdateAndPumpMessages()
{
    double position;
    {
        std::lock_guard<std::mutex> lock(m_stageMutex);
        m_stage.position = m_stage.done * m_stage.stepSize + m_stage.base;
        position = m_stage.position;
    }
    SetPosition(position);
    // Windows live on the main thread only; a worker has no messages of its own to dispatch.
    if (vl::isMainThread())
        vl::pumpPostedMessages();
}
