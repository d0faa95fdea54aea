/*
 * Loads pictures and cursors by resource id, hands out their handles and draws the pictures. The
 * cache owns each bitmap, and callers hold bare handles, which stay good until Clear. Draw needs
 * no cache entry, only a handle and its size, and wraps the handle for the time of the drawing.
 */
#include "midiedit/console/MCBitmapCache.h"

#include "app/TransparentBitmap.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/Wnd.h"

#include <QCursor>
#include <QWidget>

namespace {

const COLORREF kTransparent = RGB(255, 0, 255);

// A wrapper over a cached picture that leaves it alive when it goes.
struct Borrowed
{
    CBitmap bitmap;
    explicit Borrowed(HBITMAP handle) { bitmap.Attach(handle); }
    // Without Detach, the CBitmap's destructor would delete the picture that the cache still owns.
    ~Borrowed() { bitmap.Detach(); }
};

} // namespace

CMCBitmapCache& CMCBitmapCache::Instance()
{
    static CMCBitmapCache cache;
    return cache;
}

HBITMAP CMCBitmapCache::GetBitmap(UINT id, CSize* size)
{
    auto it = m_bitmaps.find(id);
    if (it == m_bitmaps.end()) {
        CMCBitmap record;
        record.bitmap = std::make_unique<CBitmap>();
        BITMAP info{};
        // Returning before the emplace lets the half-made record free itself and leaves no entry
        // behind.
        if (!vl::loadToolBitmap(*record.bitmap, id) || !record.bitmap->GetBitmap(&info))
            return nullptr;
        record.width = info.bmWidth;
        record.height = info.bmHeight;
        it = m_bitmaps.emplace(id, std::move(record)).first;
    }
    if (size)
        *size = CSize(it->second.width, it->second.height);
    return *it->second.bitmap;
}

HCURSOR CMCBitmapCache::GetCursor(UINT id)
{
    if (auto it = m_cursors.find(id); it != m_cursors.end())
        return it->second;
    HCURSOR cursor = LoadResourceCursor(id);
    if (cursor)
        m_cursors.emplace(id, cursor);
    return cursor;
}

void CMCBitmapCache::ShowCursorOver(CWnd* window, UINT cursorId)
{
    ShowCursorOver(window, GetCursor(cursorId));
}

void CMCBitmapCache::ShowCursorOver(CWnd* window, HCURSOR cursor)
{
    if (window && window->widget())
        if (const QCursor* shape = vl::qtCursor(cursor))
            window->widget()->setCursor(*shape);
}

void CMCBitmapCache::Clear()
{
    // Handles given out by GetBitmap are dead from here on, so controls must have finished
    // drawing.
    m_bitmaps.clear();
    m_cursors.clear();
}

void CMCBitmapCache::Draw(CDC& dc, const CRect& dest, HBITMAP picture, CSize size, HBITMAP mask)
{
    if (!picture || size.cx <= 0 || size.cy <= 0 || dest.IsRectEmpty())
        return;
    Borrowed source(picture);
    // The colour key serves only pictures drawn unmasked at their own size; the rest goes through
    // a memory context.
    if (!mask && dest.Width() == size.cx && dest.Height() == size.cy) {
        DrawTransparentBitmap(&dc, &source.bitmap, dest.left, dest.top, size.cx, size.cy, kTransparent, 0, 0);
        return;
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    const auto blit = [&](CBitmap& bitmap, DWORD rop) {
        CBitmap* old = memory.SelectObject(&bitmap);
        dc.StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), &memory, 0, 0, size.cx, size.cy, rop);
        memory.SelectObject(old);
    };
    if (mask) {
        Borrowed maskBitmap(mask);
        // The order matters. White mask pixels keep the background and black ones clear it; the OR
        // then puts the picture into the cleared places. It must be black where the mask is white,
        // since 0 OR background leaves the background.
        blit(maskBitmap.bitmap, SRCAND);
        blit(source.bitmap, SRCPAINT);
    } else {
        blit(source.bitmap, SRCCOPY);
    }
}

HCURSOR LoadResourceCursor(UINT id)
{
    return vl::loadCursorResource(id);
}
