// Stemless heads: drawn ovals with and without ledger lines, refused staves, the music font's whole notes
// on and around a drawn stave, and the whole notes of the corpus's level 1 pages (blobs from the
// free-symbol zone search; heads matched by staff position).
#include "recognition/symbols/WholeHeads.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/FreeSymbolSearch.h"
#include "recognition/symbols/WholeNoteRecognizer.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/symbols/CorpusStems.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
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

// The heads that the zone search hands the whole-note recognizer on the page.
std::vector<TStemlessHead> searchWholeNotes(const CPageRecognizer& recognizer, const TStaveBlock& block)
{
    std::vector<TStemlessHead> heads;
    CFreeSymbolSearch search(recognizer.GetRunLengthImage(), block);
    CWholeNoteRecognizer wholeNotes(recognizer.GetRunLengthImage(), block, heads);
    search.SetMask(kFreeStaveZones | kFreeGapZones | kFreeWholeNotes | kFreePairs);
    search.AddRecognizer(&wholeNotes);
    search.Run(nullptr);
    return heads;
}

} // namespace

// The font's whole note is a thick-walled ring whose opening is narrower than a wall: in a space it
// touches both lines, and the zone search cuts it into its two walls (the hollow columns hold little more
// than the lines). Every place from two ledger lines below to two above is found once, at its position,
// with the ledger lines it stands on or under.
TEST(WholeNotes, FontHeadsOnAndAroundTheStaveAtBothInterlines)
{
    for (const int space : {17, 23}) {
        vl::test::GlyphPage page(1200, 400);
        const int top = 120, bottom = top + 4 * space;
        for (int k = 0; k < 5; ++k)
            page.fill(20, top + k * space, 1160, 2);
        const auto rowOf = [&](int position) { return bottom + 1 - (position - 128) * space / 2.0; };
        std::map<int, int> places; // x -> position
        for (int p = 124; p <= 140; ++p) {
            const int x = 60 + (p - 124) * 60;
            page.glyph(0x44, x, rowOf(p), space);
            for (int q = 126; q >= p; q -= 2)
                page.fill(int(x - 1.2 * space), int(rowOf(q)) - 1, int(2.4 * space), 2);
            for (int q = 138; q <= p; q += 2)
                page.fill(int(x - 1.2 * space), int(rowOf(q)) - 1, int(2.4 * space), 2);
            places[x] = p;
        }
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, page.drawn(), 300);
        auto block = std::make_unique<TStaveBlock>();
        block->count = 1;
        block->records[0] = vl::test::staveFromRows(
            std::vector<int>{top, top + space, top + 2 * space, top + 3 * space, bottom}, 20, 1180);
        std::map<int, std::vector<TStemlessHead>> at;
        for (const TStemlessHead& h : searchWholeNotes(recognizer, *block)) {
            const auto place = places.lower_bound((h.rect.left + h.rect.right) / 2 - 30);
            at[place == places.end() ? -1 : place->first].push_back(h);
        }
        for (const auto& [x, p] : places) {
            SCOPED_TRACE(testing::Message() << "interline " << space << ", position " << p);
            ASSERT_EQ(at[x].size(), 1u);
            EXPECT_EQ(at[x][0].position, p);
            EXPECT_EQ(at[x][0].ledgers, p < 128 ? (128 - p) / 2 : p > 136 ? (p - 136) / 2 : 0);
        }
        EXPECT_EQ(at.size(), places.size());
    }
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

// Whole notes of the level 1 pages: every blob of the zone search is offered to the finder; a head counts
// when its staff position gives a pitch that a whole note of the same stave has. The page is not erased
// here, so a common-time sign can pass for a head.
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
        const std::vector<TStemlessHead> heads = searchWholeNotes(recognizer, *block);
        for (const auto& pitches : wholes)
            for (const auto& [p, n] : pitches)
                truthHeads += n;
        for (const TStemlessHead& head : heads) {
            ++found;
            if (head.stave < 0 || head.stave >= int(wholes.size()))
                continue;
            auto& truth = wholes[std::size_t(head.stave)];
            const int pitch = bottomLine(staves[std::size_t(head.stave)].clefKind) + head.position - 128;
            auto it = truth.find(pitch);
            if (it != truth.end() && it->second > 0) {
                --it->second;
                ++matched;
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
    EXPECT_GE(matched, 21);
    EXPECT_LE(found - matched, 1);
}

