/*
 * Owns the page results of a recognition run and turns them into the finished score. Pages are
 * added and removed while recognition runs; CommitToScore then merges their scores into the target
 * and renumbers it, and FinishScore does the closing work on the target inside one undo
 * transaction. The target is a plain pointer that is not deleted here, and both steps do nothing
 * without it.
 */
#include "recognition/run/RecogResultList.h"

#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "host/settings/PropertiesOwner.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"

#include <algorithm>
#include <new>

CRecogResultList::CRecogResultList(CScore* target, std::uint32_t runOption)
    : m_target(target), m_runOption(runOption)
{
}

CRecogResultList::~CRecogResultList() = default;

CRecogPageResult* CRecogResultList::AddPage()
{
    // Making the result and growing the vector can both run out of memory; either way the list
    // keeps its former contents. The returned pointer survives later growth, since the vector
    // moves only the owning pointers.
    try {
        m_results.push_back(
            std::make_unique<CRecogPageResult>(m_target ? m_target->GetDocument() : nullptr, m_runOption));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_results.back().get();
}

void CRecogResultList::RemovePage(CRecogPageResult* result)
{
    // Erasing destroys the result, so the caller's pointer is dead afterwards. A pointer that is
    // not in the list changes nothing.
    const auto found = std::find_if(m_results.begin(), m_results.end(),
                                    [result](const auto& held) { return held.get() == result; });
    if (found != m_results.end())
        m_results.erase(found);
}

CRecogPageResult* CRecogResultList::GetAt(int i) const
{
    return i >= 0 && i < GetCount() ? m_results[std::size_t(i)].get() : nullptr;
}

bool CRecogResultList::CommitToScore()
{
    if (m_results.empty() || !m_target)
        return false;
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // Linking from the bottom needs a settings object that holds 0; without program settings it is
    // off.
    const bool fromBottom = settings && settings->GetSettingInt(CRecogPageResult::kPartLinkingSetting) == 0;
    bool first = true;
    for (const auto& result : m_results) {
        m_target->MergeRecognizedPage(*result->GetPageScore(), first || result->IsNewPart(), fromBottom);
        first = false;
    }
    CScoreObjectList list;
    // Collected after the last merge, so that the objects of the merged pages get new ids too.
    m_target->AppendToList(list);
    CIdAssigner ids;
    ids.SetCounter(m_target->GetIdCounter());
    ids.AssignNewIds(list);
    m_target->UpdatePartIds();
    return true;
}

void CRecogResultList::FinishScore(IProgressSink* progress)
{
    if (!m_target)
        return;
    CUndoTransaction transaction(m_target->GetDocument(), nullptr, m_target->GetIdCounter());
    transaction.SetScoreOverride(m_target);
    transaction.Begin(0);
    if (progress)
        progress->BeginStage(1);
    m_target->FinishRecognizedParts(m_runOption, progress);
    if (progress) {
        progress->Step(1);
        progress->EndStage();
    }
    m_target->UpdatePartsAfterRecognition(transaction);
    m_target->Repaginate(nullptr);
    transaction.End();
}

bool CRecogResultList::SumStatistics(TRecogSummary& summary) const
{
    // The summary is cleared first, so a caller's earlier sums are lost, and a list without pages
    // gives an empty summary and still true.
    summary = TRecogSummary();
    for (const auto& result : m_results)
        result->AddToSummary(summary);
    return true;
}
