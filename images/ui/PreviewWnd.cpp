/*
 * Reduces a page to a bitmap that fits the control and paints it centred, with an optional
 * inversion and crop frame on top. buildPreview and MakeBitmap first fix the reduction and bitmap
 * size, and set m_bitmapValid last; until then OnPaint fills only the background. FindContentRect
 * reads the copy in m_gear, which ShowGear fills when asked to keep the page, and scales by
 * m_reduction, so the kept page must also be the one shown last. The bitmap's origin is worked out
 * while painting, so mouse points map correctly only after a paint.
 */
#include "images/ui/PreviewWnd.h"

#include "images/ImageOps.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNAMIC(CPreviewWnd, CStatic)

BEGIN_MESSAGE_MAP(CPreviewWnd, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CPreviewWnd::~CPreviewWnd()
{
    // The window goes while the bitmap and the kept page that its handlers use still exist.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CPreviewWnd::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

BOOL CPreviewWnd::CreateInPlaceOf(CWnd* parent, int placeId, UINT nID)
{
    // The placeholder's screen rectangle is turned into the parent's client coordinates, because
    // child windows are placed in those. Without a parent or a control of that id nothing is
    // created.
    CWnd* place = parent ? parent->GetDlgItem(placeId) : nullptr;
    if (!place)
        return FALSE;
    CRect rect;
    place->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    place->ShowWindow(SW_HIDE);
    return Create(rect, parent, nID);
}

CRect CPreviewWnd::clientArea() const
{
    CRect client;
    if (GetSafeHwnd())
        GetClientRect(&client);
    return client;
}

int CPreviewWnd::ComputeReduction(int width, int height, int clientWidth, int clientHeight)
{
    // Factor 1 for an empty page or client area keeps the result usable as a divisor.
    if (clientWidth < 1 || clientHeight < 1 || width < 1 || height < 1)
        return 1;
    // The larger whole quotient is only a lower bound, so it is raised until both truncated sides
    // fit. A 2480 x 3508 page in 300 x 400 starts at 8, which gives a width of 310, and ends at 9
    // with 275 x 389.
    int n = std::max({height / clientHeight, width / clientWidth, 1});
    while (width / n > clientWidth || height / n > clientHeight)
        ++n;
    return n;
}

// Truncation drops incomplete blocks at the right and bottom edges. A very thin page can end with
// a side of 0, as 1 x 1000 does at factor 10; buildPreview and MakeBitmap refuse such sizes.
void CPreviewWnd::computePreviewSize(int width, int height)
{
    const CRect client = clientArea();
    m_imageWidth = width;
    m_imageHeight = height;
    m_reduction = ComputeReduction(width, height, client.Width(), client.Height());
    m_bitmapWidth = width / m_reduction;
    m_bitmapHeight = height / m_reduction;
}

// Counts the ink in each n x n block, then scales all blocks against the densest one, so that a
// faint page still reaches full black somewhere.
std::vector<std::uint8_t> CPreviewWnd::ReduceToGreys(const BYTE* bits, int width, int height, int n)
{
    const int bw = width / n, bh = height / n;
    std::vector<std::uint8_t> greys(std::size_t(std::max(bw, 0)) * std::max(bh, 0), 255);
    if (!bits || bw < 1 || bh < 1)
        return greys;
    // Rows are padded to whole 32-bit words: 33 pixels take 8 bytes.
    const std::size_t stride = std::size_t((width + 31) / 32) * 4;
    std::vector<int> density(greys.size(), 0);
    int densest = 0;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int clear = 0;
            for (int y = by * n; y < std::min(height, (by + 1) * n); ++y) {
                // Rows are stored bottom-up, so picture row y is found counting from the end.
                const BYTE* row = bits + std::size_t(height - 1 - y) * stride;
                for (int x = bx * n; x < std::min(width, (bx + 1) * n); ++x)
                    if (!(row[x >> 3] & (0x80 >> (x & 7))))
                        ++clear;
            }
            // With n = 4, 4 clear bits of 16 give 63.
            const int g = clear * 255 / (n * n);
            density[std::size_t(by) * bw + bx] = g;
            densest = std::max(densest, g);
        }
    // A page without ink stays white; going on would divide by zero.
    if (densest == 0)
        return greys;
    // The squared share darkens light blocks more than a straight scale would. At half the
    // greatest density the share is 0.5 and the grey 64 instead of about 127; the densest block
    // becomes 0 and an empty one 255.
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const double share = 1.0 - double(density[i]) / densest;
        greys[i] = std::uint8_t(255 - int((1.0 - share * share) * 255));
    }
    return greys;
}

// Relies on m_bitmapValid being false on entry, since the failure returns leave it as it is.
bool CPreviewWnd::buildPreview(const BYTE* bits, int width, int height)
{
    computePreviewSize(width, height);
    if (m_bitmapWidth < 1 || m_bitmapHeight < 1)
        return false;
    const std::vector<std::uint8_t> greys = ReduceToGreys(bits, width, height, m_reduction);
    // Written as a top-down 32-bit DIB into a bitmap the screen can show.
    std::vector<DWORD> pixels(greys.size());
    // The factor copies the grey into all three colour bytes: 0x40 becomes 0x404040.
    for (std::size_t i = 0; i < greys.size(); ++i)
        pixels[i] = DWORD(greys[i]) * 0x010101u;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_bitmapWidth;
    // The negative height makes the rows top-down, the order in which ReduceToGreys delivers them.
    info.bmiHeader.biHeight = -m_bitmapHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    if (!m_bitmap.CreateBitmap(m_bitmapWidth, m_bitmapHeight, 1, 32, nullptr))
        return false;
    if (!SetDIBits(screen, m_bitmap, 0, UINT(m_bitmapHeight), pixels.data(), &info, DIB_RGB_COLORS))
        return false;
    m_bitmapValid = true;
    return true;
}

// The flag falls together with the bitmap, so a repaint in between never selects a deleted object.
void CPreviewWnd::deleteBitmap()
{
    m_bitmap.DeleteObject();
    m_bitmapValid = false;
}

// Works on a temporary gear and does not keep it, so m_gear is left as it was. A missing name or a
// failed load leaves the preview empty and returns 0.
int CPreviewWnd::ShowPage(const char* fileName, int page)
{
    deleteBitmap();
    int made = 0;
    if (fileName) {
        CGear gear;
        if (gear.LoadPage(fileName, page, false) == 0) {
            gear.SetDisplayColors(0, 0xFFFFFF, 0);
            made = ShowGear(gear, false);
        }
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return made;
}

int CPreviewWnd::ShowImageHandle(ImageHandle handle, bool keep)
{
    // A holder that only borrows the image: its own pointer is cleared again before it goes.
    CGear gear;
    // A handle points to an image pointer. A null handle lends a null page, which clears the
    // preview and gives 0.
    ImageHandle own = gear.GetImageHandle();
    *own = handle ? *handle : nullptr;
    const int result = ShowGear(gear, keep);
    *own = nullptr;
    return result;
}

int CPreviewWnd::ShowGear(CGear& gear, bool keep)
{
    deleteBitmap();
    const RasterImage* page = *gear.GetImageHandle();
    // The copy outlives the caller's gear, so that FindContentRect can still read the page later.
    if (keep && page) {
        m_gear.ClearImages();
        m_gear.CopyFrom(gear);
        m_gear.FitToWindow(clientArea(), nullptr, nullptr);
        m_copyHeld = TRUE;
    }
    if (page)
        buildPreview(GetImageBits(page), GetImageWidth(page), GetImageHeight(page));
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return page ? 1 : 0;
}

int CPreviewWnd::SetImage(const RasterImage* image)
{
    // A null image only repaints; the bitmap shown so far stays.
    if (!image) {
        if (GetSafeHwnd())
            Invalidate(FALSE);
        return 0;
    }
    deleteBitmap();
    const int made = MakeBitmap(image);
    if (GetSafeHwnd())
        Invalidate(FALSE);
    return made;
}

int CPreviewWnd::MakeBitmap(const RasterImage* image)
{
    if (!GetImageDib(image))
        return 0;
    const int width = GetImageWidth(image), height = GetImageHeight(image);
    computePreviewSize(width, height);
    // The image belongs to the caller, so a copy is inverted for ReduceToGreys.
    if (GetImageBitCount(image) == 1) {
        // Ink as set bits in the record; the density count wants it clear.
        RasterImage* inverted = NewImageRecord();
        if (!inverted || CopyImage(inverted, image) != kRasterOk) {
            DeleteImage(inverted);
            return 0;
        }
        InvertImage(inverted);
        const bool made = buildPreview(GetImageBits(inverted), width, height);
        DeleteImage(inverted);
        return made ? 1 : 0;
    }
    if (m_bitmapWidth < 1 || m_bitmapHeight < 1)
        return 0;
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    if (!m_bitmap.CreateCompatibleBitmap(&screen, m_bitmapWidth, m_bitmapHeight))
        return 0;
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap* old = memory.SelectObject(&m_bitmap);
    // HALFTONE averages source pixels when shrinking instead of dropping rows and columns.
    memory.SetStretchBltMode(HALFTONE);
    const int lines =
        StretchDIBits(memory, 0, 0, m_bitmapWidth, m_bitmapHeight, 0, 0, width, height, GetImageBits(image),
                      reinterpret_cast<const BITMAPINFO*>(GetImageDib(image)), DIB_RGB_COLORS, SRCCOPY);
    // The bitmap is selected out again before the memory DC goes, so that it can be used in
    // another one.
    memory.SelectObject(old);
    m_bitmapValid = lines != 0;
    return m_bitmapValid ? 1 : 0;
}

// Trims the page from all four sides to the part where ink and paper mix. It works for bilevel
// pages only; otherwise, or when nothing is found, it returns false.
bool CPreviewWnd::FindContentRect(CRect& rect)
{
    rect.SetRectEmpty();
    const RasterImage* page = *m_gear.GetImageHandle();
    if (!page || GetImageBitCount(page) != 1)
        return false;
    const int width = GetImageWidth(page), height = GetImageHeight(page);
    const auto bit = [page](int x, int y) { return (GetImageRow(page, y)[x >> 3] >> (7 - (x & 7))) & 1; };
    // Nearly uniform strips count as margin whether blank or solid, in either polarity. A row of
    // 1000 pixels needs 6 to 994 set bits.
    const auto mixed = [](double density) { return density > 0.005 && density < 0.995; };
    CRect r(0, 0, width - 1, height - 1);
    // The second pass measures again inside the trimmed rectangle, where the margins no longer
    // distort the densities. It is skipped when the first changed nothing.
    for (int pass = 0; pass < 2; ++pass) {
        const CRect before = r;
        const int rows = r.bottom - r.top + 1;
        int left = -1, right = -1;
        for (int byte = r.left / 8; byte <= r.right / 8; ++byte) {
            // Columns are judged in byte-wide strips, cut at the rectangle's edges: with left = 13
            // the first strip is 13 to 15.
            const int x0 = std::max(byte * 8, int(r.left)), x1 = std::min(byte * 8 + 7, int(r.right));
            int set = 0;
            for (int y = r.top; y <= r.bottom; ++y)
                for (int x = x0; x <= x1; ++x)
                    set += bit(x, y);
            if (mixed(double(set) / (double(rows) * (x1 - x0 + 1)))) {
                if (left < 0)
                    left = x0;
                right = x1;
            }
        }
        const auto rowMixed = [&](int y) {
            int set = 0;
            for (int x = r.left; x <= r.right; ++x)
                set += bit(x, y);
            return mixed(double(set) / (r.right - r.left + 1));
        };
        // An edge needs seven mixed rows in a row, so specks and thin lines do not count. The
        // seventh row becomes the edge: a run from row 100 gives top = 106, and the margin added
        // below moves it outwards again.
        int top = -1, bottom = -1, run = 0;
        for (int y = r.top; y <= r.bottom && top < 0; ++y)
            if ((run = rowMixed(y) ? run + 1 : 0) == 7)
                top = y;
        run = 0;
        for (int y = r.bottom; y >= r.top && bottom < 0; --y)
            if ((run = rowMixed(y) ? run + 1 : 0) == 7)
                bottom = y;
        if (left < 0 || top < 0 || bottom < top)
            return false;
        r.SetRect(left, top, right, bottom);
        if (r == before)
            break;
    }
    // The margin is a 32nd of the shorter side, 77 pixels for 2480 x 3508, and is held inside the
    // page.
    const int margin = std::min(width / 32, height / 32);
    r.SetRect(std::max(0, int(r.left) - margin), std::max(0, int(r.top) - margin),
              std::min(width - 1, int(r.right) + margin), std::min(height - 1, int(r.bottom) + margin));
    const int n = std::max(m_reduction, 1);
    rect.SetRect(r.left / n, r.top / n, r.right / n, r.bottom / n);
    return !rect.IsRectEmpty();
}

void CPreviewWnd::DrawCropRect(CDC* dc)
{
    if (!dc || m_cropRect.IsRectNull())
        return;
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    // R2_NOT inverts what lies below, so the frame shows on ink and paper alike whatever the pen's
    // colour. The null brush leaves the inside untouched.
    const int oldMode = dc->SetROP2(R2_NOT);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    CRect r = m_cropRect;
    r.OffsetRect(m_bitmapX, m_bitmapY);
    r.NormalizeRect();
    dc->Rectangle(&r);
    dc->SelectObject(oldBrush);
    dc->SetROP2(oldMode);
    dc->SelectObject(oldPen);
}

BOOL CPreviewWnd::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area itself; erasing first would only flicker.
    return TRUE;
}

void CPreviewWnd::OnPaint()
{
    CPaintDC dc(this);
    const CRect client = clientArea();
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    if (!m_bitmapValid)
        return;
    // The origin is kept in members because DrawCropRect and GetBitmapOrigin's callers need it.
    m_bitmapX = (client.Width() - m_bitmapWidth) / 2 + client.left;
    m_bitmapY = (client.Height() - m_bitmapHeight) / 2 + client.top;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_bitmap);
    dc.BitBlt(m_bitmapX, m_bitmapY, m_bitmapWidth, m_bitmapHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    // The default brush fills the rectangle in inverting mode, so the bitmap itself stays
    // unchanged and switching back needs only a repaint.
    if (m_inverted) {
        const int oldMode = dc.SetROP2(R2_NOT);
        dc.Rectangle(m_bitmapX, m_bitmapY, m_bitmapX + m_bitmapWidth, m_bitmapY + m_bitmapHeight);
        dc.SetROP2(oldMode);
    }
    DrawCropRect(&dc);
}
