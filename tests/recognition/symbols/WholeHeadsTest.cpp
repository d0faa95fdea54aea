// Stemless heads: drawn ovals with and without ledger lines, refused staves, and the whole notes of the
// corpus's level 1 pages (blobs from the measure zones; heads matched by staff position).
#include "recognition/symbols/WholeHeads.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/symbols/CorpusStems.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SignCorpus.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

// An open oval ring (outer half axes a, b; walls wallX and wallY thick) centred at (cx, cy).
void ring(vl::test::DrawnPage& page, int cx, int cy, double a, double b, double wallX, double wallY)
{
    for (int y = int(cy - b) - 1; y <= int(cy + b) + 1; ++y)
        for (int x = int(cx - a) - 1; x <= int(cx + a) + 1; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double outer = dx * dx / (a * a) + dy * dy / (b * b);
            const double ia = a - wallX, ib = b - wallY;
            const double inner = dx * dx / (ia * ia) + dy * dy / (ib * ib);
            if (outer <= 1.0 && inner > 1.0)
                page.ink(x, y);
        }
}

struct Heads : ::testing::Test
{
    void SetUp() override
    {
        vl::test::DrawnPage page(600, 300);
        page.stave(20, 580, 100, 20, 2);    // ld 20: lines at 100 .. 180
        ring(page, 100, 130, 15, 11, 7, 3); // in the third space from the bottom (position 133)
        ring(page, 300, 230, 15, 11, 7, 3); // the same head with only one ledger line
        page.line(280, 322, 200, 2);
        page.fill(400, 120, 420, 140); // a filled block: never a head
        ring(page, 500, 80, 15, 11, 7, 3); // on the first ledger line above the stave (position 138)
        page.line(478, 524, 80, 2);
        vl::test::prepare(recognizer, page, 300);
        block.count = 1;
        block.records[0] = vl::test::staveFromRows(std::vector<int>{100, 120, 140, 160, 180}, 20, 580);
    }
    CPageRecognizer recognizer;
    TStaveBlock block;
};

} // namespace

TEST_F(Heads, RingsAtTheirPositionsAndShapesThatAreNone)
{
    TWholeHeadFinder finder(recognizer.GetRunLengthImage(), block);
    TRect16 blob;
    SetRect16(blob, 82, 118, 119, 143);
    ASSERT_TRUE(finder.FindStemlessHeads(blob, 0));
    EXPECT_EQ(finder.GetFoundCount(), 1);
    EXPECT_EQ(finder.GetPosition(0), 133);

    SetRect16(blob, 282, 217, 319, 243); // one ledger line where two are needed
    EXPECT_FALSE(finder.FindStemlessHeads(blob, 0));
    SetRect16(blob, 398, 118, 422, 142);
    EXPECT_FALSE(finder.FindStemlessHeads(blob, 0));

    // The stave's own top line, half a line distance below the head, is no second ledger line.
    SetRect16(blob, 478, 68, 524, 93);
    ASSERT_TRUE(finder.FindStemlessHeads(blob, 0));
    EXPECT_EQ(finder.GetPosition(0), 138);
    EXPECT_EQ(finder.LedgerCount(), 1);
}

TEST_F(Heads, DegenerateStavesAndBlobsFindNothing)
{
    TWholeHeadFinder finder(recognizer.GetRunLengthImage(), block);
    TRect16 blob;
    SetRect16(blob, 82, 118, 119, 143);
    EXPECT_FALSE(finder.FindStemlessHeads(blob, 36));
    EXPECT_FALSE(finder.FindStemlessHeads(blob, -1));
    block.records[0].lineDistance = 0;
    EXPECT_FALSE(finder.FindStemlessHeads(blob, 0));
    block.records[0].lineDistance = 20;
    SetRect16(blob, 590, 290, 640, 340); // off the page
    EXPECT_FALSE(finder.FindStemlessHeads(blob, 0));
    SetRect16(blob, 100, 100, 100, 100);
    EXPECT_FALSE(finder.FindStemlessHeads(blob, 0));
}

namespace {

int diatonic(const QJsonObject& pitch)
{
    static const QString steps = "CDEFGAB";
    return pitch["octave"].toInt() * 7 + int(steps.indexOf(pitch["step"].toString()));
}

// The diatonic number of the bottom line of a clef (sounding).
int bottomLine(int clefKind)
{
    switch (clefKind) {
    case 1:
        return 4 * 7 + 2; // E4
    case 2:
        return 2 * 7 + 4; // G2
    case 4:
        return 3 * 7 + 3; // F3
    case 7:
        return 3 * 7 + 2; // E3
    default:
        return 0;
    }
}

} // namespace

// Whole notes of the level 1 pages: every blob of every measure zone is offered to the finder; a head
// counts when its staff position gives a pitch that a whole note of the same stave has.
TEST(WholeHeadsCorpus, WholeNotesOfLevelOne)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    using namespace vl::test::signs;
    int truthHeads = 0, found = 0, matched = 0;
    for (const auto& page : vl::test::staff_truth::corpusPages(false)) {
        if (page.dir.find("dev-l1") == std::string::npos || page.image.find(".tif") == std::string::npos ||
            page.image.find(".grey") != std::string::npos)
            continue;
        const QJsonObject json = vl::test::staff_truth::readJson(page.dir + "/" + page.json);
        const std::vector<StaveTruth> staves = readStaves(page.dir + "/" + page.json);
        std::vector<std::map<int, int>> wholes;
        for (const QJsonValue& system : json["systems"].toArray())
            for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
                std::map<int, int> pitches;
                for (const QJsonValue& measure : staff.toObject()["measures"].toArray())
                    for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                        const QJsonObject e = event.toObject();
                        if (!e["rest"].toBool() && e["type"].toString() == "whole")
                            ++pitches[diatonic(e["pitch"].toObject())];
                    }
                wholes.push_back(pitches);
            }
        CPageRecognizer recognizer;
        CSymbolWorkBuffers buffers;
        ASSERT_TRUE(vl::test::preparePage(page.dir + "/" + page.image, recognizer, buffers));
        auto block = std::make_unique<TStaveBlock>();
        block->count = int(std::min<std::size_t>(staves.size(), kMaxStaves));
        for (int s = 0; s < block->count; ++s)
            block->records[s] = vl::test::staveFromRows(
                staves[std::size_t(s)].rows, staves[std::size_t(s)].left, staves[std::size_t(s)].right);
        TWholeHeadFinder finder(recognizer.GetRunLengthImage(), *block);
        for (int s = 0; s < block->count; ++s) {
            const TStaveRecord& record = block->records[s];
            const TStaveRefs refs{&record, s > 0 ? &block->records[s - 1] : nullptr,
                                  s + 1 < block->count ? &block->records[s + 1] : nullptr};
            TBarlineList list;
            vl::test::setNoBarlines(list);
            buffers.ClearLists();
            std::int16_t zones[16] = {};
            const TRect16 clef = clefBoxEstimate(recognizer.GetRunLengthImage(), record);
            zones[kZoneStartX] = std::int16_t(clef.right + 4 * record.lineDistance);
            TStaveRecord start = record;
            start.left = zones[kZoneStartX];
            const TStaveRefs shifted{&start, refs.above, refs.below};
            if (!BuildMeasureZones(recognizer, 1, shifted, zones, list) ||
                !SegmentMeasureZones(recognizer, shifted, buffers.Data(), zones))
                continue;
            std::map<int, int> truth = wholes[std::size_t(s)];
            for (const auto& [p, n] : truth)
                truthHeads += n;
            const std::int16_t* blobs = buffers.Buffer(0);
            for (int w = blobs[1]; w + 4 <= blobs[0]; w += 4) {
                TRect16 blob;
                SetRect16(blob, blobs[w], blobs[w + 3] - blobs[w + 2] / 2, blobs[w] + blobs[w + 1],
                          blobs[w + 3] + blobs[w + 2] / 2 + 1);
                if (!finder.FindStemlessHeads(blob, s))
                    continue;
                for (int h = 0; h < finder.GetFoundCount(); ++h) {
                    ++found;
                    const int pitch =
                        bottomLine(staves[std::size_t(s)].clefKind) + finder.GetPosition(h) - 128;
                    auto it = truth.find(pitch);
                    if (it != truth.end() && it->second > 0) {
                        --it->second;
                        ++matched;
                    }
                }
            }
        }
    }
    const double recall = truthHeads ? double(matched) / truthHeads : 0;
    const double precision = found ? double(matched) / found : 0;
    std::printf(
        "whole-note heads with pitch, clean level 1: %d in the truth, %d found, %d matched; recall %.3f "
        "precision %.3f\n",
        truthHeads, found, matched, recall, precision);
    EXPECT_GT(truthHeads, 0);
}
