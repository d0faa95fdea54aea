/*
 * Shows one page of an image document at the current zoom and runs the selection, clipboard, zoom,
 * pen-width and print commands on it. OnUpdate is the centre: it scales the page into
 * m_pageBitmap, from which OnDraw paints, so a changed page needs an update to appear.
 * m_tracker.rect is kept in zoomed view coordinates and is converted to page pixels before the
 * document gets it. Tool frames and lines are drawn into m_pageBitmap itself and stay there until
 * drawn again or wiped by an update. A piece lying over the page is the document's floating image,
 * with m_floatingBitmap as its scaled picture.
 */
#include "images/ui/ImageView.h"

#include "app/AppIds.h"
#include "app/MainFrame.h"
#include "app/PdfPrinters.h"
#include "app/Velmora4App.h"
#include "app/toolbars/VLToolBox.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/WaitStatus.h"
#include "platform/clip/Clipboard.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/OwnerDraw.h"
#include "platform/dlg/PrintDialog.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/msg/KeyState.h"
#include "platform/print/Printers.h"
#include "platform/wnd/Menu.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

IMPLEMENT_DYNCREATE(CImageView, CScrollView)

namespace {

// The twelve commands map to zoom indexes 0 to 11 by subtracting the first one; SetZoomIndex
// clamps to the same range, so both must change together.
constexpr UINT ID_ZOOM_FIRST = 40270, ID_ZOOM_LAST = 40281;
constexpr UINT ID_CROP = 32805, ID_LINE_WIDTH = 33194, ID_PRINT_TO_PDF = 34106, ID_FILE_PRINT_CMD = 57607;
constexpr UINT ID_PEN_WIDTH_FIRST = 950;
constexpr UINT IDS_PAGE_OF = 24695, IDS_PDF_ERROR = 61490;
constexpr UINT PREF_PDF_PRINTER = 8336;

CString format2(const char* f, int a, int b)
{
    CString s;
    s.Format(f, a, b);
    return s;
}

// The source rectangle of a bilevel page (ink as set bits) stretched to `size`: a bottom-up 1-bit DIB
// (header and palette in `info`) whose pixel is ink when any page pixel it covers is.
void stretchBilevel(const RasterImage* image, const CRect& source, CSize size, std::vector<BYTE>& info,
                    std::vector<BYTE>& bits)
{
    const int dw = size.cx, dh = size.cy;
    info.assign(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = dw;
    h->biHeight = dh;
    h->biPlanes = 1;
    h->biBitCount = 1;
    h->biCompression = BI_RGB;
    h->biClrUsed = 2;
    auto* palette = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    const size_t stride = static_cast<size_t>(ImageStrideFor(1, dw));
    bits.assign(stride * static_cast<size_t>(dh), 0);
    const int sw = source.Width(), sh = source.Height();
    const int width = GetImageWidth(image), height = GetImageHeight(image);
    // Column spans are worked out once and used for each row. Ten page columns into three give 0
    // to 3, 3 to 6 and 6 to 10, the end left out. Enlarging three into six would give some empty
    // spans, so each is widened to at least one column. The product is 64-bit because a wide page
    // times a wide target can exceed an int.
    std::vector<int> x0(static_cast<size_t>(dw)), x1(static_cast<size_t>(dw));
    for (int dx = 0; dx < dw; ++dx) {
        x0[size_t(dx)] = std::clamp<int>(source.left + int(std::int64_t(dx) * sw / dw), 0, width - 1);
        x1[size_t(dx)] =
            std::clamp<int>(source.left + int(std::int64_t(dx + 1) * sw / dw), x0[size_t(dx)] + 1, width);
    }
    for (int dy = 0; dy < dh; ++dy) {
        const int y0 = std::clamp<int>(source.top + int(std::int64_t(dy) * sh / dh), 0, height - 1);
        const int y1 = std::clamp<int>(source.top + int(std::int64_t(dy + 1) * sh / dh), y0 + 1, height);
        // The DIB is bottom-up, so the top row of the picture goes last in memory.
        BYTE* out = bits.data() + stride * static_cast<size_t>(dh - 1 - dy);
        for (int dx = 0; dx < dw; ++dx) {
            bool ink = false;
            for (int y = y0; y < y1 && !ink; ++y) {
                const BYTE* row = GetImageRow(image, y);
                for (int x = x0[size_t(dx)]; x < x1[size_t(dx)] && !ink; ++x)
                    ink = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
            if (ink)
                out[dx >> 3] = static_cast<BYTE>(out[dx >> 3] | (0x80 >> (dx & 7)));
        }
    }
}

} // namespace

// Crop and Cut share Copy's enabling rule. Delete has no update handler in this map, so OnDelete
// relies on its own checks.
BEGIN_MESSAGE_MAP(CImageView, CScrollView)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_KEYDOWN()
ON_WM_ACTIVATE()
ON_WM_ERASEBKGND()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
ON_COMMAND_RANGE(ID_ZOOM_FIRST, ID_ZOOM_LAST, OnZoom)
ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_FIRST, ID_ZOOM_LAST, OnUpdateZoom)
ON_COMMAND(ID_CROP, OnCrop)
ON_UPDATE_COMMAND_UI(ID_CROP, OnUpdateCopy)
ON_COMMAND(ID_EDIT_COPY, OnCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateCopy)
ON_COMMAND(ID_EDIT_CUT, OnCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateCopy)
ON_COMMAND(ID_EDIT_PASTE, OnPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
ON_COMMAND(ID_EDIT_CLEAR, OnDelete)
ON_COMMAND(ID_EDIT_SELECT_ALL, OnSelectAll)
ON_COMMAND(IDCANCEL, OnCancel)
ON_COMMAND(ID_LINE_WIDTH, OnLineWidth)
ON_COMMAND(ID_APP_RECOGNIZE, OnRecognize)
ON_COMMAND(ID_FILE_PRINT_CMD, OnFilePrint)
ON_COMMAND(ID_PRINT_TO_PDF, OnPrintToPdf)
ON_UPDATE_COMMAND_UI(ID_PRINT_TO_PDF, OnUpdatePrintToPdf)
END_MESSAGE_MAP()

CImageView::CImageView() = default;

CImageView::~CImageView() = default;

CImageDoc* CImageView::GetImageDoc() const
{
    return dynamic_cast<CImageDoc*>(GetDocument());
}

// Client points shift with scrolling while page and tracker coordinates do not; adding the scroll
// position turns one into the other.
CPoint CImageView::toView(CPoint client) const
{
    return client + GetScrollPosition();
}

// Fractions are cut off: a page 1001 pixels wide at half size gives 500. Without a page the
// rectangle is empty.
CRect CImageView::GetZoomedPageRect() const
{
    const RasterImage* page = GetImageDoc() ? GetImageDoc()->GetCurrentImage() : nullptr;
    if (!page)
        return CRect();
    return CRect(0, 0, static_cast<int>(GetImageWidth(page) * zoom()),
                 static_cast<int>(GetImageHeight(page) * zoom()));
}

CPoint CImageView::ViewToImagePoint(CPoint view) const
{
    return CPoint(static_cast<int>(view.x / zoom()), static_cast<int>(view.y / zoom()));
}

CRect CImageView::ViewToImageRect(const CRect& view) const
{
    const CPoint a = ViewToImagePoint(view.TopLeft()), b = ViewToImagePoint(view.BottomRight());
    return CRect(a.x, a.y, b.x, b.y);
}

// The shrink is taken in view pixels before the scaling. With 1 it leaves out the frame line: at
// half size a tracker from 100 to 200 becomes 101 to 199 and then page pixels 202 to 398.
CRect CImageView::trackerInPage(int shrink) const
{
    CRect r = m_tracker.rect;
    r.NormalizeRect();
    r.DeflateRect(shrink, shrink);
    return ViewToImageRect(r);
}

// An index past either end is clamped, so callers may add a step without a check. The update
// reaches this view too, and its OnUpdate builds the bitmap for the new zoom.
void CImageView::SetZoomIndex(int index)
{
    m_zoomIndex = std::clamp(index, 0, 11);
    if (GetDocument())
        GetDocument()->UpdateAllViews(nullptr);
}

// --- Page bitmaps ----------------------------------------------------------------------------------

bool CImageView::RenderPageBitmap(CBitmap& bitmap, const RasterImage* page)
{
    bitmap.DeleteObject();
    const BITMAPINFOHEADER* header = GetImageDib(page);
    if (!header)
        return false;
    const int width = GetImageWidth(page), height = GetImageHeight(page);
    CClientDC window(this);
    const bool made = GetImageBitCount(page) == 1 ? bitmap.CreateBitmap(width, height, 1, 1, nullptr)
                                                  : bitmap.CreateCompatibleBitmap(&window, width, height);
    if (!made)
        return false;
    CDC memory;
    memory.CreateCompatibleDC(&window);
    CBitmap* old = memory.SelectObject(&bitmap);
    const int lines = SetDIBits(memory, bitmap, 0, static_cast<UINT>(height), GetImageBits(page),
                                reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
    memory.SelectObject(old);
    return lines > 0;
}

bool CImageView::StretchImageToBitmap(CBitmap& bitmap, const RasterImage* image, const CRect& source,
                                      const CRect& dest)
{
    bitmap.DeleteObject();
    const BITMAPINFOHEADER* header = GetImageDib(image);
    if (!header || dest.Width() < 1 || dest.Height() < 1)
        return false;
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    if (GetImageBitCount(image) == 1) {
        if (!bitmap.CreateBitmap(dest.Width(), dest.Height(), 1, 1, nullptr))
            return false;
        // Reduced here rather than through StretchDIBits, which would turn every page pixel into colour
        // first; any ink in a block inks its pixel, as GDI's black-on-white stretching does.
        std::vector<BYTE> info;
        std::vector<BYTE> bits;
        stretchBilevel(image, source, dest.Size(), info, bits);
        CDC memory;
        memory.CreateCompatibleDC(&screen);
        CBitmap* old = memory.SelectObject(&bitmap);
        const int lines = SetDIBits(memory, bitmap, 0, static_cast<UINT>(dest.Height()), bits.data(),
                                    reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        memory.SelectObject(old);
        return lines > 0;
    } else if (!bitmap.CreateCompatibleBitmap(&screen, dest.Width(), dest.Height())) {
        // A picture too big to create lowers the zoom by one step. SetZoomIndex leads back through
        // OnUpdate to this method, so the steps go on until a size works or index 0 is reached.
        // This outer call still returns false, even if an inner one has filled the page bitmap.
        if (m_zoomIndex >= 1)
            SetZoomIndex(m_zoomIndex - 1);
        return false;
    }
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.SetStretchBltMode(COLORONCOLOR);
    // Page rows 100 to 300 of a 1000-row page start at 1000 - 300 = 700 from the bottom.
    const int height = GetImageHeight(image);
    // Bottom-up rows: the source rectangle counts from the bottom.
    const int lines =
        StretchDIBits(memory, dest.left, dest.top, dest.Width(), dest.Height(), source.left,
                      height - source.bottom, source.Width(), source.Height(), GetImageBits(image),
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
    memory.SelectObject(old);
    return lines != 0;
}

// --- Update and painting ---------------------------------------------------------------------------

void CImageView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
}

void CImageView::OnUpdate(CView*, LPARAM, CObject*)
{
    // Rebuilds what is shown after a change of page, zoom, tool or content. The page is scaled
    // first, which also wipes tool lines from the old bitmap; then the selection and the floating
    // piece are brought into line with the document, and scrolling comes last.
    CImageDoc* doc = GetImageDoc();
    const RasterImage* page = doc ? doc->GetCurrentImage() : nullptr;
    if (!page)
        return;
    const CRect zoomed = GetZoomedPageRect();
    // A thin page at a small zoom can round down to 0, so the scroll size is held at 1 or more.
    SetScrollSizes(MM_TEXT, CSize(std::max(1, zoomed.Width()), std::max(1, zoomed.Height())));
    StretchImageToBitmap(m_pageBitmap, page, CRect(0, 0, GetImageWidth(page), GetImageHeight(page)), zoomed);
    if (doc->GetTool() != CImageDoc::kSelect)
        m_tracker.rect.SetRectEmpty();
    // A floating piece without a rectangle has no place on the page. Dropping it here, before the
    // next test, lets that test free its bitmap in the same update.
    if (doc->GetFloatingImage() && m_tracker.rect.IsRectEmpty())
        doc->DropFloatingImage();
    if (m_floatingBitmap && !doc->GetFloatingImage()) {
        m_floatingBitmap.reset();
        m_floatingShownBilevel = false;
    } else if (m_floatingBitmap && doc->GetFloatingImage()) {
        RasterImage* floating = doc->GetFloatingImage();
        if (doc->IsCurrentPageBilevel() && GetImageBitCount(floating) == 8) {
            // A grey piece over a bilevel page is shown as it will be dropped.
            RasterImage* bilevel = NewImageRecord();
            const int threshold = ComputeAutoThreshold(floating);
            if (bilevel && threshold >= 0 && BinarizeGrey(bilevel, floating, threshold) == kRasterOk) {
                liftSelection(false, bilevel);
                m_floatingShownBilevel = true;
            }
            DeleteImage(bilevel);
        } else if (!doc->IsCurrentPageBilevel() && m_floatingShownBilevel) {
            // When the page is no longer bilevel, the piece is lifted again without the converted
            // copy; the flag keeps this from running on each update.
            liftSelection(false, nullptr);
            m_floatingShownBilevel = false;
        }
    }
    writeStatusPanes();
    if (GetSafeHwnd())
        InvalidateRect(nullptr, FALSE);
    // Scrolling has to wait until SetScrollSizes has set the range for the new zoom. Clearing the
    // flag keeps later updates from moving the view again.
    if (m_recentre) {
        centerOnImagePoint(m_recentrePoint);
        m_recentre = false;
    }
}

void CImageView::setPane(int pane, const CString& text)
{
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->GetStatusBar().GetSafeHwnd())
        frame->GetStatusBar().SetPaneText(pane, text);
}

void CImageView::writeStatusPanes()
{
    CImageDoc* doc = GetImageDoc();
    const RasterImage* page = doc ? doc->GetCurrentImage() : nullptr;
    if (!page)
        return;
    CString zoomText;
    zoomText.Format("%d%%", GetZoomPercent());
    setPane(9, zoomText);
    CString pageFormat;
    pageFormat.LoadString(IDS_PAGE_OF);
    setPane(1, format2(pageFormat, doc->GetCurrentPage() + 1, doc->GetPageCount()));
    setPane(3, format2("%dx%d", GetImageWidth(page), GetImageHeight(page)));
}

void CImageView::centerOnImagePoint(CPoint point)
{
    CRect client;
    GetClientRect(&client);
    // Page x 1000 at half size lies at 500, so a client area 600 wide scrolls to 200. Points near
    // the left or top would give a negative position and are held at 0.
    const int x = static_cast<int>(point.x * zoom()) - client.Width() / 2;
    const int y = static_cast<int>(point.y * zoom()) - client.Height() / 2;
    ScrollToPosition(CPoint(std::max(0, x), std::max(0, y)));
}

void CImageView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CScrollView::OnPrepareDC(pDC, pInfo);
}

void CImageView::OnDraw(CDC* pDC)
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || !doc->GetCurrentImage())
        return;
    // The page starts at (0, 0) in scrolled coordinates; the origin of the device context shifts
    // it, so the copies need no scroll offset.
    const CRect page = GetZoomedPageRect();
    if (m_floatingBitmap)
        drawFloatingSelection(pDC, page);
    else {
        CDC memory;
        memory.CreateCompatibleDC(pDC);
        CBitmap* old = memory.SelectObject(&m_pageBitmap);
        pDC->BitBlt(0, 0, page.right, page.bottom, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    // Paints the window around the page, since OnEraseBkgnd leaves it alone. With an 800 by 600
    // client and an unscrolled 500 by 400 page, the strip below is 800 by 200 and the one to the
    // right 300 by 400, so they do not overlap.
    const COLORREF work = GetSysColor(COLOR_APPWORKSPACE);
    const int right = client.Width() + scroll.x;
    const int bottom = std::max<int>(client.Height() + scroll.y, page.bottom);
    if (page.bottom < client.Height() + scroll.y)
        pDC->FillSolidRect(CRect(0, page.bottom, right, bottom), work);
    if (page.right < right)
        pDC->FillSolidRect(CRect(page.right, 0, right, page.bottom), work);
}

void CImageView::drawFloatingSelection(CDC* dc, const CRect& page)
{
    // Builds the piece with its outline off screen, copies it once, then paints the page in strips
    // around it. The page is not painted under the piece first, which avoids flicker while it is
    // dragged.
    CImageDoc* doc = GetImageDoc();
    CRect r = m_tracker.rect;
    r.NormalizeRect();
    r.right = std::min<LONG>(r.right, page.right + 1);
    const bool transparent = doc->GetSelectionMode() == CImageDoc::kTransparent;
    int sx = 0, sy = 0;
    if (transparent) {
        r.bottom = std::min<LONG>(r.bottom, page.bottom + 1);
        // Cuts the part left of the page and starts that much further into the piece: left = -20
        // becomes -1 and sx = 19, so page column 0 meets piece column 19. It also keeps the mask
        // position r.left + 1 at 0 or more, inside the page bitmap.
        if (r.left < -1) {
            sx = -1 - r.left;
            r.left = -1;
        }
        if (r.top < -1) {
            sy = -1 - r.top;
            r.top = -1;
        }
    }
    if (r.Width() < 2 || r.Height() < 2)
        return;
    CBitmap composite;
    CDC compositeDC, sourceDC;
    if (!composite.CreateCompatibleBitmap(dc, r.Width(), r.Height()) || !compositeDC.CreateCompatibleDC(dc) ||
        !sourceDC.CreateCompatibleDC(dc))
        return;
    CBitmap* oldComposite = compositeDC.SelectObject(&composite);
    // Outline: the default pen and brush, a black frame around white.
    compositeDC.Rectangle(0, 0, r.Width(), r.Height());
    CBitmap* oldSource = sourceDC.SelectObject(m_floatingBitmap.get());
    // Both copies are inset by one pixel to spare the outline. The transparent one takes the page
    // as mask: where the mask bit is set, for white, the piece is ANDed with the white inside of
    // the frame and shows as it is; where it is clear, for page ink, the result is black. Ink of
    // both thus stays visible.
    if (!transparent)
        compositeDC.BitBlt(1, 1, r.Width() - 2, r.Height() - 2, &sourceDC, 0, 0, SRCCOPY);
    else
        compositeDC.MaskBlt(1, 1, r.Width() - 2, r.Height() - 2, &sourceDC, sx, sy, m_pageBitmap, r.left + 1,
                            r.top + 1, MAKEROP4(SRCAND, BLACKNESS));
    dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &compositeDC, 0, 0, SRCCOPY);
    // The same device context now takes the page bitmap, which also releases the floating one.
    // oldSource has to go back in at the end, because GDI does not delete a bitmap that is still
    // selected.
    sourceDC.SelectObject(m_pageBitmap.GetSafeHandle() ? &m_pageBitmap : oldSource);
    // The page around the piece, each strip from its own place.
    dc->BitBlt(0, 0, r.left, page.bottom, &sourceDC, 0, 0, SRCCOPY);
    dc->BitBlt(r.left, 0, r.Width(), r.top, &sourceDC, r.left, 0, SRCCOPY);
    dc->BitBlt(r.right, 0, page.right - r.right, page.bottom, &sourceDC, r.right, 0, SRCCOPY);
    dc->BitBlt(r.left, r.bottom, r.Width(), page.bottom - r.bottom, &sourceDC, r.left, r.bottom, SRCCOPY);
    sourceDC.SelectObject(oldSource);
    compositeDC.SelectObject(oldComposite);
}

void CImageView::DrawToolFeedback()
{
    // Draws into the page bitmap and lets the next paint bring it to the window. For the
    // R2_NOTXORPEN tools a second call with the same rectangle takes the drawing away, so a caller
    // has to call it before changing the tracker and again afterwards.
    CImageDoc* doc = GetImageDoc();
    if (!doc || !m_pageBitmap.GetSafeHandle())
        return;
    CClientDC client(this);
    CDC memory;
    memory.CreateCompatibleDC(&client);
    CBitmap* old = memory.SelectObject(&m_pageBitmap);
    CRect area = m_tracker.rect;
    area.NormalizeRect();
    area.OffsetRect(-GetScrollPosition());
    area.right += 1;
    area.bottom += 1;
    // The pen scales with the zoom and is rounded up: width 3 at 25 percent is 0.75 and draws as
    // 1.
    const int width = static_cast<int>(std::ceil(GetZoomPercent() * 0.01 * doc->GetPenWidth()));
    switch (doc->GetTool()) {
    case CImageDoc::kSelect:
        m_tracker.DrawFrame(&memory, true);
        break;
    case CImageDoc::kLine:
        m_tracker.DrawLine(&memory, width, 0, R2_NOTXORPEN);
        area.InflateRect(width, width);
        break;
    case CImageDoc::kBrush:
        // R2_COPYPEN overwrites the pixels, so a second call does not remove the stroke; only a
        // rebuilt page bitmap does.
        m_tracker.DrawLine(&memory, width, doc->GetPenColor(), R2_COPYPEN);
        area.InflateRect(width, width);
        break;
    case CImageDoc::kDeskew:
        m_tracker.DrawLine(&memory, 1, RGB(255, 0, 0), R2_NOTXORPEN);
        break;
    default:
        break;
    }
    // Released before the paint that InvalidateRect causes, because a bitmap can be selected into
    // only one device context at a time.
    memory.SelectObject(old);
    InvalidateRect(&area, FALSE);
}

void CImageView::eraseFrameFeedback()
{
    // Removes the frame by drawing it again, so it has to run while the rectangle is still the one
    // that was drawn. A floating piece gets its outline in drawFloatingSelection and needs none in
    // the page bitmap.
    if (!m_tracker.rect.IsRectEmpty() && !m_floatingBitmap && GetImageDoc() &&
        GetImageDoc()->GetTool() == CImageDoc::kSelect)
        DrawToolFeedback();
}

BOOL CImageView::OnEraseBkgnd(CDC*)
{
    return FALSE;
}

BOOL CImageView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    if (!bDoScroll)
        return TRUE;
    if (m_floatingBitmap) {
        // The piece is invalidated at its place before the scroll, so this must come ahead of the
        // base call, which changes the scroll position.
        CRect area = m_tracker.rect;
        area.NormalizeRect();
        area.OffsetRect(-GetScrollPosition());
        InvalidateRect(&area, FALSE);
    }
    return CScrollView::OnScrollBy(sizeScroll, bDoScroll);
}

void CImageView::ResetSelection()
{
    // Bitmap, floating image and rectangle go together; a bitmap left behind would send OnDraw
    // down the floating path with an empty rectangle.
    m_floatingBitmap.reset();
    if (GetImageDoc() && GetImageDoc()->GetFloatingImage())
        GetImageDoc()->DropFloatingImage();
    m_tracker.rect.SetRectEmpty();
    if (GetSafeHwnd())
        InvalidateRect(nullptr, FALSE);
}

// --- Activation, keys, zoom ------------------------------------------------------------------------

void CImageView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate) {
        CImageDoc* doc = GetImageDoc();
        if (doc && doc->GetCurrentImage()) {
            writeStatusPanes();
            CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewImage, false);
        }
    }
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CImageView::OnActivate(UINT, CWnd*, BOOL bMinimized)
{
    if (bMinimized && GetImageDoc() && GetImageDoc()->GetCurrentImage())
        writeStatusPanes();
}

void CImageView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (GetImageDoc() && GetImageDoc()->GetCurrentImage()) {
        const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (nChar) {
        case VK_LEFT:
            // The low byte is the horizontal scroll code and the high byte the vertical one; 0xFF
            // stands for no movement in that direction. Shift turns a line step into a page step.
            OnScroll(MAKEWORD(shift ? SB_PAGEUP : SB_LINEUP, 0xFF), 0);
            break;
        case VK_RIGHT:
            OnScroll(MAKEWORD(shift ? SB_PAGEDOWN : SB_LINEDOWN, 0xFF), 0);
            break;
        case VK_UP:
            OnScroll(MAKEWORD(0xFF, shift ? SB_PAGEUP : SB_LINEUP), 0);
            break;
        case VK_DOWN:
            OnScroll(MAKEWORD(0xFF, shift ? SB_PAGEDOWN : SB_LINEDOWN), 0);
            break;
        case VK_ADD:
            // SetZoomIndex would clamp anyway, but it would also rebuild the page bitmap for
            // nothing.
            if (m_zoomIndex < 11)
                SetZoomIndex(m_zoomIndex + 1);
            break;
        case VK_SUBTRACT:
            if (m_zoomIndex > 0)
                SetZoomIndex(m_zoomIndex - 1);
            break;
        default:
            break;
        }
    }
    CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CImageView::OnZoom(UINT nID)
{
    SetZoomIndex(static_cast<int>(nID - ID_ZOOM_FIRST));
}

void CImageView::OnUpdateZoom(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(static_cast<int>(pCmdUI->m_nID - ID_ZOOM_FIRST) == m_zoomIndex);
}

void CImageView::zoomBy(int delta, CPoint clientPoint, bool recentre)
{
    CWaitStatus wait;
    // The point has to be turned into page pixels while the old zoom holds. SetZoomIndex then runs
    // OnUpdate, which reads both members and, if asked, scrolls that page point to the middle.
    m_recentrePoint = ViewToImagePoint(toView(clientPoint));
    m_recentre = recentre;
    SetZoomIndex(m_zoomIndex + delta);
}

// --- Commands --------------------------------------------------------------------------------------

void CImageView::OnUpdateCopy(CCmdUI* pCmdUI)
{
    // Works on an ordered copy, because IsRectEmpty reports a rectangle dragged up or left as
    // empty.
    CRect r = m_tracker.rect;
    r.NormalizeRect();
    pCmdUI->Enable(GetImageDoc() && GetImageDoc()->GetTool() == CImageDoc::kSelect && !r.IsRectEmpty());
}

void CImageView::OnUpdatePaste(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsClipboardFormatAvailable(CF_DIB));
}

void CImageView::OnCopy()
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || m_tracker.rect.IsRectEmpty() || doc->GetTool() != CImageDoc::kSelect)
        return;
    CWaitStatus wait;
    m_tracker.EndTracking(true);
    const CRect r = trackerInPage(0);
    doc->CopyRectToClipboard(r.left, r.top, r.right, r.bottom);
}

void CImageView::OnCut()
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || m_tracker.rect.IsRectEmpty() || doc->GetTool() != CImageDoc::kSelect)
        return;
    CWaitStatus wait;
    m_tracker.EndTracking(true);
    eraseFrameFeedback();
    if (doc->GetFloatingImage()) {
        const CRect r = trackerInPage(0);
        doc->CopyRectToClipboard(r.left, r.top, r.right, r.bottom);
        m_floatingBitmap.reset();
        doc->DropFloatingImage();
    } else {
        // The erased area stays one view pixel inside the frame on each side, while the copied
        // area takes the full rectangle.
        const CRect inner = trackerInPage(1);
        // The undo copy has to be taken before the page changes; without one nothing is copied or
        // erased.
        if (!doc->SaveUndoImage())
            return;
        const CRect r = trackerInPage(0);
        doc->CopyRectToClipboard(r.left, r.top, r.right, r.bottom);
        eraseRect(inner.left, inner.top, inner.right, inner.bottom);
    }
    m_tracker.rect.SetRectEmpty();
    doc->SetModifiedFlag();
    doc->UpdateAllViews(nullptr);
}

void CImageView::OnDelete()
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || m_tracker.rect.IsRectEmpty() || doc->GetTool() != CImageDoc::kSelect)
        return;
    CWaitStatus wait;
    m_tracker.EndTracking(true);
    eraseFrameFeedback();
    if (doc->GetFloatingImage()) {
        m_floatingBitmap.reset();
        doc->DropFloatingImage();
    } else {
        // As in OnCut, a selection on the page itself needs the undo copy and spares the frame
        // line; the clipboard is left untouched here.
        const CRect inner = trackerInPage(1);
        if (!doc->SaveUndoImage())
            return;
        eraseRect(inner.left, inner.top, inner.right, inner.bottom);
    }
    m_tracker.rect.SetRectEmpty();
    doc->SetModifiedFlag();
    doc->UpdateAllViews(nullptr);
}

void CImageView::OnCrop()
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || m_tracker.rect.IsRectEmpty())
        return;
    CWaitStatus wait;
    m_tracker.EndTracking(true);
    // Read before the rectangle is emptied. The old coordinates mean nothing on the cropped page,
    // so the rectangle and the piece's bitmap are cleared ahead of the crop.
    const CRect r = trackerInPage(0);
    m_tracker.rect.SetRectEmpty();
    m_floatingBitmap.reset();
    doc->CropToRect(r.left, r.top, r.right, r.bottom, true);
    doc->UpdateAllViews(nullptr);
}

void CImageView::OnPaste()
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || !doc->GetCurrentImage())
        return;
    CWaitStatus wait;
    // A plain selection is given up first and its frame removed from the page bitmap, since the
    // tracker will serve the pasted piece.
    if (!m_tracker.rect.IsRectEmpty() && !doc->GetFloatingImage()) {
        eraseFrameFeedback();
        m_tracker.EndTracking(false);
        m_tracker.rect.SetRectEmpty();
    }
    if (!doc->SaveUndoImage())
        return;
    CClientDC window(this);
    if (!doc->PasteFromClipboard(&window))
        return;
    const RasterImage* floating = doc->GetFloatingImage();
    const CPoint scroll = GetScrollPosition();
    const int w = static_cast<int>(GetImageWidth(floating) * zoom()),
              h = static_cast<int>(GetImageHeight(floating) * zoom());
    // The piece goes to the top left of the visible part. The extra pixel on each side is for the
    // outline: at scroll (0, 0) a 200 by 100 piece gets (-1, -1, 201, 101), and
    // drawFloatingSelection insets its copy by the same pixel.
    m_tracker.rect.SetRect(scroll.x, scroll.y, scroll.x + w, scroll.y + h);
    m_tracker.rect.NormalizeRect();
    m_tracker.rect.InflateRect(1, 1);
    if (!m_floatingBitmap)
        m_floatingBitmap = std::make_unique<CBitmap>();
    StretchImageToBitmap(*m_floatingBitmap, floating,
                         CRect(0, 0, GetImageWidth(floating), GetImageHeight(floating)), CRect(0, 0, w, h));
    InvalidateRect(nullptr, FALSE);
}

void CImageView::OnSelectAll()
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || !GetImageDib(doc->GetCurrentImage()))
        return;
    doc->SetTool(CImageDoc::kSelect);
    const CRect page = GetZoomedPageRect();
    // Plays a whole drag from corner to corner of the page in one go, without a window and so
    // without mouse capture.
    m_tracker.BeginTracking(nullptr, CPoint(0, 0), ImageRectTracker::kNewFromPoint);
    m_tracker.TrackTo(page.BottomRight());
    DrawToolFeedback();
    m_tracker.EndTracking(true);
    CRect area = m_tracker.rect;
    area.OffsetRect(-GetScrollPosition());
    area.InflateRect(1, 1);
    InvalidateRect(&area, FALSE);
}

void CImageView::OnCancel()
{
    if (!m_tracker.rect.IsRectEmpty()) {
        m_tracker.EndTracking(true);
        m_tracker.rect.SetRectEmpty();
    }
    m_strokePoints.clear();
    m_floatingShownBilevel = false;
    // Updates this view directly. With the rectangle empty, OnUpdate drops a floating piece, and
    // the rebuilt page bitmap wipes unfinished tool lines.
    OnUpdate(nullptr, 0, nullptr);
}

void CImageView::OnLineWidth()
{
    CImageDoc* doc = GetImageDoc();
    if (!doc)
        return;
    if (CWinApp* app = AfxGetApp())
        app->OnIdle(0);
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    // Each item carries its step (1..11) and draws a bar of its width (DrawPenWidthItem).
    for (int i = 0; i < 11; ++i)
        menu.AppendMenu(MF_OWNERDRAW, ID_PEN_WIDTH_FIRST + static_cast<UINT>(i),
                        reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(i + 1)));
    CRect button;
    CVLToolBoxCtrl* control = nullptr;
    if (CMainFrame* frame = GetMainFrame())
        control = frame->GetToolBox(CMainFrame::kImageBox).FindControl(static_cast<int>(ID_LINE_WIDTH));
    if (control)
        control->GetWindowRect(&button);
    else {
        // Without the button the menu opens at the view's top-left corner.
        GetWindowRect(&button);
        button.bottom = button.top;
    }
    if (control)
        control->SetChecked(true);
    menu.TrackPopupMenu(TPM_LEFTALIGN, button.left, button.bottom, this);
    if (control) {
        control->SetChecked(false);
        control->Invalidate();
    }
    doc->ResetTransientTool();
}

void CImageView::DrawPenWidthItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    // Item data 1 to 11 selects entry 0 to 10 of kPenWidthSteps; other values are refused before
    // the table is read.
    if (!dc || item->itemData < 1 || item->itemData > 11)
        return;
    const int width = kPenWidthSteps[item->itemData - 1];
    const int saved = dc->SaveDC();
    CRect r = item->rcItem;
    COLORREF background = dc->GetBkColor();
    if (item->itemState & ODS_SELECTED) {
        background = GetSysColor(COLOR_HIGHLIGHT);
        dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(&r, background);
    if (item->itemState & ODS_FOCUS) {
        CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
        CPen* oldPen = dc->SelectObject(&dotted);
        CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&r);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    dc->SetTextAlign(TA_CENTER);
    r.left += 7;
    r.right -= 21;
    const int middle = (r.top + r.bottom) / 2;
    // The bar is held to 10 pixels in height, and the number beside it tells the true width. Width
    // 20 around a middle of 30 fills 25 to 35.
    const int bar = std::min(width, 10);
    dc->FillSolidRect(CRect(r.left, middle - bar / 2, r.right, middle - bar / 2 + bar), RGB(0, 0, 0));
    CString text;
    text.Format("%d", width);
    dc->TextOut(r.right + 7, middle - 7, text);
    dc->RestoreDC(saved);
}

void CImageView::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    if (item && item->CtlType == ODT_MENU)
        DrawPenWidthItem(item);
}

void CImageView::OnMeasureItem(int, LPMEASUREITEMSTRUCT item)
{
    if (item && item->CtlType == ODT_MENU) {
        item->itemWidth = 64;
        item->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
    }
}

void CImageView::OnRecognize()
{
    CImageDoc* doc = GetImageDoc();
    CVelmora4App* app = GetVelmoraApp();
    if (!doc || !app)
        return;
    // Cancel in the save question cancels the recognition too.
    if (!doc->SaveBeforeRecognition())
        return;
    // The path is set just for the length of the command, so the handler has to read it before it
    // returns.
    app->m_recognitionSourcePath = doc->GetPathName();
    // Straight to the application: through the frame the command would come back to this view.
    app->OnCmdMsg(ID_APP_RECOGNIZE, CN_COMMAND, nullptr, nullptr);
    app->m_recognitionSourcePath.Empty();
}

// --- Printing --------------------------------------------------------------------------------------

BOOL CImageView::OnPreparePrinting(CPrintInfo* info)
{
    CImageDoc* doc = GetImageDoc();
    if (!doc || doc->GetPageCount() < 1)
        return FALSE;
    info->SetMinPage(1);
    info->SetMaxPage(static_cast<UINT>(doc->GetPageCount()));
    return TRUE;
}

void CImageView::OnPrint(CDC* dc, CPrintInfo* info)
{
    CImageDoc* doc = GetImageDoc();
    const RasterImage* page = doc ? doc->GetPage(static_cast<int>(info->m_nCurPage) - 1) : nullptr;
    if (!page)
        return;
    const int w = GetImageWidth(page), h = GetImageHeight(page);
    const CRect d = info->m_rectDraw;
    const int dw = d.Width(), dh = d.Height();
    if (w < 1 || h < 1 || dw < 1 || dh < 1)
        return;
    // x is the width the page would have at full height. A 2000 by 1000 page in a 1000 by 1000
    // area gives 2000, so the width limits and it prints at 1000 by 500; a 1000 by 2000 page gives
    // 500 and prints at 500 by 1000.
    const double x = double(dh) * w / h;
    int pw, ph;
    if (x >= dw) {
        pw = dw;
        ph = static_cast<int>(std::floor(double(dw) * h / w));
    } else {
        pw = static_cast<int>(x);
        ph = dh;
    }
    CBitmap picture;
    // An extremely flat page can round to a height of 0; StretchImageToBitmap refuses that and
    // nothing is drawn.
    if (!StretchImageToBitmap(picture, page, CRect(0, 0, w, h), CRect(0, 0, pw, ph)))
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    CBitmap* old = memory.SelectObject(&picture);
    dc->BitBlt(d.left + (dw - pw) / 2, d.top + (dh - ph) / 2, pw, ph, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

bool CImageView::PrintPages(const char* printerName, const char* output)
{
    const CString title = GetDocument() ? GetDocument()->GetTitle() : CString();
    return vl::printViewPages(*this, title, printerName, output);
}

void CImageView::OnFilePrint()
{
    vl::printViewWithDialog(this, *this, GetDocument() ? GetDocument()->GetTitle() : CString());
}

void CImageView::OnPrintToPdf()
{
    // Set for the whole job and cleared at the end for both branches; a return added in between
    // would leave it set.
    m_printingToPdf = true;
    // The printer the preferences chose; one that has gone is reported.
    const CString printer = PdfPrinterName();
    if (!CreatePdfPrinterDC()) {
        CString text;
        text.LoadString(IDS_PDF_ERROR);
        MessageBox(GetSafeHwnd(), text, "", MB_OK);
    } else {
        const CString title = GetDocument() ? GetDocument()->GetTitle() : CString();
        const CString output = vl::defaultPdfOutput(title);
        PrintPages(printer, output);
    }
    m_printingToPdf = false;
}

void CImageView::OnUpdatePrintToPdf(CCmdUI* pCmdUI)
{
    CVelmora4App* app = GetVelmoraApp();
    pCmdUI->Enable(app && app->GetPrefInt(PREF_PDF_PRINTER) >= 1);
}
