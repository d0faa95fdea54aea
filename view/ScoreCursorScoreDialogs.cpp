// The score view's commands that run a dialog over the whole score or part: the header, go to, empty
// pages at the end, the format job and the unify job. Each asks its dialog, then changes the score in one
// undo step; Cancel changes nothing.

#include "view/ScoreCursor.h"

#include "dialogs/ScoreCommandRequest.h"
#include "edit/PartCommands.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

#include <algorithm>

void CScoreCursor::EditScoreHeader()
{
    ResetPosition();
    if (!m_part || !m_score || !m_transaction)
        return;
    if (const auto header =
            vl::dialogs::ScoreCommandRequest(m_view).header(vl::edit::headerOf(*m_score, *m_part))) {
        vl::edit::changeHeader(editContext(), *m_part, *header);
        if (m_view)
            m_view->RemeasureTexts();
    }
    SyncWithScore();
}

void CScoreCursor::RunGoToDialog()
{
    if (!ResetPosition() || !m_part || !m_page || !m_line)
        return;
    const CSystemManager& grid = m_part->GetSystemManager();
    const CSystem* first = grid.GetSystem(0);
    const CSystem* last = grid.GetSystem(grid.GetSystemCount() - 1);
    const CSystem* lineFirst = m_line->GetFirstSystem();
    vl::dialogs::GoToRange range;
    range.lower = {1, 1, first ? first->GetBarNumber() : 1};
    range.upper = {GetPartCount(), std::max(m_score->GetPageCount(), 1), last ? last->GetBarNumber() : 1};
    range.current = {m_partIndex + 1, m_pageIndex + 1, lineFirst ? lineFirst->GetBarNumber() : 1};
    // A new window needs the document's template to make its frame.
    CDocument* document = m_view ? m_view->CView::GetDocument() : nullptr;
    CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    range.offerNewView = docTemplate != nullptr;
    const auto choice = vl::dialogs::ScoreCommandRequest(m_view).goTo(range);
    if (!choice)
        return;
    CScoreCursor* target = this;
    if (choice->newView && docTemplate) {
        CFrameWnd* frame = docTemplate->CreateNewFrame(document, m_view->GetParentFrame());
        if (frame) {
            docTemplate->InitialUpdateFrame(frame, document, TRUE);
            if (auto* view = dynamic_cast<CVelmora4View*>(frame->GetActiveView()))
                target = view->GetCursor();
        }
    }
    if (target)
        target->GoTo(choice->kind, choice->number);
}

void CScoreCursor::AddEmptyPages()
{
    if (!ResetPosition() || !m_part || !m_page || !m_line || !m_transaction)
        return;
    const auto pages = vl::dialogs::ScoreCommandRequest(m_view).emptyPages(
        {m_page->GetLineCount(), m_line->GetSystemCount()});
    if (!pages)
        return;
    vl::edit::addEmptyPages(editContext(), *m_part, pages->lines, pages->measures);
    SyncWithScore();
}

void CScoreCursor::RunFormatScore()
{
    if (!ResetPosition() || !m_part || !m_line || !m_row || !m_transaction)
        return;
    const auto choices = vl::dialogs::ScoreCommandRequest(m_view).formatScore(
        vl::edit::formatStartOf(*m_score, *m_part, *m_line, *m_row));
    if (!choices)
        return;
    runBusy([&](IProgressSink* progress) { FormatScoreJob(progress, *choices); });
    SyncWithScore();
}

void CScoreCursor::FormatScoreJob(IProgressSink* progress, const vl::edit::FormatChoices& choices)
{
    if (m_part && m_transaction)
        vl::edit::formatScore(editContext(), *m_part, choices, progress);
}

void CScoreCursor::RunUnifyScore()
{
    if (!ResetPosition() || !m_part || !m_transaction)
        return;
    const auto choice = vl::dialogs::ScoreCommandRequest(m_view).unifyScore();
    if (!choice)
        return;
    runBusy([&](IProgressSink* progress) { UnifyScoreJob(progress, *choice); });
    SyncWithScore();
}

void CScoreCursor::UnifyScoreJob(IProgressSink* progress, const vl::dialogs::UnifyChoice& choice)
{
    if (!m_part || !m_transaction)
        return;
    vl::edit::UnifyChoices choices = choice.choices;
    if (choice.spacing)
        choices.spacingReference = choice.spacingFromFirstSystem || !m_line
                                       ? m_part->GetSystemManager().GetSystem(0)
                                       : m_line->GetFirstSystem();
    vl::edit::unifyScore(editContext(), *m_part, choices, progress);
}
