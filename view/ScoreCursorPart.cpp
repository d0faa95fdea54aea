// The cursor's commands on the whole part and score.

#include "view/ScoreCursor.h"

#include "dialogs/NewEmfDlg.h"
#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "elements/UndoTransaction.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

bool CScoreCursor::RunDrumTrackDialog()
{
    ResetPosition();
    return m_score && m_transaction && EditAutomaticDrumTrack(*m_score, *m_transaction, m_view);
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
    if (!m_score || !m_transaction || index < 0 || index > m_score->GetPartCount())
        return false;
    CNewEmfDlg dialog(m_view);
    if (dialog.RunForNewPart(*m_score) != IDOK)
        return false;
    CPart* part =
        m_score->InsertPartFromSettings(index, *m_transaction, dialog.m_settings, dialog.m_layout, dialog.m_pageSet);
    CLayoutPage* first = part ? part->GetFirstPage() : nullptr;
    const int pageIndex = first ? first->GetScorePageIndex() : -1;
    // A part that could not be made (or laid out) leaves the cursor where it was.
    if (pageIndex < 0)
        return false;
    m_partIndex = index;
    m_pageIndex = pageIndex;
    m_lineIndex = 0;
    m_rowIndex = 0;
    m_generation = 0;
    if (Refresh())
        ScrollToLine(0, nullptr);
    return true;
}

void CScoreCursor::SelectEntireStaff(int, int)
{
    ResetPosition();
    if (m_selection) {
        clearPartMarks(true, false);
        m_selection.reset();
    }
    clearPartMarks(true, false);
    if (m_score)
        for (int i = 0; i < m_score->GetPartCount(); ++i)
            if (const CPart* part = m_score->GetPart(i))
                clearMarksOf(*part, false, true);
    clearPartMarks(false, true);
    if (m_row)
        SelectAll(m_row->GetStaffIndex());
}
