// The cursor's commands on the whole part and score.

#include "view/ScoreCursor.h"

#include "dialogs/ScoreCommandRequest.h"
#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "edit/PartCommands.h"
#include "edit/SelectionCommands.h"
#include "edit/StructureCommands.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LineStaff.h"
#include "view/BusyJob.h"
#include "view/Velmora4View.h"

int CScoreCursor::documentPrefInt(UINT id, int fallback) const
{
    // The fallback answers for each missing link: no score, no host, no settings or no
    // preferences. Once preferences exist, their value is returned as it is.
    IScoreHost* host = m_score ? m_score->GetDocument() : nullptr;
    const IPropertiesOwner* document = host ? host->GetDocumentSettings() : nullptr;
    return document && document->GetPreferences() ? document->GetPrefInt(id) : fallback;
}

void CScoreCursor::ApplyPageTemplatesJob(IProgressSink* progress, const CPageTemplateSet& templates,
                                         bool keepWidths, bool allParts)
{
    if (m_part && m_score)
        vl::edit::applyPageTemplates(editContext(), *m_part, templates, keepWidths, allParts, progress);
}

bool CScoreCursor::RunPageSetup()
{
    ResetPosition();
    if (!m_part || !m_score || !m_transaction)
        return true;
    // The dialog opens with keep-widths on when the document has no preferences: the fallback 1 is
    // compared with 0 and gives true.
    const auto setup = vl::dialogs::ScoreCommandRequest(m_view).pageSetup(
        m_part->GetPageTemplates(), m_score->GetPartCount(), documentPrefInt(kPrefKeepLineWidths, 1) != 0);
    if (!setup)
        return true;
    // The job borrows setup by reference, so it has to finish before this method returns, and
    // before the pages are rebuilt below.
    vl::view::BusyJob(m_view).run([&](IProgressSink* progress) {
        ApplyPageTemplatesJob(progress, setup->templates, setup->keepWidths, setup->allParts);
    });
    m_score->Repaginate(nullptr);
    ResetPosition();
    // A false result is kept for an answer that has applied set; no answer and missing objects
    // return true.
    return !setup->applied;
}

bool CScoreCursor::RunDrumTrackDialog()
{
    ResetPosition();
    return m_score && m_transaction && EditAutomaticDrumTrack(editContext(), m_view);
}

bool CScoreCursor::InsertPartAbove()
{
    ResetPosition();
    return InsertPart(m_partIndex);
}

bool CScoreCursor::InsertPartBelow()
{
    ResetPosition();
    return InsertPart(m_partIndex + 1);
}

bool CScoreCursor::InsertPart(int index)
{
    ResetPosition();
    // An index equal to the part count is allowed and appends: with 3 parts, InsertPartBelow on
    // the last one (index 2) asks for 3.
    if (!m_score || !m_transaction || index < 0 || index > m_score->GetPartCount())
        return false;
    const auto made = vl::dialogs::ScoreCommandRequest(m_view).newPart(*m_score);
    if (!made)
        return false;
    const auto page =
        vl::edit::insertPart(editContext(), index, made->settings, made->layout, made->templates);
    // A part that could not be made (or laid out) leaves the cursor where it was.
    if (!page)
        return false;
    // The indices have to name the new part before Refresh looks the position up from them.
    m_partIndex = index;
    SetIndices(*page, 0, 0);
    if (Refresh())
        ScrollToLine(0, nullptr);
    return true;
}

void CScoreCursor::SelectEntireStaff(int, int)
{
    ResetPosition();
    clearPartMarks(true, false);
    m_selection.reset();
    if (m_score)
        vl::edit::clearMarks(*m_score, false, true);
    // The staff to select comes from the row under the cursor, found by the refresh above; with no
    // row, the old selection is still dropped.
    if (m_row)
        SelectAll(m_row->GetStaffIndex());
}
