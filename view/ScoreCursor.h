#pragma once
// CScoreCursor: the score view's working object: where the view stands (part, page, line and row, kept
// as indices and re-resolved whenever the score's layout generation moved), the drawing context the view
// paints with, the selection and its rubber band, and the per-part image windows of the image pane.

#include "edit/ClipboardCommands.h"
#include "edit/EditContext.h"
#include "edit/NoteCommands.h"
#include "edit/TupletCommands.h"
#include "edit/VoiceUse.h"
#include "host/LayoutCursor.h"
#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "render/ScoreDrawContext.h"
#include "score/PartImageList.h"
#include "score/ScoreSelection.h"
#include "score/SelectionRect.h"
#include "score/layout/LayoutNode.h"
#include "view/CursorPosition.h"
#include "view/ElementFlash.h"
#include "view/LyricEditSession.h"
#include "view/PlaybackFollower.h"
#include "view/ScoreEditDrag.h"
#include "view/ScoreHighlights.h"
#include "view/ScoreHitTest.h"
#include "view/SelectionBand.h"
#include "view/SelectionBandDrag.h"
#include "view/TextEditSession.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CAccelerandoChunkData;
class CArpeggioChunk;
class CBarlineChunk;
class CChunk;
class CDC;
class CDurationChunk;
class CDynaSymbolChunk;
class CDynamicsChunkData;
class CKeySignatureChunk;
class CSlurChunkData;
class CTempoSymbolChunk;
class CTimeSignatureChunk;
class CTrillChunkData;
class CTupletChunkData;
class CInPlaceTextEditor;
class CMeasureChunk;
class CSystem;
class CNoteBaseChunk;
class CNoteChunk;
class CRestChunk;
class CStemChunk;
class CTempoMarkChunk;
class CTextChunk;
class CExpressionChunk;
class CGuitarChordChunk;
class CVerticalEventChunk;
class CLayoutArea;
class CLongChunkData;
class CMeasure;
class CNoteEntryPreview;
class CPart;
class CScore;
class CScoreClipboard;
class CStaff;
class CSystemManager;
class CUndoTransaction;
class CVelmora4View;
class CWnd;
class CPageTemplateSet;
class IProgressSink;
class Ruler;

namespace vl::dialogs {
struct UnifyChoice;
} // namespace vl::dialogs
namespace vl::view {
class PaletteToolState;
struct ScoreClick;
} // namespace vl::view
namespace vl::edit {
struct FormatChoices;
enum class LayoutMark : std::uint32_t;
struct StaffProperties;
} // namespace vl::edit

// The position it stands on is its own base: the commands, dialogs and tests ask it where the cursor
// stands and move it through the score.
class CScoreCursor : public vl::view::CursorPosition, public ILayoutCursor, public ISelectionPainter
{
public:
    // Preferences: print colours, show the active staff.
    static constexpr UINT kPrefPrintColours = 1539, kPrefShowActiveStaff = 65;
    // Document preference: keep the widths of lines when parts or staves change.
    static constexpr UINT kPrefKeepLineWidths = 8251;
    // Program setting: colouring mode in the low two bits (0 black voices, 1 by voice, 2 by part).
    static constexpr UINT kSettingColouringMode = 160;
    // The view's timers the cursor serves besides the text editor's caret: auto-scroll while a band is
    // dragged, one deferred update of all views, the end of a flash.
    static constexpr UINT_PTR kAutoScrollTimer = vl::view::SelectionBand::kTimer, kDeferredUpdateTimer = 4,
                              kFlashTimer = vl::view::ElementFlash::kTimer;
    // Graphical controllers: how they show (low four bits) and which kind (high four bits).
    enum ControllerMode {
        kControllersInvisible = 0,
        kControllersBackground = 1,
        kControllersFilled = 2,
        kControllersLine = 3
    };
    static constexpr BYTE kVelocityKind = 0x10, kTempoKind = 0x20;
    // Palette mode bits the cursor asks about.
    static constexpr std::uint32_t kNudgeMode = 0x8000, kHiddenSymbolsMode = 0x10000,
                                   kPropertiesMode = 0x100000, kAutoSpacing = 0x400000,
                                   kAutoBeaming = 0x800000, kExclusiveModes = 0x30BF58;
    // Tempo preset settings: kinds 1-8 at 1052 + kind, kind 9 ("a tempo") at 1067.
    static constexpr UINT kTempoPresetBase = 1052, kTempoPresetATempo = 1067;
    static constexpr int kDefaultTempo = 120;

    CScoreCursor(CScore* score, CUndoTransaction* transaction = nullptr, CVelmora4View* view = nullptr);
    ~CScoreCursor() override;
    CScoreCursor(const CScoreCursor&) = delete;
    CScoreCursor& operator=(const CScoreCursor&) = delete;

    CVelmora4View* GetView() const { return m_view; }
    // The document's transaction that the cursor's edits go through (may be null).
    CUndoTransaction* GetTransaction() const { return m_transaction; }
    CScoreDrawContext& GetDrawContext() { return m_context; }
    void SetPrinting(bool printing) { m_printing = printing; }

    // View queries: the canvas of all pages in pixels, the current page's size and origin.
    CSize GetPageSizePixels() const;
    // Flag 0: document units; 1: device pixels. (0, 0) when the cursor cannot refresh.
    CPoint GetPageOrigin(int flag);

    // Zoom and painting.
    void SetZoom(double percent);
    double GetZoom() const { return m_context.GetZoom(); }
    void RebuildPartImageWindows();
    void DestroyPartImageWindows();
    const std::vector<CPartImageSlots>& GetPartImageWindows() const { return m_partImageWindows; }
    void SetRenderingForExport(bool on) { m_renderingForExport = on; }
    void Draw(CDC* dc, const CRect* clip);
    // The image pane's painting: the parts' scanned page images in place of the score.
    void DrawPageImages(CDC* dc, const CRect* clip);
    void RepaintView();
    bool HasSavedViewState() const;
    // A copy of the selection for the caller, null without one.
    std::unique_ptr<CScoreSelection> CopySelection() const;
    void OnMouseLeave();

    // Highlights.
    void DrawAreaHighlight(CLayoutArea* area, bool show, bool /*useActiveStaff*/) override
    {
        m_highlights.drawArea(area, show, m_row);
    }
    void SetObjectHighlight(CMeasure* measure, bool show) override
    {
        m_highlights.markMeasure(measure, show, m_row);
    }
    void RedrawTouchedArea();

    // Selection and rubber band.
    CScoreSelection* GetSelection() const { return m_selection.get(); }
    void SetSelection(std::unique_ptr<CScoreSelection> selection) { m_selection = std::move(selection); }
    CSelectionRect* GetSelectionRect() const { return m_band.rect(); }
    // Anchors a new band at the point (making one when there is none).
    CSelectionRect& BeginSelectionRect(const ViewPoint& point);
    void ArmSelectionRect(bool show) { m_band.arm(show); }
    void DrawSelectionRect() { m_band.draw(); }
    void MoveSelectionRect(int wx, int wy, ViewPoint& dragPoint, const CRect& client)
    {
        m_band.moveCorner(wx, wy, dragPoint, client);
    }
    ViewPoint& GetDragPoint() { return m_dragPoint; }
    // The view's timers; timer 2 scrolls while a band is dragged against an edge.
    void OnTimer(UINT_PTR id);

    // Graphical controllers.
    int GetControllerMode() const { return m_controllerDisplay & 0x0F; }
    bool IsControllersInvisible() const { return GetControllerMode() == kControllersInvisible; }
    bool IsControllersLineView() const { return GetControllerMode() == kControllersLine; }
    // Modes 2 and 3 edit the controllers with the mouse: the palette puts its tools aside until the
    // controllers are hidden or shown in the background again.
    void SetControllerMode(int mode);
    bool IsVelocityKind() const { return (m_controllerDisplay & 0xF0) == kVelocityKind; }
    bool IsTempoKind() const { return (m_controllerDisplay & 0xF0) == kTempoKind; }
    bool IsNotVelocityKind() const { return !IsVelocityKind(); }
    bool IsNotTempoKind() const { return !IsTempoKind(); }
    void SetVelocityKind()
    {
        m_controllerDisplay = static_cast<BYTE>((m_controllerDisplay & 0x0F) | kVelocityKind);
    }
    void SetTempoKind()
    {
        m_controllerDisplay = static_cast<BYTE>((m_controllerDisplay & 0x0F) | kTempoKind);
    }
    bool AnyControllersShown() const { return m_velocityMode || m_tempoMode; }

    // The current page's rectangle in the drawing context (device units); empty without a page.
    CRect GetCurrentPageRect();

    // Tempo presets of the editing dialogs; an unknown kind reads 120 and writes nothing.
    static int GetTempoPreset(int kind);
    static void SetTempoPreset(int kind, int value);

    // Palette modes the model asks about while it builds hit areas.
    static std::uint32_t GetPaletteModes();
    static bool IsPropertiesMode() { return (GetPaletteModes() & kPropertiesMode) != 0; }
    static bool IsNudgeMode() { return (GetPaletteModes() & kNudgeMode) != 0; }
    static bool IsHiddenSymbolsMode() { return (GetPaletteModes() & kHiddenSymbolsMode) != 0; }

    // The element flashed after an edit (flash word 1 inserted, 2 changed) until timer 7, the next
    // flash or EndFlash. It is kept by id: undo or a delete may free it before the timer fires.
    void FlashElement(CChunk* element, bool inserted) { m_flash.flash(element, inserted); }
    void EndFlash() { m_flash.end(); }
    // The flashed element found again; null (and the flash forgotten) when it is gone.
    CChunk* GetFlashedElement() { return m_flash.flashed(); }
    // A flashed tablature note takes its fret from the digit keys, Delete and Backspace take the last
    // digit off, and it flashes on; any other key ends the flash and is not consumed.
    bool OnFlashedNoteKey(UINT key);
    // Timer 7's period in milliseconds, 0 when the flash lasts until the next one.
    UINT GetFlashPeriod() const { return m_flash.period(); }

    // The ghost of the note a click would enter.
    CNoteEntryPreview& GetNoteEntryPreview() { return *m_preview; }
    // The selection collected again after a paint (the areas may have been laid out anew).
    void RebuildSelection();

    // --- In-place text editing (ScoreCursorText.cpp) ---
    // A new text at a view point of a measure, or an existing text at its area; an open editor is
    // closed first. Closing turns the text into one step: a new text, a change, or the text's removal
    // when it was emptied; a blank new text makes nothing.
    bool BeginTextEdit(int px, int py);
    bool EditTextElement(CTextChunk* text, const CLayoutArea& area);
    // The expression dialog on the mark, or for a new mark at x and the vertical position; one step.
    void EditExpression(LONG x, std::uint32_t position, CExpressionChunk* expression);
    // The guitar chord dialog on the chord's own definition; OK changes its record and display mode in
    // one step "Insert guitar chord".
    void EditGuitarChord(CGuitarChordChunk& chord);
    // The guitar chord dialog on the last chord used; OK puts a new chord on the column nearest x at the
    // vertical position, in one step (a bar without columns records the step only).
    void InsertGuitarChordAt(LONG x, std::uint32_t position, bool hidden);
    // With relayout the part's pages are laid out again after the commit; the lyric moves between
    // syllables lay out only the line's lyrics themselves.
    void CloseTextEditor(bool relayout = true);
    bool IsEditingText() const { return m_textEdit.isOpen(); }
    CInPlaceTextEditor* GetTextEditor() const { return m_textEdit.editor(); }
    // Keys and characters for the open editor; false when none is open. Escape closes it.
    bool OnEditorKey(UINT key, bool shift);
    bool OnEditorChar(char32_t code);
    // A right press on the open editor runs the text style dialog and gives the editor the style chosen;
    // a right press beside it closes it. False when no editor is open.
    bool EditorStylePress(int px, int py);
    // The text session: the Edit menu's Copy, Cut, Paste and Paste Replace act on its open editor.
    vl::view::TextEditSession& GetTextEdit() { return m_textEdit; }

    // --- Lyric typing (ScoreCursorLyrics.cpp) ---
    // Opens the editor on lyric line kind - 3 (kinds 3 to 12: lines 0 to 9) of the area's column.
    bool EditLyricLine(const CLayoutArea& area, int kind);
    bool IsEditingLyric() const { return m_textEdit.isLyric(); }
    // The line of the open lyric editor, -1 without one.
    int GetEditedLyricLine() const { return m_textEdit.lyricLine(); }
    void DrawTextEditor(CDC* dc);
    // The row the column stands in, the cursor placed on it; null when it is not on a registered row.
    CLineStaff* moveToLyricRow(const CVerticalEventChunk& column);

    // --- Mouse: press, move, release (ScoreCursorMouse.cpp) ---
    // A press in view pixels of the score area (scroll added, bands subtracted); always true.
    bool OnLButtonDown(int px, int py, UINT keys);
    void OnRButtonDown(int px, int py, UINT keys);
    // True when the views must be updated.
    bool OnMouseMove(int px, int py, UINT keys);
    // True when the release ended a drag, a band or an edit step: the views must be updated.
    bool OnLButtonUp();
    void InsertModeClick(const ViewPoint& point, bool left);
    // Ctrl+click: the palette takes the tool of the touched element (a time signature's fraction, too),
    // or of the bar under the point when it repeats the last bar or is a multi-bar rest.
    void PickToolFromElement(const ViewPoint& point);
    // Change-voice mode: the touched element moves to the current voice in one step "Change voice".
    void ChangeVoiceOfTouched();
    // The voice (1 to 4) that new notes and "Change voice" use.
    int GetCurrentVoice() const { return m_currentVoice; }
    void SetCurrentVoice(int voice) { m_currentVoice = std::clamp(voice, 1, 4); }
    void DeleteModeClick(const ViewPoint& point);
    // A spanner or tuplet tool's press: the selection goes and a band is drawn from the point; the
    // release makes the element over what the band selects.
    void BeginSpannerBand(const ViewPoint& point);
    // What the edit layer's commands work on: the score, the transaction, the selection and the
    // palette's modes as they stand now.
    vl::edit::CEditContext editContext() const;
    // The palette's tools as they stand now, read once for an input event; a tool selected on the palette.
    static vl::view::PaletteToolState paletteTools();
    static void selectPaletteTool(int id);
    // The part's selection marks and highlight marks cleared, as asked.
    void clearPartMarks(bool selection, bool highlight);
    const vl::view::ScoreHitTest& GetHitTest() const { return m_hitTest; }
    void DeleteBarline(CLayoutArea* area);
    // The drag a press began: an edit drag's kind (8 to 10), else the band gesture's (0 without one).
    int GetDragKind() const;
    // The click point of a view pixel: document units at the cursor's zoom.
    ViewPoint MakeClickPoint(int px, int py) const;

    // --- Tracking, navigation, selection life (ScoreCursorTracking.cpp) ---
    bool TrackPageAt(const ViewPoint& point);
    // The row under the point (unless Shift holds it) and the element the palette lets a press touch
    // there become current; whether the row changed.
    bool TrackTouchAt(const ViewPoint& point, DWORD trackingFlags);
    void TrackStemDirection(int py);
    void UpdateInsertFeedback(int px, int py);
    // The scanned image point under a view point and its page index (-1 when nothing maps).
    CPoint MapPointToImage(CPoint point, int& pageIndex);
    bool IsStaffEditable(const CLineStaff* row);
    // While a layout dialog works on the current line, that line's rows show as the active ones.
    void SetStaffSpacingMode(bool on) { m_staffSpacingMode = on; }
    bool IsStaffSpacingMode() const { return m_staffSpacingMode; }
    // The voices the current part's, or line's, staves use (vl::edit::partVoiceUse, lineVoiceUse); all 0
    // without a part or line.
    using VoiceUseTable = vl::edit::VoiceUseTable;
    void GetPartVoiceUse(VoiceUseTable& table);
    void GetLineVoiceUse(VoiceUseTable& table);
    // The current line into view, dx document units right of its first row's start: without the visible
    // rectangle its first row goes to the window's corner; with it, only a line out of sight moves in.
    void ScrollToLine(int dx, const CRect* visible);
    // Playback: the bar of the system being played is marked and its line brought into view (scrolled
    // only when it is not already shown); null clears the mark when playback ends.
    void FollowPlayback(CSystem* system);
    int GetFollowedSystemIndex() const { return m_follower.followed(); }
    void CommitSelectionRect(bool filterByTool, bool extendByArea);
    // Every measure of the part, or of one staff of it (by index), with its elements.
    void SelectAll(int staffIndex = -1);
    void DropSelection(bool deleteIt);
    void EndInteraction(CPoint devicePoint);
    // The step word (own staff) at a view y on the current row; 0 without a row.
    int GetStepAt(int py) const { return m_hitTest.stepAt(m_row, py); }

    // --- Edit commands (ScoreCursorEdit.cpp): each one undo step ---
    // The note commands take the note as the click's reading of the palette made it.
    CStemChunk* InsertNoteAt(LONG x, const vl::edit::NoteEntry& note, bool stemUp, bool grace);
    CStemChunk* InsertNote(CVerticalEventChunk* event, const vl::edit::NoteEntry& note, bool stemUp);
    void InsertTabNote(CVerticalEventChunk* event, int code, std::uint32_t step, int dots, bool upper);
    void InsertTabNoteAt(LONG x, int code, std::uint32_t step, int dots, bool upper);
    CNoteChunk* AddNotehead(CStemChunk* stem, std::uint32_t step);
    // A quarter note of what the head plays (its MIDI twin's key on the twin's channel, at half its
    // velocity) through the playback window; silent without a twin or a playback window.
    void AuditionNote(const CNoteBaseChunk* note);
    void DeleteNotehead(CNoteChunk* note);
    void DeleteNote(CStemChunk* stem);
    void DeleteNoteOnly(CDurationChunk* stem);
    void ChangeNoteDuration(CDurationChunk* stem, int code, int dots);
    void ChangeNote(CStemChunk* stem, const vl::edit::NoteEntry& note, bool flip);
    CRestChunk* InsertRestAt(LONG x, int code, std::uint32_t step, int dots, bool upper, bool hidden);
    CRestChunk* InsertRest(CVerticalEventChunk* event, int code, std::uint32_t step, int dots, bool hidden,
                           bool upper);
    void ChangeRestDuration(CRestChunk* rest, int code, int dots, bool hidden);
    void DeleteRest(CRestChunk* rest);
    void ChangeDotsBy(CDurationChunk* element, int count);
    void InsertAccidental(CNoteChunk* note, std::uint8_t accidental);
    void ChangeArticulation(CStemChunk* stem, int paletteId, int value);
    void DeleteArticulation(CStemChunk* stem, int paletteId);
    void SetFermata(CDurationChunk* element, bool below);
    void ClearFermata(CDurationChunk* element);
    void InsertTremolo(CStemChunk* stem, int strokes);
    void DeleteTremolo(CStemChunk* stem);
    // Ties: the note to its target on its own side (the other with invert), or every head of the stem;
    // each its own step, nothing recorded when no tie could be made.
    void TieNoteToNext(CNoteChunk* note, bool hidden, bool invert);
    void TieAllNotesOfStem(CStemChunk* stem, bool flip);
    CMeasureChunk* InsertSimpleSymbol(int paletteId, const ViewPoint& click, CLayoutArea* touched,
                                      std::uint32_t position, bool hidden);
    void InsertJumpSymbol(CBarlineChunk* barline, int paletteId, std::uint32_t placement);
    void InsertRepeatLast(LONG x);
    void DeleteRepeatLast(LONG x, LONG y);
    void SetMultiRestAt(LONG x, int count);
    // Signature clicks, each one step: the tool's meter (the custom tool's beats and unit), key or clef at
    // the measure under x; a clicked clef changes in place. A percussion or tablature staff takes no key,
    // a percussion staff no clef but the one clicked.
    void SetTimeSignatureAt(LONG x, int tool, std::uint32_t beats, std::uint32_t unit, bool hidden);
    void SetKeySignatureAt(LONG x, int tool, bool hidden);
    void SetClefAt(LONG x, int tool, bool hidden, CLayoutArea* touched);
    // In hidden-symbols mode with no tool: the touched element is shown or hidden, one step.
    void ToggleHidden();
    // The barline's kind, one step; clicked at the end of a line, a left repeat there stays.
    void ChangeBarlineKind(CBarlineChunk* barline, std::int32_t kind, bool lineEndSide);
    // "Insert barline": the system under x splits there; the barline between the two takes the kind.
    void InsertBarlineAt(LONG x, std::int32_t kind, bool hidden);
    void DeleteMultiRest(LONG x, LONG y);
    void InsertAltRepeat(CBarlineChunk* barline);
    void EditAltRepeat(CBarlineChunk* barline);
    void RemoveAltRepeat(CBarlineChunk* barline);
    void RemoveAltRepeatEnd(CBarlineChunk* barline);
    void DeleteElement(CChunk* element);

    // --- Clipboard and selection commands (ScoreCursorClipboard.cpp) ---
    // The program's music clipboard, one for every window, alive until exit.
    static CScoreClipboard& GetScoreClipboard();
    // Copy: the selection's single marked part goes to the music clipboard; several marked parts copy
    // nothing. The selection is dropped.
    void CopySelectionToClipboards();
    // Cut: as Copy, then "Delete selection" only when something was copied; it puts no picture on the
    // clipboard.
    void CutSelection();
    // The score inside the rectangle (view pixels of the scrolled page) as a 24-bit picture on the system
    // clipboard. False, the clipboard unchanged, for an empty rectangle or one too large to hold.
    bool CopyAsBitmap(const CRect& rect);
    // "Delete selection" over all parts as one step.
    void DeleteSelection();
    // --- Selection and whole-score commands (ScoreCursorSelection.cpp), one undo step each ---
    // On the current part's selection, the selection dropped after: "Beam notes", "Flip selected stems"
    // (answers whether any stem turned), "Split voices" (a selected column of several voices gives each
    // selected voice a column), "Vertical alignment" (selected columns in a row become one), "Swap
    // stems" (two selected voices of a column exchange voice numbers), "Half-beam direction". "Delete
    // selected articulations" keeps the selection.
    void BeamSelection();
    bool FlipSelectedStems();
    void SplitVoices();
    void AlignVertically();
    void SwapStems();
    void FlipHalfBeams();
    void DeleteSelectedArticulations();
    // "Default voices": every column of the part takes its default voice order; the selection goes.
    void ResetVoices();
    // "Edit object's shape and position": the selected notes and rests move by staff steps (up when
    // positive) and by staves (down when positive); the selection stays for the next nudge.
    void NudgeSelection(int steps, int staves);
    // "Apply auto beams" / "Apply auto space" over the measures holding a selection in every part; with
    // none a message asks for measures first (nothing recorded). Whether any measure was selected.
    bool ApplyAutoBeaming();
    bool ApplyAutoSpacing();
    // The score's "Edit tempo": the tempo marks not displayed go; whether any did.
    bool ResetTempo();
    // "Normalize Tempo": the tempo marks of every measure move toward their middle by the fraction, in
    // the score's step "Edit tempo"; the views are updated when any changed.
    bool NormalizeTempo(double fraction);
    // The music clipboard's columns at the column index of the current part; false when nothing changed.
    bool PasteAtColumn(int columnIndex, bool replace);
    // At a barline: before the system after it (else after the one before it); at a vertical event: at
    // its measure and position. Neither paste at a click changes anything in full-page display.
    bool PasteAtElement(CChunk* element, bool replace);
    // At the measure position under the document x on the current row.
    bool PasteAtPoint(LONG x, bool replace);

    // --- Structure commands (ScoreCursorStructure.cpp), one undo step each ---
    // "Insert system": a new column after the current line's last (no re-layout) or before its first
    // (signatures beginning there move to the new one), with that column's layout and the page's width.
    void InsertSystemAfterLine();
    void InsertSystemBeforeLine();
    // "Delete system": the line's columns go; a part's last column is emptied instead.
    void DeleteLineSystems();
    // "Delete part" when the score has more than one; the part before it (or the new first) is current.
    void RemoveCurrentPart();
    // "Insert staff": the regular staff next to the current row's, shown again in this line or made new.
    void InsertStaffAbove();
    void InsertStaffBelow();
    // "Delete staff": the current row's staff is cleared and hidden in this line.
    void RemoveCurrentStaff();
    // "Insert ossia" above or below the row under the view pixel: an ossia over the bar under it, on an
    // ossia staff next to the row (of the row's own kind on an ossia row). Nothing when that staff has
    // no bar there. "Delete ossia": the ossia of the ossia row under the pixel goes, and the staff with
    // its last ossia.
    void InsertOssiaAt(int px, int py, bool above);
    void DeleteOssiaAt(int px, int py);
    // "Change bracketing" of the part's staves by the menu command: 32951 no brace or grand staff, 32952
    // one brace, 32953 one grand staff over all of them. IsBracketKind: the current staff's grouping.
    static constexpr UINT kBracketNone = 32951, kBracketBrace = 32952, kBracketGrand = 32953;
    void SetBracket(UINT command);
    bool IsBracketKind(UINT command);
    // Enable tests: two or more regular rows in the line; a main staff next to the current one that the
    // line does not show (true without main staves; false on ossia rows and the first resp. last staff).
    bool CanRemoveStaff();
    bool CanInsertStaffAbove();
    bool CanInsertStaffBelow();
    bool IsOssiaRow();

    // --- Part commands (ScoreCursorPart.cpp) ---
    // "Automatic Drum Track...": the dialog over the score's drum track plan; OK is one undo step. True on
    // OK.
    bool RunDrumTrackDialog();
    // "Page Setup...": the page setup dialog on the part's templates; OK or Apply is one "Page settings"
    // step (a progress job, the document busy meanwhile), then every part is laid out again. False
    // after Apply (the view stays in full-page display), true otherwise.
    bool RunPageSetup();
    // The job's work, the "Page settings" step: the current part takes the set, and with allParts every
    // part its paper and fixed templates; the layout no longer follows the scanned pages.
    void ApplyPageTemplatesJob(IProgressSink* progress, const CPageTemplateSet& templates, bool keepWidths,
                               bool allParts);
    // "Insert part above/below current": the new-part dialog's part at the index, made current and
    // scrolled to. False, the cursor unmoved, on Cancel or when no part could be made.
    bool InsertPartAbove();
    bool InsertPartBelow();
    bool InsertPart(int index);
    // "Select entire part": every measure and element of the current row's staff, earlier selection and
    // marks dropped. The point is not used (the view passes -1, -1).
    void SelectEntireStaff(int x, int y);

    // --- Ruler guides (ScoreCursorRuler.cpp) ---
    // The marks of the current page, line and rows: line indents and second offset, the header
    // spacings, the line's top space, each row's top and bottom line and the space below the last row.
    // None in the image pane, in full-page display, while exporting or in zoom and hand modes.
    void BuildRulerGuides(Ruler& vertical, Ruler& horizontal);
    // A released mark (kind in bits 8-15, row in bits 0-7) at a position in document units: one "Change
    // position" step, the part laid out again. A line left without width is refused: false, no step.
    bool ApplyRulerMark(UINT id, int position);
    // The line's left or right indent to the mark, as a progress job with the document busy; with
    // "Minimize reformating" the other lines keep their widths.
    void SetLineWidthFromLeft(int position);
    void SetLineWidthFromRight(int position);
    // The first row takes the whole move in its space above; a later row shares its space above and the
    // row before's space below in two halves. Never below 0.
    void SetRowTop(int rowIndex, int position);
    // The row's line spacing from its height down to the mark (at least 2).
    void SetRowLineSpacing(int rowIndex, int position);
    // The line's second left offset (where the part names end), its top space and a row's space below,
    // each from the mark; the top space and the space below also clear the layout-matches-scan flag.
    void SetLineSecondOffset(int position);
    void SetLineTopSpace(int position);
    void SetRowSpaceBelow(int rowIndex, int position);
    // The first and second header indents (part parameters 2 and 3), measured below the header blocks.
    void SetFirstLineIndent(int position);
    void SetFirstLineIndent2(int position);
    // A page margin of the current page's template moved to the mark (full-page display).
    void SetTopMargin(int position);
    void SetBottomMargin(int position);
    void SetLeftMargin(int position);
    void SetRightMargin(int position);

    // --- Spanners over the selection (ScoreCursorSpanners.cpp), one undo step each ---
    // Over the selected stems (vertical events for the tempo line) of the current row's staff; a band
    // drawn upwards puts the spanner below the notes. Too few elements or a tool the kind does not take
    // change nothing.
    void CreateSlur(const CScoreSelection& selection, bool hidden);
    void CreateHairpin(const CScoreSelection& selection, int tool, bool hidden);
    void CreateCrescendoText(const CScoreSelection& selection, int tool, bool hidden);
    void CreateTempoLine(const CScoreSelection& selection, int tool, bool hidden);
    void CreateOttava(const CScoreSelection& selection, int tool, bool hidden);
    void CreateTrill(const CScoreSelection& selection, bool hidden);
    // From the band's start to its end point on the current row, in time order.
    void CreatePedalLine(const CScoreSelection& selection, int tool, bool hidden);
    // Linked arpeggios down the staves from the first with a selected note, as long as each next staff
    // has a selected chord at the same place.
    void CreateArpeggios(const CScoreSelection& selection);
    // A re-pedal step of the touched pedal line at the measure position under x.
    void AddPedalStep(CLongChunkData* pedal, LONG x);
    // The tool's tuplet (the custom group's counts for 16503) over the selected durations of the current
    // staff within one bar, one step; a tuplet repeated over a beamed group of the same rhythm asks
    // whether to apply it to similar groups.
    void InsertTupletOnSelection(const CScoreSelection& selection, int tool, int customActual,
                                 int customNormal, bool hidden);
    // "two quarter notes and dotted eighth rest" from a rhythm of letter-and-dots codes.
    static CString DescribeNoteGroup(const CString& pattern);
    // Only while the document suggests auto tuplets; Yes applies the last tuplet to similar groups.
    void OfferAutoTuplets(const CString& description, int kind, int count, const CString& pattern);
    // Inside a step the caller opened: a hidden quarter-note tempo mark at the measure position under the
    // document x, its tempo from the packed height (30 at 7 steps below the staff reference, 200 at 15
    // above; outside that nothing); null when nothing was put in.
    CTempoMarkChunk* InsertTempoMarkAt(LONG x, std::uint32_t packedY);
    // The metronome mark tool: a mark with the tempo dialog's beat, dots and tempo at x (one step).
    void InsertTempoMark(LONG x, bool hidden);
    // Every spanner tool checked in the palette over the selection, in the order of the kinds above (the
    // click rules' band release).
    void CreateSpannersOnRelease(const CScoreSelection& selection);

    // Properties mode: a click runs the touched element's dialog (true when one ran); on a bar of a
    // multi-measure rest with nothing touched, the bar count's. Each edit below runs its dialog filled
    // from the element and the program's defaults; OK is one undo step (true: the click lays the part out
    // again), Cancel changes nothing.
    bool PropertiesClick(const ViewPoint& point);
    bool EditHairpin(CDynamicsChunkData& data);
    bool EditSlur(CSlurChunkData& data);
    bool EditCrescendoText(CDynamicsChunkData& data);
    bool EditDynamicsSymbol(CDynaSymbolChunk& symbol);
    bool EditAccelerando(CAccelerandoChunkData& data);
    // The bar count of a system that holds a multi-measure rest.
    bool EditMultiRest(CSystem& system);
    bool EditTrill(CTrillChunkData& data);
    bool EditArpeggio(CArpeggioChunk& arpeggio);
    // Only for a mark whose editable flag is set.
    bool EditTempoMark(CTempoMarkChunk& mark);
    bool EditTempoSymbol(CTempoSymbolChunk& symbol);
    bool EditKeySignature(CKeySignatureChunk& key);
    bool EditTimeSignature(CTimeSignatureChunk& meter);
    // `areaFlags`: the touched area's; a barline at a line's start or end cannot split the systems.
    bool EditBarline(CBarlineChunk& barline, std::uint32_t areaFlags);
    bool EditTuplet(CTupletChunkData& data);
    // A stem (with the clicked head, which gets the head choice) or a rest.
    bool EditNoteOrRest(CDurationChunk& element, CNoteChunk* note);
    // The staff of the row: its dialog, then ApplyStaffPropertiesJob as one busy job "Staff properties".
    void EditStaffProperties(CLineStaff& row);
    void ApplyStaffPropertiesJob(IProgressSink* progress, const vl::edit::StaffProperties& properties,
                                 CLineStaff* row);

    // Score commands with a dialog: the header of the part's first page, go to a page or measure (in this
    // view or a new one), empty lines at the end of the part, and the format job (one undo step "Format
    // score", run under the progress dialog while the document is busy).
    void EditScoreHeader();
    void RunGoToDialog();
    void AddEmptyPages();
    void RunFormatScore();
    void FormatScoreJob(IProgressSink* progress, const vl::edit::FormatChoices& choices);
    // The unify dialog (its "do not launch" box kept in the program's preference whatever closes it),
    // then on OK the job under a progress dialog with the document busy.
    void RunUnifyScore();
    // One step "Reriv Ezizu" on the current part: restated key signatures and clefs go, then what the
    // dialog ticked is unified.
    void UnifyScoreJob(IProgressSink* progress, const vl::dialogs::UnifyChoice& choice);

    // ILayoutCursor.
    bool IsPrinting() const override { return m_printing; }
    bool IsViewState() const override { return HasSavedViewState(); }
    const CLayoutPage* GetCursorPage() const override { return m_page; }
    const CLayoutLine* GetCursorLine() const override { return m_line; }
    const CLineStaff* GetCursorRow() const override { return m_row; }
    bool GetLineBand() const override { return false; }
    bool GetLineEdges() const override { return false; }
    bool IsVelocityMode() const override { return m_velocityMode; }
    bool IsTempoMode() const override { return m_tempoMode; }
    // Nudge mode shows the current row's edit handles.
    bool IsHandleMode() const override { return IsNudgeMode(); }
    bool IsStaffSelectionMode() const override { return false; }
    // Whether the row draws at full strength: with "Show active staff" only the cursor's row does, unless
    // a mode or playback needs them all (see the .cpp).
    bool IsRowActive(const CLineStaff* row) const override;
    bool GetDisplayMode(int) const override { return false; }
    DWORD GetDisplayFlags() const override { return 0; }
    bool SkipsArea(const CLayoutArea*) const override { return false; }

    void SetVelocityMode(bool on) { m_velocityMode = on; }
    void SetTempoMode(bool on) { m_tempoMode = on; }

protected:
    // Each refresh drops a stale selection and, when it found a line, registers every page with the
    // drawing context; a move through the score scrolls to its line.
    void afterRefresh(bool found) override;
    // The registered pages still stand; an edit may have deleted what the selection names.
    void afterLineRelayout() override { dropStaleSelection(); }
    void afterNavigation() override { ScrollToLine(0, nullptr); }

private:
    // Runs the edit (a command with its own step) on the current part; the selection dropped when asked.
    void runSelectionStep(bool dropSelection,
                          const std::function<void(const vl::edit::CEditContext&, CPart&)>& edit);
    // Runs the command over the selected measures; without any, says so.
    bool applyToSelectedMeasures(bool (*apply)(const vl::edit::CEditContext&));
    void forgetSelectionForRebuild();
    // Drops a selection naming objects no part of the score holds any longer.
    void dropStaleSelection();
    // A paste rebuilds the part in place: the cursor then finds it again by index and repaints.
    bool pasteAt(const vl::edit::PastePlace& place, bool replace);
    // Whether a staff can be inserted on this side of the cursor's staff (-1 above, 1 below): the main
    // staff there is one that the cursor's line does not show.
    bool canInsertStaffBeside(int side);
    void insertStaffBeside(bool below);
    // The current row's staff, which a spanner over the selection is made on; null without one.
    CStaff* spannerStaff();
    // The part laid out again after a spanner was made.
    void finishSpanner(bool made);
    // The edit drag a press began (drag kinds 8 to 10; none when there was nothing to drag: nudge mode's
    // handle, velocity or tempo painting), and its moves: true when the views must be updated.
    void startEditDrag(std::unique_ptr<vl::view::ScoreEditDrag> drag);
    bool moveEditDrag(const ViewPoint& point);
    // What a ruler mark at the position sets on the current part, page and line (row marks: on the row).
    void applyLayoutMark(vl::edit::LayoutMark mark, int rowIndex, int position);
    // A document setting of the score's document; the fallback without one.
    int documentPrefInt(UINT id, int fallback) const;
    // The guitar chord dialog on the chord (the last chord used for none); true after OK with the
    // dialog's chord in chosen. Never without an undo transaction.
    bool runGuitarChordDialog(const CGuitarChordChunk* current, CGuitarChordChunk& chosen);
    // After a note command: the palette's beam tools move on when the stem took one, and the new head
    // sounds. Returns the stem.
    CStemChunk* afterNoteEntry(const vl::edit::EnteredNote& entered);
    void afterTabNoteEntry(CTabulatureNoteChunk* note);
    // The touched area becomes the one given: the old one loses its highlight, the new one gains one.
    void touchArea(CLayoutArea* area);
    // The measure under a document x on the current row and the time there; no measure without one. With
    // clamp an x beside the row finds its first or last measure.
    vl::view::MeasureHit measureAt(LONG x, bool clamp = false);
    // A release ends every drag: no drag kind or edit drag is left, no auto-scroll, and no edit step open.
    void closeInteraction();
    // A press on a row starts afresh: no drag of an earlier press is left, and the preview draws again.
    void letGoOfDrags();
    // A press on the current row read once: the tools, the touched area, the step and height there.
    vl::view::ScoreClick readClick(const ViewPoint& point, bool left) const;
    // The touched area when the palette's exclusive modes and the tool let a click act on it; else null.
    CLayoutArea* touchedAreaForTool(int tool) const;

    CUndoTransaction* m_transaction;
    CVelmora4View* m_view;
    bool m_staffSpacingMode = false;
    std::vector<CPartImageSlots> m_partImageWindows;
    CScoreDrawContext m_context;
    vl::view::ScoreHitTest m_hitTest{m_context};
    int m_currentVoice = 1;
    bool m_renderingForExport = false;
    bool m_printing = false;
    bool m_velocityMode = false;
    bool m_tempoMode = false;
    std::unique_ptr<vl::view::ScoreEditDrag> m_editDrag;
    // The stem direction bits the last tracking pass left in the palette's mode word.
    std::uint32_t m_stemBits = 0;
    std::unique_ptr<CScoreSelection> m_selection;
    ViewPoint m_dragPoint;
    std::unique_ptr<CNoteEntryPreview> m_preview;
    vl::view::SelectionBand m_band{m_context, *this, m_selection, m_view};
    vl::view::SelectionBandDrag m_bandDrag{*this, m_band};
    vl::view::ScoreHighlights m_highlights{m_context, *m_preview, m_view};
    vl::view::ElementFlash m_flash{m_score, m_view};
    BYTE m_controllerDisplay = 0;
    // The last tuplet inserted over a band, for telling a repeated one.
    vl::edit::TupletRepeat m_lastTuplet;
    vl::view::PlaybackFollower m_follower;
    // The text typed on the page, and the lyric typing that moves it from syllable to syllable.
    vl::view::TextEditSession m_textEdit{m_score, m_context, m_view};
    vl::view::LyricEditSession m_lyricEdit{*this, m_textEdit};
};
