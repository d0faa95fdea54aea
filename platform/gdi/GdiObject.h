#pragma once
// GDI objects: the handle wrapper and the pens, brushes and regions selected into device contexts.
// Fonts (Font.h) and bitmaps (Bitmap.h) belong to the same family.

#include "platform/gdi/GdiDefs.h"

#include <memory>
#include <type_traits>

namespace vl {
struct GdiData;
}

class CGdiObject
{
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    // Deleting releases this wrapper's object; a device context that still has it selected keeps
    // drawing with it until something else is selected.
    BOOL DeleteObject();
    BOOL Attach(HGDIOBJ handle);
    // Any GDI handle (HBITMAP, HPEN, ...) is an object handle, as on Windows.
    template <class Handle>
    requires std::is_pointer_v<Handle> BOOL Attach(Handle handle)
    {
        return Attach(reinterpret_cast<HGDIOBJ>(handle));
    }
    HGDIOBJ Detach();
    BOOL CreateStockObject(int index);
    // Fills LOGPEN, LOGBRUSH, LOGFONT or BITMAP; returns the bytes written, 0 on failure.
    int GetObject(int size, LPVOID buffer) const;

    HGDIOBJ m_hObject = nullptr;

    const std::shared_ptr<vl::GdiData>& data() const { return m_data; }

protected:
    BOOL adopt(std::shared_ptr<vl::GdiData> data);

private:
    std::shared_ptr<vl::GdiData> m_data;
};

class CPen : public CGdiObject
{
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    // Width 0 (or 1) is the one-pixel cosmetic pen; dash styles apply to it only.
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePenIndirect(const LOGPEN* logPen);
    operator HPEN() const { return reinterpret_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int hatch, COLORREF color);
    BOOL CreateBrushIndirect(const LOGBRUSH* logBrush);
    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
};

class CRgn : public CGdiObject
{
public:
    BOOL CreateRectRgn(int l, int t, int r, int b);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    BOOL CreateEllipticRgn(int l, int t, int r, int b);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    void SetRectRgn(int l, int t, int r, int b);
    // The region must exist already; returns NULLREGION, SIMPLEREGION, COMPLEXREGION or RGN_ERROR.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    int CopyRgn(const CRgn* src);
    int OffsetRgn(int dx, int dy);
    int GetRgnBox(LPRECT rect) const;
    BOOL PtInRegion(int x, int y) const;
    BOOL RectInRegion(LPCRECT rect) const;
    BOOL EqualRgn(const CRgn* other) const;
    operator HRGN() const { return reinterpret_cast<HRGN>(m_hObject); }
};

// Win32 functions on raw handles.
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ handle);
template <class Handle>
requires std::is_pointer_v<Handle> BOOL DeleteObject(Handle handle)
{
    return DeleteObject(reinterpret_cast<HGDIOBJ>(handle));
}
