/*
 * Draws into windows through paint and client DCs and checks the result in each window's backing
 * image. The test window answers a paint message by filling far more than its own area in blue and
 * noting the rectangle it was asked to paint, so pixels that keep their old colour reveal the
 * clip. The other test inverts a line twice and expects the window and its grabbed picture to be
 * as before.
 */
#include "platform/gdi/WindowDC.h"

#include "platform/gdi/GdiObject.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace {

// Paints its invalid area blue through a paint DC.
class Painted : public CWnd
{
public:
    std::vector<CRect> painted;

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        painted.push_back(dc.m_ps.rcPaint);
        CRect all(0, 0, 1000, 1000);
        CBrush blue(RGB(0, 0, 255));
        dc.FillRect(&all, &blue);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Painted, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

QRgb pixel(CWnd& w, int x, int y) { return w.backingImage()->pixel(x, y) & 0xFFFFFF; }

TEST(WindowDC, PaintDcDrawsOnlyInsideTheAreaToPaint)
{
    Painted w;
    ASSERT_TRUE(w.Create(nullptr, "paint", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 120, 80), nullptr, 0));
    w.Invalidate();
    w.UpdateWindow();
    ASSERT_FALSE(w.painted.empty());
    {
        // Repaint the window white, then invalidate one strip.
        CClientDC dc(&w);
        CRect all(0, 0, 120, 80);
        CBrush white(RGB(255, 255, 255));
        dc.FillRect(&all, &white);
    }
    CRect strip(10, 10, 30, 20);
    w.InvalidateRect(&strip, FALSE);
    // UpdateWindow runs the paint handler before it returns, so the last recorded rectangle is
    // this strip's.
    w.UpdateWindow();
    EXPECT_TRUE(w.painted.back().EqualRect(&strip));
    EXPECT_EQ(pixel(w, 10, 10), 0x0000FFu);
    // Right and bottom edges are exclusive: the strip from (10, 10) to (30, 20) ends at pixel (29,
    // 19).
    EXPECT_EQ(pixel(w, 29, 19), 0x0000FFu);
    EXPECT_EQ(pixel(w, 30, 10), 0xFFFFFFu) << "the paint DC is clipped to the invalid area";
    EXPECT_EQ(pixel(w, 50, 50), 0xFFFFFFu);
}

TEST(WindowDC, ClientDcXorDrawnTwiceRestoresTheWindowAndTheScreen)
{
    Painted w;
    ASSERT_TRUE(w.Create(nullptr, "xor", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 120, 80), nullptr, 0));
    w.UpdateWindow();
    const QImage before = w.backingImage()->copy();
    // R2_NOT inverts what is there, so a second identical line undoes the first.
    auto rubberBand = [&] {
        CClientDC dc(&w);
        dc.SetROP2(R2_NOT);
        dc.MoveTo(5, 5);
        dc.LineTo(100, 60);
    };
    rubberBand();
    EXPECT_NE(*w.backingImage(), before);
    rubberBand();
    EXPECT_EQ(*w.backingImage(), before);
    QCoreApplication::processEvents();
    // QImage equality also compares formats, so both sides are converted to the same one.
    EXPECT_EQ(w.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32),
              before.convertToFormat(QImage::Format_RGB32));
}

} // namespace
