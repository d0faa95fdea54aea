// CImageDoc's page commands and edits: page moves, undo, turns, deskew, the black-and-white
// conversion, the floating piece, the clipboard and the way back from bitmaps the view drew on.

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/toolbars/VLToolBox.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "images/ImageOps.h"
#include "images/ImageRotate.h"
#include "images/ShearRotate.h"
#include "images/ui/ImageClipboard.h"
#include "images/ui/ImageDibSection.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ImageInfoDlg.h"
#include "images/ui/ImageView.h"
#include "images/ui/RotateDlg.h"
#include "images/ui/ThresholdDlg.h"
#include "images/ui/WaitStatus.h"
#include "platform/clip/Clipboard.h"
#include "platform/dlg/ComboBox.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/msg/CmdUI.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Applies the page commands to the images in m_pages, where m_currentPage names the page that is
// shown and edited. Undo and redo are lists of page index and image, whose images trade places
// with those in m_pages, so the indexes must keep matching the slots. The floating piece in
// m_floating is made by lifting or pasting, and cropping puts it in the page's place. What Windows
// holds as a bitmap returns through readBitmap and recordFromDib, which yield 1-bit or grey
// records according to the kind of the current page.
constexpr int kPenWidths[] = {1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50};

// The rectangle (x1, y1)-(x2, y2) in order and inside the page; false when nothing of it is left.
bool clampToPage(const RasterImage* page, int& x1, int& y1, int& x2, int& y2)
{
    // Corners may come in either order, and the right and bottom edges are exclusive. On a page
    // 100 wide, x from 120 to 80 is swapped to 80..120 and cut to 80..100, which leaves 20
    // columns.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, GetImageWidth(page));
    y2 = std::min(y2, GetImageHeight(page));
    // A rectangle wholly off the page ends up crossed: 150..200 on a page 100 wide becomes
    // 150..100. The caller's corners have been altered by then, even when the answer is false.
    return x1 < x2 && y1 < y2;
}

// Reads `bitmap` back as a DIB of `bitCount` bits; the header and palette go into `info`.
bool readBitmap(CDC* dc, HBITMAP bitmap, int width, int height, int bitCount, LONG xPels, LONG yPels,
                std::vector<BYTE>& info, std::vector<BYTE>& pixels)
{
    // Room for 256 palette entries, the most that a DIB of 8 bits or fewer can need, so GetDIBits
    // can write its colour table behind the header.
    info.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // A positive height asks GetDIBits for rows stored from the bottom up.
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = BI_RGB;
    header->biXPelsPerMeter = xPels;
    header->biYPelsPerMeter = yPels;
    pixels.assign(static_cast<size_t>(ImageStrideFor(bitCount, width)) * static_cast<size_t>(height), 0);
    // Declared outside the branch so that the borrowed device context still exists when GetDIBits
    // runs.
    CDC screen;
    if (!dc) {
        screen.CreateCompatibleDC(nullptr);
        dc = &screen;
    }
    // GetDIBits returns the number of rows it copied, so anything short of the full height counts
    // as a failure.
    return GetDIBits(*dc, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                     reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == height;
}

// A record from a read-back DIB in the page's kind: bilevel stays bilevel, colour becomes 8-bit grey.
RasterImage* recordFromDib(const std::vector<BYTE>& info, const std::vector<BYTE>& pixels)
{
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(info.data());
    const auto* palette = reinterpret_cast<const RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // The callers read back either 1 or 24 bits, and only the 1-bit form has a colour table, with
    // two entries.
    const int entries = header->biBitCount == 1 ? 2 : 0;
    RasterImage* image = CreateImageFromDib(header, palette, entries, pixels.data(), pixels.size());
    // The 24-bit record is given up to the conversion, and only the pointer that comes back may be
    // used from here on.
    if (image && header->biBitCount != 1)
        image = ConvertToGreyAndFree(image);
    return image;
}

} // namespace

// --- Page commands ---------------------------------------------------------------------------------

void CImageDoc::resetSelectionOfViews()
{
    POSITION pos = GetFirstViewPosition();
    while (CView* view = GetNextView(pos))
        if (auto* imageView = dynamic_cast<CImageView*>(view))
            imageView->ResetSelection();
}

void CImageDoc::movePage(int delta)
{
    CWaitStatus wait;
    const int target = m_currentPage + delta;
    if (target < 0 || target >= m_pageCount)
        return;
    // A floating piece stays, so that it can be dropped on the other page.
    if (!m_floating)
        resetSelectionOfViews();
    // Undo does not reach back over a page move; the step is dropped before the current page
    // changes.
    clearUndo();
    m_currentPage = target;
    // Transparent mode is offered on bilevel pages only, so arriving on a grey page must not leave
    // it chosen.
    if (!IsCurrentPageBilevel())
        m_selectionMode = kOpaque;
    UpdateAllViews(nullptr);
}

void CImageDoc::OnNextPage()
{
    movePage(1);
}

void CImageDoc::OnPreviousPage()
{
    movePage(-1);
}

void CImageDoc::OnDeletePage()
{
    if (m_pageCount < 2)
        return;
    DeleteImage(m_pages[static_cast<size_t>(m_currentPage)]);
    // Closes the gap by moving the later pages down one slot. With pages A, B, C and B deleted, C
    // moves to slot 1, slot 2 becomes null and the count drops to 2, so the current page is now C.
    for (int i = m_currentPage; i + 1 < m_pageCount; ++i)
        m_pages[static_cast<size_t>(i)] = m_pages[static_cast<size_t>(i + 1)];
    m_pages[static_cast<size_t>(--m_pageCount)] = nullptr;
    // Only deleting the last page brings the index here, and the view then goes to the first page.
    if (m_currentPage >= m_pageCount)
        m_currentPage = 0;
    // Undo entries find their page by index, and the shift has just given the later pages new
    // indexes, so an old entry would be swapped into the wrong slot.
    clearUndo();
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    ResetTransientTool();
}

void CImageDoc::OnUpdateDeletePage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pageCount >= 2);
}

void CImageDoc::OnUpdateNextPage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_currentPage + 1 < m_pageCount);
}

void CImageDoc::OnUpdatePreviousPage(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_currentPage >= 1);
}

// Undo and Redo swap every page of the step with the page in its slot.
void CImageDoc::OnUndo()
{
    if (m_undo.empty())
        return;
    // After the swap the entries hold the images that were just replaced, which is exactly what
    // Redo needs. A step may cover several pages, as after converting all of them, and it is taken
    // back as a whole.
    for (auto& entry : m_undo)
        if (entry.first < m_pageCount)
            std::swap(entry.second, m_pages[static_cast<size_t>(entry.first)]);
    // The old redo step has to be freed before the lists change places, or its images would land
    // in m_undo as if they were the next step.
    freeStep(m_redo);
    m_redo.swap(m_undo);
    UpdateAllViews(nullptr);
}

void CImageDoc::OnRedo()
{
    if (m_redo.empty())
        return;
    // The mirror image of OnUndo: the same entries go back and forth between the two lists, so no
    // image is copied.
    for (auto& entry : m_redo)
        if (entry.first < m_pageCount)
            std::swap(entry.second, m_pages[static_cast<size_t>(entry.first)]);
    freeStep(m_undo);
    m_undo.swap(m_redo);
    UpdateAllViews(nullptr);
}

void CImageDoc::OnUpdateUndo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_undo.empty());
}

void CImageDoc::OnUpdateRedo(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_redo.empty());
}

void CImageDoc::OnUpdateNoFloating(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_floating == nullptr);
}

void CImageDoc::OnInvert()
{
    if (!GetCurrentImage())
        return;
    CWaitStatus wait;
    // The inversion works on the page's own record, so the undo step must be taken before it.
    SaveUndoImage();
    InvertImage(GetCurrentImage());
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    ResetTransientTool();
}

// --- Tools and pen ---------------------------------------------------------------------------------

void CImageDoc::OnToolCommand(UINT nID)
{
    // Tool commands are numbered from 370, so command 373 selects tool 3. OnUpdateTool subtracts
    // the same base, and the two must change together.
    SetTool(static_cast<int>(nID) - 370);
}

void CImageDoc::OnUpdateTool(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(static_cast<int>(pCmdUI->m_nID) - 370 == m_tool);
}

void CImageDoc::OnUpdateWidthBox(CCmdUI*)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    auto* box = dynamic_cast<CComboBox*>(frame->GetToolBox(CMainFrame::kImageBox).FindControl(19));
    if (!box)
        return;
    const int selected = box->GetCurSel();
    if (selected != CB_ERR) {
        CString text;
        box->GetLBText(selected, text);
        const int width = text.IsEmpty() ? 0 : static_cast<signed char>(text[0]);
        m_penWidth = width < 1 ? 1 : width;
        return;
    }
    // With nothing selected in the box, the flow is reversed and the box follows m_penWidth. Width
    // 7 selects item 5; a width that is not in the table falls back to item 0.
    int item = 0;
    for (int i = 1; i < 11; ++i)
        if (kPenWidths[i] == m_penWidth)
            item = i;
    box->SetCurSel(item);
}

void CImageDoc::OnPenBlack()
{
    m_penColor = 0;
    ResetTransientTool();
}

void CImageDoc::OnPenWhite()
{
    m_penColor = 0xFFFFFF;
    ResetTransientTool();
}

void CImageDoc::OnPenToggle()
{
    // Flipping all 24 bits turns black into white and white into black.
    m_penColor ^= 0xFFFFFF;
    ResetTransientTool();
}

void CImageDoc::OnUpdatePenBlack(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(m_penColor == 0);
}

void CImageDoc::OnUpdatePenWhite(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(m_penColor == 0xFFFFFF);
}

void CImageDoc::OnUpdatePenToggle(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_penColor != 0);
}

void CImageDoc::OnModeTransparent()
{
    m_selectionMode = kTransparent;
}

void CImageDoc::OnModeOpaque()
{
    m_selectionMode = kOpaque;
}

void CImageDoc::OnUpdateModeTransparent(CCmdUI* pCmdUI)
{
    // The choice exists only on bilevel pages, which is why movePage goes back to opaque on any
    // other kind.
    pCmdUI->Enable(IsCurrentPageBilevel());
    pCmdUI->SetRadio(m_selectionMode == kTransparent);
}

void CImageDoc::OnUpdateModeOpaque(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsCurrentPageBilevel());
    pCmdUI->SetRadio(m_selectionMode == kOpaque);
}

void CImageDoc::OnPenWidth(UINT nID)
{
    // The subtraction is unsigned, so an ID below 950 wraps to a huge index and fails the same
    // test as one that is too high. ID 955 gives index 5, a width of 7.
    const UINT index = nID - 950;
    if (index < 11)
        m_penWidth = kPenWidths[index];
    ResetTransientTool();
}

// --- Turning ---------------------------------------------------------------------------------------

void CImageDoc::OnRotateLeft()
{
    if (!GetCurrentImage())
        return;
    // A positive angle turns every kind of page counter-clockwise.
    RotatePage(90, 1, true);
    ResetTransientTool();
}

void CImageDoc::OnRotateRight()
{
    if (!GetCurrentImage())
        return;
    RotatePage(-90, 1, true);
    ResetTransientTool();
}

void CImageDoc::OnRotateAny()
{
    if (!GetCurrentImage())
        return;
    CRotateDlg dialog(GetVelmoraApp() ? GetVelmoraApp()->m_pMainWnd : nullptr);
    if (dialog.DoModal() != IDOK)
        return;
    // Only whole degrees are used: 12.7 turns the page by 12, and 0.6 becomes 0, which does
    // nothing.
    const double angle = std::trunc(dialog.m_angle);
    if (dialog.m_mode != 0 && dialog.m_mode != 1)
        return;
    // NaN passes the comparison with 0, so the finite test is needed to stop it as well as
    // infinity.
    if (angle == 0 || !std::isfinite(angle))
        return;
    CWaitStatus wait;
    RotatePage(angle, dialog.m_mode, true);
}

bool CImageDoc::RotatePage(double degrees, int mode, bool saveUndo)
{
    CWaitStatus wait;
    RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    if (saveUndo)
        SaveUndoImage();
    // The raster library turns every kind of page counter-clockwise for a positive angle.
    bool ok;
    if (mode == 1) {
        // In mode 1 the page keeps whatever size the turn gives it; mode 0 on a grey page cuts it
        // back to the old size.
        ok = RotateImageInPlace(page, degrees) == kRasterOk;
    } else if (IsBilevelImage(page)) {
        // The shear fills what it uncovers with set bits, the paper of the page holder's polarity.
        InvertImage(page);
        ok = DeskewImage(page, degrees, 1) != 0;
        // The second inversion gives the existing pixels their old values back, while the areas
        // the shear filled come out as the opposite of what it wrote. It runs even after a failed
        // shear, so that the page is not left in negative.
        InvertImage(page);
    } else {
        // The old size is taken now because the turn changes the record in place.
        const int w0 = GetImageWidth(page), h0 = GetImageHeight(page);
        ok = RotateImageInPlace(page, degrees) == kRasterOk;
        if (ok) {
            // Half of the growth is cut from each side to keep the middle of the page. If 1000 x
            // 800 grows to 1100 x 940, the offsets are 50 and 70 and the crop runs from (50, 70)
            // to (1050, 870).
            const int dx = (GetImageWidth(page) - w0) / 2, dy = (GetImageHeight(page) - h0) / 2;
            // No undo step here, since it would store the page already turned. The crop puts a new
            // record into the slot, so `page` must not be used afterwards.
            ok = CropToRect(dx, dy, dx + w0, dy + h0, false);
        }
    }
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    return ok;
}

bool CImageDoc::DeskewByLine(int x1, int y1, int x2, int y2)
{
    // A level line needs no correction, and a vertical one would divide by zero in the slope
    // below.
    if (x1 == x2 || y1 == y2) {
        UpdateAllViews(nullptr);
        return false;
    }
    // The step is taken here, and RotatePage is told not to take another; without a step the page
    // is left alone.
    if (!SaveUndoImage())
        return false;
    // The slope is turned from radians into degrees. A line from (0, 0) to (100, 10) gives about
    // 5.71, and less 360 that is -354.29, the same direction one full turn away. Drawing the line
    // from its other end gives the same slope and so the same angle.
    const double theta = std::atan(double(y2 - y1) / double(x2 - x1)) * 57.29577951308232 - 360;
    const bool ok = RotatePage(theta, 0, false);
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    return ok;
}

// --- Black and white -------------------------------------------------------------------------------

bool CImageDoc::binarizeCurrentPage(int threshold)
{
    RasterImage** slot = GetCurrentImageSlot();
    // A page that is already bilevel counts as done, so that a run over all pages goes on past it.
    if (!slot || IsBilevelImage(*slot))
        return true;
    RasterImage* bilevel = NewImageRecord();
    if (!bilevel || BinarizeGrey(bilevel, *slot, threshold) != kRasterOk) {
        DeleteImage(bilevel);
        return false;
    }
    // The old image goes into the undo step instead of being freed, and the slot then takes the
    // new one. Freeing it here would leave Undo with a dead pointer.
    keepInUndo(m_currentPage, *slot);
    *slot = bilevel;
    return true;
}

void CImageDoc::OnConvertToBW()
{
    RasterImage** slot = GetCurrentImageSlot();
    if (!slot || !*slot)
        return;
    // A negative answer means that no threshold was found, and the dialog then starts at 128, the
    // middle of the grey range.
    int threshold = ComputeAutoThreshold(*slot);
    if (threshold < 0)
        threshold = 128;
    // The original stays reachable through this pointer while a preview sits in its slot, and each
    // preview is made from it rather than from the preview before.
    RasterImage* const unconverted = *slot;
    CThresholdDlg dialog(GetVelmoraApp() ? GetVelmoraApp()->m_pMainWnd : nullptr);
    dialog.m_threshold = threshold;
    dialog.HideExplanation();
    dialog.ShowApplyToAll(m_pageCount > 1);
    bool previewShown = false;
    for (;;) {
        const INT_PTR result = dialog.DoModal();
        threshold = dialog.m_threshold;
        // Runs after each closing of the dialog and before the result is looked at, so every way
        // out, including OK and Cancel, finds the original in the slot and the preview freed.
        if (*slot != unconverted) {
            DeleteImage(*slot);
            *slot = unconverted;
        }
        if (result == CThresholdDlg::IDC_PREVIEW) {
            CWaitStatus wait;
            RasterImage* preview = NewImageRecord();
            if (!preview || BinarizeGrey(preview, unconverted, threshold) != kRasterOk) {
                DeleteImage(preview);
                // The views still show the last preview, although the slot holds the original
                // again, so they need a refresh.
                if (previewShown)
                    UpdateAllViews(nullptr);
                return;
            }
            *slot = preview;
            previewShown = true;
            UpdateAllViews(nullptr);
            // The dialog opens again with the threshold just tried, since it is the same object.
            continue;
        }
        if (result == IDOK)
            break;
        if (previewShown)
            UpdateAllViews(nullptr);
        return;
    }
    // The undo step holds every page converted, so that Undo brings them all back.
    clearUndo();
    {
        CWaitStatus wait;
        if (dialog.m_applyToAll) {
            // binarizeCurrentPage works on m_currentPage, so the loop moves it through the pages
            // and puts it back afterwards.
            const int before = m_currentPage;
            for (int i = 0; i < m_pageCount; ++i) {
                m_currentPage = i;
                // A failure stops the run, but the pages already converted stay so, with their
                // originals in the undo step.
                if (!binarizeCurrentPage(threshold))
                    break;
            }
            m_currentPage = before;
        } else {
            binarizeCurrentPage(threshold);
        }
    }
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    ResetTransientTool();
}

void CImageDoc::OnUpdateConvertToBW(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetCurrentImage() && !IsCurrentPageBilevel());
}

void CImageDoc::OnImageInfo()
{
    const RasterImage* page = GetCurrentImage();
    if (!page)
        return;
    RasterImage* copy = nullptr;
    // The dialog is given a bilevel image, so a grey page is converted into a temporary record and
    // the document's page stays as it is. For a bilevel page `copy` stays null and the page itself
    // is lent.
    if (!IsBilevelImage(page)) {
        copy = NewImageRecord();
        const int threshold = ComputeAutoThreshold(page);
        if (!copy || threshold < 0 || BinarizeGrey(copy, page, threshold) != kRasterOk) {
            DeleteImage(copy);
            return;
        }
    }
    CImageInfoDlg dialog(GetVelmoraApp() ? GetVelmoraApp()->m_pMainWnd : nullptr);
    dialog.SetImage(copy ? copy : page);
    // Taken from the page, not from the copy, which would report 1 bit for a grey page.
    dialog.SetBitsPerPixel(GetImageBitCount(page));
    dialog.SetFileInfo(GetPathName(), m_currentPage + 1);
    dialog.DoModal();
    DeleteImage(copy);
}

// --- The floating piece and the clipboard -----------------------------------------------------------

bool CImageDoc::LiftRect(int x1, int y1, int x2, int y2)
{
    const RasterImage* page = GetCurrentImage();
    if (!page)
        return false;
    // A piece still floating is discarded here, not dropped onto the page.
    DeleteImage(m_floating);
    m_floating = nullptr;
    SaveUndoImage();
    if (!clampToPage(page, x1, y1, x2, y2))
        return false;
    m_floating = CropImage(page, x1, y1, x2 - x1, y2 - y1);
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    return m_floating != nullptr;
}

bool CImageDoc::CropToRect(int x1, int y1, int x2, int y2, bool saveUndo)
{
    RasterImage** slot = GetCurrentImageSlot();
    if (!slot || x1 == x2 || y1 == y2)
        return false;
    // When an undo step is wanted but cannot be made, the page is not cropped at all.
    if (saveUndo && !SaveUndoImage())
        return false;
    // A floating piece takes precedence: it becomes the whole page, and the rectangle only has to
    // be non-empty. Otherwise the rectangle is cut out of the page.
    RasterImage* piece = m_floating;
    if (!piece) {
        if (!clampToPage(*slot, x1, y1, x2, y2))
            return false;
        piece = CropImage(*slot, x1, y1, x2 - x1, y2 - y1);
        if (!piece)
            return false;
    }
    // The piece was cut before this point because it is read from the record being freed. The slot
    // then owns it, so m_floating must be cleared or two owners would free the same image.
    DeleteImage(*slot);
    *slot = piece;
    m_floating = nullptr;
    SetModifiedFlag();
    UpdateAllViews(nullptr);
    return true;
}

bool CImageDoc::CopyRectToClipboard(int x1, int y1, int x2, int y2)
{
    const RasterImage* page = GetCurrentImage();
    if (!page || x1 == x2 || y1 == y2)
        return false;
    RasterImage* temporary = nullptr;
    // The floating piece is copied if there is one, without regard to the corners; only a
    // temporary crop is owned here and freed at the end.
    const RasterImage* source = m_floating;
    if (!source) {
        if (!clampToPage(page, x1, y1, x2, y2))
            return false;
        source = temporary = CropImage(page, x1, y1, x2 - x1, y2 - y1);
        if (!source)
            return false;
    }
    const BITMAPINFOHEADER* header = GetImageDib(source);
    bool ok = false;
    if (header && GetImageBits(source)) {
        const int bits = header->biBitCount;
        // Up to 8 bits the colour table counts as full, with 4 bytes an entry. Behind a 40-byte
        // header, 1 bit gives 2 entries and 48 bytes, 8 bits give 256 entries and 1064 bytes, and
        // 24 bits add nothing.
        const size_t entries = bits >= 1 && bits <= 8 ? size_t(1) << bits : 0;
        const size_t headerBytes = header->biSize + 4 * entries;
        // The height of a DIB is negative when its rows run from the top down, and only its size
        // counts here.
        const size_t pixelBytes =
            size_t(ImageStrideFor(bits, header->biWidth)) * size_t(std::abs(header->biHeight));
        ok = PutDibOnClipboard(header, headerBytes, GetImageBits(source), pixelBytes);
    }
    DeleteImage(temporary);
    return ok;
}

bool CImageDoc::PasteFromClipboard(CDC* dc)
{
    // The earlier piece is dealt with first, even if the clipboard turns out to hold nothing
    // usable.
    DropFloatingImage();
    if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr))
        return false;
    HANDLE data = GetClipboardData(CF_DIB);
    const SIZE_T size = data ? GlobalSize(data) : 0;
    if (size == 0) {
        CloseClipboard();
        return false;
    }
    const void* block = GlobalLock(data);
    m_floating = block ? NewImageFromGlobalDib(block, size) : nullptr;
    // The handle belongs to the clipboard, so it is unlocked but not freed, and this happens
    // before the clipboard is closed.
    if (block)
        GlobalUnlock(data);
    CloseClipboard();
    if (!m_floating || !GetImageDib(m_floating)) {
        DeleteImage(m_floating);
        m_floating = nullptr;
        return false;
    }
    // The conversion replaces m_floating through the reference and leaves it null on failure, so
    // nothing remains to be cleaned up here.
    if (!ConvertToPageFormat(dc, m_floating))
        return false;
    m_tool = kSelect;
    return true;
}

bool CImageDoc::ConvertToPageFormat(CDC* dc, RasterImage*& image)
{
    const BITMAPINFOHEADER* header = GetImageDib(image);
    HBITMAP section = header ? CreateDibSectionFromImage(image) : nullptr;
    std::vector<BYTE> info, pixels;
    // The page decides the depth, not the image: 1 bit on a bilevel page, otherwise 24 bits that
    // recordFromDib then turns grey.
    const bool read = section && readBitmap(dc, section, header->biWidth, std::abs(header->biHeight),
                                            IsCurrentPageBilevel() ? 1 : 24, header->biXPelsPerMeter,
                                            header->biYPelsPerMeter, info, pixels);
    if (section)
        DeleteObject(section);
    // The header read above lies in this image, so it can be freed only after the read-back. It is
    // freed on failure too, and the caller is left with null.
    DeleteImage(image);
    image = read ? recordFromDib(info, pixels) : nullptr;
    return image != nullptr;
}

bool CImageDoc::ImageFromBitmap(CDC* dc, RasterImage** slot, CBitmap& bitmap, LONG xPelsPerMeter,
                                LONG yPelsPerMeter)
{
    BITMAP size{};
    if (!slot || !bitmap.GetSafeHandle() || !bitmap.GetBitmap(&size))
        return false;
    std::vector<BYTE> info, pixels;
    // The depth follows m_currentPage, not `slot`, so a caller that fills another page's slot has
    // to make that page current first.
    if (!readBitmap(dc, bitmap, size.bmWidth, size.bmHeight, IsCurrentPageBilevel() ? 1 : 24, xPelsPerMeter,
                    yPelsPerMeter, info, pixels))
        return false;
    RasterImage* image = recordFromDib(info, pixels);
    if (!image)
        return false;
    SetPelsPerMeterX(image, xPelsPerMeter);
    SetPelsPerMeterY(image, yPelsPerMeter);
    // The old image goes only once its replacement is complete, so each failure above leaves the
    // slot as it was.
    DeleteImage(*slot);
    *slot = image;
    return true;
}

bool CImageDoc::NormalizeScannedPages()
{
    POSITION pos = GetFirstViewPosition();
    CImageView* view = nullptr;
    // Steps through the views until one is an image view, which is needed to draw the pages. When
    // the views run out, the else branch gives up.
    while (!view)
        if (CView* next = GetNextView(pos))
            view = dynamic_cast<CImageView*>(next);
        else
            return false;
    for (int i = 0; i < m_pageCount; ++i) {
        RasterImage** slot = &m_pages[static_cast<size_t>(i)];
        const BITMAPINFOHEADER* header = GetImageDib(*slot);
        if (!header)
            return false;
        // Copied out now, because the polarity step is handed the slot itself and the header may
        // not outlive it.
        const LONG xPels = header->biXPelsPerMeter, yPels = header->biYPelsPerMeter;
        // Scanned bilevel pages may come with either polarity; the file convention is ink as set bits.
        if (GetImageBitCount(*slot) == 1) {
            // Normalizing first brings both polarities to one, so that the single inversion after
            // it has the same outcome for every page.
            NormalizeBilevelPolarity(slot, nullptr);
            InvertImage(*slot);
        }
        CBitmap bitmap;
        if (!view->RenderPageBitmap(bitmap, *slot))
            return false;
        // ImageFromBitmap picks the depth by the current page, so page i stands in for it during
        // the call. The old index is put back before the result is tested, so that a failure does
        // not leave the wrong page current.
        const int current = m_currentPage;
        m_currentPage = i;
        const bool ok = ImageFromBitmap(nullptr, slot, bitmap, xPels, yPels);
        m_currentPage = current;
        // Pages handled before a failure keep their new images.
        if (!ok)
            return false;
    }
    return true;
}
