#pragma once
// CRecogManager: one recognition run. It starts one recognition thread per progress slot; each thread
// takes the next page of the page list under the manager's lock, prepares its image and recognizes it
// outside the lock into a page result of its own. When every thread has ended, the results are
// appended to the target score in page order, renumbered and finished.
//
// The lock guards the page list, the result list, the progress counters and texts, the preparation of
// page images and the questions asked meanwhile. Questions go through the question sink (the user's
// answers to the resolution questions hold for the run); nothing here makes a window.

#include "recognition/run/RecogNoticesOnce.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogResultList.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CRecogList;
class CRecogThread;
class CScore;
class IProgressSink;
class IQuestionSink;
class IRecognitionProgress;

class CRecogManager
{
public:
    static constexpr UINT kTextSetting = 515;
    static constexpr UINT kTupletsSetting = 517;

    CRecogManager(CRecogList* list, CScore* target, std::uint32_t runOption);
    ~CRecogManager();
    CRecogManager(const CRecogManager&) = delete;
    CRecogManager& operator=(const CRecogManager&) = delete;

    void SetQuestionSink(IQuestionSink* questions)
    {
        m_questions = questions;
        m_pageNotices.SetTarget(questions);
    }
    IQuestionSink* GetQuestionSink() const { return m_questions; }
    // What the page results ask through: each notice once per run.
    IQuestionSink* GetPageQuestionSink() { return m_questions ? &m_pageNotices : nullptr; }
    // The whole run, one thread per slot of the progress (one without). True when a page was committed.
    bool Run(IRecognitionProgress* progress);
    bool GetSummary(TRecogSummary& summary) const;
    // The user answered "Rescan" to a resolution question during the run.
    bool IsRescanRequested() const { return m_rescanRequested.load(); }
    // Seconds the last run spent putting the page results into the score and finishing its parts.
    double GetFinishSeconds() const { return m_finishSeconds; }
    // The pages that failed, in the order they were reported (path, page, reason and measured skew).
    const std::vector<TRecogPageJob>& GetFailedPages() const { return m_failedPages; }
    // For the threads, with the lock held: a failed page is kept for the run's end.
    void AddFailedPage(const TRecogPageJob& job);

    // For the threads, with the lock held.
    enum class Taken { kPage, kEnd, kUnprepared };
    // The next page of the list, prepared: kPage; kEnd at the end of the list or after "Rescan";
    // kUnprepared for a page whose image cannot be made ready (the job names it).
    Taken TakeNextPage(TRecogPageJob& job, bool newPart);
    bool RetryPageRotated(TRecogPageJob& job, int slope);
    bool PreparePageImage(TRecogPageJob& job);
    void ResetThreadSlot(int slot);
    void CountPageDone();
    bool IsAborted() const;
    void Abort();
    IProgressSink* GetSlot(int slot) const;
    std::recursive_mutex& GetLock() { return m_lock; }
    CRecogResultList& GetResults() { return m_results; }
    // Numbers the pages as they are taken: 1, 2, ...
    int NextRunPage() { return ++m_runPages; }

    // Runs on the recognition thread before each page is recognized, outside the lock (tests slow or
    // break a page with it).
    std::function<void(const TRecogPageJob&)> m_beforePage;
    // Runs with the lock held once a page is done with: recognized (true), failed or not prepared (false).
    std::function<void(const TRecogPageJob&, bool)> m_afterPage;

private:
    int Ask(const CString& text, const CString& first, const CString& second);

    CRecogList* m_list;
    CRecogResultList m_results;
    IRecognitionProgress* m_progress = nullptr;
    IQuestionSink* m_questions = nullptr;
    CRecogNoticesOnce m_pageNotices;
    std::recursive_mutex m_lock;
    std::atomic<bool> m_rescanRequested{false};
    // -1 not asked yet, 1 rescale, 0 do not.
    std::atomic<int> m_rescaleAnswer{-1};
    std::atomic<bool> m_aborted{false};
    int m_runPages = 0;
    double m_finishSeconds = 0.0;
    std::vector<TRecogPageJob> m_failedPages;
};
