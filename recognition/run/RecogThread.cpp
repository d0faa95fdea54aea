/*
 * Recognizes pages one after another for one slot until the manager has no more or the run stops.
 * The manager's lock is held while pages are taken, the shared result list changes and outcomes
 * are reported, and is released while a page is recognized. A page writes into a new entry of the
 * result list, which stays there on success and is removed on failure. When a failed attempt has
 * measured a skew, the page gets one more attempt on the turned image, into the same entry.
 */
#include "recognition/run/RecogThread.h"

#include "host/ProgressSink.h"
#include "host/QuestionSink.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogManager.h"
#include "recognition/run/RecogPageResult.h"

#include <mutex>

CRecogThread::CRecogThread(CRecogManager& manager, int slot)
    : m_manager(manager), m_slot(slot), m_recognizer(manager.GetQuestionSink())
{
}

CRecogThread::~CRecogThread() = default;

void CRecogThread::Work()
{
    // An exception ends as a false result instead of leaving this method; the lock in
    // RecognizePages is released as it unwinds.
    try {
        m_result = RecognizePages();
    } catch (...) {
        m_result = false;
    }
}

bool CRecogThread::Stop()
{
    // The abort goes through the shared manager, so other slots see it when they check before
    // taking their next page.
    m_manager.Abort();
    return false;
}

bool CRecogThread::ReportFailure(const TRecogPageJob& job)
{
    // After an abort the page is not listed as failed and no question is asked; false makes the
    // caller stop.
    if (m_manager.IsAborted())
        return false;
    m_manager.AddFailedPage(job);
    CString text, caption;
    text.LoadString(24596);
    text += RecogProgressText(job.path, job.pageNumber);
    if (const CString reason = RecogFailureText(job); !reason.IsEmpty())
        text += "\n\n" + reason;
    caption.LoadString(24597);
    IQuestionSink* questions = m_manager.GetQuestionSink();
    const int answer = questions ? questions->AskQuestion(text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION)
                                 : IQuestionSink::UnansweredResult(MB_OK);
    return answer == IDOK;
}

void CRecogThread::pageDone(const TRecogPageJob& job, bool recognized)
{
    // The calls in RecognizePages run with the manager's lock held. A first attempt that leads to
    // a second one is not reported, so the hook hears of the page once, with its final outcome.
    if (m_manager.m_afterPage)
        m_manager.m_afterPage(job, recognized);
}

bool CRecogThread::RecognizePages()
{
    CRecogResultList& results = m_manager.GetResults();
    // The mutex is recursive, so manager calls made while it is held may lock it again on this
    // thread.
    std::unique_lock<std::recursive_mutex> lock(m_manager.GetLock());
    m_manager.ResetThreadSlot(m_slot);
    IProgressSink* slot = m_manager.GetSlot(m_slot);
    TRecogPageJob job;
    bool retry = false, result = true, newPart = false;
    for (;;) {
        if (retry) {
            retry = false;
            // Takes the slope measured by the first attempt, so it has to run before skewSlope is
            // cleared further down.
            if (!m_manager.RetryPageRotated(job, job.skewSlope)) {
                // The turned page cannot be prepared: a failed page, never recognized on the old image.
                pageDone(job, false);
                m_current->ReleasePart();
                results.RemovePage(m_current);
                m_current = nullptr;
                if (!ReportFailure(job))
                    return Stop();
                result = true;
                continue;
            }
            // Stays set through the second attempt, where it clears firstAttempt and rules out a
            // third.
            retry = true;
        } else {
            if (m_manager.IsAborted())
                return false;
            const CRecogManager::Taken taken = m_manager.TakeNextPage(job, newPart);
            if (taken == CRecogManager::Taken::kEnd)
                return result;
            if (taken == CRecogManager::Taken::kUnprepared) {
                // Reported and skipped; like a group marker, it ends the part before it.
                newPart = true;
                pageDone(job, false);
                if (!ReportFailure(job))
                    return Stop();
                continue;
            }
            // Cleared only once a page has been taken, so the flag lasts over several unprepared
            // pages in a row.
            newPart = false;
            m_current = results.AddPage();
            if (!m_current)
                return false;
            m_current->SetQuestionSink(m_manager.GetPageQuestionSink());
            m_current->BeginPart();
            m_current->SetNewPart(job.newPart);
            m_current->SetRunPage(m_manager.NextRunPage());
        }
        const CString text = RecogProgressText(job.path, job.pageNumber);
        if (slot)
            slot->SetStatusText(text);
        job.firstAttempt = !retry;
        job.skewSlope = 0;
        // Released so that other slots can take pages and report while this one is busy
        // recognizing.
        lock.unlock();

        bool ok = false;
        try {
            if (m_manager.m_beforePage)
                m_manager.m_beforePage(job);
            ok = m_recognizer.RecognizePage(job, slot, *m_current);
        } catch (...) {
            // Whatever a page throws fails that page only.
            ok = false;
            // A slope left over from the broken attempt would start a retry below.
            job.skewSlope = 0;
            job.failure = EPageFailure::kError;
        }

        lock.lock();
        if (ok) {
            retry = false;
            pageDone(job, true);
            m_manager.CountPageDone();
            if (job.item)
                job.item->GetHolder().ClearImages();
            job.item = nullptr;
            m_current->ReleasePart();
            m_current = nullptr;
            result = true;
            continue;
        }
        // The slope is copied to measuredSkewSlope because skewSlope is set to 0 again before the
        // second attempt.
        if (job.skewSlope != 0 && !retry) {
            // One retry, on the page turned level.
            job.measuredSkewSlope = job.skewSlope;
            retry = true;
            result = true;
            continue;
        }
        retry = false;
        pageDone(job, false);
        if (job.item)
            job.item->GetHolder().ClearImages();
        // The part is released before the removal, because RemovePage destroys the result; the
        // pointer is cleared right after for the same reason.
        m_current->ReleasePart();
        results.RemovePage(m_current);
        m_current = nullptr;
        if (!ReportFailure(job))
            return Stop();
        result = true;
    }
}
