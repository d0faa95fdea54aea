/*
 * Shows a whole part as a grid, one row per track and one cell per measure, with the notes as
 * small bars scaled to each track's own key range. Updates reach the grid through
 * BuildMeasureRects, which refreshes the key ranges before cells are filled by FillMeasureRect.
 * Mouse actions in the row header work on whole tracks, and the rest goes to the base class. Edits
 * pass through runEdit, which puts the change, the instrument or score follow-up and the undo step
 * in a fixed order before the document's views rebuild.
 */
#include "midiedit/MidiOverView.h"

#include "app/AppIds.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMeasureRebuild.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/QuantizeParams.h"
#include "elements/UndoTransaction.h"
#include "dialogs/midi/MidiPasteDialog.h"
#include "dialogs/midi/MidiTrackDialog.h"
#include "dialogs/midi/MidiVelocityDurationDialog.h"
#include "midiedit/InstrumentColor.h"
#include "midiedit/MidiClipboard.h"
#include "midiedit/MidiEditCommands.h"
#include "midiedit/MidiMeasureRect.h"
#include "midiedit/MidiRect.h"
#include "midiedit/MidiViewOpener.h"
#include "platform/gdi/DC.h"
#include "platform/msg/CmdUI.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CMidiOverView, CMidiViewBase)

namespace {
enum : UINT {
    ID_SELECT_ALL = 57642,
    ID_DELETE_TRACK = 22460,
    ID_NEXT_PAGE = 32808,
    ID_PREV_PAGE = 32807,
    IDS_SNAP_NOTES = 44198,
    ID_PASTE_SPECIAL = 22457,
    ID_VELOCITIES_DURATIONS = 22465,
    IDS_UNDO_CUT = 44183,
    IDS_UNDO_PASTE = 44093,
    IDS_UNDO_VELOCITIES_DURATIONS = 44200,
};
// Damaged tie or sequence links could form a ring: walks along them stop after this many notes.
constexpr int kMaxLinkWalk = 4096;

// The note a walk reaches next: along the tie, else (as written) along the sequence.
CMidiNote* linkedNote(const CMidiNote* note, bool forward, bool editLayer)
{
    CMidiNote* tied = forward ? note->GetTieNext() : note->GetTiePrev();
    if (tied || !editLayer)
        return tied;
    return forward ? note->GetSequenceNext() : note->GetSequencePrev();
}
} // namespace

// A range handler is given the command id, so ranges of a single id let one OnEditCommand serve
// all the edit commands. ID_EDIT_COPY and ID_EDIT_CUT are neighbouring ids and share a range.
BEGIN_MESSAGE_MAP(CMidiOverView, CMidiViewBase)
ON_WM_CREATE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_COMMAND(ID_SELECT_ALL, OnSelectAll)
ON_COMMAND(ID_DELETE_TRACK, OnDeleteTrack)
ON_UPDATE_COMMAND_UI(ID_DELETE_TRACK, OnUpdateDeleteTrack)
ON_COMMAND_RANGE(CMidiViewBase::kFirstSnapCommand, CMidiViewBase::kLastSnapCommand, OnSnapCommand)
ON_COMMAND(ID_NEXT_PAGE, OnNextPage)
ON_COMMAND(ID_PREV_PAGE, OnPrevPage)
ON_COMMAND(CMidiOverView::kCommandToggleFirstTrack, OnToggleFirstTrack)
ON_UPDATE_COMMAND_UI(CMidiOverView::kCommandToggleFirstTrack, OnUpdateToggleFirstTrack)
ON_COMMAND_RANGE(ID_PASTE_SPECIAL, ID_PASTE_SPECIAL, OnEditCommand)
ON_COMMAND_RANGE(ID_VELOCITIES_DURATIONS, ID_VELOCITIES_DURATIONS, OnEditCommand)
ON_COMMAND_RANGE(ID_EDIT_CLEAR, ID_EDIT_CLEAR, OnEditCommand)
ON_COMMAND_RANGE(ID_EDIT_COPY, ID_EDIT_CUT, OnEditCommand)
ON_COMMAND_RANGE(ID_EDIT_PASTE, ID_EDIT_PASTE, OnEditCommand)
ON_UPDATE_COMMAND_UI(ID_PASTE_SPECIAL, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_VELOCITIES_DURATIONS, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditCommand)
END_MESSAGE_MAP()

CMidiOverView::CMidiOverView()
{
    // The zoom multiplies ticks to give pixels: at 0.25, 480 ticks take 120 pixels.
    m_zoomX = 0.25;
    m_zoomY = 0.25;
    m_songArea = RGB(255, 255, 255);
    m_rowFontMax = 100;
}

int CMidiOverView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CMidiViewBase::OnCreate(lpCreateStruct) == -1)
        return -1;
    // A MIDI file opened for conversion asks for the conversion once its song is shown.
    CVelmora4App* app = GetVelmoraApp();
    if (app && (app->GetActionFlags() & ACTION_MIDI_TO_SCORE_AFTER_OPEN)) {
        // The flag is cleared first so that the next view created doesn't ask again. The command
        // is posted, not sent, so it runs from the message loop after creation has finished.
        app->ClearActionFlag(ACTION_MIDI_TO_SCORE_AFTER_OPEN);
        PostMessage(WM_COMMAND, CVelmora4Doc::kCommandConvertMidiToScore, 0);
    }
    return 0;
}

void CMidiOverView::SetPart(CMidiPart* part)
{
    CMidiViewBase::SetPart(part);
    // A song whose tracks aren't split must show its first track, and the toggle command is
    // disabled for it. The base call has already run with the old flag, hence the second rebuild;
    // once the flag is on, later calls skip this.
    const CMidi* song = GetMidi();
    if (song && !song->AreTracksSplit() && !m_firstTrackShown) {
        m_firstTrackShown = true;
        OnUpdate(nullptr, kHintRebuild, nullptr);
    }
}

int CMidiOverView::GetRowEnd() const
{
    // The end is exclusive: with four tracks the last row is 3.
    return GetPart() ? GetPart()->GetTrackCount() : 0;
}

CMidiMeasure* CMidiOverView::GetRowMeasure(CMidiSystem* system, int row) const
{
    return row < 0 || !system ? nullptr : system->GetMeasureAt(row);
}

void CMidiOverView::GetItemText(CString& text, const CMidiRect* rect) const
{
    text = rect && rect->GetEvent() ? rect->GetEvent()->GetDisplayText() : CString();
}

void CMidiOverView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // Updates that arrive before a part is set are dropped.
    if (GetPart())
        CMidiViewBase::OnUpdate(pSender, lHint, pHint);
}

void CMidiOverView::BuildMeasureRects()
{
    CMidiPart* part = GetPart();
    // FillMeasureRect reads each track's key range and ignores rows beyond m_ranges, so both are
    // brought up to date before the base class builds the cells.
    if (part) {
        for (int r = std::max(GetFirstRow(), 0); r < GetRowEnd(); ++r)
            if (CMidiTrack* track = part->GetTrack(r))
                track->UpdateKeyRange();
        m_ranges.resize(static_cast<size_t>(std::max(GetRowEnd(), 0)));
    }
    CMidiViewBase::BuildMeasureRects();
}

void CMidiOverView::FillMeasureRect(CMidiMeasureRect& cell, CMidiMeasure* measure, int row)
{
    // Clearing comes before the checks, so a cell that has lost its measure also loses its old
    // bars.
    cell.Clear();
    if (!measure || row < 0 || static_cast<size_t>(row) >= m_ranges.size())
        return;
    const CMidiSystem* system = measure->GetSystem();
    const CMidiTrack* track = measure->GetTrack();
    const int systemStart = system ? system->GetStartTick() : 0;
    const int length = system ? system->GetMeasureLength() : 0;
    const int kmin = track ? std::max(track->GetLowestKey(), 0) : 0;
    const int kmax = track ? std::max(track->GetHighestKey(), 0) : 0;
    PitchRange& range = m_ranges[static_cast<size_t>(row)];
    // The range runs from two semitones below the lowest key's octave to two above the end of the
    // highest key's octave. Keys 50 to 70 give 48 - 2 = 46 and 60 + 14 = 74, a span of 28.
    range.low = kmin / 12 * 12 - 2;
    range.high = kmax / 12 * 12 + 14;
    // A lowest key far above the highest gives a negative span, which would turn the scale upside
    // down. Keys 127 and 0 give 118 and 14, so 12 is used instead.
    const int span = range.high - range.low < 1 ? 12 : range.high - range.low;
    range.scale = static_cast<double>(kRowHeight) / span;
    const bool editLayer = GetLayerMode() == kEditLayer;
    const int layer = GetLayerMode();
    // Note times count from the start of the measure, so the offset is zero while the cell begins
    // at its system's start tick. A cell beginning 10 ticks later would move its bars 10 ticks
    // left.
    const int offset = cell.left - systemStart;
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (!note || !note->IsPlayable(layer))
            continue;
        const int t = (editLayer ? note->GetTime2() : note->GetTime()) - offset;
        const int d = editLayer ? note->GetDuration2() : note->GetDuration();
        if (t < 0)
            continue;
        if (t >= length || d < 1)
            break;
        auto* bar = new CMidiRect(note);
        const int k = note->GetKey() - range.low;
        // The bar reaches one semitone to either side of its key, and y grows downwards. Key 60
        // over a low of 46 gives k = 14, so the bar lies between 15 and 13 scale steps above the
        // row's bottom.
        bar->SetRect(t, kRowHeight - static_cast<int>((k + 1) * range.scale), t + d,
                     kRowHeight - static_cast<int>((k - 1) * range.scale));
        // A bar too thin to see grows by kMinHalfHeight on both sides. If that pushes it over an
        // edge of the row, it slides back by the overshoot and keeps its height: a top of -3
        // becomes 0 and the bottom moves down by 3.
        if (bar->Height() < 2 * kMinHalfHeight) {
            bar->top -= kMinHalfHeight;
            if (bar->top < 0) {
                bar->bottom -= bar->top;
                bar->top = 0;
            }
            bar->bottom += kMinHalfHeight;
            if (bar->bottom > kRowHeight) {
                bar->top -= bar->bottom - kRowHeight;
                bar->bottom = kRowHeight;
            }
        }
        if (const CMidiInstrument* instrument = note->GetInstrument())
            bar->SetFillColor(GetInstrumentColor(*instrument));
        // Ties the new bar to the nearest earlier note that has a bar in this view, stepping over
        // linked notes without one. The walk ends when it comes back to the note itself, and the
        // step limit covers rings that don't include it.
        int steps = 0;
        for (CMidiNote* prev = linkedNote(note, false, editLayer); prev && prev != note && steps < kMaxLinkWalk;
             prev = linkedNote(prev, false, editLayer), ++steps)
            if (auto* piece = dynamic_cast<CMidiRect*>(prev->FindViewItem(this))) {
                piece->SetNextPiece(bar);
                break;
            }
        // The later side is searched too, because a refilled cell can lie before cells that
        // already hold their bars.
        steps = 0;
        for (CMidiNote* next = linkedNote(note, true, editLayer); next && next != note && steps < kMaxLinkWalk;
             next = linkedNote(next, true, editLayer), ++steps)
            if (auto* piece = dynamic_cast<CMidiRect*>(next->FindViewItem(this))) {
                piece->SetPrevPiece(bar);
                break;
            }
        // Registration happens here, after linking, and lets the walks of later notes find this
        // bar.
        cell.AddRect(bar);
    }
}

void CMidiOverView::DrawRowHeader(CDC* dc, int, int bottom, int row)
{
    dc->MoveTo(0, bottom);
    dc->LineTo(GetHeaderWidth() - 1, bottom);
    const CMidiTrack* track = GetPart() ? GetPart()->GetTrack(row) : nullptr;
    if (!track)
        return;
    CString title;
    track->GetDisplayName(&title, true);
    // The row must already be built with at least one cell, whose top edge places the title. The
    // separator above is drawn even for a row without a track.
    const Row& cells = GetRows()[static_cast<size_t>(row)];
    CRect text(0, static_cast<int>(cells.front().top * m_zoomY), GetHeaderWidth(), bottom);
    text.DeflateRect(3, 3);
    dc->DrawText(title, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CMidiOverView::SelectInRect(const CRect& rect)
{
    // The whole song is deselected, so the rectangle replaces the selection in other parts as
    // well.
    if (CMidi* song = GetMidi())
        song->DeselectAll(true);
    CMidiViewBase::SelectInRect(rect);
}

CMidiTrack* CMidiOverView::GetSelectedTrack() const
{
    CMidiTrack* found = nullptr;
    for (int r = std::max(GetFirstRow(), 0); GetPart() && r < GetRowEnd(); ++r)
        if (CMidiTrack* track = GetPart()->GetTrack(r); track && track->IsSelected()) {
            // A second selected track makes the answer null: commands on one track need a single
            // clear target. Rows before the first shown row aren't counted.
            if (found)
                return nullptr;
            found = track;
        }
    return found;
}

CMidiTrack* CMidiOverView::headerTrackAt(CPoint point) const
{
    // During a drag or in zoom mode the header gives no track, so that a gesture ending over it
    // still reaches the base class.
    if (point.x >= GetHeaderWidth() || point.y <= GetRulerHeight() || IsDragging() || IsZoomMode() || !GetPart())
        return nullptr;
    const int row = RowAtY(point.y);
    return row >= 0 ? GetPart()->GetTrack(row) : nullptr;
}

void CMidiOverView::OnLButtonUp(UINT nFlags, CPoint point)
{
    CMidiTrack* track = headerTrackAt(point);
    if (!track) {
        CMidiViewBase::OnLButtonUp(nFlags, point);
        return;
    }
    if (CMidi* song = GetMidi())
        song->DeselectAll(true);
    // The song-wide deselection comes first, leaving this track as the only selection.
    track->SelectAll(true);
    UpdateDocumentViews(kHintSelection);
}

void CMidiOverView::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CMidiTrack* track = headerTrackAt(point);
    if (!track) {
        CMidiViewBase::OnLButtonDblClk(nFlags, point);
        return;
    }
    // The release of the first click has already selected the track through OnLButtonUp; the
    // double click takes that back.
    track->DeselectAll(true);
    UpdateDocumentViews(kHintSelection);
    // The piano roll has no view: nothing opens.
    if (CVelmora4Doc* document = GetDocument())
        document->OpenMidiView(CMidiViewOpener::kPianoRoll, GetPart(), track);
}

void CMidiOverView::OnRButtonUp(UINT nFlags, CPoint point)
{
    CMidiTrack* track = headerTrackAt(point);
    if (!track) {
        CMidiViewBase::OnRButtonUp(nFlags, point);
        return;
    }
    CMidiTrackDialog dialog(this);
    dialog.SetTrack(track);
    if (dialog.DoModal() == IDOK)
        UpdateDocumentViews(kHintRebuild);
}

void CMidiOverView::OnSelectAll()
{
    CMidi* song = GetMidi();
    if (!song || !GetPart())
        return;
    // Deselection covers the song but selection only the part shown, so nothing stays selected in
    // a part the user can't see.
    song->DeselectAll(true);
    GetPart()->SelectAll(true);
    UpdateDocumentViews(kHintSelection);
}

void CMidiOverView::OnDeleteTrack()
{
    CMidiTrack* track = GetSelectedTrack();
    CMidi* song = GetMidi();
    // The views rebuild only when the track was really removed.
    if (!track || !song || !track->DeleteTrack(song->GetUndoTransaction()))
        return;
    UpdateDocumentViews(kHintRebuild);
}

void CMidiOverView::OnUpdateDeleteTrack(CCmdUI* pCmdUI)
{
    const CMidiTrack* track = GetSelectedTrack();
    // A track found means there is a part, as GetSelectedTrack searches the part's rows, so
    // GetPart() needs no check of its own.
    pCmdUI->Enable(track && GetPart()->CanRemoveTrack(track));
}

void CMidiOverView::OnSnapCommand(UINT id)
{
    // The base class handles the command first, since the steps below read GetSnapStep(). Without
    // the edit layer or a selection, no notes are changed.
    CMidiViewBase::OnSnapCommand(id);
    CMidi* song = GetMidi();
    CMidiPart* part = GetPart();
    if (!song || !part || GetLayerMode() != kEditLayer || !vl::midiedit::HasEditSelection(part))
        return;
    CUndoTransaction* transaction = song->GetUndoTransaction();
    if (transaction)
        transaction->Begin(IDS_SNAP_NOTES);
    CQuantizeParams params;
    params.mode = CQuantizeParams::kLengthen;
    params.interpretTuplets = false;
    params.selectedOnly = true;
    // A third of the step is tolerated, and at least one tick: a step of 120 gives 40, a step of 2
    // gives 1.
    params.tolerance = std::max(GetSnapStep() / 3, 1);
    params.transaction = transaction;
    QuantizePartOnDuration(params, part, GetSnapStep(), GetSnapStep());
    part->UpdateEventInstruments(transaction);
    // The score part of a score's own song is written again from the snapped notes in the same step.
    if (transaction)
        ConvertPartToScore(part, *transaction);
    if (transaction)
        transaction->End();
    UpdateDocumentViews(kHintRebuild);
}

void CMidiOverView::OnUpdateEditCommand(CCmdUI* pCmdUI)
{
    const CMidiPart* part = GetPart();
    const bool edit = GetLayerMode() == kEditLayer && part;
    switch (pCmdUI->m_nID) {
    case ID_EDIT_COPY:
        // Copying changes no notes, so it is allowed on every layer; the other edit commands need
        // the edit layer. Pasting depends on the clipboard's content, not on a selection.
        pCmdUI->Enable(vl::midiedit::HasEditSelection(part));
        break;
    case ID_EDIT_PASTE:
    case ID_PASTE_SPECIAL:
        pCmdUI->Enable(edit && !GetMidiClipboard().IsEmpty());
        break;
    default:
        pCmdUI->Enable(edit && vl::midiedit::HasEditSelection(part));
    }
}

void CMidiOverView::OnEditCommand(UINT id)
{
    using namespace vl::midiedit;
    CMidiClipboard& clipboard = GetMidiClipboard();
    CMidiPart* part = GetPart();
    if (!part)
        return;
    if (id == ID_EDIT_COPY) {
        CopySelection(clipboard, part);
        // Copying marks the events of a range selection, so the views are told even though no note
        // changed.
        UpdateDocumentViews(kHintSelection);
        return;
    }
    if (GetLayerMode() != kEditLayer)
        return;
    switch (id) {
    case ID_EDIT_CUT:
        runEdit(IDS_UNDO_CUT, false, [&](CMidiPart* p) { return CutSelection(clipboard, p); });
        break;
    case ID_EDIT_CLEAR:
        runEdit(IDS_UNDO_CUT, false, [&](CMidiPart* p) { return DeleteSelection(clipboard, p); });
        break;
    case ID_EDIT_PASTE:
        runEdit(IDS_UNDO_PASTE, false, [&](CMidiPart* p) { return Paste(clipboard, p); });
        break;
    case ID_PASTE_SPECIAL: {
        const CMidi* song = GetMidi();
        const int time = song ? std::max(song->GetCursorTime(), 0) : 0;
        // The clipboard's track may not exist in this part: index 7 in a part of four tracks
        // becomes 3, and a part without tracks gives 0.
        const int index = std::clamp(clipboard.GetFirstTrackIndex(), 0, std::max(part->GetTrackCount() - 1, 0));
        CMidiPasteDialog dialog(part, time, part->GetTrack(index), GetSnapStep(), this);
        if (dialog.DoModal() != IDOK)
            return;
        // The edit holds the dialog and clipboard by reference, which works because runEdit calls
        // it before returning.
        runEdit(IDS_UNDO_PASTE, false, [&](CMidiPart* p) {
            return PasteSpecial(clipboard, p, dialog.GetCount(), dialog.GetTime(), dialog.GetTrackIndex(),
                                dialog.GetHow(), dialog.IsIntoOneTrack());
        });
        break;
    }
    case ID_VELOCITIES_DURATIONS: {
        CMidiVelocityDurationDialog dialog(this);
        // Leaving at 100 percent for both values avoids opening an undo step for nothing.
        if (dialog.DoModal() != IDOK || dialog.IsIdentity())
            return;
        // The scaling doesn't go through the clipboard, so the list of changed measures says
        // nothing about it; true asks for the whole part to be converted.
        runEdit(IDS_UNDO_VELOCITIES_DURATIONS, true, [&](CMidiPart* p) {
            return ScaleVelocitiesDurations(p, dialog.GetVelocityPercent(), dialog.GetDurationPercent());
        });
        break;
    }
    default:
        break;
    }
}

void CMidiOverView::runEdit(UINT stepName, bool wholePart, const std::function<bool(CMidiPart*)>& edit)
{
    CMidi* song = GetMidi();
    CMidiPart* part = GetPart();
    if (!song || !part)
        return;
    CUndoTransaction* transaction = song->GetUndoTransaction();
    if (transaction)
        transaction->Begin(stepName);
    // An edit that reports no change cancels its step and leaves the views alone, for example
    // scaling with no note selected.
    if (!edit(part)) {
        if (transaction)
            transaction->Cancel();
        return;
    }
    const std::vector<CMidiMeasure*>& changed = GetMidiClipboard().GetChangedMeasures();
    // Without a score link, or without a transaction, only the instruments are resolved again. A
    // linked part is written back to its score instead, either whole or just in the measures the
    // clipboard changed. All of this stays before End, so that one undo takes back the notes and
    // the score together.
    if (!transaction || !part->IsScoreLinked())
        part->UpdateEventInstruments(transaction);
    else if (wholePart)
        ConvertPartToScore(part, *transaction);
    else if (!changed.empty())
        ConvertMidiMeasuresToScore(changed, *transaction);
    if (transaction && part->IsScoreLinked())
        part->RefreshScorePart();
    if (transaction)
        transaction->End();
    UpdateDocumentViews(kHintRebuild);
}

void CMidiOverView::showPart(CMidiPart* part)
{
    // At the song's first or last part the view stays where it is.
    if (!part)
        return;
    SetPart(part);
    // Only this view turns to another part, so it rebuilds itself directly instead of notifying
    // the document's views.
    OnUpdate(nullptr, kHintRebuild, nullptr);
}

void CMidiOverView::OnNextPage()
{
    // The part after the last is null, which showPart ignores.
    if (CMidi* song = GetMidi(); song && GetPart())
        showPart(song->GetNextPart(GetPart()));
}

void CMidiOverView::OnPrevPage()
{
    if (CMidi* song = GetMidi(); song && GetPart())
        showPart(song->GetPrevPart(GetPart()));
}

void CMidiOverView::OnToggleFirstTrack()
{
    // The flag belongs to this view, so other views of the song keep their own rows.
    m_firstTrackShown = !m_firstTrackShown;
    OnUpdate(nullptr, kHintRebuild, nullptr);
}

void CMidiOverView::OnUpdateToggleFirstTrack(CCmdUI* pCmdUI)
{
    const CMidi* song = GetMidi();
    // The choice exists only for split songs; for the others SetPart has turned the flag on.
    pCmdUI->Enable(song && song->AreTracksSplit());
    pCmdUI->SetCheck(m_firstTrackShown ? 1 : 0);
}
