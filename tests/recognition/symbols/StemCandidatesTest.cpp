// Stem candidates on drawn staves and on the corpus, and the candidate list's order and merges.
#include "recognition/symbols/StemCandidates.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/symbols/CorpusStems.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SignCorpus.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <memory>
#include <set>
#include <utility>

namespace {

struct DrawnStave : ::testing::Test
{
    // A stave with lines 2 rows thick, 10 apart (H = 40), from x 20 to 580 at rows 100 .. 140.
    void draw(vl::test::DrawnPage& page)
    {
        rows = page.stave(20, 580, 100, 10, 2);
        vl::test::prepare(recognizer, page, 300);
        stave = vl::test::staveFromRows(rows, 20, 580);
        ASSERT_TRUE(buffers.Allocate(page.width(), page.height()));
    }
    std::unique_ptr<TStemCandidateFinder> scan(const std::vector<TRect32>* clefs = nullptr)
    {
        auto finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
        finder->SetExclusions(clefs, nullptr, nullptr);
        finder->ResetForStave(0);
        TBarlineList list;
        vl::test::setNoBarlines(list);
        std::int16_t zones[16] = {};
        const TStaveRefs refs{&stave, nullptr, nullptr};
        if (BuildMeasureZones(recognizer, 1, refs, zones, list))
            finder->FindStemCandidates(refs, buffers.Data(), zones);
        finder->RemoveContainedCandidates();
        return finder;
    }
    std::vector<int> rows;
    CPageRecognizer recognizer;
    TStaveRecord stave;
    CSymbolWorkBuffers buffers;
};

} // namespace

TEST_F(DrawnStave, StemsLongerThanALineDistanceAndNarrowerThanTheLimit)
{
    vl::test::DrawnPage page(600, 260);
    page.fill(100, 80, 102, 135);  // a stem crossing the stave from above
    page.fill(200, 60, 202, 71);   // 11 rows above the stave: longer than ld (10)
    page.fill(300, 60, 302, 70);   // 10 rows: not longer
    page.fill(400, 60, 406, 130);  // as wide as the width limit (6): refused
    page.fill(450, 60, 455, 130);  // 5 wide
    page.fill(500, 150, 502, 200); // below the stave
    draw(page);
    auto finder = scan();
    EXPECT_EQ(finder->WidthLimit(), 6);
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < finder->Count(); ++i)
        found.emplace_back(finder->At(i).left, finder->At(i).right);
    // Rightmost first.
    const std::vector<std::pair<int, int>> expected{{500, 502}, {450, 455}, {200, 202}, {100, 102}};
    EXPECT_EQ(found, expected);
    for (int i = 0; i < finder->Count(); ++i)
        if (finder->At(i).left == 100) {
            EXPECT_LE(finder->At(i).top, 81);
            EXPECT_GE(finder->At(i).bottom, 134);
        }
}

// A column off the page reads as empty runs; the walks along it still end (they looped for ever).
TEST_F(DrawnStave, ColumnsOffThePageEndTheSegmentWalk)
{
    vl::test::DrawnPage page(600, 260);
    draw(page);
    auto finder = scan(); // the stave's measure sets the white gap a segment ends at (3 rows)
    for (const int x : {-1, 600, 700})
        for (const int y : {-1, 0, 1, 120, 259, 260}) {
            int top = y, bottom = y;
            finder->FindStrokeSegment(x, top, bottom);
            EXPECT_LE(top, bottom) << x << " " << y;
        }
}

TEST_F(DrawnStave, StaffLinesAloneGiveNoCandidateAndClefsCutStems)
{
    vl::test::DrawnPage page(600, 260);
    page.fill(100, 60, 102, 160);
    draw(page);
    const std::vector<TRect32> clefs{TRect32{90, 90, 120, 150}};
    auto finder = scan(&clefs);
    ASSERT_EQ(finder->Count(), 1);
    EXPECT_EQ(finder->At(0).bottom, 90); // cut at the clef's top: the part above (30 rows) is kept
    const std::vector<TRect32> tall{TRect32{90, 50, 120, 150}};
    EXPECT_EQ(scan(&tall)->Count(), 0);

    vl::test::DrawnPage empty(600, 260);
    CPageRecognizer other;
    empty.stave(20, 580, 100, 10, 2);
    vl::test::prepare(other, empty, 300);
    TStemCandidateFinder lines(other.GetRunLengthImage());
    lines.ResetForStave(0);
    TBarlineList list;
    vl::test::setNoBarlines(list);
    std::int16_t zones[16] = {};
    const TStaveRefs refs{&stave, nullptr, nullptr};
    ASSERT_EQ(BuildMeasureZones(other, 1, refs, zones, list), 1);
    lines.FindStemCandidates(refs, buffers.Data(), zones);
    EXPECT_EQ(lines.Count(), 0);
}

TEST(StemCandidates, WidthLimitsAndNeighbourStaves)
{
    vl::test::DrawnPage page(600, 400);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    TStemCandidateFinder finder(recognizer.GetRunLengthImage());
    TStaveRecord thin = vl::test::staveFromRows(std::vector<int>{100, 110, 120, 130, 140}, 20, 580, 2);
    finder.SetStave(TStaveRefs{&thin, nullptr, nullptr});
    EXPECT_EQ(finder.WidthLimit(), 6);
    TStaveRecord thick = thin;
    thick.lineThickness = 25;
    finder.SetStave(TStaveRefs{&thick, nullptr, nullptr});
    EXPECT_EQ(finder.WidthLimit(), 9);

    const TStaveRecord above = vl::test::staveFromRows(std::vector<int>{0, 10, 20, 30, 40}, 20, 580);
    const TStaveRecord below = vl::test::staveFromRows(std::vector<int>{200, 210, 220, 230, 240}, 20, 580);
    finder.SetStave(TStaveRefs{&thin, &above, &below});
    struct Case
    {
        int top, bottom, expected;
    };
    const Case cases[] = {
        {105, 135, 1}, // on the stave
        {80, 120, 1},  // crossing the top line from above
        {60, 70, 1},   // between: 30 from this stave, 20 below the stave above's bottom line... nearer above
        {150, 170, 1}, // 10 below this stave, 30 above the next
        {175, 185, 0}, // 35 below this stave, 15 above the next
        {160, 180, 1}, // 20 and 20: ties to the current stave
    };
    for (const Case& c : cases) {
        TRect16 r;
        SetRect16(r, 300, c.top, 302, c.bottom);
        const int expected = c.top == 60 ? 0 : c.expected;
        EXPECT_EQ(finder.BelongsToStave(r), expected) << c.top;
    }
    finder.SetStave(TStaveRefs{nullptr, nullptr, nullptr});
    TRect16 r;
    SetRect16(r, 300, 105, 302, 135);
    EXPECT_EQ(finder.BelongsToStave(r), 0);
}

TEST(StemCandidates, InsertionOrderMergesAndContainedRemoval)
{
    vl::test::DrawnPage page(100, 100);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page, 300);
    auto finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
    const auto add = [&](int l, int t, int r, int b) {
        TRect16 rect;
        SetRect16(rect, l, t, r, b);
        return finder->InsertCandidate(rect);
    };
    add(50, 10, 52, 60);
    add(80, 10, 82, 60);
    add(20, 10, 22, 60);
    add(50, 70, 52, 90); // same column, below: no overlap, lower at the same left x comes first
    ASSERT_EQ(finder->Count(), 4);
    EXPECT_EQ(finder->At(0).left, 80);
    EXPECT_EQ(finder->At(1).top, 70);
    EXPECT_EQ(finder->At(2).top, 10);
    EXPECT_EQ(finder->At(3).left, 20);
    // Nearly the same rows: joined into the bounding rectangle, moved to its place by the new left.
    add(49, 12, 51, 58);
    EXPECT_EQ(finder->Count(), 4);
    EXPECT_EQ(finder->At(2).left, 49);
    EXPECT_EQ(finder->At(2).right, 52);
    // Same columns, other rows: the held one takes both ends.
    add(80, 40, 82, 95);
    EXPECT_EQ(finder->Count(), 4);
    EXPECT_EQ(finder->At(0).bottom, 95);
    // Inside another: removed.
    add(60, 10, 66, 60);
    add(61, 20, 62, 30); // not joined (its right edge is 4 away), but inside the one before
    EXPECT_EQ(finder->Count(), 6);
    finder->RemoveContainedCandidates();
    EXPECT_EQ(finder->Count(), 5);

    // A full list refuses further candidates.
    finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
    for (int i = 0; finder->Count() < kMaxCandidates; ++i)
        add(3000 - 3 * i, 10, 3001 - 3 * i, 50);
    EXPECT_EQ(add(5, 5, 6, 50), 0);
    auto list = std::make_unique<TStemCandidateList>();
    finder->CopyTo(*list);
    EXPECT_EQ(list->count, kMaxCandidates);
}

// Stem candidates per stave against the stems of the truth (one per voice and onset of every note shorter
// than a whole), on the clean pages of levels 2 and 3 (drawn counts; the truth gives no positions).
TEST(StemCandidates, CorpusStavesOfLevelsTwoAndThree)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    using namespace vl::test::signs;
    int truthStems = 0, found = 0, matched = 0;
    for (const auto& page : vl::test::staff_truth::corpusPages(false)) {
        if (page.image.find(".tif") == std::string::npos || page.image.find(".grey") != std::string::npos)
            continue;
        if (page.dir.find("dev-l2") == std::string::npos && page.dir.find("dev-l3") == std::string::npos)
            continue;
        const QJsonObject json = vl::test::staff_truth::readJson(page.dir + "/" + page.json);
        std::vector<int> stems;
        for (const QJsonValue& system : json["systems"].toArray())
            for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
                int n = 0;
                for (const QJsonValue& measure : staff.toObject()["measures"].toArray()) {
                    std::set<std::pair<int, QString>> onsets;
                    for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                        const QJsonObject e = event.toObject();
                        if (e["rest"].toBool() || e["type"].toString() == "whole")
                            continue;
                        onsets.insert(
                            {e["voice"].toInt(), e["onset"].toString() + (e["grace"].toBool() ? "g" : "")});
                    }
                    n += int(onsets.size());
                }
                stems.push_back(n);
            }
        CPageRecognizer recognizer;
        CSymbolWorkBuffers buffers;
        ASSERT_TRUE(vl::test::preparePage(page.dir + "/" + page.image, recognizer, buffers));
        const std::vector<StaveTruth> staves = readStaves(page.dir + "/" + page.json);
        std::vector<TStaveRecord> records;
        for (const StaveTruth& s : staves)
            records.push_back(vl::test::staveFromRows(s.rows, s.left, s.right));
        auto finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
        for (std::size_t s = 0; s < staves.size(); ++s) {
            const TStaveRefs refs{&records[s], s > 0 ? &records[s - 1] : nullptr,
                                  s + 1 < records.size() ? &records[s + 1] : nullptr};
            const std::vector<TRect32> clefs{[&] {
                const TRect16 c = clefBoxEstimate(recognizer.GetRunLengthImage(), records[s]);
                return TRect32{c.left, c.top - 3 * records[s].lineDistance, c.right,
                               c.bottom + 3 * records[s].lineDistance};
            }()};
            finder->SetExclusions(&clefs, nullptr, nullptr);
            finder->ResetForStave(int(s));
            TBarlineList list;
            vl::test::setNoBarlines(list);
            std::int16_t zones[16] = {};
            if (BuildMeasureZones(recognizer, 1, refs, zones, list))
                finder->FindStemCandidates(refs, buffers.Data(), zones);
            finder->RemoveContainedCandidates();
            truthStems += stems[s];
            found += finder->Count();
            matched += std::min(stems[s], finder->Count());
        }
    }
    const double recall = truthStems ? double(matched) / truthStems : 0,
                 precision = found ? double(matched) / found : 0;
    std::printf(
        "stem candidates per stave, clean levels 2-3: %d stems, %d candidates; recall %.3f precision %.3f "
        "(by count)\n",
        truthStems, found, recall, precision);
    EXPECT_GT(recall, 0.0);
}
