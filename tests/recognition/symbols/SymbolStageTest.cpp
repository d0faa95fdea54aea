// The symbol stage: its pass order through a recording localizer, cancelling at every step, index errors
// that fail the page, the neighbour rule and the head size word, staves without barlines, the ossia
// pass's full block, and whole corpus pages recognized through the page recognizer.
#include "recognition/symbols/SymbolStage.h"
#include "host/ProgressSink.h"
#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SignatureChanges.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPen>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records every pass in order; gives start clefs from a table; can throw from the stem examination.
class RecordingLocalizer : public CPageLocalizer
{
public:
    explicit RecordingLocalizer(CPageRecognizer& recognizer) : CPageLocalizer(recognizer) {}
    std::vector<std::string> passes;
    // Indexed by stave; a stave past the end or with kind 0 gets no clef. The default empty list
    // therefore finds none, and recognizeCorpus fills it from the truth with 0 for tablature.
    std::vector<int> clefKinds;
    bool throwBadNum = false;
    // Counted apart from the pass list: TestOssiaMeasure does not call note, so ossia tests leave
    // no trace in the recorded order.
    int ossiaTests = 0;
    // What the managers held at the commit.
    int committedKeys = -1, committedTimes = -1;
    // These copies are taken in CommitAll, so a test can still read them after the stage has
    // called ResetPage.
    std::vector<TKeySignRecord> keysSeen;
    std::vector<TTimeSignRecord> timesSeen;
    std::vector<TStemlessHead> headsSeen;
    // One entry per stem store, pushed at the commit; it stays empty on a page that never commits.
    std::vector<int> stemCounts;
    // The right x of the last measure zone of each stave.
    std::map<int, int> lastZoneRight;
    int resets = 0;

    // Repeats in a row collapse to one entry, so a pass run stave after stave shows once. Passes
    // that alternate stay apart: two staves that each search and then collect give "stem
    // candidates", "collect stems", "stem candidates", "collect stems".
    void note(const char* pass)
    {
        if (passes.empty() || passes.back() != pass)
            passes.push_back(pass);
    }
    // Stands in for the real clef search: the kind comes from clefKinds, the rectangle is
    // estimated from the page's runs. On a 0 return rect is left as the caller gave it.
    int LocateStaveStartClef(const TStaveRecord& record, int stave, TRect16& rect) override
    {
        note("clef");
        if (stave >= int(clefKinds.size()) || clefKinds[std::size_t(stave)] == 0)
            return 0;
        // The estimate leaves out rows near the lines: a thick-line record must not hide every row.
        TStaveRecord thin = record;
        // Works on a copy, so the block's record keeps its thickness. The cap is a sixth of the
        // line distance but at least 2: with distance 20 a thickness of 5 becomes 3, with distance
        // 9 it becomes 2.
        thin.lineThickness = std::min(record.lineThickness, std::max(record.lineDistance / 6, 2));
        rect = vl::test::signs::clefBoxEstimate(Recognizer().GetRunLengthImage(), thin);
        return clefKinds[std::size_t(stave)];
    }
    // Only counts the call; the base class still decides whether the measure is an ossia.
    bool TestOssiaMeasure(const TStaveRefs& s, const std::int16_t* z, int stave) override
    {
        ++ossiaTests;
        return CPageLocalizer::TestOssiaMeasure(s, z, stave);
    }
    void ScanFreeSymbols(TRecogPageJob& j, TStaveBlock& b, IProgressSink* p) override
    {
        note("free symbols");
        CPageLocalizer::ScanFreeSymbols(j, b, p);
    }
    void FindMeasureStemCandidates(const TStaveRefs& s, std::int16_t* const* b, const std::int16_t* z,
                                   int stave) override
    {
        note("stem candidates");
        // Each call for a stave overwrites the entry, so what remains is the right x of the
        // measure searched last.
        lastZoneRight[stave] = z[kZoneOn + 2];
        CPageLocalizer::FindMeasureStemCandidates(s, b, z, stave);
    }
    void CollectStemCandidates(int stave, std::int16_t* const* b) override
    {
        note("collect stems");
        CPageLocalizer::CollectStemCandidates(stave, b);
    }
    // Records its turn without calling the base class, so stems stay in the stores they were
    // collected into. The other one-line overrides below work the same way: their pass shows in
    // the order but has no effect on the page or the managers.
    void MoveStemsToNeighbourStaves() override { note("move stems"); }
    void ExamineStems() override
    {
        // Noted before the throw, so a failed page still shows that the examination was reached.
        note("examine stems");
        if (throwBadNum)
            throw CLocExc_BadNumStave(64);
        CPageLocalizer::ExamineStems();
    }
    void LocateBeams() override { note("beams"); }
    void RecognizeHeads() override
    {
        note("heads");
        CPageLocalizer::RecognizeHeads();
    }
    void LocateBeamedNotes() override { note("beamed notes"); }
    void LocateGraceNotes() override { note("grace notes"); }
    void ReadTablature(TRecogPageJob&, TStaveBlock&, IProgressSink*) override { note("tablature"); }
    void FindOttavaLines(TRecogPageJob&, TStaveBlock&, IProgressSink*) override { note("ottava"); }
    // With the base class left out, this pass wipes nothing, and the second free symbol scan reads
    // the page unerased. ErasingKeepsTheStaffLines uses the program's own localizer for that
    // reason.
    void EraseRecognizedSymbols(TRecogPageJob&, TStaveBlock&) override { note("erase"); }
    void ScanFreeSymbolsAgain(TRecogPageJob& j, TStaveBlock& b, IProgressSink* p) override
    {
        note("free again");
        CPageLocalizer::ScanFreeSymbolsAgain(j, b, p);
    }
    void LocateSpanners(TRecogPageJob&, TStaveBlock&, std::int16_t* const*) override { note("spanners"); }
    void DropDynamicsInsideWords(CTextRecognizer&) override { note("dynamics in words"); }
    // The managers are read before the base class commits and before the stage resets the
    // localizer. If this never runs, committedKeys and committedTimes keep their -1, which is how
    // the tests tell "nothing committed" from "committed with no keys".
    void CommitAll(CRecogPageResult& result) override
    {
        note("commit");
        committedKeys = keys.Count();
        committedTimes = times.Count();
        for (int i = 0; i < keys.Count(); ++i)
            keysSeen.push_back(keys.At(i));
        for (int i = 0; i < times.Count(); ++i)
            timesSeen.push_back(times.At(i));
        headsSeen = stemlessHeads;
        for (int s = 0; s < StemStoreCount(); ++s)
            stemCounts.push_back(GetStemStore(s).Count());
        CPageLocalizer::CommitAll(result);
    }
    void ResetPage() override
    {
        note("reset");
        // Counted here because note would merge two resets in a row into one entry.
        ++resets;
        CPageLocalizer::ResetPage();
    }
};

// Counts steps; cancels once `cancelAt` steps were made (0: never).
class CancellingProgress : public IProgressSink
{
public:
    int steps = 0, stages = 0, ends = 0, cancelAt = 0;
    void BeginStage(int) override { ++stages; }
    void Step(int n) override { steps += n; }
    void EndStage() override { ++ends; }
    void SetStatusText(const CString&) override {}
    void SetStatusTextId(UINT) override {}
    CString GetStatusText() const override { return CString(); }
    // Compares with >= because Step may add more than one at a time and jump past cancelAt. Once
    // true it stays true, since steps only grow.
    BOOL IsCancelled() const override { return cancelAt > 0 && steps >= cancelAt; }
};

// A drawn page with two staves (no barlines) prepared for the stage.
struct DrawnStage
{
    vl::test::DrawnPage page{900, 400};
    CPageRecognizer recognizer;
    // Borrowed: the recognizer owns the localizer after SetLocalizer, so the pointer is good for
    // as long as this struct lives.
    RecordingLocalizer* localizer = nullptr;
    TStaveBlock block;
    // Sized for the largest block, not for the staves drawn, because the full block test fills
    // every entry up to kMaxStaves.
    std::unique_ptr<TBarlineList[]> table = std::make_unique<TBarlineList[]>(kMaxStaves);
    CRecogPageResult result{nullptr, 0};
    TRecogPageJob job;

    // Staves start at y 60 and 210 with 14 pixels between lines, so the second ends near 266. A
    // third would run from 360 to about 416, past the page height of 400; give the page more
    // height before asking for more than two.
    explicit DrawnStage(int staves = 2)
    {
        std::vector<std::vector<int>> rows;
        for (int s = 0; s < staves; ++s)
            rows.push_back(page.stave(40, 860, 60 + 150 * s, 14, 2));
        // Comes after the staves are drawn, because the recognizer is prepared from the finished
        // page.
        vl::test::prepare(recognizer, page, 300);
        auto owned = std::make_unique<RecordingLocalizer>(recognizer);
        // Taken before the move, which leaves owned empty.
        localizer = owned.get();
        recognizer.SetLocalizer(std::move(owned));
        block.count = staves;
        for (int s = 0; s < staves; ++s) {
            block.records[s] = vl::test::staveFromRows(rows[std::size_t(s)], 40, 860);
            vl::test::setNoBarlines(table[std::size_t(s)]);
        }
    }
    // Progress may be null: the stage then runs without reporting steps and cannot be cancelled.
    int run(IProgressSink* progress = nullptr)
    {
        return RecognizeSigns(recognizer, *localizer, block, table.get(), job, progress, result);
    }
};

} // namespace

TEST(SymbolStage, PassesRunInTheirOrderAndTheLocalizerIsResetAtTheEnd)
{
    DrawnStage stage;
    CancellingProgress progress;
    EXPECT_EQ(stage.run(&progress), 1);
    // The two staves' clef searches follow each other and merge into one entry, while the stem
    // search and collection alternate by stave and so appear twice.
    const std::vector<std::string> expected = {
        "clef",          "free symbols", "stem candidates",   "collect stems", "stem candidates",
        "collect stems", "move stems",   "examine stems",     "beams",         "heads",
        "beamed notes",  "grace notes",  "tablature",         "ottava",        "erase",
        "free again",    "spanners",     "dynamics in words", "commit",        "reset"};
    EXPECT_EQ(stage.localizer->passes, expected);
    // The whole step count is made on a full run. CancelAtAnyStepCommitsNothingAndResets relies on
    // this total for the range of its loop.
    EXPECT_EQ(progress.steps, kSignStageSteps);
    EXPECT_EQ(progress.stages, 1);
    EXPECT_EQ(progress.ends, 1);
    // A stave without barlines ends in a measure that closes at its right end.
    ASSERT_EQ(stage.localizer->lastZoneRight.size(), 2u);
    // The drawn staves end at x 860; the last zone may close up to two page units and one pixel
    // before that.
    for (const auto& [stave, right] : stage.localizer->lastZoneRight)
        EXPECT_GE(right, 860 - 2 * stage.recognizer.GetPageUnit() - 1) << stave;
}

TEST(SymbolStage, CancelAtAnyStepCommitsNothingAndResets)
{
    // Stops short of kSignStageSteps, as that count is the one a complete run reaches. Each value
    // gets a new DrawnStage, since a run changes the localizer, the result and the counters.
    for (int at = 1; at < kSignStageSteps; ++at) {
        DrawnStage stage;
        CancellingProgress progress;
        progress.cancelAt = at;
        EXPECT_EQ(stage.run(&progress), 0) << at;
        // Still the initial -1, so CommitAll was never entered.
        EXPECT_EQ(stage.localizer->committedKeys, -1) << at;
        EXPECT_EQ(stage.localizer->resets, 1) << at;
        // BeginStage must be matched by EndStage on the cancelled path too, or the sink would be
        // left with an open stage.
        EXPECT_EQ(progress.ends, 1) << at;
    }
}

TEST(SymbolStage, NoStavesGivesZeroAndAnIndexErrorFailsThePageAfterTheReset)
{
    DrawnStage empty;
    // With no staves the stage returns before its first pass, so not even the reset is recorded.
    empty.block.count = 0;
    EXPECT_EQ(empty.run(), 0);
    EXPECT_TRUE(empty.localizer->passes.empty());

    DrawnStage stage;
    // The exception leaves ExamineStems in the middle of the pass order. The stage has to catch
    // it, return 0 and still reset, without passing through the commit.
    stage.localizer->throwBadNum = true;
    EXPECT_EQ(stage.run(), 0);
    EXPECT_EQ(stage.localizer->committedKeys, -1);
    ASSERT_FALSE(stage.localizer->passes.empty());
    EXPECT_EQ(stage.localizer->passes.back(), "reset");
}

TEST(SymbolStage, NeighbourRule)
{
    struct Case
    {
        const char* what;
        // One entry per stave, top to bottom; both lists must have the same length, as the loop
        // takes the block's count from ossia and indexes split with it.
        std::vector<int> ossia, split;
        // The stave asked about and its expected neighbours as block indexes, -1 where there is
        // none.
        int stave, above, below;
    };
    // Short names for the split flags: L and R are a left and a right part, LL the last of the
    // left parts and RF the first of the right ones.
    const int L = kSplitLeftPart, LL = kSplitLeftPart | kSplitLeftLast,
              RF = kSplitRightPart | kSplitRightFirst, R = kSplitRightPart;
    // In the first split case stave 3 begins the right parts, so its upper neighbour skips the
    // left parts 2 and 1 and is stave 0. In the second, stave 0 looks down past the right parts 1
    // and 2 and finds stave 3.
    const Case cases[] = {
        {"plain staves", {0, 0, 0}, {0, 0, 0}, 1, 0, 2},
        {"first and last have none", {0, 0}, {0, 0}, 0, -1, 1},
        {"last has none below", {0, 0}, {0, 0}, 1, 0, -1},
        {"an ossia above is passed over", {0, 1, 0}, {0, 0, 0}, 2, 0, -1},
        {"an ossia below is passed over", {0, 1, 0}, {0, 0, 0}, 0, -1, 2},
        {"below a left part: above that part", {0, 0, 0, 0, 0}, {0, L, LL, RF, 0}, 3, 0, 4},
        {"above a right part: below that part", {0, 0, 0, 0}, {0, RF, R, 0}, 0, -1, 3},
    };
    for (const Case& c : cases) {
        TStaveBlock block;
        block.count = int(c.ossia.size());
        for (int s = 0; s < block.count; ++s) {
            block.records[s].ossiaMark = c.ossia[std::size_t(s)];
            block.records[s].splitFlags = c.split[std::size_t(s)];
        }
        EXPECT_EQ(StaveAbove(block, c.stave), c.above) << c.what;
        EXPECT_EQ(StaveBelow(block, c.stave), c.below) << c.what;
        // SetStaveContext must store the same answers in the block as the two functions return,
        // along with the index itself.
        SetStaveContext(block, c.stave);
        EXPECT_EQ(block.currentIndex, c.stave) << c.what;
        EXPECT_EQ(block.staveAbove, c.above) << c.what;
        EXPECT_EQ(block.staveBelow, c.below) << c.what;
    }
}

TEST(SymbolStage, HeadSizeWord)
{
    struct Case
    {
        std::vector<int> rows;
        // Expected halves of the result: high is the part above the low eight bits, low is those
        // eight bits.
        int distance, high, low;
    };
    // With three or more lines the size comes from the stave height h: high is (h+2)/4 + (h+8)/16
    // and low is (h+2)/4 + (h+16)/32, each division truncated. For h 80 that is 20+5 = 25 and 20+3
    // = 23. With one or two lines it comes from the line distance instead: 14 gives 18 and 21.
    const Case cases[] = {
        {{100, 120, 140, 160, 180}, 20, (82 / 4) + (88 / 16), (82 / 4) + (96 / 32)}, // h 80: 25, 23
        {{100, 110, 120, 130, 140}, 10, 10 + 3, 10 + 1},                             // h 40
        {{100, 114, 128}, 14, 7 + 2, 7 + 1},                                         // three lines: h 28
        {{100}, 14, 4 + 14, 14 + 7},                                                 // one line: d
        {{100, 114}, 14, 4 + 14, 14 + 7},                                            // two lines: d
    };
    for (const Case& c : cases) {
        TStaveBlock block;
        block.count = 1;
        block.records[0] = vl::test::staveFromRows(c.rows, 10, 500);
        // Set by hand because a single row has no distance to derive; the one-line case depends on
        // this value.
        block.records[0].lineDistance = c.distance;
        const int word = HeadSizeWord(block, 0);
        EXPECT_EQ(word >> 8, c.high) << c.rows.size() << " lines, d " << c.distance;
        EXPECT_EQ(word & 0xff, c.low) << c.rows.size() << " lines, d " << c.distance;
    }
    // An index with no stave behind it, past the count or negative, gives 0 instead of reading a
    // record.
    TStaveBlock block;
    EXPECT_EQ(HeadSizeWord(block, 0), 0);
    EXPECT_EQ(HeadSizeWord(block, -1), 0);
}

TEST(SymbolStage, OssiaPassTestsEveryMeasureButNeverOnAFullBlock)
{
    DrawnStage stage;
    // Returns the number of ossias, none on these plain staves. A stave without barlines still
    // counts as one measure, so each of the two is tested once.
    EXPECT_EQ(LocateOssias(stage.recognizer, *stage.localizer, stage.block, stage.table.get(), nullptr), 0);
    EXPECT_EQ(stage.localizer->ossiaTests, 2); // one measure per stave
    // The list of a stave without barlines is as it was.
    EXPECT_EQ(BarlineCount(stage.table[0]), 1);

    DrawnStage full;
    // Fills the block to its limit with copies of the second stave, each with its own barline
    // entry. Zero tests afterwards show that the limit is checked before any measure is examined.
    full.block.count = kMaxStaves;
    for (int s = 2; s < kMaxStaves; ++s) {
        full.block.records[s] = full.block.records[1];
        vl::test::setNoBarlines(full.table[std::size_t(s)]);
    }
    LocateOssias(full.recognizer, *full.localizer, full.block, full.table.get(), nullptr);
    EXPECT_EQ(full.localizer->ossiaTests, 0);
    EXPECT_EQ(full.block.count, kMaxStaves);
}

namespace {

// Counts scale steps from C of octave 0, seven to the octave, and ignores accidentals: C4 is 28,
// E4 is 30, B4 is 34.
int diatonicOf(const QJsonObject& pitch)
{
    static const QString steps = "CDEFGAB";
    return pitch["octave"].toInt() * 7 + int(steps.indexOf(pitch["step"].toString()));
}

// The diatonic number of a clef's bottom line.
int bottomLineOf(int clefKind)
{
    // On the scale of diatonicOf: kind 1 gives 30 (E4), kind 2 gives 18 (G2), kind 4 gives 24 (F3)
    // and kind 7 gives 23 (E3). An unknown kind gives 0, which puts its heads far below written
    // pitches, so they count as found but hardly ever as right.
    switch (clefKind) {
    case 1:
        return 4 * 7 + 2;
    case 2:
        return 2 * 7 + 4;
    case 4:
        return 3 * 7 + 3;
    case 7:
        return 3 * 7 + 2;
    default:
        return 0;
    }
}

// Truth is what the page holds, found what the stage reported, right the overlap. Both ratios are
// 1.0 when there is nothing to divide by, so a run over no pages would look perfect; the corpus
// tests assert that pages is above 0 before they read them.
struct SymbolStageTally
{
    int truth = 0, found = 0, right = 0;
    double recall() const { return truth ? double(right) / truth : 1.0; }
    double precision() const { return found ? double(right) / found : 1.0; }
};

struct CorpusFigures
{
    SymbolStageTally keys, times, heads;
    // Pages whose image loaded, those the recognizer accepted, those that reached the stage at
    // all, and those that committed and then ended with the reset.
    int pages = 0, recognized = 0, staged = 0, passOrderRight = 0;
};

// Every page of the corpus through the page recognizer; the clefs come from the truth until clefs are
// recognized. Keys per stave and times per system at the line starts, whole-note heads with pitch.
CorpusFigures recognizeCorpus(bool degraded)
{
    using namespace vl::test::signs;
    CorpusFigures figures;
    for (const auto& page : vl::test::staff_truth::corpusPages(degraded)) {
        // Takes the .tif images only and leaves out the ones with .grey in their name.
        if (page.image.find(".tif") == std::string::npos || page.image.find(".grey") != std::string::npos)
            continue;
        const std::vector<StaveTruth> staves = readStaves(page.dir + "/" + page.json);
        const QJsonObject json = vl::test::staff_truth::readJson(page.dir + "/" + page.json);
        // One map per stave in document order, from diatonic number to how many whole notes have
        // it. The index has to agree with staves and with the stave number of a found head.
        std::vector<std::map<int, int>> wholes;
        for (const QJsonValue& system : json["systems"].toArray())
            for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
                std::map<int, int> pitches;
                for (const QJsonValue& measure : staff.toObject()["measures"].toArray())
                    for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                        const QJsonObject e = event.toObject();
                        if (!e["rest"].toBool() && e["type"].toString() == "whole")
                            ++pitches[diatonicOf(e["pitch"].toObject())];
                    }
                wholes.push_back(pitches);
            }
        RasterImage* image = vl::test::loadPage(page.dir + "/" + page.image);
        // An image that does not load is passed over before pages is raised, so it does not count
        // as a failed recognition.
        if (!image)
            continue;
        ++figures.pages;
        // Declared before the recognizer, which holds its address, so it is destroyed after it.
        vl::test::RecordingQuestions questions;
        CPageRecognizer recognizer(&questions);
        auto owned = std::make_unique<RecordingLocalizer>(recognizer);
        // Taken before the move; the object itself stays put and belongs to the recognizer until
        // the end of this round of the loop.
        RecordingLocalizer& localizer = *owned;
        for (const StaveTruth& s : staves)
            localizer.clefKinds.push_back(s.tablature ? 0 : s.clefKind);
        recognizer.SetLocalizer(std::move(owned));
        TRecogPageJob job;
        const bool ok = vl::test::recognizeImage(recognizer, image, job);
        // The image can go now: everything read below was copied into the localizer at the commit.
        DeleteImage(image);
        figures.recognized += ok;
        figures.staged += !localizer.passes.empty();
        figures.passOrderRight +=
            !localizer.passes.empty() && localizer.passes.back() == "reset" &&
            std::find(localizer.passes.begin(), localizer.passes.end(), "commit") != localizer.passes.end();
        // Staves are matched to the truth by index only when the finder found as many.
        const TStaveBlock* block = recognizer.GetStaveBlock();
        (void)block;
        // A page with more stem stores than the truth has staves is left out of the signature and
        // head figures, though it stays in the page counts above.
        const bool matched = localizer.stemCounts.size() <= staves.size();
        if (!ok || !matched)
            continue;
        // Keys at the line starts: the leftmost key record of each stave.
        std::map<int, int> startKey;
        std::map<int, int> startLeft;
        for (const TKeySignRecord& k : localizer.keysSeen) {
            if (k.stave >= int(staves.size()))
                continue;
            const StaveTruth& t = staves[std::size_t(k.stave)];
            // One staff space, taken as a quarter of the stave's height. With rows from 100 to 180
            // it is 20, so a key may start up to 240 pixels right of the stave's left end and
            // still count as the line's opening key; later ones are key changes.
            const int ld = int((t.rows.back() - t.rows.front()) / 4);
            if (k.rect.left > t.left + 12 * ld)
                continue;
            if (!startLeft.count(k.stave) || k.rect.left < startLeft[k.stave]) {
                startLeft[k.stave] = k.rect.left;
                // Coded as in the truth: the count in the low byte, 0x100 for sharps or 0x200 for
                // flats above it. Three sharps are 0x103, two flats 0x202, and 0 means no key.
                startKey[k.stave] = k.count + (k.flats ? 0x200 : 0x100);
            }
        }
        for (std::size_t s = 0; s < staves.size(); ++s) {
            if (staves[s].tablature || staves[s].clefKind == 0)
                continue;
            const int got = startKey.count(int(s)) ? startKey[int(s)] : 0;
            // A key reported where the truth has none raises found alone and lowers precision; a
            // wrong key on a stave that has one lowers both ratios.
            figures.keys.truth += staves[s].key != 0;
            figures.keys.found += got != 0;
            figures.keys.right += got != 0 && got == staves[s].key;
        }
        // Times at the line starts: the record made for each system's first stave.
        std::map<int, int> systemTime;
        for (const TTimeSignRecord& t : localizer.timesSeen) {
            if (t.stave >= int(staves.size()))
                continue;
            const StaveTruth& truth = staves[std::size_t(t.stave)];
            const int ld = int((truth.rows.back() - truth.rows.front()) / 4);
            // The reach is 16 spaces against the keys' 12, since a time signature stands after the
            // key. The first record within reach settles the system and later ones are ignored.
            if (t.rect.left > truth.left + 16 * ld || systemTime.count(truth.system))
                continue;
            // Packed for one comparison with the truth: 3/4 becomes 3 * 256 + 4 = 772. Without a
            // numerator the denominator field stands alone.
            systemTime[truth.system] = t.numerator ? (t.numerator << 8) + t.denominator : t.denominator;
        }
        // Keyed by system, so a time printed on every stave of a system counts once.
        std::map<int, int> truthTime;
        for (const StaveTruth& s : staves)
            if (s.timeShown && !s.tablature)
                truthTime[s.system] = s.time;
        // The count test must come before the subscript: operator[] would add an entry for a
        // system without a time, and the size read just below as found would grow with it.
        for (const auto& [system, time] : truthTime)
            figures.times.truth += 1,
                figures.times.right += systemTime.count(system) && systemTime[system] == time;
        figures.times.found += int(systemTime.size());
        // Whole-note heads with pitch.
        for (std::size_t s = 0; s < staves.size() && s < wholes.size(); ++s)
            for (const auto& [p, n] : wholes[s])
                figures.heads.truth += n;
        for (const TStemlessHead& h : localizer.headsSeen) {
            if (h.stave >= int(staves.size()))
                continue;
            ++figures.heads.found;
            auto& truth = wholes[std::size_t(h.stave)];
            // Position 128 is the bottom line and each step up adds one. Under clef kind 1 a head
            // at 132 is 30 + 4 = 34, the B4 of the middle line.
            const int pitch = bottomLineOf(staves[std::size_t(h.stave)].clefKind) + h.position - 128;
            auto it = truth.find(pitch);
            if (it != truth.end() && it->second > 0) {
                // Each written note can be matched once, so a second head reported at the same
                // pitch counts as found but not as right.
                --it->second;
                ++figures.heads.right;
            }
        }
    }
    std::printf("%s pages through the recognizer: %d of %d recognized; keys per stave recall %.3f precision "
                "%.3f (%d of %d, %d found); time per system recall %.3f precision %.3f (%d of %d, %d found); "
                "whole-note heads with pitch recall %.3f precision %.3f (%d of %d, %d found)\n",
                degraded ? "degraded" : "clean", figures.recognized, figures.pages, figures.keys.recall(),
                figures.keys.precision(), figures.keys.right, figures.keys.truth, figures.keys.found,
                figures.times.recall(), figures.times.precision(), figures.times.right, figures.times.truth,
                figures.times.found, figures.heads.recall(), figures.heads.precision(), figures.heads.right,
                figures.heads.truth, figures.heads.found);
    return figures;
}

} // namespace

TEST(SymbolStageCorpus, CleanPagesRunTheStageAndFindTheirSignatures)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    const CorpusFigures f = recognizeCorpus(false);
    // Must stop the test here: with no pages the recalls and precisions below would all be 1.0 and
    // pass.
    ASSERT_GT(f.pages, 0);
    EXPECT_EQ(f.recognized, f.pages);
    EXPECT_EQ(f.passOrderRight, f.pages);
    // Limits are set for keys and times; the whole-note heads are only printed by recognizeCorpus.
    EXPECT_GE(f.keys.recall(), 0.95);
    EXPECT_GE(f.keys.precision(), 0.95);
    EXPECT_GE(f.times.recall(), 0.95);
    EXPECT_GE(f.times.precision(), 0.95);
}

TEST(SymbolStageCorpus, DegradedPagesAreMeasured)
{
    if (vl::test::omrDir().empty())
        GTEST_SKIP() << "no corpus";
    const CorpusFigures f = recognizeCorpus(true);
    ASSERT_GT(f.pages, 0);
    // Pages whose barlines fail end before the stage; every page that reached it ran it whole.
    EXPECT_GT(f.staged, 0);
    // Compared with staged, not with pages, because a page may end before the stage. No limits are
    // set on the recalls here.
    EXPECT_EQ(f.passOrderRight, f.staged);
}

// A corpus page through the whole stage with the program's localizer: the erasing step wipes the clefs,
// signatures and barlines it found but keeps the staff lines (erased-page.png in the build's bin folder
// shows the page as the later passes see it).
TEST(SymbolStageCorpus, ErasingKeepsTheStaffLines)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    const std::string page = dir + "/dev-l3-001/page-1";
    RasterImage* image = vl::test::loadPage(page + ".tif");
    ASSERT_NE(image, nullptr);
    const int width = GetImageWidth(image), height = GetImageHeight(image);
    // One bit per pixel, the leftmost in the high bit, and a clear bit is ink. For x 10 this reads
    // byte 1 with mask 0x20. It reads the live image, so the same call gives the page before and
    // after the erasing.
    const auto inkOf = [&](int x, int y) { return (GetImageRow(image, y)[x >> 3] & (0x80 >> (x & 7))) == 0; };
    const std::vector<vl::test::signs::StaveTruth> staves = vl::test::signs::readStaves(page + ".json");
    ASSERT_FALSE(staves.empty());
    // The first stave's opening barline, between its first two lines.
    const int barY = int((staves[0].rows[0] + staves[0].rows[1]) / 2);
    // Counts ink over 17 columns around the stave's left end. The row lies midway between two
    // staff lines, so their ink does not add to the count.
    const auto barInk = [&] {
        int ink = 0;
        for (int x = staves[0].left - 8; x <= staves[0].left + 8; ++x)
            ink += inkOf(x, barY);
        return ink;
    };
    // Without ink here at the start, the zero expected after recognition would prove nothing.
    ASSERT_GT(barInk(), 0);
    vl::test::RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    TRecogPageJob job;
    ASSERT_TRUE(vl::test::recognizeImage(recognizer, image, job));
    // The job points at this very image, not at a copy, so what the stage erased can be seen
    // through inkOf.
    EXPECT_EQ(job.imageHeader, GetImageDib(image));
    QImage picture(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, inkOf(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    EXPECT_EQ(barInk(), 0);
    // Every staff line keeps its ink at a tenth, the middle and nine tenths of its length.
    int lines = 0, kept = 0;
    // Three samples per line: a stave from 100 to 1100 is looked at in x 200, 600 and 1000.
    for (const vl::test::signs::StaveTruth& s : staves)
        for (double row : s.rows)
            for (int x : {s.left + (s.right - s.left) / 10, (s.left + s.right) / 2,
                          s.right - (s.right - s.left) / 10}) {
                ++lines;
                // The truth's row may be fractional, so it is rounded, and ink one row above or
                // below also counts.
                const int y = int(row + 0.5);
                kept += inkOf(x, y) || inkOf(x, y - 1) || inkOf(x, y + 1);
            }
    EXPECT_EQ(kept, lines);
    EXPECT_TRUE(picture.save(QString::fromStdString(vl::test::programDir()) + "/erased-page.png"));
    // The first system's start at full size, where clefs, keys and the opening barline stood.
    EXPECT_TRUE(picture.copy(0, 250, 900, 500)
                    .save(QString::fromStdString(vl::test::programDir()) + "/erased-page-start.png"));
    // Freed last, as inkOf reads the image up to the line checks.
    DeleteImage(image);
}

namespace {

// Keeps what the managers and stem lists hold when the stage commits them.
class SnapshotLocalizer : public CPageLocalizer
{
public:
    explicit SnapshotLocalizer(CPageRecognizer& recognizer) : CPageLocalizer(recognizer) {}
    // Filled in CommitAll and empty before it. Dynamics and both pedal managers share the marks
    // list.
    std::vector<TRect32> stems, heads, beamBoxes, restBoxes, marks;

    // Copies the boxes before handing on to the base class, while the stores and managers still
    // hold the page's symbols.
    void CommitAll(CRecogPageResult& result) override
    {
        for (int s = 0; s < StemStoreCount(); ++s)
            for (int i = 0; i < GetStemStore(s).Count(); ++i) {
                const CLocStem& stem = GetStemStore(s).At(i);
                stems.push_back(stem.stem);
                // The bound keeps the loop inside the heads array even if headCount is larger.
                for (int k = 0; k < std::min(stem.headCount, kMaxStemHeads); ++k)
                    heads.push_back(stem.heads[k].rect);
            }
        const auto boxesOf = [](const CLocMgr& manager, std::vector<TRect32>& boxes) {
            for (int i = 0; i < manager.Count(); ++i)
                boxes.push_back(manager.Head(i).rect);
        };
        for (int i = 0; i < beams.BeamCount(); ++i) {
            const TLocBeamLine line = CLocMgrBeam::LineOf(beams.Beam(i));
            // A beam is kept as a sloping line with a thickness, so its box runs from the higher
            // end to the lower end plus the thickness. Ends at y 100 and 90 with thickness 8 give
            // 90 to 108; a thickness of 0 counts as 1 so that the box is not empty.
            beamBoxes.push_back(TRect32{line.x1, std::min(line.y1, line.y2), line.x2,
                                        std::max(line.y1, line.y2) + std::max(line.thickness, 1)});
        }
        boxesOf(rests, restBoxes);
        for (const CDynamicSymbol& mark : dynamics)
            boxesOf(mark, marks);
        boxesOf(pedalDown, marks);
        boxesOf(pedalRelease, marks);
        CPageLocalizer::CommitAll(result);
    }
};

} // namespace

// A corpus page through the whole stage: what it found, boxed over the page as it was scanned
// (symbol-stage-overlay.png in the build's bin folder: stems blue, heads red, beams green, rests orange,
// dynamics and pedal marks magenta; VELMORA_STAGE_OVERLAY_PAGE names another page image). Every kind is
// found, inside the page.
TEST(SymbolStageCorpus, OverlayOfWhatTheStageFound)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    // Replaces only the image. The corpus folder must still exist, since the skip above comes
    // first.
    const char* other = std::getenv("VELMORA_STAGE_OVERLAY_PAGE");
    RasterImage* image = vl::test::loadPage(other ? std::string(other) : dir + "/dev-l3-001/page-1.tif");
    ASSERT_NE(image, nullptr);
    const int width = GetImageWidth(image), height = GetImageHeight(image);
    // The page before the stage erases what it recognizes.
    QImage picture(width, height, QImage::Format_RGB32);
    // Copied pixel by pixel now, because recognition erases symbols from the image itself.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             (GetImageRow(image, y)[x >> 3] & (0x80 >> (x & 7))) == 0 ? qRgb(0, 0, 0)
                                                                                      : qRgb(255, 255, 255));
    vl::test::RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    auto owned = std::make_unique<SnapshotLocalizer>(recognizer);
    // Refers to the localizer the recognizer is about to own; it stays valid to the end of the
    // test because the recognizer does.
    const SnapshotLocalizer& seen = *owned;
    recognizer.SetLocalizer(std::move(owned));
    TRecogPageJob job;
    ASSERT_TRUE(vl::test::recognizeImage(recognizer, image, job));
    // The overlay needs only the copied picture and the snapshot's boxes from here on.
    DeleteImage(image);

    QPainter painter(&picture);
    painter.setBrush(Qt::NoBrush);
    const struct
    {
        const char* what;
        // A reference into the snapshot, so the table must not outlive the recognizer.
        const std::vector<TRect32>& boxes;
        QColor colour;
    } kinds[] = {
        {"stems", seen.stems, QColor(40, 80, 220)},     {"heads", seen.heads, QColor(220, 30, 30)},
        {"beams", seen.beamBoxes, QColor(20, 160, 60)}, {"rests", seen.restBoxes, QColor(240, 140, 0)},
        {"marks", seen.marks, QColor(200, 0, 200)},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // An empty kind fails the test but does not end it, so the overlay is still drawn and
        // saved for a look at what is missing.
        EXPECT_FALSE(kind.boxes.empty());
        painter.setPen(QPen(kind.colour, 2));
        for (const TRect32& r : kind.boxes) {
            // Right and bottom may equal the page size, as they are edges just past the last
            // pixel.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
                        r.right <= width && r.bottom <= height);
            // Drawn one pixel outside the box, so that the frame covers less of the symbol's own
            // ink.
            painter.drawRect(r.left - 1, r.top - 1, r.right - r.left + 2, r.bottom - r.top + 2);
        }
    }
    // Painting has to end before the picture is saved.
    painter.end();
    EXPECT_TRUE(picture.save(QString::fromStdString(vl::test::programDir()) + "/symbol-stage-overlay.png"));
}
