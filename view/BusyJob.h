#pragma once
// A long job on the score (a format, a staff properties change, a line width kept across the part): it
// runs on a worker under the progress dialog while the view's document is marked busy, so that the views
// paint their wait display meanwhile. Without a view window the job runs at once with no progress sink.

#include <functional>

class CJobProgressDlg;
class CVelmora4View;
class IProgressSink;

namespace vl::view {

class BusyJob
{
public:
    using JobFunction = int (*)(CJobProgressDlg* progress, void* argument);

    explicit BusyJob(CVelmora4View* view) : m_view(view) {}

    // The job's result; the document is no longer busy however the job ends.
    int run(JobFunction job, void* argument) const;
    void run(const std::function<void(IProgressSink*)>& job) const;

private:
    CVelmora4View* m_view;
};

} // namespace vl::view
