/*
 * Unfolds small scores with repeats, endings and jumps into the order in which their systems play,
 * and checks the result. Most tests make a grid with one part, set barlines and jumps on it
 * through apply, build a CPlayOrder and compare its text form from describe. Barlines must join
 * the systems before they can be set, so apply does that first. The later tests ask an order built
 * from the MIDI side for times and entries, restrict it by a selection, and render stored score
 * files twice.
 */
#include "midi/PlayOrder.h"

#include "elements/BarlineChunk.h"
#include "elements/JumpChunk.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/PlayOrderBuilder.h"
#include "score/ScoreReadStream.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/PerformanceFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using vl::test::ScoreGrid;
using Kind = CBarlineChunk::Kind;
using Jump = CJumpChunk::Kind;

// How one barline is set: barline b is the start barline of system b (the end barline of the last
// system for b = count).
struct Bar
{
    // Runs from 0 to the number of systems inclusive, so a grid of 3 systems has barlines 0 to 3.
    int index;
    std::int32_t kind = Kind::kSingle;
    // Bit n admits the systems after this barline to pass n of the repeat. The third-ending case
    // puts 3 on barline 1 for passes 0 and 1, and 4 on barline 2 for pass 2.
    std::uint32_t endings = 0;
    // Set on the barline where the last ending stops: barline 3 when that ending covers system 2.
    bool endingEnd = false;
    // Counts on the barline that opens the repeat. The "three times" case sets 3 on barline 0,
    // leaves the closing barline at the default and still gets three plays.
    int repeatCount = CBarlineChunk::kDefaultRepeatCount;
    // Raw codes, so that a case can also store values outside the enumeration.
    std::vector<std::int32_t> jumps = {};
};

// The barlines the grid lacks, each shared by the systems on its sides.
void joinSystems(ScoreGrid& score)
{
    const int count = score.grid().GetSystemCount();
    // One step more than there are systems, because n systems have n + 1 barlines.
    for (int b = 0; b <= count; ++b) {
        CSystem* before = b > 0 ? score.system(b - 1) : nullptr;
        CSystem* after = b < count ? score.system(b) : nullptr;
        // A barline on either side is kept, so a second call adds nothing and the barlines that
        // the grid brought along survive.
        if ((before && before->GetEndBarline()) || (after && after->GetStartBarline()))
            continue;
        auto* barline = new CBarlineChunk(score.nextId++, Kind::kSingle);
        // An inner barline is attached to both neighbours. A kind or jump set on it is therefore
        // seen as the end of one system and the start of the next.
        if (before)
            barline->AttachToSystem(before, CBarlineChunk::kSystemBefore);
        if (after)
            barline->AttachToSystem(after, CBarlineChunk::kSystemAfter);
    }
}

// Needs at least one system and joined barlines. For b equal to the count no system starts there,
// so the end barline of the last system is taken; with a missing barline the result is null.
CBarlineChunk* barlineAt(ScoreGrid& score, int b)
{
    const int count = score.grid().GetSystemCount();
    return b < count ? score.system(b)->GetStartBarline() : score.system(count - 1)->GetEndBarline();
}

// Barlines not listed keep what they had. A listed one has its kind, count, mask and ending flag
// overwritten, defaults included, while its jumps are added to those already attached.
void apply(ScoreGrid& score, const std::vector<Bar>& bars)
{
    joinSystems(score);
    for (const Bar& bar : bars) {
        CBarlineChunk* barline = barlineAt(score, bar.index);
        barline->SetParamDirect(CBarlineChunk::kParamKind, bar.kind);
        barline->SetParamDirect(CBarlineChunk::kParamRepeatCount, bar.repeatCount);
        barline->SetEndingMask(bar.endings);
        barline->SetEndingEnd(bar.endingEnd);
        // The jumps are attached in the order of the list; one barline may carry several, such as
        // a Da Capo al Coda together with the Coda sign.
        for (std::int32_t kind : bar.jumps) {
            auto* jump = new CJumpChunk(score.nextId++, kind);
            jump->AttachToBarline(barline);
        }
    }
}

// "system.pass" per entry, space separated.
std::string describe(const CPlayOrder& order)
{
    std::string out;
    for (const PlayOrderEntry& entry : order.GetEntries()) {
        if (!out.empty())
            out += ' ';
        // In the expected texts the pass counts how often the same system has played before, not
        // the round of the repeat. A second ending first heard in round 1 is thus written 2.0, not
        // 2.1.
        out += std::to_string(entry.systemIndex) + "." + std::to_string(entry.pass);
    }
    return out;
}

// Works from the score's own part, without a MIDI song. Besides the text it checks that the system
// pointer in each entry agrees with the entry's index, which the text alone would not show.
std::string build(ScoreGrid& score)
{
    CPlayOrder order;
    score.part->BuildPlayOrder(order);
    for (const PlayOrderEntry& entry : order.GetEntries())
        EXPECT_EQ(entry.system, score.system(entry.systemIndex));
    return describe(order);
}

TEST(PlayOrder, BarlineAndJumpLayoutsUnfoldIntoSystemsAndPasses)
{
    // Example for "first and second ending": round 0 plays system 0 and then system 1, whose mask
    // 1 admits it. Round 1 plays system 0 again, skips system 1 and takes system 2 with mask 2.
    // System 3 follows once, giving 0.0 1.0 0.1 2.0 3.0.
    struct Case
    {
        const char* name;
        int systems;
        std::vector<Bar> bars;
        const char* expected;
    };
    // Example for "To Coda waits for Da Capo al Coda": the To Coda on barline 1 is passed over at
    // first, so systems 0 and 1 play. Barline 2 sends the walk back to system 0, and now the same
    // To Coda jumps to the Coda sign on barline 2, where systems 2 and 3 follow. A To Coda in a
    // score without such a Da Capo or Dal Segno jumps at once.
    const std::vector<Case> cases = {
        {"plain", 3, {}, "0.0 1.0 2.0"},
        {"one system repeated", 3, {{1, Kind::kLeftRepeat}, {2, Kind::kRightRepeat}}, "0.0 1.0 1.1 2.0"},
        {"three times", 2, {{0, Kind::kLeftRepeat, 0, false, 3}, {1, Kind::kRightRepeat}}, "0.0 0.1 0.2 1.0"},
        {"repeat count 0 skips the section",
         3,
         {{1, Kind::kLeftRepeat, 0, false, 0}, {2, Kind::kRightRepeat}},
         "0.0 2.0"},
        {"closing repeat without opening repeats from the start",
         3,
         {{2, Kind::kRightRepeat}},
         "0.0 1.0 0.1 1.1 2.0"},
        {"double repeat closes one section and opens the next",
         3,
         {{1, Kind::kDoubleRepeat}, {2, Kind::kRightRepeat}},
         "0.0 0.1 1.0 1.1 2.0"},
        {"first and second ending",
         4,
         {{0, Kind::kLeftRepeat},
          {1, Kind::kSingle, 1},
          {2, Kind::kRightRepeat, 2},
          {3, Kind::kFinal, 0, true}},
         "0.0 1.0 0.1 2.0 3.0"},
        {"a third ending raises the passes",
         4,
         {{0, Kind::kLeftRepeat},
          {1, Kind::kSingle, 3},
          {2, Kind::kRightRepeat, 4},
          {3, Kind::kFinal, 0, true}},
         "0.0 1.0 0.1 1.1 0.2 2.0 3.0"},
        {"a repeat nested in the second ending",
         4,
         {{0, Kind::kLeftRepeat},
          {1, Kind::kSingle, 1},
          {2, Kind::kLeftRepeat, 2},
          {3, Kind::kRightRepeat, 0, true}},
         "0.0 1.0 0.1 2.0 2.1 3.0"},
        {"Da Capo al Fine",
         4,
         {{2, Kind::kSingle, 0, false, 2, {Jump::kFine}},
          {4, Kind::kFinal, 0, false, 2, {Jump::kDaCapoAlFine}}},
         "0.0 1.0 2.0 3.0 0.1 1.1"},
        {"Da Capo al Fine without Fine plays once",
         3,
         {{3, Kind::kFinal, 0, false, 2, {Jump::kDaCapoAlFine}}},
         "0.0 1.0 2.0"},
        {"plain Da Capo on the last system",
         3,
         {{3, Kind::kFinal, 0, false, 2, {Jump::kDaCapo}}},
         "0.0 1.0 2.0 0.1 1.1 2.1"},
        {"Dal Segno",
         4,
         {{1, Kind::kSingle, 0, false, 2, {Jump::kSegno}}, {4, Kind::kFinal, 0, false, 2, {Jump::kDalSegno}}},
         "0.0 1.0 2.0 3.0 1.1 2.1 3.1"},
        {"Dal Segno without Segno", 2, {{2, Kind::kFinal, 0, false, 2, {Jump::kDalSegno}}}, "0.0 1.0"},
        {"Dal Segno al Fine",
         4,
         {{1, Kind::kSingle, 0, false, 2, {Jump::kSegno}},
          {3, Kind::kSingle, 0, false, 2, {Jump::kFine}},
          {4, Kind::kFinal, 0, false, 2, {Jump::kDalSegnoAlFine}}},
         "0.0 1.0 2.0 3.0 1.1 2.1"},
        {"Da Capo al Segno",
         4,
         {{2, Kind::kSingle, 0, false, 2, {Jump::kSegno}},
          {4, Kind::kFinal, 0, false, 2, {Jump::kDaCapoAlSegno}}},
         "0.0 1.0 2.0 3.0 0.1 1.1"},
        {"To Coda waits for Da Capo al Coda, then ends its replay",
         4,
         {{1, Kind::kSingle, 0, false, 2, {Jump::kToCoda}},
          {2, Kind::kDouble, 0, false, 2, {Jump::kDaCapoAlCoda, Jump::kCoda}}},
         "0.0 1.0 0.1 2.0 3.0"},
        {"Dal Segno al Coda",
         5,
         {{1, Kind::kSingle, 0, false, 2, {Jump::kSegno}},
          {2, Kind::kSingle, 0, false, 2, {Jump::kToCoda}},
          {4, Kind::kDouble, 0, false, 2, {Jump::kDalSegnoAlCoda, Jump::kCoda}}},
         "0.0 1.0 2.0 3.0 1.1 4.0"},
        {"Da Capo al Coda on a closing repeat waits for the last pass",
         5,
         {{1, Kind::kLeftRepeat, 0, false, 2, {Jump::kToCoda}},
          {3, Kind::kRightRepeat, 0, false, 2, {Jump::kDaCapoAlCoda, Jump::kCoda}}},
         "0.0 1.0 2.0 1.1 2.1 0.1 3.0 4.0"},
        {"To Coda alone jumps to the Coda sign",
         4,
         {{1, Kind::kSingle, 0, false, 2, {Jump::kToCoda}}, {3, Kind::kSingle, 0, false, 2, {Jump::kCoda}}},
         "0.0 3.0"},
        {"a Coda target at the first system of its section",
         3,
         {{1, Kind::kLeftRepeat, 0, false, 2, {Jump::kCoda}},
          {3, Kind::kRightRepeat, 0, false, 2, {Jump::kToCoda}}},
         "0.0 1.0 2.0 1.1 2.1 1.2 2.2"},
        {"damaged jump codes are passed over",
         3,
         {{1, Kind::kSingle, 0, false, 2, {0, 13, -4, 40}}, {3, Kind::kFinal, 0, false, 2, {99}}},
         "0.0 1.0 2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh grid for each case, since barline settings and jumps would otherwise carry over.
        ScoreGrid score(1, c.systems);
        apply(score, c.bars);
        EXPECT_EQ(build(score), c.expected);
    }
}

TEST(PlayOrder, PassesBeyondThirtyTwoAndRunawayRepeatsStayBounded)
{
    // The 32nd ending: the section plays 32 times, its ending only in the last pass.
    ScoreGrid endings(1, 2);
    // Only bit 31 is set, the highest pass that a 32-bit mask can name. The ending alone raises
    // the number of rounds, as the repeat count stays at its default; rounds 0 to 30 skip system
    // 1.
    apply(endings, {{0, Kind::kLeftRepeat}, {1, Kind::kSingle, 0x80000000u}, {2, Kind::kFinal, 0, true}});
    std::string expected;
    for (int p = 0; p < 32; ++p)
        expected += "0." + std::to_string(p) + " ";
    EXPECT_EQ(build(endings), expected + "1.0");

    // 255 plays of 400 systems would make 102,000 entries.
    ScoreGrid runaway(1, 400);
    apply(runaway, {{0, Kind::kLeftRepeat, 0, false, 255}, {400, Kind::kRightRepeat}});
    CPlayOrder order;
    runaway.part->BuildPlayOrder(order);
    // The order is filled up to the limit and then stops; it is neither rejected nor emptied.
    EXPECT_EQ(order.GetEntryCount(), CPlayOrderBuilder::kMaxEntries);
}

TEST(PlayOrder, ExpandPassMaskUnfoldsNestedPasses)
{
    std::array<int, 32> width{};
    // Pass 1 of three outer passes becomes three passes, so the later ones move up: pass 0 keeps
    // bit 0, pass 1 takes bits 1 to 3 and pass 2 lands on bit 4. The zero widths of passes 0 and 2
    // do not matter, because the mask 0b010 does not name them.
    width[1] = 3;
    using Record = CPlayOrderBuilder::EndingPassRecord;
    // Pass 1 unfolds into three: outside the nested repeat only its first plays.
    EXPECT_EQ(CPlayOrderBuilder::ExpandPassMask(Record{}, 3, 0b010, width), 0b10011u);
    // Inside the nested repeat all three plays of pass 1 count, hence bits 1 to 3.
    EXPECT_EQ(CPlayOrderBuilder::ExpandPassMask(Record{0b010, 0b010, 3}, 3, 0b010, width), 0b01110u);
    // Pass 0 lies before the unfolded pass, so its bit stays in place.
    EXPECT_EQ(CPlayOrderBuilder::ExpandPassMask(Record{0b001, 0, 0}, 3, 0b010, width), 0b00001u);
    // A width below 2 counts as 2; nothing shifts past bit 31.
    std::array<int, 32> wide{};
    wide.fill(255);
    EXPECT_EQ(CPlayOrderBuilder::ExpandPassMask(Record{~0u, ~0u, 255}, 32, ~0u, wide), ~0u);
    // The width 0 is raised to 2, giving pass 1 the bits 1 and 2; outside the nested repeat only
    // the first of them is set.
    EXPECT_EQ(CPlayOrderBuilder::ExpandPassMask(Record{0b10, 0, 0}, 2, 0b10, std::array<int, 32>{}), 0b010u);
}

struct SongScore : vl::test::PerformanceScore
{
    explicit SongScore(int systems) : PerformanceScore(1, systems)
    {
        // Event times are computed before a test asks for the song or an order.
        for (int y = 0; y < grid().GetSystemCount(); ++y)
            at(0, y)->ComputeEventTimes();
    }
    CMidiPart* midiPart() { return song()->GetPart(0); }
};

TEST(PlayOrder, QueriesSumTheLengthsOfTheMidiSystems)
{
    SongScore score(3);
    apply(score, {{1, Kind::kLeftRepeat}, {2, Kind::kRightRepeat}});
    auto order = score.midiPart()->CreatePlayOrder();
    ASSERT_TRUE(order);
    ASSERT_EQ(describe(*order), "0.0 1.0 1.1 2.0");
    const int bar = score.system(0)->GetMidiSystem()->GetDuration();
    // With a length of 0 the products below would collapse to 0 and the time checks would prove
    // nothing.
    ASSERT_GT(bar, 0);
    EXPECT_FALSE(order->IsEmpty());
    // System 1 stands at entries 1 and 2; the first one is returned.
    EXPECT_EQ(order->FindEntryBySystem(score.system(1)), 1);
    EXPECT_EQ(order->FindEntryBySystem(nullptr), -1);
    EXPECT_EQ(order->GetMidiSystem(2), score.system(1)->GetMidiSystem());
    EXPECT_EQ(order->GetMidiSystem(4), nullptr);
    EXPECT_EQ(order->GetMidiSystem(-1), nullptr);
    // The repeated system counts twice: three systems, but four entries.
    EXPECT_EQ(order->GetTotalDuration(), 4 * bar);
    struct Probe
    {
        int tick, entry;
    };
    // A tick on a border belongs to the entry that starts there, so bar gives 1 while bar - 1
    // gives 0. Ticks before the start or from the end onwards are held to the first or last entry.
    for (Probe p :
         {Probe{-5, 0}, {0, 0}, {bar - 1, 0}, {bar, 1}, {2 * bar + 7, 2}, {4 * bar, 3}, {100 * bar, 3}})
        EXPECT_EQ(order->FindEntryAt(p.tick), p.entry) << p.tick;
    // The index is clamped to 0 to 4, where 4, one past the last entry, gives the total length.
    for (int n : {-1, 0, 1, 2, 3, 4, 9})
        EXPECT_EQ(order->GetEntryStartTime(n), std::clamp(n, 0, 4) * bar) << n;
    // The MIDI side finds its entries too; a removed system leaves no entry behind.
    EXPECT_EQ(order->FindEntryOfSystem(score.system(1)->GetMidiSystem(), 2), 2);
    // The returned indexes are those from before the removal, so they read 1 and 2 and not 1
    // twice. The remaining entries keep their system numbers.
    EXPECT_EQ(order->RemoveSystem(score.system(1)->GetMidiSystem()), (std::vector<int>{1, 2}));
    EXPECT_EQ(describe(*order), "0.0 2.0");

    const CPlayOrder empty;
    EXPECT_TRUE(empty.IsEmpty());
    // With no entry to clamp to, the answer is -1 and not 0.
    EXPECT_EQ(empty.FindEntryAt(0), -1);
    EXPECT_EQ(empty.GetTotalDuration(), 0);
    EXPECT_EQ(empty.GetEntryStartTime(3), 0);
}

TEST(PlayOrder, ASelectionPlaysItsFirstRunOnceAndNeighboursFindIt)
{
    SongScore score(5);
    apply(score, {{1, Kind::kLeftRepeat}, {3, Kind::kRightRepeat}});
    score.at(0, 1)->Select();
    score.at(0, 2)->Select();
    // System 3 is not selected, so the run ends after system 2 and system 4 is left out. The
    // repeat around systems 1 and 2 is ignored too.
    score.at(0, 4)->Select();
    auto order = score.midiPart()->CreatePlayOrder();
    ASSERT_TRUE(order);
    EXPECT_EQ(describe(*order), "1.0 2.0");
    // The first flag allows the next later system that has an entry, the second the nearest
    // earlier one. System 0 finds entry 0 by looking ahead, while system 4 has nothing after it
    // and needs the second flag to reach entry 1.
    EXPECT_EQ(order->FindEntryOfSystem(score.system(0), false, false), -1);
    EXPECT_EQ(order->FindEntryOfSystem(score.system(0), true, false), 0);
    EXPECT_EQ(order->FindEntryOfSystem(score.system(4), true, false), -1);
    EXPECT_EQ(order->FindEntryOfSystem(score.system(4), true, true), 1);
    EXPECT_EQ(order->FindEntryOfSystem(score.system(3), false, true), 1);

    // Without a selection the whole part unfolds.
    for (int y : {1, 2, 4})
        score.at(0, y)->Deselect();
    order = score.midiPart()->CreatePlayOrder();
    EXPECT_EQ(describe(*order), "0.0 1.0 2.0 1.1 2.1 3.0 4.0");
    // The flat walk of the song takes the same order; a part without a score has none.
    EXPECT_EQ(describe(*CPlayOrder::Build(score.midiPart())), describe(*order));
    CMidiPart loose(1, score.song());
    EXPECT_EQ(loose.CreatePlayOrder(), nullptr);
}

// The stored scores play: the song built from each has one measure per system in every track, builds
// the same bytes a second time, and every part's order unfolds.
TEST(PlayOrder, EveryStoredScoreRendersAndUnfolds)
{
    for (const char* name : {"lines", "pedals-midi", "rich", "spanners", "tablature"}) {
        SCOPED_TRACE(name);
        const std::string file =
            vl::test::readFile(vl::test::sourceDir() + "/tests/data/score/" + name + ".zar");
        ASSERT_FALSE(file.empty());
        CScoreReadStream in(std::vector<BYTE>(file.begin(), file.end()), nullptr);
        CScore score;
        CString message;
        ASSERT_TRUE(score.LoadFromStream(nullptr, in, message)) << message.c_str();
        // Each call fills a new song from the same loaded score, so equal results also show that
        // rendering leaves nothing behind that changes the next run.
        auto render = [&] {
            CMidi song;
            EXPECT_TRUE(BuildMidiSong(score, song));
            std::vector<std::string> out;
            for (int p = 0; p < song.GetPartCount(); ++p) {
                CMidiPart* part = song.GetPart(p);
                for (int t = 0; t < part->GetTrackCount(); ++t) {
                    CMidiTrack* track = part->GetTrack(t);
                    EXPECT_EQ(track->GetMeasureCount(), part->GetSystemCount());
                    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
                        for (const std::string& line : vl::test::PerformanceScore::bytes(m))
                            out.push_back(line);
                }
                // The order comes from the score's part with the same index, and is measured while
                // the song built from that score still exists.
                CPlayOrder order;
                score.GetPart(p)->BuildPlayOrder(order);
                EXPECT_FALSE(order.IsEmpty());
                EXPECT_GT(order.GetTotalDuration(), 0);
            }
            return out;
        };
        const std::vector<std::string> first = render();
        // Two empty renderings would compare equal, so emptiness is ruled out first.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(render(), first);
    }
}

} // namespace
