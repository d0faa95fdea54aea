// The score view's selection and whole-score commands: beaming, flipping, splitting and aligning the
// selected music, voice numbers and default voices, half beams and articulations, auto beams and spacing
// over the selected measures, nudging the selected notes and rests, and resetting and normalizing the tempo.
#include "view/ScoreCursor.h"

#include "app/Velmora4Doc.h"
#include "elements/ArticulationSet.h"
#include "elements/UndoTransaction.h"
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

constexpr UINT IDS_BEAM_NOTES = 44016, IDS_FLIP_SELECTED_STEMS = 44092, IDS_SPLIT_VOICES = 44099,
               IDS_DEFAULT_VOICES = 44100, IDS_VERTICAL_ALIGNMENT = 44136, IDS_SWAP_STEMS = 44155,
               IDS_APPLY_AUTO_BEAMS = 44194, IDS_APPLY_AUTO_SPACE = 44195, IDS_SELECT_MEASURES_FIRST = 44196,
               IDS_HALF_BEAM_DIRECTION = 44197, IDS_DELETE_SELECTED_ARTICULATIONS = 44199,
               IDS_EDIT_SHAPE_AND_POSITION = 44090;

// The part's selection edit of that name, inside the step.
std::function<void(CPart&, CUndoTransaction*)> partEdit(void (CPart::*edit)(CUndoTransaction*))
{
    return [edit](CPart& part, CUndoTransaction* transaction) { (part.*edit)(transaction); };
}

} // namespace

void CScoreCursor::runSelectionStep(UINT nameId, bool dropSelection,
                                    const std::function<void(CPart&, CUndoTransaction*)>& edit)
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return;
    m_transaction->Begin(nameId);
    edit(*m_part, m_transaction);
    m_transaction->End();
    if (dropSelection)
        DropSelection(true);
    SyncWithScore();
}

void CScoreCursor::BeamSelection()
{
    runSelectionStep(IDS_BEAM_NOTES, true, partEdit(&CPart::BeamSelection));
}

bool CScoreCursor::FlipSelectedStems()
{
    ResetPosition();
    if (!m_part || !m_transaction)
        return false;
    m_transaction->Begin(IDS_FLIP_SELECTED_STEMS);
    const bool changed = m_part->ChangeSelectedStems(m_transaction);
    m_transaction->End();
    if (changed) {
        DropSelection(true);
        SyncWithScore();
    }
    return changed;
}

void CScoreCursor::SplitVoices()
{
    runSelectionStep(IDS_SPLIT_VOICES, true, partEdit(&CPart::SplitSelectedVerticalEvents));
}

void CScoreCursor::AlignVertically()
{
    runSelectionStep(IDS_VERTICAL_ALIGNMENT, true, partEdit(&CPart::MergeSelectedVerticalEvents));
}

void CScoreCursor::SwapStems()
{
    runSelectionStep(IDS_SWAP_STEMS, true, partEdit(&CPart::SwapSelectedVoiceNumbers));
}

void CScoreCursor::FlipHalfBeams()
{
    runSelectionStep(IDS_HALF_BEAM_DIRECTION, true, partEdit(&CPart::ToggleSelectedStemFlag));
}

void CScoreCursor::DeleteSelectedArticulations()
{
    // The stems keep their selection: a new mark can be put on them straight away.
    runSelectionStep(IDS_DELETE_SELECTED_ARTICULATIONS, false,
                     [](CPart& part, CUndoTransaction* transaction) {
                         part.ChangeSelectedArticulations(transaction, CArticulationSet());
                     });
}

void CScoreCursor::ResetVoices()
{
    runSelectionStep(IDS_DEFAULT_VOICES, true, [](CPart& part, CUndoTransaction* transaction) {
        part.ResetVoices(transaction);
        rebuildFirstColumn(part.GetSystemManager(), transaction);
    });
}

void CScoreCursor::NudgeSelection(int steps, int staves)
{
    runSelectionStep(IDS_EDIT_SHAPE_AND_POSITION, false,
                     [steps, staves](CPart& part, CUndoTransaction* transaction) {
                         part.NudgeSelection(transaction, steps, staves);
                     });
}

bool CScoreCursor::applyToSelectedMeasures(UINT nameId, bool (CScore::*apply)(CUndoTransaction&))
{
    ResetPosition();
    if (!m_score || !m_transaction)
        return false;
    m_transaction->Begin(nameId);
    const bool any = (m_score->*apply)(*m_transaction);
    if (!any)
        AfxMessageBox(IDS_SELECT_MEASURES_FIRST);
    // Beams and spacing move what the other bars of the line hold: two passes settle the rows.
    m_score->Repaginate(nullptr);
    m_score->Repaginate(nullptr);
    m_transaction->End();
    SyncWithScore();
    return any;
}

bool CScoreCursor::ApplyAutoBeaming()
{
    return applyToSelectedMeasures(IDS_APPLY_AUTO_BEAMS, &CScore::ApplyAutoBeams);
}

bool CScoreCursor::ApplyAutoSpacing()
{
    return applyToSelectedMeasures(IDS_APPLY_AUTO_SPACE, &CScore::ApplyAutoSpacing);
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
        if (CDocument* doc = m_view ? m_view->GetDocument() : nullptr)
            doc->UpdateAllViews(nullptr, 0, nullptr);
        // The next operation finds its way again from the score.
        m_generation = 0;
    }
    return changed;
}
