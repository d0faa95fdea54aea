// The score view's commands that run a dialog over the whole score or part: the header, go to, empty
// pages at the end, the format job and the unify job. Each asks its dialog, then changes the score in one
// undo step; Cancel changes nothing.

#include "view/ScoreCursor.h"

#include "dialogs/ScoreCommandRequest.h"
#include "edit/PartCommands.h"
#include "score/Part.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "view/AnotherWindow.h"
#include "view/BusyJob.h"
#include "view/Velmora4View.h"

// Runs the dialogs that act on a whole score or part and carries out what they return. Each
// command first resets the position and leaves if something it needs is missing, so no dialog
// opens without a target. The request object returns an empty result on Cancel, which ends the
// command before any edit. Format and unify then run their edit through a BusyJob that supplies
// the progress sink, while header and empty pages call the edit layer directly. The editing
// commands finish with SyncWithScore; go to only moves a cursor and needs no transaction.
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
    // Made before the dialog because its possible() decides whether the dialog may offer a new
    // view; the window itself is opened only after that choice.
    const vl::view::AnotherWindow another(m_view);
    vl::dialogs::GoToRange range =
        vl::dialogs::ScoreCommandRequest::goToRangeOf(*m_score, *m_part, *m_line, m_partIndex, m_pageIndex);
    range.offerNewView = another.possible();
    const auto choice = vl::dialogs::ScoreCommandRequest(m_view).goTo(range);
    if (!choice)
        return;
    // Without a new view, or when none could be opened, this cursor does the move. If a view was
    // opened, its own cursor moves and this one stays where it was.
    CVelmora4View* view = choice->newView ? another.open() : nullptr;
    if (CScoreCursor* target = view ? view->GetCursor() : this)
        target->GoTo(choice->kind, choice->number);
}

void CScoreCursor::AddEmptyPages()
{
    if (!ResetPosition() || !m_part || !m_page || !m_line || !m_transaction)
        return;
    // The dialog starts from the current layout: the line count of this page and the system count
    // of this line.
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
    // The choices are captured by reference, so the job has to be done before this method returns.
    // The sync waits until after the job, when the new layout is there.
    vl::view::BusyJob(m_view).run([&](IProgressSink* progress) { FormatScoreJob(progress, *choices); });
    SyncWithScore();
}

// The body of the job started by RunFormatScore. It tests part and transaction again, so it does
// nothing if called without them.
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
    vl::view::BusyJob(m_view).run([&](IProgressSink* progress) { UnifyScoreJob(progress, *choice); });
    SyncWithScore();
}

// The choice is turned into a place in the part only here, inside the job, from the current part
// and line. RunUnifyScore does not test m_line, which goes along as a plain pointer.
void CScoreCursor::UnifyScoreJob(IProgressSink* progress, const vl::dialogs::UnifyChoice& choice)
{
    if (m_part && m_transaction)
        vl::edit::unifyScore(editContext(), *m_part, choice.at(*m_part, m_line), progress);
}
