// Slurs and ties as thick Bezier curves: the thin form is GDI's own, the thick one is solid, tapered
// and without gaps.

#include "render/ThickBezier.h"
#include "platform/print/PrintJob.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/PrintedSvg.h"

#include <QRect>
#include <gtest/gtest.h>

using vl::test::Canvas;
using vl::test::inked;

namespace {

const POINT kSlur[4] = {{20, 120}, {80, 40}, {220, 40}, {280, 120}};

QImage curve(const POINT* points, int width, bool filled)
{
    Canvas cv(300, 160);
    DrawThickBezier(&cv.dc, points, width, filled);
    return cv.done();
}

// Thickness of the ink in column x.
int columnInk(const QImage& img, int x)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        n += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
}

// A page of slurs of a staff space's weight, in rows.
class ThickBezierSlurPage : public IPrintClient
{
public:
    static constexpr int kSlurs = 12;
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        info->SetMaxPage(1);
        return TRUE;
    }
    void OnBeginPrinting(CDC*, CPrintInfo*) override {}
    void OnPrepareDC(CDC*, CPrintInfo*) override {}
    void OnEndPrinting(CDC*, CPrintInfo*) override {}
    void OnPrint(CDC* dc, CPrintInfo*) override
    {
        const int inch = dc->GetDeviceCaps(LOGPIXELSX);
        for (int i = 0; i < kSlurs; ++i) {
            const int x = inch + (i % 2) * 3 * inch, y = inch + (i / 2) * inch;
            const POINT slur[4] = {
                {x, y}, {x + inch / 2, y - inch / 3}, {x + 2 * inch, y - inch / 3}, {x + 5 * inch / 2, y}};
            DrawThickBezier(dc, slur, inch / 60, true);
        }
    }
};

} // namespace

TEST(ThickBezier, ThinCurvesAreGdiBeziers)
{
    for (int width : {0, 1}) {
        Canvas cv(300, 160);
        cv.dc.PolyBezier(kSlur, 4);
        EXPECT_EQ(curve(kSlur, width, true), cv.done());
    }
}

TEST(ThickBezier, ClosedCurvesDrawNothing)
{
    const POINT loop[4] = {{50, 50}, {100, 0}, {150, 100}, {50, 50}};
    EXPECT_TRUE(inked(curve(loop, 6, true)).empty());
    EXPECT_TRUE(inked(curve(loop, 1, true)).empty());
    DrawThickBezier(nullptr, kSlur, 4, true);
}

TEST(ThickBezier, FilledSlurIsSolidAndTapered)
{
    for (int width : {2, 5, 6, 12}) {
        SCOPED_TRACE(width);
        const QImage img = curve(kSlur, width, true);
        img.save(QString::fromStdString(vl::test::picturePath("slur-" + std::to_string(width) + ".png")));
        // Every column along the curve holds one unbroken run of ink.
        for (int x = 24; x < 276; ++x) {
            int runs = 0;
            bool in = false;
            for (int y = 0; y < img.height(); ++y) {
                const bool ink = (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                runs += ink && !in;
                in = ink;
            }
            ASSERT_EQ(runs, 1) << "column " << x;
        }
        // Thick in the middle, thin at the ends.
        EXPECT_GE(columnInk(img, 150), width);
        EXPECT_LE(columnInk(img, 150), width + 2);
        EXPECT_LT(columnInk(img, 30), columnInk(img, 150));
        const QImage outline = curve(kSlur, width, false);
        EXPECT_LT(inked(outline).size(), inked(img).size());
    }
}

// On paper a slur is one filled outline, not the many pixel-wide lines that fill it on screen: the PDF
// holds a path or two (fill and edge) per slur.
TEST(ThickBezier, PrintedSlursAreOnePathEach)
{
    if (vl::test::pdfToSvgTool().isEmpty())
        GTEST_SKIP() << "pdftocairo (poppler-utils) is not installed";
    ThickBezierSlurPage page;
    const QString svg = vl::test::printedSvg(page, "Slurs");
    ASSERT_FALSE(svg.isEmpty());
    const qsizetype paths = svg.count("<path");
    EXPECT_GE(paths, ThickBezierSlurPage::kSlurs);
    EXPECT_LE(paths, 2 * ThickBezierSlurPage::kSlurs + 2);
}

TEST(ThickBezier, RoundCarryChoosesTheNearerIntegerWithTheCarry)
{
    struct Case
    {
        double value, carryIn;
        int expected;
        double carryOut;
    };
    const Case cases[] = {
        {2.5, 0, 3, 0.5}, {2.4, 0, 2, -0.4}, {2.4, 0.2, 3, 0.6}, {2.6, -0.2, 2, -0.6}, {-2.4, 0, -2, 0.4},
    };
    for (const Case& c : cases) {
        double carry = c.carryIn;
        EXPECT_EQ(RoundCarry(c.value, &carry), c.expected) << c.value;
        EXPECT_NEAR(carry, c.carryOut, 1e-12) << c.value;
    }
    EXPECT_EQ(RoundCarry(7.5), 8);
    EXPECT_EQ(RoundCarry(7.49), 7);
}
