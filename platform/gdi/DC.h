#pragma once
// CDC: a Windows-style device context drawing with QPainter, keeping GDI's pixel rules: right and
// bottom edges exclusive, the last pixel of a line left out, raster operations on image targets,
// device-coordinate clipping, a movable viewport origin (text mapping mode only), text placed by its
// alignment on the baseline. Antialiasing is off unless a caller asks for it.
//
// A DC draws on a QImage it does not own (attachImage: windows' backing images, previews), on the
// bitmap selected into a memory DC (CreateCompatibleDC), or on a printer (attachPrinter).

#include "platform/core/String.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"

#include <memory>

class QImage;
class QPainter;
class QPagedPaintDevice;

namespace vl {

// What GetDeviceCaps reports.
struct DeviceCaps
{
    int dpiX = 96;
    int dpiY = 96;
    int width = 0; // drawable area in pixels (HORZRES, VERTRES)
    int height = 0;
    int physicalWidth = 0; // whole page; equal to the drawable area on screens
    int physicalHeight = 0;
    int offsetX = 0; // printable area's offset on the page
    int offsetY = 0;
    int bitsPixel = 32;
    int technology = DT_RASDISPLAY;
    // Image pixels per device pixel: a print preview draws printer pages into a smaller image. An image
    // DC with printer technology behaves as a printer (raster operations become plain copies) and puts
    // the page's printable offset into the image.
    double imageScale = 1.0;
};

// A printer as a DC sees it: a paged device made when a document starts.
class PrinterBackend
{
public:
    virtual ~PrinterBackend() = default;
    virtual DeviceCaps caps() const = 0;
    // Starts a document; output is the file to print into when the caller names one (may be null).
    virtual QPagedPaintDevice* startDoc(const char* docName, const char* output) = 0;
    virtual bool newPage() = 0;
    // Finishes (or abandons) the document after the painter has ended.
    virtual bool endDoc(bool abort) = 0;
};

} // namespace vl

class CDC
{
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC dc) { return reinterpret_cast<CDC*>(dc); }
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // Kinds of device context.
    BOOL CreateCompatibleDC(CDC* dc);
    // Draws on image (32 bits per pixel, kept alive by the caller until detachImage or DeleteDC).
    BOOL attachImage(QImage* image, const vl::DeviceCaps* caps = nullptr);
    void detachImage();
    BOOL attachPrinter(std::unique_ptr<vl::PrinterBackend> printer);
    BOOL DeleteDC();
    BOOL IsPrinting() const;
    // The image drawn on (an attached image or the selected bitmap's), null for printers.
    QImage* targetImage() const;

    // Printing.
    int StartDoc(LPCTSTR docName);
    int StartDoc(const DOCINFO* info);
    int StartPage();
    int EndPage();
    int EndDoc();
    int AbortDoc();

    int GetDeviceCaps(int index) const;
    void setAntialias(bool on);

    // Objects.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    int SelectObject(CRgn* region) { return SelectClipRgn(region); }
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    int SaveDC();
    BOOL RestoreDC(int savedDC);

    // Attributes.
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    UINT SetTextAlign(UINT flags);
    UINT GetTextAlign() const;
    int SetROP2(int mode);
    int GetROP2() const;
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const;
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const;
    int SetMapMode(int mode);
    int GetMapMode() const { return MM_TEXT; }

    // Coordinates: device = logical - window origin + viewport origin.
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const;
    void LPtoDP(LPPOINT points, int count = 1) const;
    void LPtoDP(LPRECT rect) const;
    void DPtoLP(LPPOINT points, int count = 1) const;
    void DPtoLP(LPRECT rect) const;

    // Lines and curves (current pen; the last pixel of a line is not drawn).
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* points, int count);
    BOOL PolyBezier(const POINT* points, int count);
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2);

    // Shapes (outline with the pen, inside with the brush; right and bottom exclusive).
    BOOL Polygon(const POINT* points, int count);
    BOOL Ellipse(int l, int t, int r, int b);
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Rectangle(int l, int t, int r, int b);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight);
    void FillRect(LPCRECT rect, CBrush* brush);
    // Also leaves the background colour set to color, as the class library's version does.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    void InvertRect(LPCRECT rect);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;

    // Clipping (regions in device coordinates, rectangles in logical ones).
    int SelectClipRgn(CRgn* region);
    int SelectClipRgn(CRgn* region, int mode);
    int IntersectClipRect(int l, int t, int r, int b);
    int IntersectClipRect(LPCRECT rect)
    {
        return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    int ExcludeClipRect(int l, int t, int r, int b);
    int ExcludeClipRect(LPCRECT rect)
    {
        return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    int GetClipBox(LPRECT rect) const;
    BOOL PtVisible(int x, int y) const;
    BOOL RectVisible(LPCRECT rect) const;

    // Blits. Sources are other DCs' surfaces; a monochrome source paints its black pixels in this
    // DC's text colour and its white ones in the background colour; a colour source going to a
    // monochrome surface becomes white where it matches the source DC's background colour.
    BOOL BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
    BOOL MaskBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, CBitmap& mask, int xMask,
                 int yMask, DWORD rop4);

    // Text. Strings are UTF-8, except with the music font, whose strings are byte codes.
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const int* dx)
    {
        return ExtTextOut(x, y, options, rect, text, static_cast<UINT>(text.GetLength()), dx);
    }
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format)
    {
        return DrawText(text, text.GetLength(), rect, format);
    }
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const;
    // Only GGO_METRICS is offered; the matrix is taken as identity. GDI_ERROR when the font has no
    // glyph for ch.
    // Bearings and advance of characters first..last of the selected font into abc (last - first + 1
    // records). Codes are Unicode code points, except with the music font, whose codes are bytes; a
    // character the font lacks is measured as the font draws it. FALSE for an empty or reversed range.
    BOOL GetCharABCWidths(UINT first, UINT last, LPABC abc) const;
    DWORD GetGlyphOutline(UINT ch, UINT format, LPGLYPHMETRICS metrics, DWORD bufferSize, LPVOID buffer,
                          const MAT2* matrix) const;

    HDC m_hDC = nullptr;

    struct Impl;

protected:
    std::unique_ptr<Impl> m_d;
};
