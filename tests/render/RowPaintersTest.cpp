// The drawing context's row and GDI painters on one small line of three staff rows (the middle one
// partial): barlines joined by the rows' flags, repeat dots, bar numbers, dashed lines, the brace,
// column clipping, visibility and the inverted drag frame.

#include "render/ScoreDrawContext.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/DcStateProbe.h"

#include <QRect>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using vl::test::Canvas;
using vl::test::inked;

namespace {

// The rows are addresses in a static array, reinterpreted as row pointers: distinct, stable keys
// for AddStaff and SelectStaff with no CLineStaff behind them. Code that reads through such a
// pointer can't be tested with them, and n must stay below 8.
const CLineStaff* contextRow(int n)
{
    static char rows[8];
    return reinterpret_cast<const CLineStaff*>(&rows[n]);
}
const CLayoutPage* page()
{
    static char p;
    return reinterpret_cast<const CLayoutPage*>(&p);
}

QRect rowInkBox(const QImage& img)
{
    QRect r;
    for (auto [x, y] : inked(img))
        r = r.united(QRect(x, y, 1, 1));
    return r;
}

// Runs of ink down one pixel column, as [from, to) pairs.
std::vector<std::pair<int, int>> runsAt(const QImage& img, int x)
{
    // A pixel extends the last run when that run ends at its row; after a gap a new run begins.
    // Ink in rows 82 to 121 gives {82, 122}.
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < img.height(); ++y) {
        if ((img.pixel(x, y) & 0xffffff) == 0xffffff)
            continue;
        if (!runs.empty() && runs.back().second == y)
            ++runs.back().second;
        else
            runs.push_back({y, y + 1});
    }
    return runs;
}

// At zoom 2 a space of 500 layout units is 10 pixels and barlines are one pixel thick. The rows' top
// lines are at 82, 142 and 202, their bottom lines 40 lower.
constexpr int kRowPaintersSpace = 10;
constexpr int kTop[3] = {82, 142, 202};

// The join flag stands on the lower of two rows and ties it to the one above; the pass flag stands
// on the upper row and lets a join from below go through a hidden row between them. The row count
// is handed to the first row alone, the others get 0.
struct Line
{
    bool middleShown = true;  // the partial middle row has the barline's position in its ranges
    int flags[3] = {0, 0, 0}; // join (4) and pass (8) flags per row
    int rowCount = 3;
};

struct RowPainters : testing::Test
{
    Canvas cv{200, 300};
    CScoreDrawContext ctx{nullptr};
    CBrush black{RGB(0, 0, 0)};
    CPen blackPen{PS_SOLID, 0, RGB(0, 0, 0)};

    // The current x lies 1000 layout units right of the rows' x.
    void build(const Line& line)
    {
        ctx.SetZoom(2.0);
        ctx.BeginDraw(&cv.dc, false, false);
        ctx.Reset(0);
        // At zoom 2 a pixel is 50 layout units, so the page of 10000 by 15000 fills the canvas of
        // 200 by 300.
        ctx.AddPage(page(), 10000, 15000, 0, 0, 0, 0, 0, 0, false);
        for (int i = 0; i < 3; ++i) {
            // The barline's place is 1000 units into the row. The range 800 to 1200 holds it and
            // shows the middle row; 0 to 500 does not and hides it. The other two rows are not
            // partial and have no ranges.
            const std::vector<std::pair<int, int>> ranges =
                i == 1 ? std::vector<std::pair<int, int>>{line.middleShown ? std::pair{800, 1200}
                                                                           : std::pair{0, 500}}
                       : std::vector<std::pair<int, int>>{};
            ctx.AddStaff(i, contextRow(i), -1000, 500, 500, 500, i == 0 ? line.rowCount : 0,
                         line.flags[i] & 4, line.flags[i] & 8, i == 0, i == 2, i == 1, ranges, 32776, 32768);
        }
        ctx.SelectStaff(contextRow(0));
        cv.dc.SelectObject(&black);
        cv.dc.SelectObject(&blackPen);
    }
    // The canvas is not filled with white here. A test that paints more than once first swaps in a
    // blank image and attaches it to the DC, or the ink of the earlier call would be measured too.
    QImage paint(const Line& line, const std::function<void(CScoreDrawContext&)>& painter)
    {
        build(line);
        painter(ctx);
        return cv.done();
    }
};

} // namespace

// The other tests compute their expected pixels from these constants, so a change in the fixture's
// geometry shows here by itself.
TEST_F(RowPainters, FixtureRows)
{
    build(Line{});
    const auto* p = ctx.GetPage(0);
    ASSERT_EQ(p->staves.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->staves[i].topY, kTop[i]);
        EXPECT_EQ(p->staves[i].space, kRowPaintersSpace);
    }
    EXPECT_EQ(ctx.GetCurrentX() - ctx.CurrentStaff()->x, 1000);
}

TEST_F(RowPainters, BarlineSegmentsJoinByTheRowsFlags)
{
    using Runs = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* what;
        bool joinAll;
        Line line;
        Runs runs;
    };
    const Runs separate = {{82, 122}, {142, 182}, {202, 242}};
    const Runs whole = {{82, 242}};
    // With flags {0, 4, 0} the middle row joins the first, giving 82 to 182, and the last stays
    // apart from 202 on. When the middle row is hidden its own join is ignored, and the last row's
    // join needs the pass flag of the first. Joining all bridges the gaps whatever the flags, but
    // not beyond the row count: a count of 1 leaves 82 to 122.
    const Case cases[] = {
        {"no joins: one segment per row", false, {true, {0, 0, 0}}, separate},
        {"pass flags alone join nothing", false, {true, {8, 8, 8}}, separate},
        {"each row joins the one above", false, {true, {0, 4, 4}}, whole},
        {"the last row joins the middle", false, {true, {0, 0, 4}}, {{82, 122}, {142, 242}}},
        {"the middle row joins the first", false, {true, {0, 4, 0}}, {{82, 182}, {202, 242}}},
        {"join all", true, {true, {0, 0, 0}}, whole},
        {"hidden middle row: none for it, no join", false, {false, {0, 4, 0}}, {{82, 122}, {202, 242}}},
        {"hidden middle row, last joins through it when the first lets it pass",
         false,
         {false, {8, 0, 4}},
         whole},
        {"hidden middle row, the first row does not let it pass",
         false,
         {false, {0, 8, 4}},
         {{82, 122}, {202, 242}}},
        {"hidden middle row, join all", true, {false, {0, 0, 0}}, whole},
        {"a row count past the page's last row stops there", false, {true, {0, 0, 0}, 7}, separate},
        {"a row count of 1 draws the first row only", true, {true, {0, 4, 4}, 1}, {{82, 122}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The swap exchanges the images' contents, so the DC is attached to cv.image again; the
        // old picture goes away with fresh at the end of the pass.
        Canvas fresh(200, 300);
        std::swap(cv.image, fresh.image);
        cv.dc.attachImage(&cv.image);
        const QImage img = paint(c.line, [&](CScoreDrawContext& x) { x.DrawBarline(50, 3, c.joinAll); });
        // A barline at 50 with a width of 3 covers columns 50 to 52; the runs are read in the
        // middle one.
        EXPECT_EQ(runsAt(img, 51), c.runs);
        EXPECT_EQ(rowInkBox(img).left(), 50);
        EXPECT_EQ(rowInkBox(img).right(), 52);
    }
}

TEST_F(RowPainters, RepeatDotsOnEveryShownRow)
{
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        Canvas fresh(200, 300);
        std::swap(cv.image, fresh.image);
        cv.dc.attachImage(&cv.image);
        const QImage img = paint({shown, {0, 0, 0}}, [](CScoreDrawContext& x) { x.DrawRepeatDots(60); });
        for (int r = 0; r < 3; ++r) {
            // Dots in the second and third spaces from the top.
            const bool expected = r != 1 || shown;
            // The area is 11 columns around x 60 and two spaces high, from 10 to 29 pixels under
            // the top line. One inked pixel in it is enough, so the check tells shown rows from
            // hidden ones but says nothing of the dots' shape.
            const QRect around(55, kTop[r] + kRowPaintersSpace, 11, 2 * kRowPaintersSpace);
            bool any = false;
            for (auto [x, y] : inked(img))
                any = any || around.contains(x, y);
            EXPECT_EQ(any, expected) << "row " << r;
        }
    }
}

TEST_F(RowPainters, BarNumbersAboveTheStaffFromOne)
{
    EXPECT_TRUE(inked(paint({}, [](CScoreDrawContext& x) { x.DrawBarNumber(0); })).empty());
    Canvas fresh(200, 300);
    std::swap(cv.image, fresh.image);
    cv.dc.attachImage(&cv.image);
    const QImage img = paint({}, [](CScoreDrawContext& x) { x.DrawBarNumber(-4); });
    EXPECT_TRUE(inked(img).empty());
    Canvas again(200, 300);
    std::swap(cv.image, again.image);
    cv.dc.attachImage(&cv.image);
    const QRect box = rowInkBox(paint({}, [](CScoreDrawContext& x) { x.DrawBarNumber(12); }));
    ASSERT_FALSE(box.isNull());
    // Centred on the current x (3600 layout units, 72 pixels), standing on half a space above the top.
    EXPECT_NEAR(box.center().x(), 72, 2);
    // Half a space above the top line is 82 - 5 = 77; the last row of the digits may lie from 75
    // to 77.
    EXPECT_LE(box.bottom(), kTop[0] - kRowPaintersSpace / 2);
    EXPECT_GE(box.bottom(), kTop[0] - kRowPaintersSpace / 2 - 2);
}

TEST_F(RowPainters, HookRisesAboveTheStaffAndPointsLeft)
{
    const QImage img = paint({}, [](CScoreDrawContext& x) { x.DrawBarlineHook(100, 2); });
    const int s = kRowPaintersSpace, y0 = kTop[0];
    // Heights are counted in quarter spaces and divided last: top = (328 - 170) / 4 = 39, and the
    // last inked row is (328 - 10) / 4 - 1 = 78. Column 80, two spaces left of x, holds only the
    // arm of the hook, two pixels thick.
    const int top = (4 * y0 - 17 * s) / 4;
    EXPECT_EQ(rowInkBox(img), QRect(QPoint(100 - 2 * s, top), QPoint(101, (4 * y0 - s) / 4 - 1)));
    EXPECT_EQ(runsAt(img, 100 - 2 * s), (std::vector<std::pair<int, int>>{{top, top + 2}}));
}

TEST_F(RowPainters, DashedLines)
{
    struct Case
    {
        const char* what;
        int x1, y1, x2, y2, dash;
        std::vector<int> pixels; // along the line's major axis
        bool vertical;
    };
    // Dashes and gaps have the same length, counted from the first point given: from 20 to 10 the
    // dashes are 20 to 18 and 14 to 12. A dash begun before the end is drawn whole, even past it.
    // A solid line leaves out its end point: 10 to 14 inks 10 to 13.
    const Case cases[] = {
        {"ten units, dash 3", 10, 5, 20, 5, 3, {10, 11, 12, 16, 17, 18}, false},
        {"seven units: the last dash runs past", 10, 5, 17, 5, 3, {10, 11, 12, 16, 17, 18}, false},
        {"right to left", 20, 5, 10, 5, 3, {12, 13, 14, 18, 19, 20}, false},
        {"vertical", 5, 10, 5, 20, 3, {10, 11, 12, 16, 17, 18}, true},
        {"dash 0 draws the line solid", 10, 5, 14, 5, 0, {10, 11, 12, 13}, false},
        {"negative dash too", 10, 5, 14, 5, -2, {10, 11, 12, 13}, false},
        {"zero length", 10, 5, 10, 5, 3, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas fresh(40, 40);
        std::swap(cv.image, fresh.image);
        cv.dc.attachImage(&cv.image);
        const QImage img =
            paint({}, [&](CScoreDrawContext& x) { x.DrawDashedLine(c.x1, c.y1, c.x2, c.y2, c.dash); });
        // Comparing whole sets also fails on stray ink away from the line.
        std::set<std::pair<int, int>> expected;
        for (int p : c.pixels)
            expected.insert(c.vertical ? std::pair{c.x1, p} : std::pair{p, c.y1});
        EXPECT_EQ(inked(img), expected);
    }
    // A slanted line keeps to its slope.
    Canvas fresh(40, 40);
    std::swap(cv.image, fresh.image);
    cv.dc.attachImage(&cv.image);
    const QImage img = paint({}, [](CScoreDrawContext& x) { x.DrawDashedLine(0, 0, 30, 15, 5); });
    for (auto [x, y] : inked(img))
        EXPECT_NEAR(y, x / 2.0, 1.0) << x;
    EXPECT_EQ(rowInkBox(img).left(), 0);
    EXPECT_GE(rowInkBox(img).right(), 24);
}

TEST_F(RowPainters, BraceSpansItsHeightLeftOfX)
{
    // The brace reaches down to y 350, past the 300 rows of the fixture's canvas.
    Canvas tall(200, 400);
    std::swap(cv.image, tall.image);
    cv.dc.attachImage(&cv.image);
    const QRect box = rowInkBox(paint({}, [](CScoreDrawContext& x) { x.DrawBrace(100, 50, 350); }));
    ASSERT_FALSE(box.isNull());
    EXPECT_LE(box.right(), 100);
    EXPECT_NEAR(box.top(), 50, 30);
    EXPECT_NEAR(box.bottom(), 350, 30);
    // Both ends may be off by 30 pixels, which leaves 300 - 2 * 30 = 240 as the least height.
    EXPECT_GT(box.height(), 240);
}

TEST_F(RowPainters, ColumnClipping)
{
    // Inks the whole canvas, so what stays white afterwards is what the clip kept out.
    auto fill = [](CScoreDrawContext& x) {
        CRect all(0, 0, 200, 300);
        x.GetDrawDC()->FillRect(&all, x.GetDrawDC()->GetCurrentBrush());
    };
    // An empty list: nothing is drawable until the clip is cleared.
    QImage img = paint({}, [&](CScoreDrawContext& x) {
        x.ClipToColumns({});
        fill(x);
    });
    EXPECT_TRUE(inked(img).empty());
    Canvas again(200, 300);
    std::swap(cv.image, again.image);
    cv.dc.attachImage(&cv.image);
    img = paint({}, [&](CScoreDrawContext& x) {
        x.ClipToColumns({});
        fill(x);
        x.ClearClip();
        CRect r(10, 10, 20, 20);
        x.GetDrawDC()->FillRect(&r, x.GetDrawDC()->GetCurrentBrush());
    });
    EXPECT_EQ(rowInkBox(img), QRect(10, 10, 10, 10));

    // Bands from the current x (3600 layout units) at zoom 2, moved by the viewport origin.
    Canvas bands(200, 300);
    std::swap(cv.image, bands.image);
    cv.dc.attachImage(&cv.image);
    // The origin is moved only while the clip is set, so the bands must keep their device columns
    // when fill runs at origin 0. The first runs from (3600 - 3600) / 50 + 5 = 5 up to (3600 -
    // 3100) / 50 + 5 = 15, columns 5 to 14; the second covers 85 to 94.
    img = paint({}, [&](CScoreDrawContext& x) {
        x.GetDrawDC()->SetViewportOrg(5, 0);
        x.ClipToColumns({{-3600, -3100}, {400, 900}});
        x.GetDrawDC()->SetViewportOrg(0, 0);
        fill(x);
    });
    EXPECT_EQ(runsAt(img, 5), (std::vector<std::pair<int, int>>{{0, 300}}));
    EXPECT_EQ(runsAt(img, 14), (std::vector<std::pair<int, int>>{{0, 300}}));
    EXPECT_TRUE(runsAt(img, 15).empty());
    EXPECT_EQ(rowInkBox(img), QRect(QPoint(5, 0), QPoint(94, 299)));
    EXPECT_TRUE(runsAt(img, 84).empty());
    EXPECT_FALSE(runsAt(img, 85).empty());
}

TEST_F(RowPainters, VisibleHorizontallyWithinItsOwnWidth)
{
    CScoreDrawContext c{nullptr};
    c.SetZoom(100.0); // the current x is 0 on a fresh context
    const CRect rect(100, 0, 200, 10);
    struct Case
    {
        const CRect* rect;
        CRect clip;
        bool visible;
    };
    // At zoom 100 a layout unit is a pixel. The rectangle 100 to 200 is widened by its own width
    // to 0 to 300, and touching counts: a clip starting at 300 or ending at 0 is still visible,
    // one starting at 301 or ending at -1 is not. Without a rectangle or a clip the answer is
    // true.
    const Case cases[] = {
        {&rect, CRect(250, 0, 400, 10), true},   {&rect, CRect(300, 0, 400, 10), true},
        {&rect, CRect(301, 0, 400, 10), false},  {&rect, CRect(-100, 0, 0, 10), true},
        {&rect, CRect(-100, 0, -1, 10), false},  {&rect, CRect(150, 0, 160, 10), true},
        {nullptr, CRect(-100, 0, -1, 10), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.clip.left << ".." << k.clip.right);
        EXPECT_EQ(c.IsVisibleHorizontally(k.rect, &k.clip), k.visible);
    }
    EXPECT_TRUE(c.IsVisibleHorizontally(&rect, nullptr));
    c.SetZoom(50.0);
    const CRect clip(151, 0, 400, 10); // 50..100 widened to 0..150
    EXPECT_FALSE(c.IsVisibleHorizontally(&rect, &clip));
}

TEST_F(RowPainters, DragFrameInvertsAndMoves)
{
    // Something under the frame, so that inverting shows.
    build({});
    CRect stripe(0, 40, 200, 60);
    cv.dc.FillRect(&stripe, &black);
    const QImage background = cv.image.copy();
    const CRect clip(0, 0, 200, 300);
    const CRect a(20, 20, 120, 100), b(40, 30, 150, 140);
    ctx.DrawDragFrame(a, 3, 2, nullptr, 0, 0, clip, nullptr);
    const QImage framed = cv.image.copy();
    EXPECT_NE(framed, background);
    // Inverting the same pixels twice restores them, so a second identical call erases the frame.
    ctx.DrawDragFrame(a, 3, 2, nullptr, 0, 0, clip, nullptr);
    EXPECT_EQ(cv.image, background);

    // Moving from a to b leaves only b's frame: the same as drawing b alone.
    ctx.DrawDragFrame(a, 3, 2, nullptr, 0, 0, clip, nullptr);
    // The old rectangle goes in with its own band widths, so that one call erases it and draws the
    // new one.
    ctx.DrawDragFrame(b, 3, 2, &a, 3, 2, clip, nullptr);
    const QImage moved = cv.image.copy();
    // The reference is b alone on the saved background. Since the image is replaced, the DC is
    // attached and drawing begun again.
    cv.image = background.copy();
    cv.dc.attachImage(&cv.image);
    ctx.BeginDraw(&cv.dc, false, false);
    ctx.DrawDragFrame(b, 3, 2, nullptr, 0, 0, clip, nullptr);
    EXPECT_EQ(moved, cv.image);
    // The frame's band: 3 wide at the sides, 2 high at top and bottom; inside untouched.
    int changedInside = 0, changedFrame = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x) {
            if (cv.image.pixel(x, y) == background.pixel(x, y))
                continue;
            const bool inFrame =
                x >= 40 && x < 150 && y >= 30 && y < 140 && !(x >= 43 && x < 147 && y >= 32 && y < 138);
            (inFrame ? changedFrame : changedInside)++;
        }
    EXPECT_EQ(changedInside, 0);
    // The rectangle b is 110 by 110 and its inside 110 - 2 * 3 = 104 by 110 - 2 * 2 = 106, so
    // 12100 - 11024 = 1076 pixels change.
    EXPECT_EQ(changedFrame, 110 * 110 - 104 * 106);

    // A clip keeps the frame inside it; a reversed rectangle is the same frame.
    const CRect half(0, 0, 100, 300);
    Canvas c2(200, 300);
    std::swap(cv.image, c2.image);
    cv.dc.attachImage(&cv.image);
    ctx.BeginDraw(&cv.dc, false, false);
    // These are the corners of b swapped. The clip ends before column 100, so the last inked
    // column may be 99.
    ctx.DrawDragFrame(CRect(150, 140, 40, 30), 3, 2, nullptr, 0, 0, half, nullptr);
    EXPECT_LE(rowInkBox(cv.image).right(), 99);
    EXPECT_FALSE(inked(cv.image).empty());
}

TEST_F(RowPainters, LeaveTheDcAsTheyFoundIt)
{
    build({true, {0, 4, 4}});
    vl::test::DcStateProbe probe(cv.dc);
    // The state is taken once, after build has selected its brush and pen, and each painter is
    // compared with it. They share one DC, so a painter that leaves something changed can make the
    // later ones fail too.
    const auto before = vl::test::dcState(cv.dc);
    const CRect clip(0, 0, 200, 300), a(10, 10, 50, 50);
    const std::pair<const char*, std::function<void()>> painters[] = {
        {"barline", [&] { ctx.DrawBarline(50, 3, false); }},
        {"segment", [&] { ctx.DrawBarlineSegment(1, 50, 3, 1); }},
        {"repeat dots", [&] { ctx.DrawRepeatDots(60); }},
        {"bar number", [&] { ctx.DrawBarNumber(7); }},
        {"hook", [&] { ctx.DrawBarlineHook(100, 2); }},
        {"stem up", [&] { ctx.DrawTabRhythmStem(500, 6, 2, true); }},
        {"stem down", [&] { ctx.DrawTabRhythmStem(500, 2, 1, false); }},
        {"rest", [&] { ctx.DrawTabRhythmRest(700, 4, 1, true); }},
        {"dashes", [&] { ctx.DrawDashedLine(0, 0, 100, 50, 4); }},
        {"solid", [&] { ctx.DrawDashedLine(0, 0, 100, 50, 0); }},
        {"brace", [&] { ctx.DrawBrace(30, 80, 240); }},
        {"drag frame", [&] { ctx.DrawDragFrame(a, 2, 2, nullptr, 0, 0, clip, nullptr); }},
        {"clip",
         [&] {
             // Only the pair has to leave the DC as it was; the clip alone is meant to last until
             // it is cleared.
             ctx.ClipToColumns({{0, 100}}), ctx.ClearClip();
         }},
    };
    for (const auto& [what, painter] : painters) {
        painter();
        EXPECT_EQ(vl::test::dcState(cv.dc), before) << what;
    }
}

TEST_F(RowPainters, TablatureRhythmAboveAndBelowTheStaff)
{
    // Four spaces are 40 pixels, so the stem must lie between 42 and 82 and the rest between 122
    // and 162.
    const int y0 = kTop[0], bottom = kTop[0] + 4 * kRowPaintersSpace;
    const QRect up = rowInkBox(paint({}, [](CScoreDrawContext& x) { x.DrawTabRhythmStem(500, 5, 1, true); }));
    ASSERT_FALSE(up.isNull());
    EXPECT_LE(up.bottom(), y0);
    EXPECT_GE(up.top(), y0 - 4 * kRowPaintersSpace);
    Canvas c2(200, 300);
    std::swap(cv.image, c2.image);
    cv.dc.attachImage(&cv.image);
    const QRect down =
        rowInkBox(paint({}, [](CScoreDrawContext& x) { x.DrawTabRhythmRest(500, 4, 0, false); }));
    ASSERT_FALSE(down.isNull());
    EXPECT_GE(down.top(), bottom);
    EXPECT_LE(down.bottom(), bottom + 4 * kRowPaintersSpace);
    // x: the current x (3600) plus 500 at zoom 2 is 82 pixels; the rest starts half a space right.
    EXPECT_NEAR(down.left(), 82 + kRowPaintersSpace / 2, 3);
}

TEST_F(RowPainters, NothingWithoutADevice)
{
    // This context gets no BeginDraw and so has no DC. Each painter must return without using one;
    // reaching the end with the DC still null is the whole test.
    CScoreDrawContext c{nullptr};
    c.DrawBarline(10, 2, true);
    c.DrawRepeatDots(10);
    c.DrawBarNumber(3);
    c.DrawBarlineHook(10, 2);
    c.DrawTabRhythmStem(10, 4, 1, true);
    c.DrawTabRhythmRest(10, 4, 1, true);
    c.DrawDashedLine(0, 0, 10, 10, 2);
    c.DrawBrace(10, 0, 100);
    c.ClipToColumns({});
    c.ClearClip();
    c.DrawDragFrame(CRect(0, 0, 10, 10), 1, 1, nullptr, 0, 0, CRect(0, 0, 10, 10), nullptr);
    EXPECT_EQ(c.GetDrawDC(), nullptr);
}
