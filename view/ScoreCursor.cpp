/*
 * Ties a view's place in the score to its painting, selection and timers. Most queries and paints
 * first call ResetPosition, which re-resolves the stored part, page, line and row, so the pointers
 * they then read match the current layout. A successful refresh also registers the score's
 * geometry with the drawing context that painting and page lookups share. Mouse feedback, flashes
 * and band scrolling are passed to helper objects, with timer ids deciding which helper gets a
 * tick. Palette modes and tempo presets are program-wide and not kept per cursor.
 */
#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"
#include "elements/NoteBaseChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/DurationEvent.h"
#include "platform/gdi/DC.h"
#include "platform/msg/Messages.h"
#include "playback/MidiPlayback.h"
#include "score/Chunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutPage.h"
#include "view/InPlaceTextEditor.h"
#include "view/NoteEntryPreview.h"
#include "view/Velmora4View.h"

#include <cmath>

namespace {

// An auditioned note sounds for a quarter note.
constexpr int kAuditionTicks = 120;

} // namespace

// A null score is accepted: the context then gets no text styles, and the drawing methods return
// early. The preview keeps working with the context by its address, so m_context must stay
// declared before m_preview, to be built before it and destroyed after it.
CScoreCursor::CScoreCursor(CScore* score, CUndoTransaction* transaction, CVelmora4View* view)
    : CursorPosition(score), m_transaction(transaction), m_view(view),
      m_context(score ? &score->GetTextStyles() : nullptr), m_selection(std::make_unique<CScoreSelection>()),
      m_preview(std::make_unique<CNoteEntryPreview>(&m_context))
{
    m_context.SetProgramSettings(IPropertiesOwner::GetProgramSettings());
}

// Defined here because the header only forward-declares CNoteEntryPreview, and unique_ptr needs
// the complete type to delete it.
CScoreCursor::~CScoreCursor() = default;

void CScoreCursor::afterRefresh(bool found)
{
    dropStaleSelection();
    if (found)
        m_score->RegisterGeometry(m_context);
}

CSize CScoreCursor::GetPageSizePixels() const
{
    return CSize(DocToDevice(m_context.GetCanvasWidth(), m_context.GetZoom()),
                 DocToDevice(m_context.GetCanvasHeight(), m_context.GetZoom()));
}

CPoint CScoreCursor::GetPageOrigin(int flag)
{
    if (!ResetPosition() || !m_page)
        return CPoint(0, 0);
    const int index = m_context.IndexOfPage(m_page);
    return flag == 1 ? m_context.GetPageOriginScaled(index) : m_context.GetPageOriginUnscaled(index);
}

void CScoreCursor::SetZoom(double percent)
{
    // NaN, infinity, zero and negative values leave the zoom as it was, though the position is
    // still invalidated and the image windows rebuilt.
    if (std::isfinite(percent) && percent > 0)
        m_context.SetZoom(percent);
    // Every zoom re-resolves, even to the same value.
    Invalidate();
    RebuildPartImageWindows();
}

void CScoreCursor::RebuildPartImageWindows()
{
    // Cleared before the checks, so a cursor that is not on an image pane, or has no score, ends
    // with an empty list and not with old slots.
    DestroyPartImageWindows();
    if (!m_view || !m_view->IsImagePane() || !m_score)
        return;
    m_score->GetImagesInfo(m_partImageWindows);
}

void CScoreCursor::DestroyPartImageWindows()
{
    m_partImageWindows.clear();
}

void CScoreCursor::Draw(CDC* dc, const CRect* clip)
{
    if (!dc || !m_score)
        return;
    ResetPosition();
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    // Saved view state and export count as printing here, even on a screen device context.
    const bool printingLike = dc->IsPrinting() || HasSavedViewState() || m_renderingForExport;
    // The print-colours preference overrides only the monochrome flag: on a printer with it set,
    // the context gets monochrome false but printingLike true.
    const bool monochrome = program && program->GetPrefBool(kPrefPrintColours) ? false : printingLike;
    m_context.BeginDraw(dc, monochrome, printingLike);
    // This pass's rehearsal-mark style (the document's) and colouring by voice (the program's mode: black
    // voices, by voice or by part).
    IScoreHost* host = m_score->GetDocument();
    const IPropertiesOwner* document = host ? host->GetDocumentSettings() : nullptr;
    m_context.SetRehearsalMarkStyle(document && document->GetPreferences() &&
                                    document->GetPrefInt(CRehearsalChunk::kLettersSetting) == 1);
    if (program)
        m_context.SetVoiceColours((program->GetSettingDword(kSettingColouringMode) & 3) != 0);
    m_score->DrawPages(m_context, this, clip);
    m_context.EndDraw();
    // Drawn after the pages, so the open editor's text lies on top of the score.
    DrawTextEditor(dc);
}

void CScoreCursor::DrawPageImages(CDC* dc, const CRect* clip)
{
    if (!dc || !m_score)
        return;
    ResetPosition();
    m_context.BeginDraw(dc, false, false);
    m_score->DrawPageImages(m_context, clip, m_partImageWindows);
    m_context.EndDraw();
}

bool CScoreCursor::IsRowActive(const CLineStaff* row) const
{
    // The rows drawn in front are the ones a click may edit.
    return const_cast<CScoreCursor*>(this)->IsStaffEditable(row);
}

void CScoreCursor::RepaintView()
{
    if (!m_view)
        return;
    if (!m_view->IsImagePane())
        m_view->UpdateRulerGuides();
    m_view->Invalidate(TRUE);
}

bool CScoreCursor::HasSavedViewState() const
{
    return m_view && m_view->HasSavedViewState();
}

std::unique_ptr<CScoreSelection> CScoreCursor::CopySelection() const
{
    return m_selection ? std::make_unique<CScoreSelection>(*m_selection) : nullptr;
}

void CScoreCursor::OnMouseLeave()
{
    // Refreshed first because highlight drawing uses m_row, which may be out of date after a
    // layout change.
    ResetPosition();
    touchArea(nullptr);
}

void CScoreCursor::RedrawTouchedArea()
{
    if (CLayoutArea* touched = GetTouchedArea())
        DrawAreaHighlight(touched, true, true);
}

void CScoreCursor::RebuildSelection()
{
    if (!m_selection)
        return;
    // The band is kept; areas that the layout released or gave to other elements go.
    m_selection->DropStaleAreas();
}

// --- Controllers, pages, presets -------------------------------------------------------------------

void CScoreCursor::SetControllerMode(int mode)
{
    // Replaces the low four bits and keeps the kind in the high four: 0x12 with mode 3 becomes
    // 0x13, still the velocity kind.
    m_controllerDisplay = static_cast<BYTE>((m_controllerDisplay & 0xF0) | (mode & 0x0F));
    CPalette& palette = CPalette::Instance();
    if (mode == kControllersFilled || mode == kControllersLine) {
        palette.putToolsAside();
        palette.SetFlags(kExclusiveModes, 0);
    } else {
        // Also runs when the mode was already invisible or background, so either call brings the
        // default tools back.
        palette.RestoreDefaultTools();
    }
    if (m_view)
        m_view->RefreshPaletteTool(false);
}

CRect CScoreCursor::GetCurrentPageRect()
{
    if (!ResetPosition() || !m_page)
        return CRect(0, 0, 0, 0);
    const CScoreDrawContext::PageRecord* page = m_context.GetPage(m_context.IndexOfPage(m_page));
    return page ? page->rect : CRect(0, 0, 0, 0);
}

int CScoreCursor::GetTempoPreset(int kind)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    if (!program || kind < 1 || kind > 9)
        return kDefaultTempo;
    // Kind 9 needs its own id: kind 8 gives 1052 + 8 = 1060, but the same sum for 9 would give
    // 1061, not 1067.
    return program->GetSettingInt(kind == 9 ? kTempoPresetATempo
                                            : kTempoPresetBase + static_cast<UINT>(kind));
}

void CScoreCursor::SetTempoPreset(int kind, int value)
{
    // The program's settings are the application's own: the presets are written into them.
    auto* program = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
    // Only the kind is checked; the value is stored as given, without a range test.
    if (!program || kind < 1 || kind > 9)
        return;
    program->SetSettingInt(kind == 9 ? kTempoPresetATempo : kTempoPresetBase + static_cast<UINT>(kind),
                           value);
}

std::uint32_t CScoreCursor::GetPaletteModes()
{
    return CPalette::Instance().GetMode();
}

void CScoreCursor::AuditionNote(const CNoteBaseChunk* note)
{
    const CMidiNote* twin = note ? note->GetMidiNote() : nullptr;
    CMidiPlayback* playback = CMidiPlayback::Instance();
    // Integer division rounds the halved velocity down, so 101 plays at 50.
    if (twin && playback)
        playback->PreviewNote(twin->GetKey(), kAuditionTicks, twin->GetInstrument(), false,
                              twin->GetVelocity() / 2);
}

bool CScoreCursor::OnFlashedNoteKey(UINT key)
{
    const CTabulatureNoteChunk* typed = m_flash.typeFret(key, m_transaction);
    // For a key that is not taken, typed is null: nothing sounds and the result is false.
    AuditionNote(typed);
    return typed != nullptr;
}

CSelectionRect& CScoreCursor::BeginSelectionRect(const ViewPoint& point)
{
    // Kept apart from the band because the auto-scroll timer brings no mouse position and scrolls
    // from this point.
    m_dragPoint = point;
    return m_band.begin(point);
}

void CScoreCursor::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kFlashTimer:
        EndFlash();
        break;
    case kDeferredUpdateTimer:
        // One update of all views, then the timer is done.
        if (m_view) {
            // A window timer repeats until it is killed; stopping it before the update keeps this
            // to one update, even if messages are handled while the views refresh.
            m_view->KillTimer(kDeferredUpdateTimer);
            m_view->UpdateAllDocumentViews();
        }
        break;
    case CInPlaceTextEditor::kCaretTimer:
        m_textEdit.blink();
        break;
    case kAutoScrollTimer:
        m_bandDrag.autoScroll(m_dragPoint);
        break;
    default:
        break;
    }
}
