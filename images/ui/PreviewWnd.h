#pragma once
// CPreviewWnd: a whole page reduced by a whole-number factor into a static control, centred on the
// button face. Bilevel pages are drawn by ink density, so that thin strokes stay visible when reduced.

#include "images/Gear.h"
#include "platform/dlg/Static.h"
#include "platform/gdi/Bitmap.h"

#include <cstdint>
#include <vector>

class CPreviewWnd : public CStatic
{
    DECLARE_DYNAMIC(CPreviewWnd)
public:
    CPreviewWnd() = default;
    ~CPreviewWnd() override;

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Created over the parent's placeholder control, which is hidden.
    BOOL CreateInPlaceOf(CWnd* parent, int placeId, UINT nID);

    // Page `page` (from 1) of a file, or an empty preview without a file; 1 when a preview was made.
    int ShowPage(const char* fileName, int page);
    // Shows the image behind the handle, which stays the caller's.
    int ShowImageHandle(ImageHandle handle, bool keep);
    int ShowGear(CGear& gear, bool keep);
    int SetImage(const RasterImage* image);
    int MakeBitmap(const RasterImage* image);
    // The part of the kept page that holds content, with a margin, in bitmap pixels.
    bool FindContentRect(CRect& rect);
    void DrawCropRect(CDC* dc);
    void SetCropRect(const CRect& rect) { m_cropRect = rect; }
    void SetInverted(bool inverted) { m_inverted = inverted; }

    // The reduction of a W x H page into a client area and the bitmap's size.
    static int ComputeReduction(int width, int height, int clientWidth, int clientHeight);
    // Grey levels (top row first) of the page reduced by n: `bits` are bilevel rows bottom-up, ink as
    // clear bits.
    static std::vector<std::uint8_t> ReduceToGreys(const BYTE* bits, int width, int height, int n);

    CSize GetBitmapSize() const { return {m_bitmapWidth, m_bitmapHeight}; }
    // Where the bitmap's top-left corner lies in the control.
    CPoint GetBitmapOrigin() const { return {m_bitmapX, m_bitmapY}; }
    const CRect& GetCropRect() const { return m_cropRect; }
    int GetReduction() const { return m_reduction; }
    bool HasBitmap() const { return m_bitmapValid; }
    CBitmap& GetBitmap() { return m_bitmap; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    void deleteBitmap();
    void computePreviewSize(int width, int height);
    bool buildPreview(const BYTE* bits, int width, int height);
    CRect clientArea() const;

    BOOL m_copyHeld = FALSE;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_reduction = 1;
    int m_bitmapX = 0;
    int m_bitmapY = 0;
    bool m_inverted = false;
    bool m_bitmapValid = false;
    CBitmap m_bitmap;
    CRect m_cropRect;
    CGear m_gear;
};
