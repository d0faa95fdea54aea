// The symbol managers: commit order (stave by stave, right to left), the add rules of each kind, the three
// hit tests, index errors, the rest's dot count, clef and key erasing on a drawn page, and the localizer
// erasing what its managers hold and searching spanners on the page as it was; a committed stem's marks.
#include "recognition/symbols/LocMgr.h"

#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/BitmapEraser.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemlessGroups.h"
#include "score/records/PageTemplate.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Records each commit as (stave, left).
class RecordingManager : public CLocMgrPlain
{
public:
    std::vector<std::pair<int, int>> committed;
    void Commit(int i, CRecogPageResult&, int) override
    {
        committed.emplace_back(At(i).stave, At(i).rect.left);
    }
};

TRect32 box(int left, int top, int right, int bottom)
{
    return TRect32{left, top, right, bottom};
}

// Answers dots at the given x, each 4 pixels wide, when the window reaches them; records the windows.
class DotsAt : public IRestMarks
{
public:
    explicit DotsAt(std::vector<int> xs) : m_xs(std::move(xs)) {}
    std::vector<TRect32> windows;
    int FindFermata(const TLocMgrData&, TRect32&) override { return 0; }
    bool FindDot(const TRect32& window, int, int, TRect32& dot) override
    {
        windows.push_back(window);
        for (int x : m_xs)
            if (x >= window.left && x + 4 <= window.right) {
                dot = TRect32{x, 50, x + 4, 54};
                return true;
            }
        return false;
    }
    int Interline(int) override { return 20; }

private:
    std::vector<int> m_xs;
};

// A letter page at 300 dpi of `count` staves 200 rows apart from row 400, each joined to the next.
void beginLocMgrPage(CRecogPageResult& result, int count)
{
    TStaveBlock block;
    block.count = count;
    for (int s = 0; s < count; ++s)
        block.records[s] =
            vl::test::makeStave(300, 2300, 400 + 200 * s, 20, 5, s + 1 < count ? kStaveJoinedBelow : 0);
    vl::test::beginPage(result, block);
}

} // namespace

TEST(LocMgr, CommitsStaveByStaveRightToLeft)
{
    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
    beginLocMgrPage(result, 3);
    RecordingManager manager;
    EXPECT_EQ(manager.CommitAll(result, 0), 0);
    EXPECT_TRUE(manager.committed.empty());
    manager.AddRecord(0, box(10, 0, 20, 10), 0);
    manager.AddRecord(2, box(50, 0, 60, 10), 0);
    manager.AddRecord(1, box(30, 0, 40, 10), 0);
    manager.AddRecord(0, box(80, 0, 90, 10), 0);
    manager.AddRecord(9, box(80, 0, 90, 10), 0); // no such stave on the page
    manager.AddRecord(2, box(5, 0, 15, 10), 0);
    EXPECT_EQ(manager.CommitAll(result, 0), 6);
    const std::vector<std::pair<int, int>> expected{{0, 80}, {0, 10}, {1, 30}, {2, 50}, {2, 5}};
    EXPECT_EQ(manager.committed, expected);
}

TEST(LocMgr, AddRules)
{
    // Rests: one of the same kind meeting a held rest is dropped, another kind is kept.
    CLocMgrRest rests;
    rests.Add(0, box(10, 10, 20, 30), 3);
    rests.Add(0, box(15, 20, 25, 40), 3);
    rests.Add(0, box(15, 20, 25, 40), 4);
    rests.Add(0, box(20, 10, 30, 30), 3); // only touches
    EXPECT_EQ(rests.Count(), 3);
    // Grace notes: any meeting record drops the new one.
    CLocMgrGraceNotes grace;
    grace.Add(1, box(10, 10, 20, 30), 1);
    grace.Add(1, box(19, 29, 25, 40), 2);
    grace.Add(1, box(40, 10, 50, 30), 2);
    EXPECT_EQ(grace.Count(), 2);
    // Keys keep their first 8 accidentals, counted as 8, the rectangle their union.
    TRect16 accidentals[10];
    for (int i = 0; i < 10; ++i)
        SetRect16(accidentals[i], 100 + 10 * i, 20 + i, 108 + 10 * i, 40 + i);
    CLocMgrKeySign keys;
    keys.AddKey(0, true, 10, accidentals);
    keys.AddKey(0, false, 0, accidentals);
    ASSERT_EQ(keys.Count(), 2);
    EXPECT_EQ(keys.At(0).count, 8);
    EXPECT_EQ(keys.At(0).rect.right, 178);
    EXPECT_EQ(keys.At(0).rect.bottom, 47);
    EXPECT_EQ(keys.At(1).count, 0);
    // A time signature continued 101 times keeps 100 rectangles; another value starts nothing.
    CLocMgrTimeSign times;
    times.Add(true, 0, box(10, 0, 20, 40), 3, 4);
    for (int i = 1; i <= 101; ++i)
        times.Add(false, i, box(10, 50 * i, 20, 50 * i + 40), 3, 4);
    times.Add(false, 3, box(10, 0, 20, 40), 2, 4);
    ASSERT_EQ(times.Count(), 1);
    EXPECT_EQ(times.At(0).rects.size(), std::size_t(kTimeSignRects));
    EXPECT_EQ(times.At(0).rect.bottom, 50 * 99 + 40);
    // Barlines stay ordered by stave and left edge; an equal one goes before the held ones.
    CLocMgrBarline bars;
    bars.Add(1, box(50, 0, 52, 10));
    bars.Add(0, box(70, 0, 72, 10));
    bars.Add(1, box(20, 1, 22, 10));
    bars.Add(1, box(50, 2, 52, 10));
    const int expected[][2] = {{0, 70}, {1, 20}, {1, 50}, {1, 50}};
    ASSERT_EQ(bars.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bars.At(i).stave, expected[i][0]);
        EXPECT_EQ(bars.At(i).rect.left, expected[i][1]);
    }
    EXPECT_EQ(bars.At(2).rect.top, 2);
    // Guitar frames within 4 pixels on every edge are one; 5 pixels make another. Kept ones grow by 3.
    CLocMgrGuitar guitars;
    guitars.Add(0, box(100, 100, 160, 160));
    guitars.Add(0, box(104, 96, 164, 160)); // against the held 100, 100, 163, 163
    guitars.Add(0, box(105, 100, 160, 160));
    ASSERT_EQ(guitars.Count(), 2);
    EXPECT_EQ(guitars.At(0).rect.right, 163);
    EXPECT_EQ(guitars.At(0).rect.bottom, 163);
}

TEST(LocMgr, HitTestsAndIndexErrors)
{
    CLocMgrClef clefs;
    clefs.AddRecord(0, box(10, 10, 20, 40), 1);
    clefs.AddRecord(0, box(50, 10, 60, 40), 2);
    // Closed edges: touching hits, and the query becomes the record's rectangle.
    TRect32 q = box(60, 40, 70, 50);
    EXPECT_EQ(clefs.FindHit(q), 1);
    EXPECT_EQ(q.left, 50);
    q = box(61, 0, 70, 50);
    EXPECT_EQ(clefs.FindHit(q), -1);
    EXPECT_EQ(q.left, 61);
    // Guitar frames hit from a sixth of their height down.
    CLocMgrGuitar guitars;
    guitars.Add(0, box(100, 97, 157, 157)); // stored 100, 97, 160, 160: a sixth is 10
    q = box(110, 90, 120, 106);
    EXPECT_FALSE(guitars.IsHit(q));
    q = box(110, 90, 120, 107);
    EXPECT_TRUE(guitars.IsHit(q));
    EXPECT_EQ(q.top, 97);
    // Pedal lines: open edges, and the query stays.
    CLocMgrLongPedal pedals;
    pedals.Add(2, box(100, 200, 300, 220), {150, 250});
    EXPECT_FALSE(pedals.IsHit(box(300, 200, 310, 220)));
    EXPECT_TRUE(pedals.IsHit(box(299, 219, 310, 230)));
    EXPECT_EQ(pedals.At(0).marks.size(), 2u);
    // Indexes outside the records.
    for (int bad : {-1, 2}) {
        try {
            clefs.RemoveAt(bad);
            ADD_FAILURE() << bad;
        } catch (const CLocExc_BadNum& e) {
            EXPECT_EQ(e.Value(), bad);
        }
        EXPECT_THROW(clefs.Head(bad), CLocExc_BadNum);
    }
    clefs.RemoveAt(0);
    ASSERT_EQ(clefs.Count(), 1);
    EXPECT_EQ(clefs.At(0).rect.left, 50);
}

TEST(LocMgr, RestDotsUpToThree)
{
    // Interline 20: the window starts 6 right of the rest and reaches 24, then 24 past each dot found, never
    // past the limit (what stands there, a rest, holds no dots of this one). A limit at or left of the
    // window's start leaves nothing to look in. A dot starts at most 11 past the rest or the dot before it:
    // a speck farther out ends the count.
    constexpr int kNoLimit = std::numeric_limits<int>::max();
    struct Case
    {
        std::vector<int> dots;
        int count;
        int limit = kNoLimit;
    } cases[] = {
        {{}, 0},
        {{110}, 1},
        {{110, 125}, 2},
        {{110, 125, 140}, 3},
        {{110, 125, 140, 155}, 3},
        {{110, 160}, 1},
        {{110, 125}, 1, 128},
        {{110, 125}, 2, 129},
        {{110}, 0, 113},
        {{106}, 0, 106},
        {{104}, 0, 100},
        {{111}, 1},
        {{112}, 0},
        {{110, 126}, 1},
    };
    // Ink the dots are set past (a flag's tail) moves where the first dot's gap is measured from.
    DotsAt past({112});
    EXPECT_EQ(CLocMgrRest::CountDots(past, TLocMgrData{0, box(90, 40, 100, 60), 5}, 20, kNoLimit, 103), 1);
    TLocMgrData rest{0, box(90, 40, 100, 60), 5};
    for (const Case& c : cases) {
        DotsAt marks(c.dots);
        EXPECT_EQ(CLocMgrRest::CountDots(marks, rest, 20, c.limit), c.count) << c.dots.size() << " " << c.limit;
        if (c.limit <= 106) {
            EXPECT_TRUE(marks.windows.empty()) << c.limit;
            continue;
        }
        ASSERT_FALSE(marks.windows.empty());
        EXPECT_EQ(marks.windows[0].left, 106);
        EXPECT_EQ(marks.windows[0].right, std::min(124, c.limit));
        EXPECT_EQ(marks.windows[0].top, 34);
        if (marks.windows.size() > 1) {
            EXPECT_EQ(marks.windows[1].left, c.dots[0] + 4);
        }
    }
}

TEST(LocMgr, ClefsAndKeysEraseTheirOwnShapes)
{
    vl::test::DrawnPage drawn(120, 120);
    drawn.fill(0, 0, 120, 120);
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, drawn, 300);
    const int stride = (120 + 31) / 8 & ~3;
    std::vector<BYTE> dib = drawn.packedDib();
    BITMAPINFOHEADER* slot = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    const auto ink = [&](int x, int y) {
        return (dib[sizeof(BITMAPINFOHEADER) + 8 + std::size_t(119 - y) * std::size_t(stride) +
                    std::size_t(x / 8)] &
                (0x80 >> (x % 8))) == 0;
    };
    CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
    ASSERT_TRUE(eraser.Begin(slot, TStaveBlock(), 3));
    eraser.SetMode(1);
    CLocMgrClef clefs;
    clefs.AddRecord(0, box(10, 30, 20, 60), 1);    // grown by 5 above and below
    clefs.AddRecord(0, box(30, 30, 40, 60), 0x81); // a negative code: as it is
    clefs.AddRecord(0, box(50, 30, 60, 60), 2);    // another kind: as it is
    clefs.Erase(eraser);
    EXPECT_FALSE(ink(15, 25));
    EXPECT_FALSE(ink(15, 64));
    EXPECT_TRUE(ink(15, 24));
    EXPECT_TRUE(ink(35, 29));
    EXPECT_FALSE(ink(35, 30));
    EXPECT_TRUE(ink(55, 60));
    // A key erases its accidentals, not the gaps of its union.
    TRect16 accidentals[2];
    SetRect16(accidentals[0], 70, 80, 75, 90);
    SetRect16(accidentals[1], 90, 80, 95, 90);
    CLocMgrKeySign keys;
    keys.AddKey(1, false, 2, accidentals);
    keys.Erase(eraser);
    EXPECT_FALSE(ink(72, 85));
    EXPECT_FALSE(ink(92, 85));
    EXPECT_TRUE(ink(82, 85));
}

TEST(LocMgr, LocalizerErasesThenSearchesSpannersOnThePageAsItWas)
{
    vl::test::DrawnPage drawn(200, 140);
    for (int l = 0; l < 5; ++l)
        drawn.fill(20, 39 + 12 * l, 180, 42 + 12 * l);
    drawn.fill(30, 35, 40, 95); // a clef's ink
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, drawn, 300);
    std::vector<BYTE> dib = drawn.packedDib();
    TRecogPageJob job;
    job.imageHeader = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    BITMAPINFOHEADER* const page = job.imageHeader;
    TStaveBlock block;
    block.count = 1;
    block.records[0] = vl::test::makeStave(20, 180, 40, 12);
    block.records[0].lineThickness = 15; // five lines of 3
    CPageLocalizer localizer(recognizer);
    localizer.clefs.AddRecord(0, box(30, 35, 40, 95), 0x82);
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    int start = 0, end = 0;
    ASSERT_EQ(runs.FindRunInColumn(35, 45, start, end), 0);
    localizer.EraseRecognizedSymbols(job, block);
    ASSERT_TRUE(localizer.HasSavedBitmap());
    // The clef is gone from the runs, the lines are back.
    EXPECT_EQ(runs.FindRunInColumn(35, 45, start, end), 1);
    EXPECT_EQ(runs.FindRunInColumn(35, 40, start, end), 0);
    // Spanners see the clef again; the job keeps the erased page, the runs stay those of the page as it was.
    localizer.LocateSpanners(job, block, nullptr);
    EXPECT_EQ(job.imageHeader, page);
    EXPECT_EQ(runs.FindRunInColumn(35, 45, start, end), 0);
    // Swapped in when the page ends: the reset gives the erased page back.
    localizer.SwapSavedBitmap();
    EXPECT_NE(job.imageHeader, page);
    localizer.ResetPage();
    EXPECT_EQ(job.imageHeader, page);
    EXPECT_FALSE(localizer.HasSavedBitmap());
    EXPECT_EQ(localizer.clefs.Count(), 0);
}

TEST(LocMgr, StemListsOfTheLocalizerByStave)
{
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    for (int bad : {-1, 64}) {
        try {
            localizer.GetStemStore(bad);
            ADD_FAILURE() << bad;
        } catch (const CLocExc_BadNumStave& e) {
            EXPECT_EQ(e.Value(), bad);
            EXPECT_STREQ(e.Describe().c_str(),
                         bad == 64 ? "CLocExc_BadNumStave(64)" : "CLocExc_BadNumStave(-1)");
        }
    }
    // A stave without a list yet has no stem records; lists fill from 0 without gaps.
    EXPECT_THROW(localizer.GetStemRecord(0, 0), CLocExc_BadNumStave);
    localizer.GetStemStore(0);
    localizer.GetStemStore(1);
    EXPECT_EQ(localizer.StemStoreCount(), 2);
    EXPECT_NO_THROW(localizer.GetStemRecord(1, 0));
    localizer.ResetPage();
    EXPECT_EQ(localizer.StemStoreCount(), 0);
}

TEST(LocMgr, LocalizerClaimsOfFermatasRestsAndChords)
{
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    // A stem's fermata above, and a rest's fermata: each holds a query inside its box grown by half.
    CLocStem stem;
    stem.markFlags = kStemFermataAbove;
    stem.markZones[2] = box(100, 50, 120, 60);
    localizer.GetStemStore(0).InsertAt(0, stem);
    EXPECT_TRUE(localizer.IsFermataClaimed(box(92, 46, 128, 64)));
    EXPECT_FALSE(localizer.IsFermataClaimed(box(89, 46, 128, 64)));
    localizer.rests.Add(1, box(300, 300, 310, 330), 5);
    localizer.rests.Add(1, box(400, 300, 410, 330), 3);
    EXPECT_FALSE(localizer.IsFermataClaimed(box(300, 280, 310, 290)));
    localizer.rests.At(0).fermata = box(300, 280, 320, 290);
    EXPECT_TRUE(localizer.IsFermataClaimed(box(292, 276, 328, 294)));
    // Only rests of kind 5 claim.
    TRect32 q = box(405, 320, 420, 340);
    EXPECT_FALSE(localizer.IsClaimedByRestKind5(q));
    q = box(305, 320, 420, 340);
    EXPECT_TRUE(localizer.IsClaimedByRestKind5(q));
    EXPECT_EQ(q.right, 310);
    // A chord symbol 20 high claims what starts less than its height above it and ends below its middle
    // line less half its height.
    localizer.guitarChords.Add(0, box(100, 100, 200, 120), CGuitarChunkData());
    EXPECT_TRUE(localizer.IsClaimedByGuitarChord(box(150, 85, 160, 95)));
    EXPECT_FALSE(localizer.IsClaimedByGuitarChord(box(150, 80, 160, 95)));
    EXPECT_FALSE(localizer.IsClaimedByGuitarChord(box(150, 85, 160, 90)));
    EXPECT_FALSE(localizer.IsClaimedByGuitarChord(box(200, 85, 210, 95)));
    // Stave pairs start at (1, 1) and go back to it with the page.
    localizer.GetStavePair(63) = {0, 2};
    EXPECT_THROW(localizer.GetStavePair(64), CLocExc_BadNumStave);
    localizer.ResetPage();
    EXPECT_EQ(localizer.GetStavePair(63)[0], 1);
    EXPECT_EQ(localizer.GetStavePair(63)[1], 1);
    EXPECT_FALSE(localizer.IsFermataClaimed(box(92, 46, 128, 64)));
}

TEST(LocMgr, StemlessHeadsCommitAsWholeChordsUnlessAStemReachesThem)
{
    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
    beginLocMgrPage(result, 1);
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    CLocStem stem; // found, but with no heads: it commits nothing itself
    stem.stem = TRect32{2300, 380, 2302, 458};
    localizer.GetStemStore(0).InsertAt(0, stem);
    stem.stem = TRect32{1513, 400, 1515, 474};
    localizer.GetStemStore(0).InsertAt(1, stem);
    // Two heads of one blob, then a head beside a stem (a half note's), one on a stave not on the page, and
    // one beside a chord of another voice (its stem ends less than half a head's height above the head).
    TStemlessGroups groups(localizer);
    EXPECT_TRUE(groups.AddHeads(
        0, {{0, TRect16{990, 465, 1012, 483}, 129, 0}, {0, TRect16{990, 445, 1012, 463}, 131, 0}}));
    EXPECT_TRUE(groups.AddHeads(0, {{0, TRect16{1490, 465, 1512, 483}, 129, 0}}));
    EXPECT_FALSE(groups.AddHeads(9, {{9, TRect16{1790, 465, 1812, 483}, 129, 0}}));
    EXPECT_TRUE(groups.AddHeads(0, {{0, TRect16{2290, 465, 2312, 483}, 129, 0}}));
    EXPECT_EQ(groups.Count(0), 3);
    groups.Commit();
    EXPECT_EQ(localizer.GetStemStore(0).Count(), 3) << "the two headless stems and one group";
    localizer.CommitAll(result);
    CStemChunk* chord = result.GetCurrentStem();
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->GetDurationCode(), 2);
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    std::vector<std::uint32_t> positions;
    for (const CNoteChunk* note : chord->GetNotes())
        positions.push_back(note->GetPosition() & 0xFFFF);
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<std::uint32_t>{32640 + 129, 32640 + 131}));
}

// A whole head beside the heads of another voice's stem (a second below a stem up's head, or under it with
// the stem's end just above) is a note of its own; a head no wider than the stem's heads, or one meeting
// them, is the stem's.
TEST(LocMgr, WholeHeadsBesideAnotherVoicesStemStay)
{
    vl::test::RecognitionSettings settings;
    const struct
    {
        TRect16 whole;
        int position;
        bool kept;
    } cases[] = {
        {TRect16{944, 906, 978, 929}, 131, true},  // a second below, right of the stem
        {TRect16{921, 918, 956, 940}, 129, true},  // a fourth below, the stem's end just above it
        {TRect16{941, 906, 964, 929}, 131, false}, // a head as narrow as the stem's: one it missed
        {TRect16{925, 900, 960, 922}, 131, false}, // meets the stem's head
    };
    for (const auto& c : cases) {
        CRecogPageResult result{nullptr, 0};
        beginLocMgrPage(result, 1);
        CPageRecognizer recognizer;
        CPageLocalizer localizer(recognizer);
        CLocStem stem;
        stem.stem = TRect32{938, 842, 941, 911};
        stem.AddHead(132, TRect32{914, 898, 938, 916});
        stem.UpdateHeadBox();
        stem.direction = 1;
        localizer.GetStemStore(0).InsertAt(0, stem);
        TStemlessGroups groups(localizer);
        EXPECT_TRUE(groups.AddHeads(0, {{0, c.whole, c.position, 0}}));
        groups.Commit();
        EXPECT_EQ(localizer.GetStemStore(0).Count(), c.kept ? 2 : 1) << c.whole.left << "," << c.whole.top;
    }
}

// A beamed stem's duration comes from the most beams at its beamed end, and its half beam points to the
// side with more of them (left more: 0, right more: 1, as many: left as it was).
TEST(LocMgr, BeamedStemsTakeTheirHalfBeamFromTheSideWithMoreBeams)
{
    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
    beginLocMgrPage(result, 1);
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    ASSERT_TRUE(result.SelectStave(0, 0));
    const struct
    {
        int left, right, code, halfBeam;
    } cases[] = {{1, 2, 6, 1}, {2, 1, 6, 0}, {3, 1, 7, 0}, {0, 1, 5, 1}};
    int x = 700;
    for (const auto& c : cases) {
        CBeamChunkData* beam = result.AddBeam(0, 380, 380);
        ASSERT_NE(beam, nullptr);
        CLocStem stem;
        stem.stem = TRect32{x, 380, x + 3, 470};
        stem.AddHead(129, TRect32{x - 24, 462, x - 2, 476});
        stem.UpdateHeadBox();
        stem.direction = 1;
        stem.ends[0].left = c.left;
        stem.ends[0].right = c.right;
        localizer.CommitStem(result, stem, 0, beam, 0, 0);
        CStemChunk* chord = result.GetCurrentStem();
        ASSERT_NE(chord, nullptr);
        EXPECT_EQ(chord->GetDurationCode(), c.code) << c.left << "/" << c.right;
        EXPECT_EQ(chord->GetParam(CStemChunk::kParamHalfBeam), c.halfBeam) << c.left << "/" << c.right;
        EXPECT_EQ(stem.committed, 1);
        x += 200;
    }
}

// The marks found at a stem go with its chord: each pair of bits writes its byte of the articulation record
// (255 above, 1 below; a down-bow's 255 wins over an up-bow's 254), the fermata bits the chord's fermata,
// and a stem without marks keeps the record's defaults.
TEST(LocMgr, StemMarksBecomeTheChordsArticulationsAndFermata)
{
    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
    beginLocMgrPage(result, 1);
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    ASSERT_TRUE(result.SelectStave(0, 0));
    const struct
    {
        std::uint32_t marks;
        int byte;
        int value;
        int fermata;
    } cases[] = {
        {0, 0, 0, 0},
        {kMarkStaccatoAbove, 0, 255, 0},
        {kMarkStaccatoBelow, 0, 1, 0},
        {kMarkAccentAbove, 1, 255, 0},
        {kMarkStrongAccentBelow, 2, 1, 0},
        {kMarkTenutoBelow | kMarkFermataAbove, 4, 1, -1},
        {kMarkInvertedMordentAbove, 5, 255, 0},
        {kMarkMordentBelow, 6, 1, 0},
        {kMarkUpBow, CArticulationSet::kBowing, 254, 0},
        {kMarkUpBow | kMarkDownBow, CArticulationSet::kBowing, 255, 0},
        {kMarkFermataBelow, 0, 0, 1},
    };
    int x = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        CLocStem stem;
        stem.stem = TRect32{x, 380, x + 3, 470};
        stem.AddHead(129, TRect32{x - 24, 462, x - 2, 476});
        stem.UpdateHeadBox();
        stem.direction = 1;
        stem.markFlags = c.marks;
        localizer.CommitStem(result, stem, 0, nullptr, 0, 0);
        const CStemChunk* chord = result.GetCurrentStem();
        ASSERT_NE(chord, nullptr);
        CArticulationSet expected;
        if (c.value != 0)
            expected.Set(c.byte, std::uint8_t(c.value));
        EXPECT_EQ(chord->GetArticulations(), expected);
        EXPECT_EQ(chord->GetFermata(), c.fermata);
        x += 150;
    }
}

namespace {

// The notes of a small engraved page's stave, chord by chord in the stave's order, as pitch, duration code
// and dots.
std::vector<std::tuple<int, int, int>> staffNotes(const CRecogPageResult& result, int staff)
{
    std::vector<std::tuple<int, int, int>> notes;
    for (const CStemChunk* chord : vl::test::staffChords(result, staff))
        for (const CNoteChunk* note : chord->GetNotes())
            notes.emplace_back(note->GetMidiPitch(false), chord->GetDurationCode(), chord->GetDots());
    return notes;
}

std::vector<std::tuple<int, int, int>> engravedNotes(const char* page)
{
    CRecogPageResult result{nullptr, 0};
    if (!vl::test::recognizeEngravedPage(page, result))
        return {};
    return staffNotes(result, 0);
}

// The rests of each staff of a small engraved page, in the staff's order, as duration code and dots.
std::vector<std::vector<std::pair<int, int>>> engravedRests(const char* page, int staves)
{
    std::vector<std::vector<std::pair<int, int>>> rests(static_cast<std::size_t>(staves));
    CRecogPageResult result{nullptr, 0};
    if (!vl::test::recognizeEngravedPage(page, result))
        return rests;
    for (int staff = 0; staff < staves; ++staff)
        for (const CVerticalEventChunk* event : vl::test::staffEvents(result, staff))
            for (const CDurationChunk* e = event->GetNextVoiceChunk(nullptr); e;
                 e = event->GetNextVoiceChunk(e))
                if (dynamic_cast<const CRestChunk*>(e))
                    rests[std::size_t(staff)].emplace_back(e->GetDurationCode(), e->GetDots());
    return rests;
}

} // namespace

// Pages strewn with dirt, cut from engraved pages: a rest's dot stands on the middle of a space and is as
// large as a head's. A speck beside a MuseScore eighth rest, off that middle, gives it no dot
// (dirt-beside-rests-musescore.tif); LilyPond's dotted quarter rests among the specks keep theirs, and the
// plain quarter rest of the other voice beside one stays plain (dotted-rests-among-dirt.tif). LilyPond sets
// a dotted quarter rest's dot in the column of the other voice's dots, three quarters of a space past the
// rest's ink (dotted-rests-past-the-sign.tif, cut from a page): it is the rest's, on a clean 14-pt system
// too (dotted-quarter-rest-14pt-lilypond.tif).
TEST(LocMgr, RestDotsStandOnASpacesMiddle)
{
    struct Case
    {
        const char* page;
        std::vector<std::vector<std::pair<int, int>>> rests; // per staff, duration code and dots
    };
    const Case cases[] = {
        {"dirt-beside-rests-musescore.tif", {{}, {{5, 0}, {4, 0}}}},
        {"dotted-rests-among-dirt.tif", {{{4, 1}}, {{4, 0}, {4, 1}}}},
        {"dotted-quarter-rest-14pt-lilypond.tif", {{}, {{4, 1}}}},
        {"dotted-rests-past-the-sign.tif", {{{5, 0}, {4, 1}}, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engravedRests(c.page, int(c.rests.size())), c.rests) << c.page;
}

// LilyPond sets the dot of a flagged stem up past the flag's tail where the tail hangs down to the head
// (dots-past-flags.ly): dotted eighths keep their dot; a sixteenth's flag with a rest close behind it takes
// none of the rest's ink as a dot.
TEST(LocMgr, HeadDotsStandPastAHangingFlagAndStopAtARest)
{
    const std::vector<std::tuple<int, int, int>> expected{
        {67, 5, 1}, {69, 6, 0}, {65, 5, 1}, {64, 6, 0}, {67, 6, 0}, {67, 5, 1},
        {71, 5, 0}, {69, 6, 0}, {65, 6, 0}, {64, 5, 1}, {67, 5, 1}, {69, 5, 1}};
    EXPECT_EQ(engravedNotes("dots-past-flags.tif"), expected);
}

// Two voices a second apart, the lower head set right of the upper (dots-beside-second.ly): the dots of both
// stand past the right head, each in its own space; the upper voice's dotted quarter keeps its dot, and its
// plain quarter takes none from the lower voice's dot.
TEST(LocMgr, DotsPastTheOtherVoicesHeadAtASecond)
{
    const std::vector<std::tuple<int, int, int>> expected{
        {71, 4, 1}, {69, 4, 1}, {65, 4, 1}, {71, 5, 0}, {72, 5, 0}, {76, 5, 0},
        {71, 4, 0}, {69, 4, 1}, {72, 5, 0}, {71, 4, 1}, {69, 4, 1}};
    EXPECT_EQ(engravedNotes("dots-beside-second.tif"), expected);
}

// Two voices on one note, a plain quarter stem down and a dotted quarter stem up set right of it (a system cut
// from a LilyPond page, unison-dotted-beside-plain.tif): the dot past the right head is that voice's alone.
TEST(LocMgr, AUnisonsDotIsTheRightHeadsAlone)
{
    const std::vector<std::tuple<int, int, int>> notes = engravedNotes("unison-dotted-beside-plain.tif");
    const std::vector<std::tuple<int, int, int>> expected{{48, 4, 0}, {48, 4, 1}};
    ASSERT_GE(notes.size(), expected.size());
    const std::vector<std::tuple<int, int, int>> first(notes.begin(), notes.begin() + 2);
    EXPECT_EQ(first, expected);
}

// Two voices' dotted quarters a second apart, the upper one tied on, as MuseScore sets them (staves cut from
// one of its pages): the tie starts at the upper dot, across its top in the first stave and through its
// middle in the second. Both notes keep their dots.
TEST(LocMgr, DotsThatATieTouchesStayDots)
{
    struct Case
    {
        const char* page;
        std::vector<std::tuple<int, int, int>> first; // the stave's first two chords, lower pitch first
    };
    const Case cases[] = {
        {"dots-under-ties-musescore.tif", {{68, 4, 1}, {70, 4, 1}}},
        {"dots-in-ties-musescore.tif", {{68, 4, 1}, {73, 4, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::tuple<int, int, int>> notes = engravedNotes(c.page);
        ASSERT_GE(notes.size(), 2u) << c.page;
        std::vector<std::tuple<int, int, int>> first(notes.begin(), notes.begin() + 2);
        std::sort(first.begin(), first.end());
        EXPECT_EQ(first, c.first) << c.page;
    }
}

// A stave of a MuseScore page with specks of dirt over it (dirt-beside-heads-musescore.tif): the specks
// right of four heads, off the middle of the heads' spaces or too small for a dot, give none of them a dot;
// the stave reads as its clean print does.
TEST(LocMgr, SpecksBesideHeadsAreNoDots)
{
    const std::vector<std::tuple<int, int, int>> expected{{74, 4, 0}, {76, 4, 0}, {77, 3, 0}, {76, 3, 0},
                                                          {79, 4, 0}, {76, 4, 0}, {74, 3, 0}, {71, 3, 0},
                                                          {72, 3, 0}, {74, 4, 0}, {77, 4, 0}};
    EXPECT_EQ(engravedNotes("dirt-beside-heads-musescore.tif"), expected);
}

// A system of a MuseScore page scanned at 150 dpi (musescore-150dpi-dotted-eighth.tif), enlarged to the
// stages' scale as every page is: the thresholding took the dots' rims, and the dotted quarter and the
// dotted eighth of the lower stave keep their dots all the same; no other chord there takes one.
TEST(LocMgr, DotsOfAPageEnlargedFromALowResolution)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeDataPage("dots/musescore-150dpi-dotted-eighth.tif", result, false, true));
    const std::vector<std::tuple<int, int, int>> notes = staffNotes(result, 1);
    const auto dotted = [&](int code) {
        return std::count_if(notes.begin(), notes.end(), [&](const auto& note) {
            return std::get<1>(note) == code && std::get<2>(note) == 1;
        });
    };
    EXPECT_EQ(dotted(4), 1) << "the dotted quarter";
    EXPECT_EQ(dotted(5), 1) << "the dotted eighth after the grace note";
    EXPECT_EQ(
        std::count_if(notes.begin(), notes.end(), [](const auto& note) { return std::get<2>(note) > 0; }), 2);
}
