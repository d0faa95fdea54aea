// Slurs, ties and hairpins drawn on two synthetic staves: the arc record's tests as tables, the tracers on
// drawn strokes, and the whole pass over a drawn page.
#include "recognition/symbols/SpannerLocalizer.h"
#include "elements/LongChunkEnd.h"
#include "elements/StemChunk.h"
#include "elements/TupletChunkData.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/TupletNumber.h"
#include "recognition/symbols/WorkBuffers.h"
#include "recognition/text/GlyphRecord.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <memory>

namespace {

constexpr int kSpannerLocalizerSpace = 20, kTop0 = 200, kTop1 = 500, kSpannerLocalizerLeft = 40,
              kSpannerLocalizerRight = 960;

struct SpannerPage : vl::test::GlyphPage
{
    SpannerPage() : GlyphPage(1000, 800)
    {
        for (int top : {kTop0, kTop1})
            for (int l = 0; l < 5; ++l)
                fill(kSpannerLocalizerLeft, top + l * kSpannerLocalizerSpace - 1,
                     kSpannerLocalizerRight - kSpannerLocalizerLeft, 2);
    }
    // A crescent from (x0, y) to (x1, y) bulging `rise` rows up (negative: down), `thickness` at its middle.
    void arc(double x0, double x1, double y, double rise, double thickness, double y1 = -1)
    {
        if (y1 < 0)
            y1 = y;
        QPainterPath path;
        const double xm = (x0 + x1) / 2, ym = (y + y1) / 2;
        const double inner = rise > 0 ? rise - thickness : rise + thickness;
        path.moveTo(x0, y);
        path.quadTo(xm, ym - 2 * rise, x1, y1);
        path.quadTo(xm, ym - 2 * inner, x0, y);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(path, Qt::black);
    }
    void stroke(double x0, double y0, double x1, double y1, double width = 2)
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x0, y0), QPointF(x1, y1));
    }
    // A hairpin between x0 and x1 around row y, open `opening` rows at its wide end.
    void hairpin(int x0, int x1, int y, int opening, bool crescendo)
    {
        const int tip = crescendo ? x0 : x1, wide = crescendo ? x1 : x0;
        stroke(tip, y, wide, y - opening / 2);
        stroke(tip, y, wide, y + opening / 2);
    }
};

std::vector<int> rows(int top)
{
    std::vector<int> r;
    for (int l = 0; l < 5; ++l)
        r.push_back(top + l * kSpannerLocalizerSpace);
    return r;
}

// A page localizer whose two staves have their contexts set up, and a spanner pass on it.
struct Pass
{
    CPageRecognizer recognizer;
    TStaveRecord records[2];
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
    std::unique_ptr<CSpannerLocalizer> spanners;

    explicit Pass(const SpannerPage& page, int staves = 2)
    {
        vl::test::prepare(recognizer, page.drawn(), 300);
        const TPageBitmapInfo& info = recognizer.GetPageInfo();
        EXPECT_TRUE(work.Allocate(info.width, info.height));
        localizer = std::make_unique<CPageLocalizer>(recognizer);
        for (int s = 0; s < staves; ++s) {
            // The line thickness word holds the plain column weight of the stave: five lines of 2 pixels.
            records[s] = vl::test::staveFromRows(rows(s == 0 ? kTop0 : kTop1), kSpannerLocalizerLeft,
                                                 kSpannerLocalizerRight, 10);
            TStaveContext& context = localizer->GetStemStore(s).Context();
            context.Setup(&records[s], &info, kSpannerLocalizerSpace * 13 / 10,
                          kSpannerLocalizerSpace * 13 / 10);
            context.workBuffers = work.Data();
        }
        spanners = std::make_unique<CSpannerLocalizer>(recognizer.GetRunLengthImage(), localizer.get());
        spanners->SelectStave(0, staves);
    }
    void run(int staves = 2) { spanners->Run(staves, work.Data()); }
    const CArcheInfo* find(int kind) const
    {
        for (const auto& arc : spanners->Arcs())
            if (arc->kind == kind)
                return arc.get();
        return nullptr;
    }
    int count(int kind) const
    {
        int n = 0;
        for (const auto& arc : spanners->Arcs())
            n += arc->kind == kind;
        return n;
    }
};

CArcheInfo arcWith(TRect32 core, TArchePoint left, TArchePoint right, int orientation)
{
    CArcheInfo arc(nullptr, nullptr);
    arc.kind = CArcheInfo::kTie;
    arc.core = core;
    arc.leftEnd = left;
    arc.rightEnd = right;
    arc.orientation = orientation;
    arc.UpdateSpanRect();
    return arc;
}

} // namespace

TEST(CArcheInfo, LineRowsAndAVerticalLine)
{
    CArcheInfo arc(nullptr, nullptr);
    arc.first[0] = {100, 50};
    arc.first[1] = {200, 70};
    EXPECT_EQ(arc.FirstLineY(150), 60);
    EXPECT_EQ(arc.FirstLineY(100), 50);
    arc.second[0] = {120, 10};
    arc.second[1] = {120, 90};
    for (int x : {0, 120, 500})
        EXPECT_EQ(arc.SecondLineY(x), 90) << x;
}

TEST(CArcheInfo, AbsorptionRules)
{
    // Opposite arcs whose spans overlap by 60 % of the smaller: the larger is kept whichever came first.
    {
        CArcheInfo small = arcWith({20, 0, 80, 5}, {10, 20}, {100, 20}, 0);
        CArcheInfo large = arcWith({100, 15, 180, 20}, {46, 0}, {200, 0}, 1);
        ASSERT_TRUE(small.AbsorbInto(large));
        EXPECT_EQ(large.core.left, 100) << "the kept larger arc stays";
        CArcheInfo keptSmall = small;
        ASSERT_TRUE(large.AbsorbInto(keptSmall));
        EXPECT_EQ(keptSmall.core.left, 100) << "the kept smaller arc takes the larger";
    }
    // Same orientation, the new core 3 pixels right of a kept core 20 pixels high: the kept arc extends;
    // 7 pixels (not under 6) is another arc.
    for (const auto& [gap, absorbed] : {std::pair{3, true}, std::pair{7, false}}) {
        CArcheInfo kept = arcWith({100, 50, 200, 70}, {80, 90}, {220, 90}, 0);
        const int left = 200 + gap;
        CArcheInfo added = arcWith({left, 50, left + 60, 70}, {left - 30, 90}, {left + 90, 90}, 0);
        EXPECT_EQ(added.AbsorbInto(kept), absorbed) << gap;
        EXPECT_EQ(kept.core.right, absorbed ? left + 60 : 200) << gap;
        EXPECT_EQ(kept.rightEnd.x, absorbed ? left + 90 : 220) << gap;
    }
    // Ends at the core (a leg never left the seed) make a duplicate; disjoint spans never meet.
    CArcheInfo kept = arcWith({100, 50, 200, 70}, {80, 90}, {220, 90}, 0);
    EXPECT_TRUE(arcWith({150, 50, 210, 70}, {151, 60}, {260, 90}, 0).AbsorbInto(kept));
    EXPECT_FALSE(arcWith({400, 50, 500, 70}, {380, 90}, {520, 90}, 0).AbsorbInto(kept));
    // Empty spans give a ratio of 0, not a division by zero.
    CArcheInfo flat = arcWith({100, 50, 200, 50}, {90, 50}, {210, 50}, 0);
    CArcheInfo other = arcWith({120, 40, 190, 50}, {100, 50}, {205, 50}, 1);
    EXPECT_FALSE(other.AbsorbInto(flat));
}

TEST(CArcheInfo, HairpinStaves)
{
    const TStaveRecord upper =
        vl::test::staveFromRows(rows(kTop0), kSpannerLocalizerLeft, kSpannerLocalizerRight);
    const TStaveRecord lower =
        vl::test::staveFromRows(rows(kTop1), kSpannerLocalizerLeft, kSpannerLocalizerRight);
    TStaveContext a, b;
    a.Clear();
    b.Clear();
    a.stave = &upper;
    b.stave = &lower;
    a.height = b.height = 4 * kSpannerLocalizerSpace;
    struct Case
    {
        int top, bottom, stave, count;
        bool rejected;
        int expected;
    } cases[] = {
        // Exactly midway between the bottom line (280) and the top line (500): the lower stave.
        {380, 400, 1, 2, false, 1},
        {380, 400, 0, 2, false, 1},
        {300, 320, 1, 2, false, 0},
        {440, 470, 0, 2, false, 1},
        // Reaching into a stave, and above the first stave.
        {270, 300, 0, 2, true, -1},
        {150, 170, 0, 2, false, 0},
        {150, 199, 0, 2, true, -1},
        // Below the last stave.
        {600, 620, 1, 2, false, 1},
    };
    for (const Case& c : cases) {
        CArcheInfo hairpin(nullptr, nullptr);
        hairpin.core = {300, c.top, 500, c.bottom};
        hairpin.stave = -1;
        const TStaveContext& context = c.stave == 0 ? a : b;
        const bool rejected = hairpin.AssignStave(context, c.stave == 1 ? &a : nullptr, c.stave == 0 ? &b : nullptr,
                                                  c.stave, c.count);
        EXPECT_EQ(rejected, c.rejected) << c.top << " " << c.stave;
        if (!c.rejected) {
            EXPECT_EQ(hairpin.stave, c.expected) << c.top << " " << c.stave;
        }
    }
}

// The wedge tests on drawn hairpins whose recorded core reaches past the tip: 30 % of the width passes a
// decrescendo (limit 35 %) and fails a crescendo (limit 25 %); a solid wedge fails.
TEST(CArcheInfo, WedgeTipLimits)
{
    SpannerPage page;
    page.hairpin(100, 240, 400, 40, false); // decrescendo, tip at 240
    page.hairpin(660, 800, 400, 24, true);  // crescendo, tip at 660
    {
        QPainter painter(&page.image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygonF{QPointF(400, 700), QPointF(560, 688), QPointF(560, 712)});
    }
    Pass pass(page);
    const TStaveContext& context = pass.spanners->Context();
    auto decrescendo = [&](int left, int right) {
        CArcheInfo arc(&pass.recognizer.GetRunLengthImage(), nullptr);
        arc.kind = CArcheInfo::kDecrescendo;
        arc.second[0] = {100, 380};
        arc.second[1] = {240, 400};
        arc.first[0] = {100, 420};
        arc.first[1] = {240, 400};
        arc.core = {left, 380, right, 420};
        return arc.CheckWedgeFromLeft(context);
    };
    auto crescendo = [&](int left, int right, int tip, int y) {
        CArcheInfo arc(&pass.recognizer.GetRunLengthImage(), nullptr);
        arc.kind = CArcheInfo::kCrescendo;
        arc.first[0] = {tip, y};
        arc.first[1] = {tip + 140 + (tip == 400 ? 20 : 0), y - 12};
        arc.second[0] = {tip, y};
        arc.second[1] = {tip + 140 + (tip == 400 ? 20 : 0), y + 12};
        arc.core = {left, y - 12, right, y + 12};
        return arc.CheckWedgeFromRight(context);
    };
    EXPECT_TRUE(decrescendo(100, 240));
    EXPECT_TRUE(decrescendo(100, 300)) << "tip at 30 % from the right end";
    EXPECT_FALSE(decrescendo(100, 340)) << "tip at 41 %";
    EXPECT_TRUE(crescendo(660, 800, 660, 400));
    EXPECT_FALSE(crescendo(600, 800, 660, 400)) << "tip at 30 % from the left end";
    EXPECT_FALSE(crescendo(400, 560, 400, 700)) << "solid inside";
    EXPECT_FALSE(decrescendo(100, 100)) << "width 0";
}

TEST(CSpannerLocalizer, LegGapsAndHeads)
{
    // Legs going down and left at 45 degrees above the first stave, with a jog of 3 or 4 pixels to the right
    // at row 150; a third leg runs into a head and goes on below it.
    SpannerPage page;
    auto leg = [&](int x, int from, int to, int width) {
        for (int y = from; y < to; ++y)
            page.fill(x - (y - from), y, width, 1);
    };
    leg(300, 100, 150, 3);
    leg(300 - 49 + 3, 150, 190, 3); // starts 3 pixels right of the run above
    leg(500, 100, 150, 3);
    leg(500 - 49 + 4, 150, 190, 3);
    leg(700, 60, 180, 2);
    page.ellipse(640, 120, 14, 9);
    Pass pass(page);
    TArchePoint end;
    ASSERT_TRUE(pass.spanners->TraceLegDownLeft({300, 100}, end, true));
    EXPECT_GE(end.y, 185) << "a 3-pixel jog is crossed";
    ASSERT_TRUE(pass.spanners->TraceLegDownLeft({500, 100}, end, true));
    EXPECT_EQ(end.y, 149) << "a 4-pixel jog ends the leg";
    ASSERT_TRUE(pass.spanners->TraceLegDownLeft({700, 60}, end, true));
    EXPECT_GT(end.y, 160) << "carried across the head";
    // A trace that cannot leave its row returns its start.
    page.fill(800, 50, 40, 1);
    Pass flat(page);
    ASSERT_TRUE(flat.spanners->TraceLegDownLeft({800, 50}, end, true));
    EXPECT_EQ(end, (TArchePoint{800, 50}));
}

TEST(CSpannerLocalizer, HairpinLineTurningVerticalFails)
{
    SpannerPage page;
    page.stroke(300, 100, 200, 110);
    page.fill(199, 110, 2, 40);
    page.stroke(500, 100, 400, 110);
    Pass pass(page);
    TArchePoint point{299, 100};
    EXPECT_FALSE(pass.spanners->TraceWedgeLineLeft(point, {300, 100}));
    TArchePoint plain{499, 100};
    EXPECT_TRUE(pass.spanners->TraceWedgeLineLeft(plain, {500, 100}));
    EXPECT_LE(plain.x, 405);
    // The right tracer on the mirror image.
    SpannerPage mirror;
    mirror.stroke(300, 100, 400, 110);
    mirror.fill(399, 110, 2, 40);
    Pass right(mirror);
    TArchePoint moving{301, 100};
    EXPECT_FALSE(right.spanners->TraceWedgeLineRight({300, 100}, moving));
}

// The pass over a drawn page: a tie above the first stave, a slur below it, and a crescendo and a
// decrescendo between the staves; none of them on the staff lines.
TEST(CSpannerLocalizer, PassFindsArcsAndHairpins)
{
    SpannerPage page;
    page.arc(150, 330, 170, 16, 4);          // tie above stave 0
    page.arc(420, 640, 310, -22, 4, 340);    // slur below stave 0, ends 30 rows apart
    page.hairpin(150, 350, 400, 24, true);   // crescendo
    page.hairpin(450, 650, 400, 24, false);  // decrescendo
    Pass pass(page);
    pass.run();
    const CArcheInfo* tie = pass.find(CArcheInfo::kTie);
    const CArcheInfo* slur = pass.find(CArcheInfo::kSlur);
    const CArcheInfo* crescendo = pass.find(CArcheInfo::kCrescendo);
    const CArcheInfo* decrescendo = pass.find(CArcheInfo::kDecrescendo);
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->orientation, 0);
    // The thin steep tips of a drawn arc end the legs a little inside.
    EXPECT_NEAR(tie->leftEnd.x, 150, 20);
    EXPECT_NEAR(tie->rightEnd.x, 330, 20);
    EXPECT_EQ(tie->stave, 0);
    ASSERT_TRUE(slur);
    EXPECT_EQ(slur->orientation, 1);
    EXPECT_NEAR(slur->leftEnd.x, 420, 20);
    EXPECT_NEAR(slur->rightEnd.x, 640, 20);
    ASSERT_TRUE(crescendo);
    EXPECT_NEAR(crescendo->core.left, 150, 10);
    EXPECT_NEAR(crescendo->core.right, 350, 10);
    ASSERT_TRUE(decrescendo);
    EXPECT_NEAR(decrescendo->core.left, 450, 10);
    EXPECT_NEAR(decrescendo->core.right, 650, 10);
    EXPECT_EQ(pass.count(CArcheInfo::kTie) + pass.count(CArcheInfo::kSlur), 2);
    EXPECT_EQ(pass.count(CArcheInfo::kCrescendo), 1);
    EXPECT_EQ(pass.count(CArcheInfo::kDecrescendo), 1);
}

TEST(CSpannerLocalizer, FlatStrokeBelowTheStaveIsAPedalLine)
{
    SpannerPage page;
    const int y = kTop0 + 4 * kSpannerLocalizerSpace + 60;
    page.fill(200, y - 1, 300, 3);
    page.fill(200, y - 20, 2, 20);
    page.fill(498, y - 20, 2, 20);
    Pass pass(page, 1);
    pass.run(1);
    EXPECT_TRUE(pass.spanners->Arcs().empty());
    ASSERT_EQ(pass.localizer->longPedals.Count(), 1);
    const TRect32& line = pass.localizer->longPedals.At(0).rect;
    EXPECT_NEAR(line.left, 200, 4);
    EXPECT_NEAR(line.right, 500, 4);
}

TEST(CSpannerLocalizer, HairpinDuplicatesKeepTheLargerOrTheFirst)
{
    SpannerPage page;
    Pass pass(page);
    auto hairpin = [&](TRect32 core) {
        CArcheInfo arc(nullptr, nullptr);
        arc.kind = CArcheInfo::kCrescendo;
        arc.core = core;
        pass.spanners->Keep(arc);
    };
    hairpin({100, 380, 300, 404});
    hairpin({110, 380, 300, 404}); // smaller, covering more than half of each
    hairpin({500, 380, 700, 404});
    hairpin({500, 380, 700, 404}); // equal: the first is kept
    hairpin({800, 380, 900, 404});
    EXPECT_FALSE(pass.spanners->IsHairpinDuplicate(0));
    EXPECT_TRUE(pass.spanners->IsHairpinDuplicate(1));
    EXPECT_FALSE(pass.spanners->IsHairpinDuplicate(2));
    EXPECT_TRUE(pass.spanners->IsHairpinDuplicate(3));
    EXPECT_FALSE(pass.spanners->IsHairpinDuplicate(4));
}

TEST(CSpannerLocalizer, SeedsOnStaffLinesAreDropped)
{
    SpannerPage page;
    Pass pass(page);
    pass.run();
    EXPECT_TRUE(pass.spanners->Arcs().empty());
}

namespace {

// A volta bracket above the first stave: its line at row 140 from x0 to x1, hooks `left` and `right`
// pixels long (0: none), and its number text inside the left hook.
void volta(SpannerPage& page, int x0, int x1, int left, int right, const QString& text)
{
    page.fill(x0, 139, x1 - x0, 3);
    if (left)
        page.fill(x0, 139, 3, left);
    if (right)
        page.fill(x1 - 3, 139, 3, right);
    if (text.isEmpty())
        return;
    QPainter painter(&page.image);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    QFont font("DejaVu Serif");
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x0 + 10, 174), text);
}

} // namespace

TEST(CSpannerLocalizer, VoltaBrackets)
{
    struct Case
    {
        int x0, x1, left, right;
        QString text;
        bool found;
        bool leftHook, rightHook;
        int mask;
    } cases[] = {
        {200, 600, 36, 36, "1.", true, true, true, 1},
        {200, 600, 36, 0, "1, 2.", true, true, false, 3},
        {200, 600, 0, 36, "", true, false, true, 0},
        {200, 320, 36, 36, "1.", false, false, false, 0}, // under five head widths
        {200, 600, 20, 20, "", false, false, false, 0},   // hooks shorter than 1.5 line distances
        {200, 600, 70, 0, "", false, false, false, 0},    // the hook reaches into the stave
    };
    for (const Case& c : cases) {
        SpannerPage page;
        volta(page, c.x0, c.x1, c.left, c.right, c.text);
        Pass pass(page);
        const std::vector<BYTE> dib = page.drawn().packedDib();
        pass.spanners->Run(2, pass.work.Data(), reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()));
        const auto& endings = pass.spanners->Endings();
        ASSERT_EQ(endings.size(), c.found ? 1u : 0u) << c.x1 << " " << c.left << " " << c.right;
        if (!c.found)
            continue;
        const CEnding& e = endings.front();
        EXPECT_EQ(e.stave, 0);
        EXPECT_NEAR(e.rect.left, c.x0, 2);
        EXPECT_NEAR(e.rect.right, c.x1, 2);
        EXPECT_EQ(e.leftHook, c.leftHook);
        EXPECT_EQ(e.rightHook, c.rightHook);
        EXPECT_EQ(int(e.numbers), c.mask) << c.text.toStdString();
        EXPECT_TRUE(pass.spanners->Arcs().empty());
    }
}

TEST(CSpannerLocalizer, EndingNumbersFromWords)
{
    auto word = [](int left, int top, const char* text) {
        CGlyphRecord r;
        r.rect = RECT{left, top, left + 14, top + 24};
        r.text = text;
        return r;
    };
    const TRect32 area{100, 100, 400, 160};
    struct Case
    {
        std::vector<CGlyphRecord> words;
        int mask;
    } cases[] = {
        {{word(104, 104, "1."), word(130, 104, "2.")}, 3},
        {{word(104, 104, "l.")}, 1},
        {{word(104, 104, "I"), word(124, 104, "8")}, 129},
        {{word(104, 104, "x"), word(130, 104, "3")}, 4},
        {{word(150, 104, "2")}, 0},  // two line distances right of the area's left
        {{word(104, 150, "2")}, 0},  // two line distances below its top
        {{word(104, 104, "9")}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSpannerLocalizer::EndingNumbers(c.words, area, 20), c.mask);
}

TEST(CTuplet, HooksNumberBoxAndStave)
{
    SpannerPage page;
    Pass pass(page);
    CTuplet tuplet(pass.localizer.get());
    EXPECT_FALSE(tuplet.IsComplete());
    tuplet.SetLeftHook({100, 200, 110, 220});
    EXPECT_EQ(tuplet.GetNumberBox(40).left, 111);
    EXPECT_EQ(tuplet.GetNumberBox(40).right, 151);
    EXPECT_EQ(tuplet.GetNumberBox(0).right, 0) << "one hook and no width: no box";
    tuplet.SetRightHook({300, 196, 310, 220});
    ASSERT_TRUE(tuplet.IsComplete());
    EXPECT_EQ(tuplet.rect.left, 100);
    EXPECT_EQ(tuplet.rect.top, 196);
    EXPECT_EQ(tuplet.rect.right, 310);
    tuplet.rect.top = 200;
    // Hooks 20 pixels tall: the number is looked for 20 pixels beyond the bracket, on its side.
    const TRect32 above = tuplet.GetNumberBox(0);
    EXPECT_EQ(above.left, 111);
    EXPECT_EQ(above.right, 300);
    EXPECT_EQ(above.top, 180);
    EXPECT_EQ(above.bottom, 220);
    tuplet.placement = 1;
    const TRect32 below = tuplet.GetNumberBox(0);
    EXPECT_EQ(below.top, 200);
    EXPECT_EQ(below.bottom, 240);
    EXPECT_TRUE(tuplet.IsNear({95, 195, 315, 225}));
    EXPECT_FALSE(tuplet.IsNear({80, 195, 315, 225}));
    // Two staves are held: indices are clamped to them.
    tuplet.SetStave(5);
    EXPECT_EQ(tuplet.stave, 1);
    tuplet.SetStave(-2);
    EXPECT_EQ(tuplet.stave, 0);
}

// A tuplet number drawn above the first stave, read by measuring its glyph from the middle of a search
// box; a box under a line distance tall is not read; two numbers side by side give the middle one's digit.
TEST(TTupletNumberReader, DrawnNumbers)
{
    SpannerPage page;
    page.tupletNumber(400, 160, "3");
    page.tupletNumber(600, 160, "5");
    page.tupletNumber(792, 160, "3");
    page.tupletNumber(814, 160, "3");
    Pass pass(page);
    const std::vector<BYTE> dib = page.drawn().packedDib();
    const auto* bitmap = reinterpret_cast<const BITMAPINFOHEADER*>(dib.data());
    const TStaveContext& context = pass.localizer->GetStemStore(0).Context();
    TTupletNumberReader reader(pass.recognizer.GetRunLengthImage(), bitmap, context);
    TRect32 number;
    EXPECT_EQ(reader.Read(number, {370, 120, 450, 180}, false), 3);
    EXPECT_GE(number.left, 395);
    EXPECT_LE(number.right, 425);
    EXPECT_EQ(reader.Read(number, {570, 120, 650, 180}, false), 5);
    TRect32 flat{395, 140, 425, 155};
    EXPECT_EQ(reader.ReadDigitInBox(flat), -1);
    EXPECT_EQ(reader.Read(number, {700, 120, 780, 180}, false), -1) << "nothing there";
    // Through the pass: only 2 to 10 count, and only with a page bitmap.
    EXPECT_EQ(pass.spanners->ReadTupletNumber(number, {370, 120, 450, 180}, &context), -1) << "no bitmap";
    pass.spanners->Run(2, pass.work.Data(), bitmap, true);
    EXPECT_EQ(pass.spanners->ReadTupletNumber(number, {370, 120, 450, 180}, &context), 3);
    // Two groups' threes side by side read as 33: the one in the box's middle.
    EXPECT_EQ(pass.spanners->ReadTupletNumber(number, {760, 120, 840, 180}, &context), 3);
    EXPECT_LE(number.right - number.left, 30);
}

TEST(CSpannerLocalizer, TupletDuplicates)
{
    SpannerPage page;
    Pass pass(page);
    auto tuplet = [&](int left, int tag) {
        CTuplet t(pass.localizer.get());
        t.SetLeftHook({left, 150, left + 20, 170});
        t.SetRightHook({left + 80, 150, left + 100, 170});
        t.numberRect = {left + 40, 140, left + 60, 170};
        t.tag = tag;
        pass.spanners->KeepTuplet(t);
    };
    tuplet(100, 2);
    tuplet(110, 2); // the same group found again: the first is kept
    tuplet(400, 2);
    tuplet(410, 1); // a bracket goes before a beamed group's number
    tuplet(700, 0);
    tuplet(705, 2); // a beamed group's number before a slur-shaped mark
    EXPECT_FALSE(pass.spanners->IsDuplicateTuplet(0));
    EXPECT_TRUE(pass.spanners->IsDuplicateTuplet(1));
    EXPECT_TRUE(pass.spanners->IsDuplicateTuplet(2));
    EXPECT_FALSE(pass.spanners->IsDuplicateTuplet(3));
    EXPECT_TRUE(pass.spanners->IsDuplicateTuplet(4));
    EXPECT_FALSE(pass.spanners->IsDuplicateTuplet(5));
    EXPECT_THROW(pass.spanners->IsDuplicateTuplet(6), CLocExc_BadNum);
    EXPECT_THROW(pass.spanners->IsHairpinDuplicate(0), CLocExc_BadNum);
}

namespace {

// A page result of one stave (lines 20 pixels apart) on a page of the given size at 300 dpi.
struct OneStaveResult
{
    OneStaveResult(int left, int right, int top, int width, int height)
    {
        TStaveBlock block;
        block.count = 1;
        block.records[0] = vl::test::makeStave(left, right, top, 20);
        vl::test::beginPage(result, block, width, height);
    }
    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
};


} // namespace

// The commit order on a page result of one stave (top line at row 400, lines 20 pixels apart) with quarter
// chords: ties first, where the ends meet two heads of one pitch; slurs in a second sweep; an arc between
// a tie above and a tie below is never a slur.
TEST(CSpannerLocalizer, CommitTiesFirstThenSlurs)
{
    OneStaveResult page0(300, 2300, 400, 2550, 3300);
    CRecogPageResult& result = page0.result;
    ASSERT_TRUE(result.SelectStave(0, 0));
    auto row = [](int steps) { return 440 - 10 * steps; };
    auto chord = [&](int x, int steps) {
        ASSERT_NE(result.AddChordStem(0, x, 6, 0, true, nullptr), nullptr);
        ASSERT_NE(result.AddNote(0, steps, 0, 0, x - 20, row(steps) - 7, x, row(steps) + 7), nullptr);
    };
    chord(1000, 1);
    chord(1200, 1);
    chord(1500, 3);
    chord(1800, 5);
    SpannerPage page;
    Pass pass(page, 1);
    auto arc = [&](int kind, TRect32 core, TArchePoint left, TArchePoint right, int orientation) {
        CArcheInfo a(nullptr, nullptr);
        a.kind = kind;
        a.core = core;
        a.leftEnd = left;
        a.rightEnd = right;
        a.orientation = orientation;
        a.UpdateSpanRect();
        pass.spanners->Keep(a);
    };
    // A slur's first guess that is a tie (two heads of one pitch), and a tie's guess that is a slur.
    arc(CArcheInfo::kSlur, {1010, row(1) + 6, 1175, row(1) + 14}, {1005, row(1) + 8}, {1178, row(1) + 8}, 1);
    arc(CArcheInfo::kTie, {1250, row(4), 1450, row(4) + 3}, {1205, row(1) - 8}, {1480, row(3) - 8}, 0);
    // An arc from 1500 to 1800 enclosed by two arcs guessed as ties, one above and one below it.
    arc(CArcheInfo::kSlur, {1550, row(6), 1750, row(6) + 3}, {1505, row(3) - 8}, {1780, row(5) - 8}, 0);
    arc(CArcheInfo::kTie, {1550, row(9), 1750, row(9) + 3}, {1505, row(8)}, {1780, row(8)}, 0);
    arc(CArcheInfo::kTie, {1550, row(-4), 1750, row(-4) + 3}, {1505, row(-2)}, {1780, row(-2)}, 1);
    pass.spanners->CommitAll(result, 0);
    const auto& arcs = pass.spanners->Arcs();
    EXPECT_EQ(arcs[0]->kind, CArcheInfo::kTie);
    EXPECT_EQ(arcs[0]->committed, 1);
    EXPECT_EQ(arcs[1]->kind, CArcheInfo::kSlur);
    EXPECT_EQ(arcs[1]->committed, 1);
    EXPECT_EQ(arcs[2]->committed, 0) << "between two ties: no slur";
}

// A stave arc cut by a head into two pieces: a piece reaching past its core on one side only whose end
// meets a kept arc's end (within 1.5 head widths and c rows) joins it; a whole arc or a far piece does not.
TEST(CSpannerLocalizer, StaveArcPiecesJoin)
{
    const CArcheInfo kept = arcWith({130, 240, 170, 244}, {100, 250}, {200, 250}, 0);
    struct Case
    {
        TRect32 core;
        TArchePoint left, right;
        bool merged;
        int left0, right0;
    } cases[] = {
        {{60, 240, 97, 244}, {40, 252}, {98, 250}, true, 40, 200},    // the piece before it
        {{260, 240, 289, 244}, {232, 250}, {290, 251}, true, 100, 290}, // the piece after it
        {{10, 240, 50, 244}, {2, 252}, {51, 250}, false, 100, 200},   // too far
        {{60, 240, 80, 244}, {40, 252}, {98, 250}, false, 100, 200},  // reaches past both ends: whole
    };
    for (const Case& c : cases) {
        SpannerPage page;
        Pass p(page);
        p.spanners->Keep(kept);
        const CArcheInfo piece = arcWith(c.core, c.left, c.right, 0);
        EXPECT_EQ(p.spanners->MergeStaveArc(piece), c.merged) << c.core.left;
        EXPECT_EQ(p.spanners->Arcs()[0]->leftEnd.x, c.left0) << c.core.left;
        EXPECT_EQ(p.spanners->Arcs()[0]->rightEnd.x, c.right0) << c.core.left;
    }
}

// An arc lying in a stem's fermata zone or on a rest is the fermata's or the rest's: never committed.
TEST(CSpannerLocalizer, ArcsInAHeadZoneOrOnARestAreNotCommitted)
{
    OneStaveResult page0(kSpannerLocalizerLeft, kSpannerLocalizerRight, kTop0, 1000, 800);
    CRecogPageResult& result = page0.result;
    ASSERT_TRUE(result.SelectStave(0, 0));
    SpannerPage page;
    Pass pass(page, 1);
    CLocStem stem;
    stem.stem = {300, 140, 302, 200};
    stem.markFlags = kStemFermataAbove;
    stem.markZones[2] = {280, 120, 330, 150};
    pass.localizer->GetStemStore(0).InsertAt(0, stem);
    pass.localizer->rests.Add(0, {600, 200, 640, 280}, 4);
    const TRect32 cores[] = {{285, 125, 325, 128}, {605, 230, 635, 233}, {405, 125, 445, 128}};
    for (const TRect32& core : cores) {
        CArcheInfo a(nullptr, nullptr);
        a.kind = CArcheInfo::kSlur;
        a.core = core;
        a.leftEnd = {core.left - 2, core.bottom + 6};
        a.rightEnd = {core.right + 2, core.bottom + 6};
        a.UpdateSpanRect();
        pass.spanners->Keep(a);
    }
    EXPECT_TRUE(pass.localizer->IsInHeadZoneOrRest(pass.spanners->Arcs()[0]->span));
    EXPECT_TRUE(pass.localizer->IsInHeadZoneOrRest(pass.spanners->Arcs()[1]->span));
    EXPECT_FALSE(pass.localizer->IsInHeadZoneOrRest(pass.spanners->Arcs()[2]->span));
    pass.spanners->CommitAll(result, 0);
    EXPECT_EQ(pass.spanners->Arcs()[0]->committed, 0) << "in the fermata's zone";
    EXPECT_EQ(pass.spanners->Arcs()[1]->committed, 0) << "on the rest";
}

namespace {

// A tuplet bracket above the first stave: its line at row 150 from x0 to x1, 2 pixels thick, hooks
// hanging `left` and `right` pixels down, broken around the number (or, `under`, the number drawn under an
// unbroken line); `stem` draws a stem through the line at x.
struct BracketCase
{
    int x0, x1, left, right;
    QString number;
    bool under = false;
    int stem = 0;
};

void bracket(SpannerPage& page, const BracketCase& c)
{
    const int mid = (c.x0 + c.x1) / 2;
    const bool broken = !c.number.isEmpty() && !c.under;
    page.fill(c.x0, 150, (broken ? mid - 15 : c.x1) - c.x0, 2);
    if (broken)
        page.fill(mid + 15, 150, c.x1 - mid - 15, 2);
    if (c.left)
        page.fill(c.x0, 150, 2, c.left);
    if (c.right)
        page.fill(c.x1 - 2, 150, 2, c.right);
    if (c.stem)
        page.fill(c.stem, 120, 2, 60);
    if (!c.number.isEmpty())
        page.tupletNumber(mid - 8, c.under ? 178 : 162, c.number);
}

} // namespace

// Brackets found from the seeds above the stave: halves broken by the number joined, a line under its
// number, a half without a hook at its other end completed after the scan; hooks too short, a stem
// through the line or an unreadable number give none, and with tuplets off nothing is sought.
TEST(CSpannerLocalizer, TupletBrackets)
{
    struct Case
    {
        BracketCase drawn;
        bool tuplets;
        int found, number;
    } cases[] = {
        {{300, 460, 14, 14, "3"}, true, 1, 3},
        {{300, 460, 14, 14, "5"}, true, 1, 5},
        {{300, 460, 14, 0, "3"}, true, 1, 3},  // no right hook: completed along the row
        {{300, 460, 0, 14, "3"}, true, 1, 3},  // no left hook
        {{300, 460, 14, 14, "3", true}, true, 1, 3},
        {{300, 460, 14, 14, "3"}, false, 0, 0},
        {{300, 460, 8, 8, "3"}, true, 0, 0},   // hooks of 8 pixels
        {{300, 460, 14, 14, "", false}, true, 0, 0},
        {{300, 460, 14, 14, "3", true, 340}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SpannerPage page;
        bracket(page, c.drawn);
        Pass pass(page);
        const std::vector<BYTE> dib = page.drawn().packedDib();
        pass.spanners->Run(2, pass.work.Data(), reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), c.tuplets);
        std::vector<CTuplet> complete;
        for (const CTuplet& t : pass.spanners->Tuplets())
            if (t.IsComplete())
                complete.push_back(t);
        const std::string what = c.drawn.number.toStdString() + " " + std::to_string(c.drawn.left) + " " +
                                 std::to_string(c.drawn.right) + (c.drawn.under ? " under" : "");
        ASSERT_EQ(int(complete.size()), c.found) << what;
        if (!c.found)
            continue;
        const CTuplet& t = complete.front();
        EXPECT_EQ(t.number, c.number) << what;
        EXPECT_EQ(t.tag, 1) << what;
        EXPECT_EQ(t.placement, -1) << what;
        EXPECT_EQ(t.stave, 0) << what;
        EXPECT_NEAR(t.rect.left, 300, 2) << what;
        EXPECT_NEAR(t.rect.right, 460, 2) << what;
        for (const auto& arc : pass.spanners->Arcs())
            EXPECT_FALSE(pass.spanners->IsInsideTuplet(arc->span)) << what << ": an arc kept inside the bracket";
    }
}

// The hook column: the longest run leaving the row up or down among the columns, joined with its
// neighbours'.
TEST(CTuplet, FindHookColumn)
{
    SpannerPage page;
    page.fill(100, 150, 60, 2);
    page.fill(100, 150, 2, 14);  // down from the line
    page.fill(158, 130, 2, 22);  // up from the line
    page.fill(130, 150, 1, 6);   // a slanted hook in two columns
    page.fill(131, 155, 1, 6);
    Pass pass(page);
    const CRunLengthImage& runs = pass.recognizer.GetRunLengthImage();
    struct Case
    {
        int x0, x1, column, length, direction;
    } cases[] = {
        {98, 106, 100, 14, -1}, {154, 162, 158, 20, 1}, {129, 133, 130, 11, -1}, {110, 120, 110, 2, -1},
        {40, 60, 40, 0, -1}, // no ink
    };
    for (const Case& c : cases) {
        int length = 0, direction = 0;
        EXPECT_EQ(CTuplet::FindHookColumn(runs, c.x0, c.x1, 150, length, direction), c.column) << c.x0;
        EXPECT_EQ(length, c.length) << c.x0;
        EXPECT_EQ(direction, c.direction) << c.x0;
    }
}

// A slur-shaped mark with a number inside it is a tuplet, not an arc; without the tuplet search, or
// without a number, it is an arc.
TEST(CSpannerLocalizer, SlurShapedTupletMarks)
{
    for (const bool number : {true, false})
        for (const bool tuplets : {true, false}) {
            SpannerPage page;
            page.arc(300, 460, 175, 22, 3);
            if (number)
                page.tupletNumber(372, 180, "3");
            Pass pass(page);
            const std::vector<BYTE> dib = page.drawn().packedDib();
            pass.spanners->Run(2, pass.work.Data(), reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), tuplets);
            const bool mark = number && tuplets;
            EXPECT_EQ(pass.spanners->Arcs().empty(), mark) << number << tuplets;
            const auto& kept = pass.spanners->Tuplets();
            ASSERT_EQ(kept.size(), mark ? 1u : 0u) << number << tuplets;
            if (mark) {
                EXPECT_EQ(kept.front().tag, 0);
                EXPECT_EQ(kept.front().number, 3);
            }
        }
}

// A digit word the page's text reader found in the box is the number; it leaves its line, and an emptied
// line leaves the page's lines.
TEST(TTupletNumberReader, TakeDigitFromPageWords)
{
    auto line = [](std::vector<std::pair<int, const char*>> words) {
        CTextLine l;
        for (const auto& [left, text] : words) {
            CGlyphRecord r;
            r.rect = RECT{left, 100, left + 14, 124};
            r.text = text;
            l.words.push_back(r);
        }
        l.rect = l.words.front().rect;
        return l;
    };
    struct Case
    {
        TRect32 box;
        int digit, lines, words;
    } cases[] = {
        {{195, 90, 230, 130}, 3, 2, 3},  // "3" taken from the first line
        {{295, 90, 330, 130}, 0, 1, 4},  // "O" read as 0; its line goes
        {{395, 90, 430, 130}, -1, 2, 4}, // "x7" starts with a letter
        {{500, 90, 530, 130}, -1, 2, 4}, // nothing there
        {{595, 90, 630, 130}, -1, 2, 4}, // a name beginning with O is no 0
    };
    for (const Case& c : cases) {
        std::vector<CTextLine> lines{line({{100, "Allegro"}, {200, "3"}}), line({{300, "O"}})};
        lines[0].words.push_back(line({{400, "x7"}}).words.front());
        lines[0].words.push_back(line({{600, "Oduya"}}).words.front());
        TRect32 number;
        EXPECT_EQ(TTupletNumberReader::TakeDigitFromPageWords(lines, c.box, number), c.digit) << c.box.left;
        EXPECT_EQ(int(lines.size()), c.lines) << c.box.left;
        EXPECT_EQ(int(lines.front().words.size()), c.words) << c.box.left;
        if (c.digit >= 0) {
            EXPECT_EQ(number.left, c.box.left + 5) << c.box.left;
        }
    }
}

// A digit word that only grazes the edge of a box is the number of the group beside it and stays on its
// line: between two staves, a lower group's "3" touches the box under the upper group's beam by a few
// columns. A word holding the box's middle (a narrow box between two hooks) is taken.
TEST(TTupletNumberReader, AWordGrazingTheBoxIsLeftToItsOwnGroup)
{
    struct Case
    {
        TRect32 box;
        int digit;
    } cases[] = {
        {{208, 90, 260, 130}, -1}, // the word's last 6 of 14 columns
        {{150, 90, 203, 130}, -1}, // its first 3 columns
        {{206, 90, 260, 130}, 3},  // its middle column inside
        {{204, 90, 206, 130}, 3},  // a box narrower than the word, its middle on the word
        {{200, 120, 214, 160}, 3}, // the word's last rows: a number over its bracket line
    };
    for (const Case& c : cases) {
        CGlyphRecord word;
        word.rect = RECT{200, 100, 214, 124};
        word.text = "3";
        CTextLine line;
        line.words.push_back(word);
        line.rect = word.rect;
        std::vector<CTextLine> lines{line};
        TRect32 number;
        EXPECT_EQ(TTupletNumberReader::TakeDigitFromPageWords(lines, c.box, number), c.digit) << c.box.left;
        EXPECT_EQ(lines.size(), c.digit < 0 ? 1u : 0u) << c.box.left;
        if (c.digit >= 0) {
            EXPECT_EQ(number.left, 200) << c.box.left;
        }
    }
}

// The current stave's context points into its page's stave block, which goes with the page: a pass over the
// next page starts with no current stave, or the beamed groups' tuplet search would read the freed block.
TEST(CSpannerLocalizer, APassStartsWithNoStaveOfTheLastPage)
{
    SpannerPage page;
    Pass pass(page);
    ASSERT_EQ(pass.spanners->Context().stave, &pass.records[0]);
    pass.spanners->Clear();
    EXPECT_EQ(pass.spanners->Context().stave, nullptr);

    pass.spanners->SelectStave(1, 2);
    ASSERT_EQ(pass.spanners->Context().stave, &pass.records[1]);
    pass.spanners->Run(0, pass.work.Data(), nullptr, true);
    EXPECT_EQ(pass.spanners->Context().stave, nullptr);
}

namespace {

// The measures in which the tuplets of an engraved page's staff (the first by default) begin, in order.
std::vector<int> tupletMeasuresOfEngravedPage(const std::string& name, bool levelled = false,
                                              int staffIndex = 0)
{
    CRecogPageResult result{nullptr, 0};
    if (!vl::test::recognizeEngravedPage(name, result, true, levelled))
        return {-1};
    CStaff* staff = result.GetPart()->GetSystemManager().GetStaff(staffIndex);
    if (!staff)
        return {-1};
    staff->RebuildSpanners();
    std::vector<int> measures;
    for (const CLongChunkData* spanner : staff->GetSpanners())
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(spanner))
            if (const CLongChunkEnd* begin = tuplet->GetBeginAnchor(); begin && begin->GetMeasure())
                measures.push_back(begin->GetMeasure()->GetIndex());
    std::sort(measures.begin(), measures.end());
    return measures;
}

} // namespace

// A triplet's 3 under its beam, then a pair of eighths whose stems go down too: nothing under or over that
// pair's beam reads as a number, and the fall-back box over its heads holds the heads themselves, which are
// no 3. The page's tuplets are its two triplets, one in each measure after the first. Three eighths stems up
// in 6/8 on the tenor stave of a LilyPond choir system (satb-eighths-head-under-a-line.tif): the box under
// the beam holds the middle head hanging under the top line, read with the line as a 3 whose middle lies
// above the head; the head's own middle inside the number makes it no 3, and the system has no tuplet.
TEST(CSpannerLocalizer, AHeadIsNoTupletNumberOfItsOwnGroup)
{
    const struct
    {
        const char* page;
        int staff;
        std::vector<int> measures;
    } cases[] = {{"triplet-before-eighths.tif", 0, {1, 2}}, {"satb-eighths-head-under-a-line.tif", 2, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(tupletMeasuresOfEngravedPage(c.page, false, c.staff), c.measures) << c.page;
}

// A LilyPond guitar stave at 14 pt: a slur under the triplet, whose 3 stands over the beam. The box inside
// the slur holds the middle head with its stem, read as a 3: a number on a head of the slur's stave is no
// tuplet's, so the group is one triplet, not a triplet inside another.
TEST(CSpannerLocalizer, AHeadInsideASlurIsNoTupletNumber)
{
    EXPECT_EQ(tupletMeasuresOfEngravedPage("slur-under-triplet-14pt-lilypond.tif"), std::vector<int>{0});
}

// A MuseScore page strewn with salt and pepper: under the beam of two sixteenths and an eighth stands the
// lyric "da", whose d, cut by the number's box and joined to specks, read as a 3. The letter runs on past
// the box's side, which no tuplet's digit does, so the group keeps its sixteenths.
TEST(CSpannerLocalizer, ALyricLetterUnderABeamIsNoTupletNumber)
{
    EXPECT_EQ(tupletMeasuresOfEngravedPage("lyric-d-under-beam-musescore.tif", true), std::vector<int>{});
}

// A LilyPond guitar stave at 26 pt under its chord names: the B of Bm7 stands just over the heads of the
// first pair of eighths, and the box over those heads cuts it to its bowls, a 3. Its stem is more than the
// cut's width away but within a line distance, so the letter is seen: of the measure's eight notes only the
// last three, over the triplet's 3, are in a tuplet.
TEST(CSpannerLocalizer, AChordNamesLetterOverTheHeadsIsNoTupletNumber)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(
        vl::test::recognizeEngravedPage("chord-name-b-over-heads-26pt-lilypond.tif", result, true, true));
    const std::vector<const CStemChunk*> chords = vl::test::staffChords(result, 0);
    ASSERT_GE(chords.size(), 8u);
    std::vector<bool> inTuplet;
    for (std::size_t i = 0; i < 8; ++i)
        inTuplet.push_back(chords[i]->GetTupletByIndex(0) != nullptr);
    EXPECT_EQ(inTuplet, (std::vector<bool>{false, false, false, false, false, true, true, true}));
}

// A MuseScore grand staff: the bass triplet's 3 stands over the bass beam, just under the treble's group of
// sixteenths whose chord reaches below the stave, in the box under that group's heads. The bass group,
// whose beam it stands on, owns it: each stave has one triplet, in the first measure.
TEST(CSpannerLocalizer, ATupletNumberBetweenTheStavesIsTheBeamSideGroups)
{
    const char* page = "bass-triplet-number-under-treble-chord-musescore.tif";
    EXPECT_EQ(tupletMeasuresOfEngravedPage(page, false, 0), std::vector<int>{0});
    EXPECT_EQ(tupletMeasuresOfEngravedPage(page, false, 1), std::vector<int>{0});
}

// The same in Bravura, where the treble's dotted eighth and sixteenth have their stems down: the bass
// triplet's 3 stands under the treble's beam, past the treble stave's bottom line, and just over the bass
// beam. Both groups read it beside their beams; the bass beam is the nearer and keeps it, so the dotted pair
// is no triplet. The treble's triplets are in both measures, the bass's in the first.
TEST(CSpannerLocalizer, ATupletNumberTwoBeamsReadGoesToTheNearer)
{
    const char* page = "triplet-number-under-dotted-pair-musescore.tif";
    EXPECT_EQ(tupletMeasuresOfEngravedPage(page, false, 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(tupletMeasuresOfEngravedPage(page, false, 1), std::vector<int>{0});
}
