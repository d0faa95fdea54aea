/*
 * Paints part of a small bitmap through DrawTransparentBitmap onto a context backed by an image,
 * then compares every target pixel with a table written by hand. The same run checks that the
 * context keeps its text and background colours and that the source bitmap keeps its pixels.
 */
#include "app/TransparentBitmap.h"

#include "platform/gdi/DC.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

TEST(DrawTransparentBitmap, LeavesTheTransparentColourUnpaintedAndTheBitmapUnchanged)
{
    // A 4 x 2 bitmap: row 0 red, magenta, blue, magenta; row 1 magenta, green, magenta, black.
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 2, 1, 32, nullptr));
    CBitmap* old = mem.SelectObject(&bitmap);
    const COLORREF pixels[2][4] = {{RGB(200, 0, 0), kMagenta, RGB(0, 0, 200), kMagenta},
                                   {kMagenta, RGB(0, 200, 0), kMagenta, RGB(0, 0, 0)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            mem.SetPixel(x, y, pixels[y][x]);
    // GDI lets a bitmap be selected into only one memory context at a time, so it is released
    // before the call that draws from it.
    mem.SelectObject(old);

    QImage target(6, 4, QImage::Format_RGB32);
    target.fill(qRgb(10, 120, 250));
    CDC dc;
    ASSERT_TRUE(dc.attachImage(&target));
    // Masked blits often change these two colours; unusual values make a missing restore show.
    dc.SetTextColor(RGB(1, 2, 3));
    dc.SetBkColor(RGB(4, 5, 6));
    // The right three columns of the bitmap at (2, 1).
    DrawTransparentBitmap(&dc, &bitmap, 2, 1, 3, 2, kMagenta, 1, 0);
    const COLORREF back = RGB(10, 120, 250);
    // Source column 1 lands on target column 2: magenta at (2, 1) leaves the background, blue goes
    // to (3, 1), green to (2, 2) and black to (4, 2). Black must be painted like any other colour,
    // and the red of column 0 must not appear.
    const COLORREF expected[4][6] = {
        {back, back, back, back, back, back},
        {back, back, back, RGB(0, 0, 200), back, back},
        {back, back, RGB(0, 200, 0), back, RGB(0, 0, 0), back},
        {back, back, back, back, back, back},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dc.GetPixel(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(dc.GetBkColor(), RGB(4, 5, 6));
    dc.detachImage();

    // Selected again only to read its pixels back.
    old = mem.SelectObject(&bitmap);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(mem.GetPixel(x, y), pixels[y][x]) << x << "," << y;
    mem.SelectObject(old);
}

} // namespace
