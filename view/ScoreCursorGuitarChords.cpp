// Guitar chord symbols put in and changed through the guitar chord dialog: a new chord starts from the
// last chord used and stands on a column of the bar, an existing one starts from its own definition.

#include "view/ScoreCursor.h"

#include "dialogs/chords/GuchMainDlg.h"
#include "elements/GuitarChordChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/ScoreHost.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "view/Velmora4View.h"

namespace {

constexpr UINT IDS_INSERT_GUITAR_CHORD = 44066;

} // namespace

bool CScoreCursor::runGuitarChordDialog(const CGuitarChordChunk& start, CGuitarChordChunk& chosen)
{
    if (!m_transaction)
        return false;
    IScoreHost* host = m_score ? m_score->GetDocument() : nullptr;
    CGuchMainDlg dlg(m_view, host ? host->GetDocumentSettings() : nullptr);
    dlg.GetChord().Assign(start);
    if (dlg.DoModal() != IDOK)
        return false;
    chosen.Assign(dlg.GetChord());
    return true;
}

void CScoreCursor::EditGuitarChord(CGuitarChordChunk& chord)
{
    CGuchMainDlg::ClearLastChordMarker();
    CGuitarChordChunk chosen;
    if (!runGuitarChordDialog(chord, chosen))
        return;
    beginStep(IDS_INSERT_GUITAR_CHORD);
    // The chord keeps its place: a click anywhere on its diagram would otherwise move it by the offset.
    chord.ChangeChord(m_transaction, chosen.GetChord(), chosen.GetDisplayMode());
    endStep();
    SyncWithScore();
}

void CScoreCursor::InsertGuitarChordAt(LONG x, std::uint32_t position, bool hidden)
{
    CGuitarChordChunk chosen;
    if (!runGuitarChordDialog(CGuchMainDlg::LastChordUsed(), chosen))
        return;
    CMeasure* measure = nullptr;
    std::uint32_t at = 0;
    CVerticalEventChunk* event =
        FindMeasurePosition(x, measure, at) ? measure->FindNearestVerticalEvent(at, 0) : nullptr;
    beginStep(IDS_INSERT_GUITAR_CHORD);
    if (event)
        if (CGuitarChordChunk* chord =
                CGuitarChordChunk::CreateInMeasure(m_transaction, measure, event->GetPosition())) {
            chord->ChangeVisibility(m_transaction, hidden);
            chord->ChangePitchPosition(m_transaction, position);
            chord->ChangeChord(m_transaction, chosen.GetChord(), chosen.GetDisplayMode());
        }
    endStep();
    SyncWithScore();
}
