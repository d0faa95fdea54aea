// The score view's clipboard and selection commands: copy and cut into the program's music clipboard,
// paste at a column, a barline, an event or a point, and "Delete selection".
#include "view/ScoreCursor.h"

#include "dialogs/commands/DialogPaste.h"
#include "edit/ClipboardCommands.h"
#include "edit/SelectionCommands.h"
#include "elements/UndoTransaction.h"
#include "images/ui/ImageClipboard.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreClipboard.h"
#include "score/ScoreSelection.h"
#include "view/Velmora4View.h"

CScoreClipboard& CScoreCursor::GetScoreClipboard()
{
    static CScoreClipboard clipboard;
    static const bool hooked = (clipboard.SetOptionsDialog(CDialogPaste::AskBeforePaste), true);
    (void)hooked;
    return clipboard;
}

void CScoreCursor::CopySelectionToClipboards()
{
    ResetPosition();
    // Selections in several parts copy nothing.
    if (m_selection && m_score)
        vl::edit::copySelection(GetScoreClipboard(), *m_score);
    if (m_selection)
        CopyAsBitmap(CRect(m_selection->GetBandCorners()));
    DropSelection(true);
    RepaintView();
}

bool CScoreCursor::CopyAsBitmap(const CRect& rect)
{
    if (!m_view)
        return false;
    m_renderingForExport = true;
    const bool done =
        PutDrawingOnClipboard(*m_view, rect, [this](CDC& dc, const CRect& band) { Draw(&dc, &band); });
    m_renderingForExport = false;
    return done;
}

void CScoreCursor::CutSelection()
{
    ResetPosition();
    const bool copied = m_selection && m_score && vl::edit::copySelection(GetScoreClipboard(), *m_score);
    // Nothing that did not reach the clipboard is deleted.
    if (copied)
        DeleteSelection();
}

void CScoreCursor::DeleteSelection()
{
    ResetPosition();
    if (!m_score || !m_transaction)
        return;
    vl::edit::deleteSelection(editContext());
    DropSelection(true);
    m_score->Repaginate(nullptr);
    ResetPosition();
    RepaintView();
}

void CScoreCursor::forgetSelectionForRebuild()
{
    // A paste rebuilds the part: the selection's measures and areas go with the old one, unmarked.
    if (!GetScoreClipboard().HasFragment())
        return;
    m_band.forgetAll();
}

void CScoreCursor::dropStaleSelection()
{
    // The undo of a paste, or its redo, reads the part back in place: its objects are new ones.
    if (m_score && !vl::edit::namesOnlyLiveObjects(*m_score, {m_selection.get()}))
        m_band.forgetAll();
}

bool CScoreCursor::pasteAt(const vl::edit::PastePlace& place, bool replace)
{
    if (!m_part || !m_transaction)
        return false;
    forgetSelectionForRebuild();
    const bool done = vl::edit::paste(editContext(), GetScoreClipboard(), *m_part, place, replace);
    if (done) {
        m_part = nullptr;
        Refresh();
        SyncWithScore();
        RepaintView();
    }
    return done;
}

bool CScoreCursor::PasteAtColumn(int columnIndex, bool replace)
{
    ResetPosition();
    return pasteAt({.column = columnIndex}, replace);
}

bool CScoreCursor::PasteAtElement(CChunk* element, bool replace)
{
    // Full pages are for looking at the layout: the music is not edited there.
    if (HasSavedViewState())
        return false;
    ResetPosition();
    const std::optional<vl::edit::PastePlace> place =
        element && m_part ? vl::edit::pastePlaceAt(*m_part, *element) : std::nullopt;
    return place && pasteAt(*place, replace);
}

bool CScoreCursor::PasteAtPoint(LONG x, bool replace)
{
    if (HasSavedViewState() || !m_transaction)
        return false;
    const vl::view::MeasureHit hit = measureAt(x);
    return hit.measure && pasteAt({.measure = hit.measure, .time = hit.time}, replace);
}
