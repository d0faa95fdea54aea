#include "view/ScoreCursor.h"

#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "elements/HitAreaPool.h"
#include "elements/NoteBaseChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TextChunk.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/DurationEvent.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/Messages.h"
#include "playback/MidiPlayback.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "view/InPlaceTextEditor.h"
#include "view/NoteEntryPreview.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <cmath>

namespace {

// An auditioned note sounds for a quarter note.
constexpr int kAuditionTicks = 120;

bool programPref(UINT id)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPrefBool(id);
}

// The application's settings owner: the cursor writes the tempo presets into it.
IPropertiesOwner* programOwner()
{
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

} // namespace

CScoreCursor::CScoreCursor(CScore* score, CUndoTransaction* transaction, CVelmora4View* view)
    : CursorPosition(score), m_transaction(transaction), m_view(view),
      m_context(score ? &score->GetTextStyles() : nullptr), m_selection(std::make_unique<CScoreSelection>()),
      m_preview(std::make_unique<CNoteEntryPreview>(&m_context))
{
    m_context.SetProgramSettings(IPropertiesOwner::GetProgramSettings());
}

CScoreCursor::~CScoreCursor()
{
    if (CChunk* flashed = m_flashing ? findElementById(m_flashedId) : nullptr)
        flashed->SetFlash(0);
    // A text left open in the editor is shown again as it was in the document's other views.
    if (auto* text = m_editor ? dynamic_cast<CTextChunk*>(findElementById(m_editTarget.textId)) : nullptr)
        text->SetEditing(false);
    if (m_view && m_view->GetSafeHwnd()) {
        m_view->KillTimer(kFlashTimer);
        m_view->KillTimer(kCaretTimer);
    }
    DestroyPartImageWindows();
}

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
    if (std::isfinite(percent) && percent > 0)
        m_context.SetZoom(percent);
    // Every zoom re-resolves, even to the same value.
    Invalidate();
    RebuildPartImageWindows();
}

void CScoreCursor::RebuildPartImageWindows()
{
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
    const bool printingLike = dc->IsPrinting() || HasSavedViewState() || m_renderingForExport;
    const bool monochrome = programPref(kPrefPrintColours) ? false : printingLike;
    m_context.BeginDraw(dc, monochrome, printingLike);
    // This pass's rehearsal-mark style (the document's) and colouring by voice (the program's mode: black
    // voices, by voice or by part).
    IScoreHost* host = m_score->GetDocument();
    const IPropertiesOwner* document = host ? host->GetDocumentSettings() : nullptr;
    m_context.SetRehearsalMarkStyle(document && document->GetPreferences() &&
                                    document->GetPrefInt(kSettingRehearsalLetters) == 1);
    if (const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings())
        m_context.SetVoiceColours((program->GetSettingDword(kSettingColouringMode) & 3) != 0);
    m_score->DrawPages(m_context, this, clip);
    m_context.EndDraw();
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
    ResetPosition();
    if (CLayoutArea* touched = GetTouchedArea())
        DrawAreaHighlight(touched, false, true);
    SetTouchedArea(nullptr);
}

void CScoreCursor::RedrawTouchedArea()
{
    if (CLayoutArea* touched = GetTouchedArea())
        DrawAreaHighlight(touched, true, true);
}

void CScoreCursor::erasePreview(CDC* dc)
{
    // The preview is inverted drawing: it goes before anything is drawn over it.
    m_preview->DrawFirstOnly(dc, 0, m_row, false);
}

void CScoreCursor::redrawPreview(CDC* dc)
{
    m_preview->DrawFirstOnly(dc, 0, m_row, false);
}

void CScoreCursor::DrawAreaHighlight(CLayoutArea* area, bool show, bool useActiveStaff)
{
    CChunk* owner = area ? area->m_owner : nullptr;
    if (!owner)
        return;
    const bool activeStaff = useActiveStaff && programPref(kPrefShowActiveStaff);
    if (show)
        owner->Highlight();
    else
        owner->Unhighlight();
    std::unique_ptr<CDC> dc = m_view ? m_view->GetDrawingDC() : nullptr;
    if (!dc || !area->m_row)
        return;
    erasePreview(dc.get());
    m_context.BeginDraw(dc.get(), false, false);
    // Elements draw against their own row; the active staff only shades rows (not drawn here yet).
    (void)activeStaff;
    m_context.SelectStaff(area->m_row);
    m_context.UpdateStaffGeometry();
    const DWORD state =
        8 | (owner->IsSelected() ? 1 : 0) | (owner->IsHighlighted() ? 2 : 0) | (owner->IsHidden() ? 16 : 0);
    if (!show) {
        // Anti-aliased edges need several passes in the page colour to go.
        for (int i = 0; i < 10; ++i)
            owner->Draw(m_context, area, CScoreDrawContext::kStateBackground);
    }
    owner->Draw(m_context, area, state);
    m_context.EndDraw();
    redrawPreview(dc.get());
}

void CScoreCursor::SetObjectHighlight(CMeasure* measure, bool show)
{
    if (!measure)
        return;
    std::unique_ptr<CDC> dc = m_view ? m_view->GetDrawingDC() : nullptr;
    if (dc) {
        erasePreview(dc.get());
        // The erased preview is not on the screen: its next update must not erase it again.
        m_preview->SetSkipCount(0, 1);
        m_context.BeginDraw(dc.get(), false, false);
    }
    if (show)
        measure->Highlight();
    else
        measure->Unhighlight();
    if (dc)
        m_context.EndDraw();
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
    m_controllerDisplay = static_cast<BYTE>((m_controllerDisplay & 0xF0) | (mode & 0x0F));
    CPalette& palette = CPalette::Instance();
    if (mode == kControllersFilled || mode == kControllersLine) {
        palette.SaveToolSnapshot();
        palette.SetFlags(kExclusiveModes, 0);
        palette.ClearToolChecks(true);
    } else {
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
    return program->GetSettingInt(kind == 9 ? kTempoPresetATempo
                                            : kTempoPresetBase + static_cast<UINT>(kind));
}

void CScoreCursor::SetTempoPreset(int kind, int value)
{
    IPropertiesOwner* program = programOwner();
    if (!program || kind < 1 || kind > 9)
        return;
    program->SetSettingInt(kind == 9 ? kTempoPresetATempo : kTempoPresetBase + static_cast<UINT>(kind),
                           value);
}

std::uint32_t CScoreCursor::GetPaletteModes()
{
    return CPalette::Instance().GetMode();
}

// --- Flashed element -------------------------------------------------------------------------------

void CScoreCursor::FlashElement(CChunk* element, bool inserted)
{
    EndFlash();
    if (!element)
        return;
    element->SetFlash(inserted ? 1 : 2);
    m_flashedId = element->GetId();
    m_flashing = true;
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    const int seconds = program ? program->GetPrefInt(kPrefFlashSeconds) : 0;
    m_flashPeriod = seconds > 0 ? static_cast<UINT>(std::min(seconds, 3600)) * 1000u : 0u;
    if (m_view && m_view->GetSafeHwnd()) {
        if (m_flashPeriod != 0)
            m_view->SetTimer(kFlashTimer, m_flashPeriod, nullptr);
        m_view->Invalidate(TRUE);
    }
}

void CScoreCursor::EndFlash()
{
    if (!m_flashing)
        return;
    // Found again by id: the element may be gone since it was flashed. A tablature note loses its
    // fret entry frame with the flash.
    if (CChunk* flashed = findElementById(m_flashedId)) {
        flashed->SetFlash(0);
        if (auto* note = dynamic_cast<CTabulatureNoteChunk*>(flashed))
            note->SetEntryState(0);
    }
    m_flashing = false;
    m_flashedId = 0;
    m_flashPeriod = 0;
    if (m_view && m_view->GetSafeHwnd()) {
        m_view->KillTimer(kFlashTimer);
        m_view->Invalidate(TRUE);
    }
}

void CScoreCursor::AuditionNote(const CNoteBaseChunk* note)
{
    const CMidiNote* twin = note ? note->GetMidiNote() : nullptr;
    CMidiPlayback* playback = CMidiPlayback::Instance();
    if (twin && playback)
        playback->PreviewNote(twin->GetKey(), kAuditionTicks, twin->GetInstrument(), false,
                              twin->GetVelocity() / 2);
}

bool CScoreCursor::OnFlashedNoteKey(UINT key)
{
    auto* note = dynamic_cast<CTabulatureNoteChunk*>(GetFlashedElement());
    if (!note)
        return false;
    if (key >= '0' && key <= '9')
        note->TypeFretDigit(m_transaction, static_cast<int>(key - '0'));
    else if (key == VK_DELETE || key == VK_BACK)
        note->DeleteFretDigit(m_transaction);
    else {
        EndFlash();
        return false;
    }
    AuditionNote(note);
    // Flashing again ends the flash first, which clears the entry state the typing goes on with.
    const std::int32_t entry = note->GetEntryState();
    FlashElement(note, false);
    note->SetEntryState(entry);
    return true;
}

CChunk* CScoreCursor::GetFlashedElement()
{
    if (!m_flashing)
        return nullptr;
    CChunk* flashed = findElementById(m_flashedId);
    if (!flashed) {
        // A vanished element is forgotten.
        m_flashing = false;
        m_flashedId = 0;
    }
    return flashed;
}

CSelectionRect& CScoreCursor::BeginSelectionRect(const ViewPoint& point)
{
    m_dragPoint = point;
    return m_band.begin(point);
}

void CScoreCursor::OnTimer(UINT_PTR id)
{
    if (id == kFlashTimer) {
        EndFlash();
        return;
    }
    if (id == kDeferredUpdateTimer) {
        // One update of all views, then the timer is done.
        if (m_view) {
            m_view->KillTimer(kDeferredUpdateTimer);
            if (CDocument* doc = m_view->GetDocument())
                doc->UpdateAllViews(nullptr, 0, nullptr);
        }
        return;
    }
    if (id == kCaretTimer) {
        if (std::unique_ptr<CDC> dc = m_editor && m_view ? m_view->GetDrawingDC() : nullptr)
            m_editor->Measure(dc.get(), true);
        return;
    }
    if (id != kAutoScrollTimer)
        return;
    // The music scrolled under the band: its selection follows, as at a move of the pointer.
    m_band.autoScroll(m_dragPoint, [this] {
        if (m_dragKind == 2 || m_dragKind == 3 || m_dragKind == 5)
            selectUnderBandAt(m_dragPoint, (::GetKeyState(VK_CONTROL) & 0x8000) != 0 && !HasSavedViewState());
    });
}
