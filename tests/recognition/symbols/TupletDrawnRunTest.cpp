// Tuplets read back from the score of a whole recognition run over a page drawn with the music font: a
// triplet's 3 over a beamed group becomes a tuplet of its three notes, an octave line's 8 standing over a
// beamed group the same way is the line's label and gives no tuplet.
#include "elements/LongChunkEnd.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "render/MusicGlyphMap.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/DrawnRun.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTupletDrawnRunSpace = 20, kTupletDrawnRunTop = 600, kTupletDrawnRunLeft = 200,
              kTupletDrawnRunRight = 2350;
constexpr int kTupletsSetting = 517;

// A letter page at 300 dpi with one treble stave of two 4/4 measures.
struct RunPage : vl::test::GlyphPage
{
    RunPage() : GlyphPage(2550, 3300)
    {
        stave(kTupletDrawnRunLeft, kTupletDrawnRunRight, kTupletDrawnRunTop, kTupletDrawnRunSpace, 5);
        glyph(vl::kMusicGlyphMap[24], kTupletDrawnRunLeft + 50,
              kTupletDrawnRunTop + 3 * kTupletDrawnRunSpace - 1.1 * kTupletDrawnRunSpace,
              kTupletDrawnRunSpace);
        glyph(vl::kMusicGlyphMap[4], kTupletDrawnRunLeft + 130, kTupletDrawnRunTop + kTupletDrawnRunSpace,
              kTupletDrawnRunSpace);
        glyph(vl::kMusicGlyphMap[4], kTupletDrawnRunLeft + 130, kTupletDrawnRunTop + 3 * kTupletDrawnRunSpace,
              kTupletDrawnRunSpace);
        for (int x : {1250, kTupletDrawnRunRight - 3})
            fill(x, kTupletDrawnRunTop, 3, 4 * kTupletDrawnRunSpace + 2);
    }
    // A head on the middle line with its stem up, 3.5 spaces long, at column x, the stem over the head's
    // edge as engraved; the stem's top.
    int note(int x)
    {
        const int y = kTupletDrawnRunTop + 2 * kTupletDrawnRunSpace + 1,
                  top = y - 7 * kTupletDrawnRunSpace / 2;
        ellipse(x + 2 - 0.62 * kTupletDrawnRunSpace, y, 0.62 * kTupletDrawnRunSpace,
                0.45 * kTupletDrawnRunSpace);
        fill(x, top, 3, y - top);
        return top;
    }
    // Eighths on the stems at `xs` under one beam; the beam's top row.
    int beamed(const std::vector<int>& xs)
    {
        int top = 0;
        for (int x : xs)
            top = note(x);
        fill(xs.front(), top, xs.back() + 3 - xs.front(), kTupletDrawnRunSpace / 2);
        return top;
    }
    // An octave line: "8va", then dashes at its middle up to `end` and a hook down.
    QRect ottava(int x, int y, int end)
    {
        const QRect label = text("8va", x, y, 2 * kTupletDrawnRunSpace);
        const int row = label.center().y();
        int dash = label.right() + kTupletDrawnRunSpace / 2;
        for (; dash + kTupletDrawnRunSpace / 2 < end;
             dash += kTupletDrawnRunSpace / 2 + kTupletDrawnRunSpace / 3)
            fill(dash, row, kTupletDrawnRunSpace / 2, 2);
        fill(dash, row, 2, kTupletDrawnRunSpace);
        return label;
    }
};

struct FoundTuplet
{
    int measure;
    int actual;
    int events; // vertical events between its anchors
};

std::vector<FoundTuplet> tupletsOf(const CStaff& staff)
{
    std::vector<FoundTuplet> found;
    for (const CLongChunkData* spanner : staff.GetSpanners()) {
        const auto* tuplet = dynamic_cast<const CTupletChunkData*>(spanner);
        if (!tuplet || !tuplet->GetBeginAnchor() || !tuplet->GetEndAnchor())
            continue;
        const CMeasure* measure = tuplet->GetBeginAnchor()->GetMeasure();
        const std::uint32_t from = tuplet->GetBeginAnchor()->GetPosition(),
                            to = tuplet->GetEndAnchor()->GetPosition();
        int events = 0;
        for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
            events += event->GetPosition() > from && event->GetPosition() < to;
        found.push_back({measure->GetIndex(), tuplet->GetActual(), events});
    }
    return found;
}

} // namespace

TEST(TupletDrawnRun, AnOctaveLinesEightIsNoTupletWhereATripletsThreeIs)
{
    vl::test::RecognitionSettings settings;
    settings.program().SetSettingBool(kTupletsSetting, true);
    RunPage page;
    // Measure 1: a triplet of beamed eighths with its 3 over the beam, then three quarters.
    const int beam = page.beamed({480, 560, 640});
    page.tupletNumber(548, beam - 8, "3");
    for (int x : {820, 970, 1120})
        page.note(x);
    // Measure 2 under an octave line whose 8 stands over the first pair of eighths as the 3 does.
    page.beamed({1400, 1480});
    page.beamed({1640, 1720});
    for (int x : {1900, 2100})
        page.note(x);
    page.ottava(1428, beam - 8 - 14, kTupletDrawnRunRight - 60);
    vl::test::TempDir dir;
    ASSERT_TRUE(vl::test::saveBilevelTiff(page.image, dir.file("page.tif")));
    EXPECT_TRUE(page.image
                    .copy(kTupletDrawnRunLeft - 20, kTupletDrawnRunTop - 250,
                          kTupletDrawnRunRight - kTupletDrawnRunLeft + 40, 450)
                    .save(QString::fromStdString(vl::test::programDir()) + "/tuplet-drawn-run.png"));

    CScore score;
    const CStaff* staff = vl::test::recognizedStaff(dir.file("page.tif"), score);
    ASSERT_EQ(score.GetPartCount(), 1);
    ASSERT_NE(staff, nullptr);
    ASSERT_GE(staff->GetMeasureCount(), 2);
    // Measure, number, notes under it.
    std::string found;
    for (const FoundTuplet& t : tupletsOf(*staff))
        found +=
            std::to_string(t.measure) + ":" + std::to_string(t.actual) + ":" + std::to_string(t.events) + " ";
    EXPECT_EQ(found, "0:3:3 ");
}
