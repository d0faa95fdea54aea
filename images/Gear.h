#pragma once
// CGear holds one page picture for a window or a worker: the page, a reduced bilevel working copy for
// display below 100 percent, the zoom and the rectangles that place the page in a view; it loads a page
// of an image file, turns, thresholds, saves and paints it.
//
// Bilevel pages held here keep the paper as set bits (NormalizeBilevelPolarity); every save turns them
// back to the file convention (ink as set bits, palette white then black) on a copy, so the held page
// never changes by saving. Painting uses the page's palette: a caller that shows the page sets entry 0
// (ink) and entry 1 (paper) to the colours it wants.

#include "images/ImageHandle.h"
#include "platform/core/Color.h"
#include "platform/core/Geometry.h"

#include <functional>

class CDC;

// Results of the holder besides 0 and -1.
enum GearResult { kGearPageOutOfRange = -2006, kGearNotAnImage = -2010 };

class CGear
{
public:
    CGear();
    virtual ~CGear();
    CGear(const CGear&) = delete;
    CGear& operator=(const CGear&) = delete;

    void ClearImages();
    // Page `page` (from 1) of a TIFF or BMP file, thresholded to bilevel (through the threshold dialog
    // when asked): 0, -1 (no name, or a file that does not open: the holder keeps its page), -2010 (not
    // an image), -2006 (no such page); after these two the holder is empty.
    int LoadPage(const char* fileName, int page, bool thresholdDialog);
    // The same page in its own pixel type (grey and colour pages are not thresholded).
    int LoadPageAsIs(const char* fileName, int page);
    // A copy of the image behind the handle (which may be the holder's own), with its palette entries 0
    // and 1; -1 and an empty holder when there is no image or it cannot be copied.
    int SetImageFrom(ImageHandle handle);
    int CopyFrom(const CGear& other);
    // Saves the page alone, or, with `append` positive and a readable TIFF file, after that file's pages
    // (kept in their own pixel types). 0, or -1 (-4 for a format code no saver knows).
    int SaveToFile(const char* fileName, DWORD format, int append);

    int GetImageInfo(int* width, int* height, int* bitCount);
    // The bit count; the state as GetImageInfo.
    int GetImageDimensions(CSize* size);
    BITMAPINFOHEADER* GetImageHeader() const;
    BYTE* GetImageBits() const;
    bool IsPlainBilevel() const;
    ImageHandle GetImageHandle() { return m_handle; }
    const RasterImage* GetWorkingCopy() const { return m_working; }

    // -1 for a colour gives the default (paper white, ink black). -1 without a page.
    int SetDisplayColors(DWORD mode, LONG paper, LONG ink);
    COLORREF GetPaperColor() const { return m_paper; }
    COLORREF GetInkColor() const { return m_ink; }
    DWORD GetDisplayMode() const { return m_displayMode; }
    int SetExtraWord(DWORD word);
    DWORD GetExtraWord() const { return m_extraWord; }
    void SetRasterOp(DWORD rop) { m_rop = rop; }
    DWORD GetRasterOp() const { return m_rop; }

    int GetState() const { return m_state; }
    int GetZoom() const { return m_zoom; }
    int GetDisplayRect(CRect* rect);
    CRect GetImageRect() const { return m_imageRect; }

    // Image rectangle = its offset + page size; display rectangle = its offset + page size x zoom / 100.
    void UpdateDisplayRect();
    // 1 to 10000 percent; -1 for others.
    int SetZoom(int zoom);
    // Places the page in `rect` moved by (dx, dy); the zoom follows from its width.
    int SetZoomRect(const CRect& rect, int dx, int dy);
    // Fits the page into a client area, centred across the spare direction; `rect` and `zoom` (may be
    // null) get the display rectangle and zoom. -1 for an empty area or no page.
    int FitToWindow(const CRect& client, CRect* rect, int* zoom);
    // Paints the part of the page that the device context shows: at `zoom` percent, or at the display
    // rectangle's scale with -1. Below 100 percent the working copy is copied 1:1 (with `clamp` its
    // source kept inside the copy); otherwise the page is stretched with the holder's raster operation.
    int Paint(CDC* dc, int zoom, bool clamp);
    // RotatePageImage (ShearRotate.h) keeping palette entries 0 and 1, then the rectangles and the
    // working copy follow.
    int RotatePage(double degrees, int mode);
    int UpdateWorkingCopy();

private:
    int load(const char* fileName, int page, const std::function<RasterImage*(const char*, int)>& reader);

    int m_state = 0;
    int m_zoom = 100;
    RasterImage* m_image = nullptr;
    RasterImage* m_working = nullptr;
    ImageHandle m_handle = &m_image;
    COLORREF m_ink = 0;
    COLORREF m_paper = 0xFFFFFF;
    DWORD m_displayMode = 0;
    CRect m_displayRect;
    CRect m_imageRect;
    DWORD m_extraWord = 0;
    DWORD m_rop;
};
