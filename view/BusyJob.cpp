/*
 * Runs a job between setting and clearing the busy flag of the view's document. The std::function
 * form goes through the function pointer form, so both share the flag handling and the choice
 * between dialog and direct call.
 */
#include "view/BusyJob.h"

#include "app/JobProgressDlg.h"
#include "view/Velmora4View.h"

namespace vl::view {

namespace {

// Clears the document's busy flag on every way out of a job.
class BusyJobScope
{
public:
    explicit BusyJobScope(CVelmora4View* view) : m_view(view)
    {
        if (m_view)
            m_view->SetDocumentBusy(true);
    }
    ~BusyJobScope()
    {
        if (m_view)
            m_view->SetDocumentBusy(false);
    }
    BusyJobScope(const BusyJobScope&) = delete;
    BusyJobScope& operator=(const BusyJobScope&) = delete;

private:
    CVelmora4View* m_view;
};

} // namespace

int BusyJob::run(JobFunction job, void* argument) const
{
    // Declared before the dialog and so destroyed after it: the flag clears last.
    BusyJobScope busy(m_view);
    if (m_view && m_view->GetSafeHwnd()) {
        CJobProgressDlg dialog(job, argument);
        return dialog.RunJob();
    }
    return job(nullptr, argument);
}

void BusyJob::run(const std::function<void(IProgressSink*)>& job) const
{
    // The lambda captures nothing, as conversion to JobFunction requires; the callable travels
    // through argument instead.
    run(
        [](CJobProgressDlg* progress, void* argument) {
            (*static_cast<const std::function<void(IProgressSink*)>*>(argument))(progress);
            return TRUE;
        },
        const_cast<std::function<void(IProgressSink*)>*>(&job));
}

} // namespace vl::view
