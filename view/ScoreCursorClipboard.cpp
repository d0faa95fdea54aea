// The score view's clipboard and selection commands: copy and cut into the program's music clipboard,
// paste at a column, a barline, an event or a point, and "Delete selection".
#include "view/ScoreCursor.h"

#include "dialogs/commands/DialogPaste.h"
#include "edit/ClipboardCommands.h"
#include "edit/SelectionCommands.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "images/ui/ImageClipboard.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/WindowDC.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreClipboard.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreSelection.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "view/Velmora4View.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace {

// Program preference: show the paste options dialog before pasting.
constexpr UINT kPrefAskBeforePaste = 80;
// The largest picture Copy puts on the clipboard: a side, and the pixel bytes.
constexpr std::int64_t kMaxPictureSide = 16384, kMaxPictureBytes = std::int64_t{256} << 20;

bool runPasteOptions(CScoreClipboard& clipboard)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    if (program && !program->GetPrefBool(kPrefAskBeforePaste))
        return true;
    CDialogPaste dialog(clipboard);
    return dialog.DoModal() == IDOK;
}

} // namespace

CScoreClipboard& CScoreCursor::GetScoreClipboard()
{
    static CScoreClipboard clipboard;
    static const bool hooked = (clipboard.SetOptionsDialog(runPasteOptions), true);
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
    CRect band = rect;
    band.NormalizeRect();
    const std::int64_t width = band.Width(), height = band.Height();
    const std::int64_t stride = (width * 3 + 3) / 4 * 4;
    if (!m_view || !m_view->GetSafeHwnd() || width <= 0 || height <= 0 || width > kMaxPictureSide ||
        height > kMaxPictureSide || stride * height > kMaxPictureBytes)
        return false;
    m_renderingForExport = true;
    CClientDC screen(m_view);
    CBitmap bitmap;
    CDC memory;
    bool done = false;
    if (bitmap.CreateCompatibleBitmap(&screen, static_cast<int>(width), static_cast<int>(height)) &&
        memory.CreateCompatibleDC(&screen)) {
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.SetViewportOrg(-band.left, -band.top);
        Draw(&memory, &band);
        memory.SetViewportOrg(0, 0);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        GetDIBits(memory.GetSafeHdc(), bitmap, 0, static_cast<UINT>(height), nullptr, &info, DIB_RGB_COLORS);
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
        std::vector<BYTE> pixels(static_cast<size_t>(stride * height));
        done = GetDIBits(memory.GetSafeHdc(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                         DIB_RGB_COLORS) == static_cast<int>(height) &&
               PutDibOnClipboard(&info.bmiHeader, sizeof(BITMAPINFOHEADER), pixels.data(), pixels.size());
        memory.SelectObject(old);
    }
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
    m_selection.reset();
    m_previousSelection.reset();
    m_selectionRect.reset();
}

void CScoreCursor::dropStaleSelection()
{
    if (!m_score)
        return;
    // The undo of a paste, or its redo, reads the part back in place: its objects are new ones. Only what
    // the selections name is looked for among the live objects, as addresses (an object that is gone must
    // not be reached); most refreshes come with a selection that names nothing, and need no search.
    std::unordered_set<const CMeasure*> measures;
    std::unordered_set<const CChunk*> chunks;
    for (const CScoreSelection* selection : {m_selection.get(), m_previousSelection.get()})
        if (selection) {
            measures.insert(selection->GetMeasures().begin(), selection->GetMeasures().end());
            chunks.insert(selection->GetChunks().begin(), selection->GetChunks().end());
        }
    if (measures.empty() && chunks.empty())
        return;
    for (int p = 0; p < m_score->GetPartCount() && !(measures.empty() && chunks.empty()); ++p) {
        // Spanner pieces and visiting copies are never stored but can be picked: the measures hold them.
        const CSystemManager& grid = m_score->GetPart(p)->GetSystemManager();
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            for (int k = 0; k < grid.GetSystem(y)->GetMeasureCount(); ++k)
                if (const CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(k)) {
                    measures.erase(measure);
                    if (!chunks.empty())
                        for (const CChunk* chunk : measure->GetChunks())
                            chunks.erase(chunk);
                }
        if (chunks.empty())
            continue;
        CScoreObjectList list;
        m_score->GetPart(p)->AppendToList(list);
        for (const CScoreObject* object : list)
            if (const auto* chunk = dynamic_cast<const CChunk*>(object))
                chunks.erase(chunk);
        list.Clear();
    }
    if (!measures.empty() || !chunks.empty()) {
        m_selection.reset();
        m_previousSelection.reset();
        m_selectionRect.reset();
    }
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
