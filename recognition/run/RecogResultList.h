#pragma once
// The page results of a run, in the order their pages were taken (page order), and what becomes of
// them: appended to the target score in that order, every object renumbered, the score finished.

#include "recognition/run/RecogPageJob.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRecogPageResult;
class CScore;
class IProgressSink;

class CRecogResultList
{
public:
    CRecogResultList(CScore* target, std::uint32_t runOption);
    ~CRecogResultList();
    CRecogResultList(const CRecogResultList&) = delete;
    CRecogResultList& operator=(const CRecogResultList&) = delete;

    // A new page result at the end; null when it cannot be made.
    CRecogPageResult* AddPage();
    void RemovePage(CRecogPageResult* result);
    int GetCount() const { return static_cast<int>(m_results.size()); }
    CRecogPageResult* GetAt(int i) const;
    // Appends every page score to the target in list order (the first page, and every page that
    // starts a new part, as a new part; the others merged into the last part), then gives every object
    // of the target a fresh id from the document's counter. False without pages.
    bool CommitToScore();
    void FinishScore(IProgressSink* progress);
    bool SumStatistics(TRecogSummary& summary) const;
    CScore* GetTarget() const { return m_target; }

private:
    std::vector<std::unique_ptr<CRecogPageResult>> m_results;
    CScore* m_target;
    std::uint32_t m_runOption;
};
