#pragma once
// CRecogThread: one recognition thread of a run. It owns a page recognizer and loops: take the next
// page under the manager's lock, recognize it outside the lock into a new page result, count or report
// it, until no page is left or the run is stopped. Nothing thrown out of a page ends the loop: the page
// is reported as failed.

#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/Thread.h"

class CRecogManager;
class CRecogPageResult;

class CRecogThread : public CThread
{
public:
    CRecogThread(CRecogManager& manager, int slot);
    ~CRecogThread() override;

    void Work() override;
    // The page loop; false when the run was stopped.
    bool RecognizePages();
    bool GetResult() const { return m_result; }

private:
    // Reports a failed page (which page, why, and what to do about it); false when the run is to stop
    // (aborted, or Cancel).
    bool ReportFailure(const TRecogPageJob& job);
    bool Stop();
    // Tells the manager's listener the page is done with.
    void pageDone(const TRecogPageJob& job, bool recognized);

    CRecogManager& m_manager;
    int m_slot;
    CPageRecognizer m_recognizer;
    CRecogPageResult* m_current = nullptr;
    bool m_result = false;
};
