// The score view's selection and whole-score commands: beaming, flipping, splitting and aligning the
// selected music, voice numbers and default voices, half beams and articulations, auto beams and spacing
// over the selected measures, nudging the selected notes and rests, and resetting and normalizing the tempo.
#include "view/ScoreCursor.h"

#include "edit/SelectionCommands.h"
#include "platform/dlg/MessageBox.h"
#include "platform/wnd/Cursor.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "view/Velmora4View.h"

#include <functional>

namespace {

constexpr UINT IDS_SELECT_MEASURES_FIRST = 44196;

// The part's selection edit of that kind.
std::function<void(const vl::edit::CEditContext&, CPart&)> selectionEdit(vl::edit::SelectionEdit edit)
{
    return [edit](const vl::edit::CEditContext& context, CPart& part) {
        vl::edit::editSelection(context, part, edit);
    };
}

} // namespace

void CScoreCursor::runSelectionStep(bool dropSelection,
                                    const std::function<void(const vl::edit::CEditContext&, CPart&)>& edit)
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return;
    edit(editContext(), *m_part);
    if (dropSelection)
        DropSelection(true);
    SyncWithScore();
}

void CScoreCursor::BeamSelection()
{
    runSelectionStep(true, selectionEdit(vl::edit::SelectionEdit::beam));
}

bool CScoreCursor::FlipSelectedStems()
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return false;
    const bool changed = vl::edit::flipSelectedStems(editContext(), *m_part);
    if (changed) {
        DropSelection(true);
        SyncWithScore();
    }
    return changed;
}

void CScoreCursor::SplitVoices()
{
    runSelectionStep(true, selectionEdit(vl::edit::SelectionEdit::splitVoices));
}

void CScoreCursor::AlignVertically()
{
    runSelectionStep(true, selectionEdit(vl::edit::SelectionEdit::alignVertically));
}

void CScoreCursor::SwapStems()
{
    runSelectionStep(true, selectionEdit(vl::edit::SelectionEdit::swapStems));
}

void CScoreCursor::FlipHalfBeams()
{
    runSelectionStep(true, selectionEdit(vl::edit::SelectionEdit::flipHalfBeams));
}

void CScoreCursor::DeleteSelectedArticulations()
{
    // The stems keep their selection: a new mark can be put on them straight away.
    runSelectionStep(false, selectionEdit(vl::edit::SelectionEdit::deleteArticulations));
}

void CScoreCursor::ResetVoices()
{
    runSelectionStep(true, vl::edit::resetVoices);
}

void CScoreCursor::NudgeSelection(int steps, int staves)
{
    runSelectionStep(false, [steps, staves](const vl::edit::CEditContext& context, CPart& part) {
        vl::edit::nudgeSelection(context, part, steps, staves);
    });
}

bool CScoreCursor::applyToSelectedMeasures(bool (*apply)(const vl::edit::CEditContext&))
{
    ResetPosition();
    if (!m_score || !m_transaction)
        return false;
    const bool any = apply(editContext());
    if (!any)
        AfxMessageBox(IDS_SELECT_MEASURES_FIRST);
    SyncWithScore();
    return any;
}

bool CScoreCursor::ApplyAutoBeaming()
{
    return applyToSelectedMeasures(vl::edit::applyAutoBeams);
}

bool CScoreCursor::ApplyAutoSpacing()
{
    return applyToSelectedMeasures(vl::edit::applyAutoSpacing);
}

bool CScoreCursor::ResetTempo()
{
    ResetPosition();
    if (!m_score || !m_transaction)
        return false;
    // The score's own step, "Edit tempo".
    const bool changed = m_score->DeleteUnsetTempoMarks(*m_transaction);
    if (changed)
        RelayoutPageRows();
    return changed;
}

bool CScoreCursor::NormalizeTempo(double fraction)
{
    ResetPosition();
    if (!m_score || !m_transaction)
        return false;
    // The score's own step, "Edit tempo"; every measure of every part is visited meanwhile.
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const bool changed = m_score->CompressTempos(*m_transaction, fraction);
    SetCursor(previous);
    if (changed) {
        RelayoutPageRows();
        if (m_view)
            m_view->UpdateAllDocumentViews();
        // The next operation finds its way again from the score.
        Invalidate();
    }
    return changed;
}
