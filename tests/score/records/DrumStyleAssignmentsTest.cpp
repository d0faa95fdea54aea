#include "score/records/DrumStyleAssignments.h"
#include "tests/score/GridFixture.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

namespace {

struct Range
{
    const char* name;
    std::uint32_t begin, end;
};

std::vector<Range> rangesOf(const CDrumStyleAssignments& list)
{
    std::vector<Range> ranges;
    for (int i = 0; i < list.GetCount(); ++i)
        ranges.push_back({list.GetAt(i).GetName().c_str(), list.GetAt(i).begin, list.GetAt(i).end});
    return ranges;
}

void expectRanges(const CDrumStyleAssignments& list, const std::vector<Range>& expected)
{
    const auto ranges = rangesOf(list);
    ASSERT_EQ(ranges.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(ranges[i].name, expected[i].name) << i;
        EXPECT_EQ(ranges[i].begin, expected[i].begin) << i;
        EXPECT_EQ(ranges[i].end, expected[i].end) << i;
    }
}

constexpr std::uint32_t kOpen = CDrumPattern::kOpenEnd;

// A private user data folder for style files.
class DrumStyles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        m_old = old ? old : "";
        m_hadOld = old != nullptr;
        setenv("XDG_DATA_HOME", m_home.path().c_str(), 1);
        std::filesystem::create_directories(m_home.path() + "/Velmora/Style");
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    void writeStyle(const std::string& name, const std::string& bytes)
    {
        vl::test::writeFile(m_home.path() + "/Velmora/Style/" + name + ".vld", bytes);
    }

    vl::test::TempDir m_home;
    std::string m_old;
    bool m_hadOld = false;
};

} // namespace

TEST(CDrumStyleAssignments, NormalizingKeepsTheListTouchingAndOpenEnded)
{
    CDrumStyleAssignments list;
    list.Clear();
    expectRanges(list, {{"", 0, kOpen}});
    list.AddOpenEnded("Rock", 4);
    expectRanges(list, {{"", 0, 3}, {"Rock", 4, kOpen}});
    // The same style again merges back into one entry.
    list.AddOpenEnded("Rock", 8);
    expectRanges(list, {{"", 0, 3}, {"Rock", 4, kOpen}});
    // A later style with the same begin replaces the earlier.
    list.AddRange("Waltz", 4, 9);
    expectRanges(list, {{"", 0, 3}, {"Waltz", 4, 9}, {"", 10, kOpen}});
}

TEST(CDrumStyleAssignments, TheRecordReadsBackAsWritten)
{
    CDrumStyleAssignments list;
    list.Clear();
    list.AddRange("Swing", 2, 5);
    list.AddOpenEnded("Latin", 12);
    CScoreWriteStream out;
    list.Write(out);
    auto in = versionedStream(582, bytesOf(out));
    CDrumStyleAssignments read;
    read.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read, list);
    expectRanges(read, {{"", 0, 1}, {"Swing", 2, 5}, {"", 6, 11}, {"Latin", 12, kOpen}});

    CScoreWriteStream again;
    read.Write(again);
    EXPECT_EQ(bytesOf(again), bytesOf(out));
}

TEST(CDrumStyleAssignments, OlderRecordsAndDamage)
{
    // Versions 292 to 295 name one style, which then plays from the second measure.
    CScoreWriteStream old;
    old.WriteString("Pop");
    auto oldIn = versionedStream(294, bytesOf(old));
    CDrumStyleAssignments list;
    list.Read(oldIn);
    expectRanges(list, {{"", 0, 0}, {"Pop", 1, kOpen}});

    // More entries than bytes, and measures past the open end.
    auto tooMany = versionedStream(582, {0xFF, 0xFF, 0, 0});
    list.Read(tooMany);
    EXPECT_TRUE(tooMany.HasFailed());
    CScoreWriteStream beyond;
    beyond.Write(std::uint16_t{1});
    beyond.Write(std::uint32_t{0x80000000});
    beyond.Write(std::uint32_t{0xFFFFFFFF});
    beyond.WriteString("Pop");
    auto beyondIn = versionedStream(582, bytesOf(beyond));
    list.Read(beyondIn);
    EXPECT_TRUE(beyondIn.HasFailed());
    expectRanges(list, {{"", 0, kOpen}});
}

TEST_F(DrumStyles, AssignedStylesLoadTheirEventsFromTheUserFolder)
{
    std::string file = std::string("VLDP") + std::string("\x01\x00", 2) + '\x05' +
                       std::string("\x04\x00", 2) + std::string("\x01\x00", 2) +
                       std::string("\x02\x00\x00\x00", 4);
    // Two events; the second is cut short and dropped.
    file += std::string("\x01\x00\x03\xF4\x01\x24\x64\x00\x7F", 9);
    file += std::string("\x00\x00\x00\x00", 4);
    writeStyle("Funk", file);
    CDrumStyleAssignments list;
    list.Clear();
    list.AddOpenEnded("Funk", 0);
    ASSERT_EQ(list.GetCount(), 1);
    const CDrumPattern& funk = list.GetAt(0);
    ASSERT_EQ(funk.GetEvents().size(), 1u);
    EXPECT_EQ(funk.GetEvents()[0], (CDrumPatternEvent{1, 3, 500, 36, 100, 127}));
    EXPECT_EQ(funk.category, 5);
    EXPECT_EQ(funk.beats, 4);
    EXPECT_EQ(funk.measures, 2); // raised by the event in measure 1

    // A name that would lead out of the style folders opens nothing.
    writeStyle("../Escape", file);
    CDrumPattern escape;
    escape.SetName("../Style/Funk");
    EXPECT_TRUE(escape.Load(true));
    EXPECT_FALSE(escape.HasEvents());

    writeStyle("Wrong", "VLDQ\x01");
    CDrumPattern wrong;
    wrong.SetName("Wrong");
    EXPECT_FALSE(wrong.Load(true));
}

TEST(CDrumPatternEvent, EventsKeepTheirPlaceInTheBeat)
{
    // An event at beat 3, position 500 of a 4-beat measure of 1920 ticks lies at 3 x 480 + 240.
    struct Case
    {
        CDrumPatternEvent event;
        int measureLength, beats, time, duration;
    };
    const Case cases[] = {
        {{0, 3, 500, 38, 250, 100}, 1920, 4, 1680, 120},
        {{0, 0, 0, 38, 0, 100}, 1920, 4, 0, 1},          // a duration of 0 still sounds a tick
        {{0, 2, 0, 38, 1000, 100}, 3, 4, 2, 1},          // a measure shorter than its beats: one-tick beats
        {{0, 1, 999, 38, 1000, 100}, 960, 0, 1919, 960}, // no beats: the measure is one beat
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.event.GetTickInMeasure(c.measureLength, c.beats), c.time) << c.measureLength;
        EXPECT_EQ(c.event.GetDurationTicks(c.measureLength, c.beats), c.duration) << c.measureLength;
    }
    CDrumPatternEvent made;
    made.SetFromTicks(1680, 120, 1920, 4);
    EXPECT_EQ(made.beat, 3);
    EXPECT_EQ(made.position, 500);
    EXPECT_EQ(made.duration, 250);
    made.SetFromTicks(5, 5, 0, 0);
    EXPECT_EQ(made.beat, 5);
}

TEST(CDrumPattern, TheWalkRepeatsThePatternFromItsFirstMeasure)
{
    // A 2-measure pattern assigned from measure 10: measures 10, 12, 14 play its first measure.
    CDrumPattern pattern;
    pattern.AddEvent({0, 0, 0, 36, 500, 100});
    pattern.AddEvent({1, 0, 0, 38, 500, 100});
    pattern.AddEvent({0, 2, 0, 36, 500, 100});
    pattern.begin = 10;
    ASSERT_EQ(pattern.measures, 2);
    for (std::uint32_t measure = 10; measure <= 14; ++measure) {
        pattern.SeekMeasure(measure);
        std::vector<int> keys;
        while (const CDrumPatternEvent* event = pattern.NextEvent())
            keys.push_back(event->key);
        EXPECT_EQ(keys, measure % 2 == 0 ? (std::vector<int>{36, 36}) : (std::vector<int>{38})) << measure;
    }
    // Counts never wrap past 16 bits.
    pattern.AddEvent({0xFFFF, 0xFF, 0, 36, 0, 1});
    EXPECT_EQ(pattern.measures, 0xFFFF);
    EXPECT_EQ(pattern.beats, 0x100);
    pattern.ExtendMeasures(3);
    EXPECT_EQ(pattern.measures, 0xFFFF);

    pattern.SetNameFromFileName("Funk.2.vld");
    EXPECT_EQ(pattern.GetName(), CString("Funk"));
    pattern.begin = 0;
    EXPECT_EQ(pattern.FormatRange(), CString("  1 - ...\tFunk"));
    pattern.end = 11;
    EXPECT_EQ(pattern.FormatRange(), CString("  1 - 12 \tFunk"));
    EXPECT_STREQ(GetDrumStyleName(0), "Rock");
    EXPECT_STREQ(GetDrumStyleName(23), "Waltz");
    EXPECT_STREQ(GetDrumStyleName(24), "Unknown");
}

TEST(CDrumStyleAssignments, CurrentEntryBoundsSwapsAndClearing)
{
    CDrumStyleAssignments list;
    list.Clear();
    list.AddRange("Rock", 2, 5);
    list.AddRange("Pop", 6, 9);
    expectRanges(list, {{"", 0, 1}, {"Rock", 2, 5}, {"Pop", 6, 9}, {"", 10, kOpen}});
    list.FindAt(7);
    EXPECT_EQ(list.GetNext()->GetName(), CString("Pop"));
    EXPECT_FALSE(list.GetNext()->IsNamed());
    EXPECT_EQ(list.GetNext(), nullptr);

    list.SetCurrent(2);
    EXPECT_EQ(list.GetLowerBound(), 3);   // after Rock's first measure, shown from 1
    EXPECT_EQ(list.GetUpperBound(), 998); // the open-ended silence follows
    list.SetCurrent(1);
    EXPECT_EQ(list.GetLowerBound(), 0);
    EXPECT_EQ(list.GetUpperBound(), 8);
    EXPECT_TRUE(list.SwapWithNext());
    expectRanges(list, {{"", 0, 1}, {"Pop", 2, 5}, {"Rock", 6, 9}, {"", 10, kOpen}});
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_TRUE(list.SwapWithPrevious());
    expectRanges(list, {{"", 0, 1}, {"Rock", 2, 5}, {"Pop", 6, 9}, {"", 10, kOpen}});
    list.SetCurrent(0);
    EXPECT_FALSE(list.SwapWithPrevious());
    list.SetCurrent(17);
    EXPECT_EQ(list.GetCurrentIndex(), -1);
    EXPECT_FALSE(list.SwapWithNext());

    list.SetCurrent(1);
    list.ClearCurrent();
    expectRanges(list, {{"", 0, 5}, {"Pop", 6, 9}, {"", 10, kOpen}});

    // A style followed by the open-ended silence may grow to the last editable measure.
    CDrumStyleAssignments closed;
    closed.AddRange("Rock", 0, 3);
    closed.SetCurrent(0);
    EXPECT_EQ(closed.GetUpperBound(), 998);
}

TEST_F(DrumStyles, SavedStylesReadBackAndHideTheProgramsStyleOfTheirName)
{
    CDrumPattern style;
    style.SetName("Shuffle");
    EXPECT_FALSE(style.Exists());
    style.category = 16;
    style.beats = 4;
    style.AddEvent({0, 0, 0, 42, 500, 90});
    style.AddEvent({1, 3, 500, 38, 250, 110});
    ASSERT_TRUE(style.Save());
    EXPECT_TRUE(style.Exists());
    CDrumPattern read;
    read.SetName("Shuffle");
    ASSERT_TRUE(read.Load(true));
    EXPECT_EQ(read.GetEvents(), style.GetEvents());
    EXPECT_EQ(read.category, 16);
    EXPECT_EQ(read.measures, 2);
    EXPECT_EQ(read.beats, 4);

    // Beats and measures of 0 in a file read as 1.
    writeStyle("Zero", std::string("VLDP\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00", 15));
    CDrumPattern zero;
    zero.SetName("Zero");
    ASSERT_TRUE(zero.Load(false));
    EXPECT_EQ(zero.beats, 1);
    EXPECT_EQ(zero.measures, 1);

    CDrumPattern escape;
    escape.SetName("../Shuffle");
    EXPECT_FALSE(escape.Save());

    // The program's own styles; a user's style of the same name hides it.
    CDrumPattern rock;
    rock.SetName("Rock Beat");
    ASSERT_TRUE(rock.Exists());
    ASSERT_TRUE(rock.Load(true));
    EXPECT_EQ(rock.beats, 4);
    EXPECT_EQ(rock.GetEvents().size(), 13u);
    CDrumPattern mine = style;
    mine.SetName("Rock Beat");
    ASSERT_TRUE(mine.Save());
    ASSERT_TRUE(rock.Load(true));
    EXPECT_EQ(rock.GetEvents(), style.GetEvents());
}

TEST(CDrumStyleAssignments, EditingTheCurrentEntrysRange)
{
    CDrumStyleAssignments list;
    list.Clear();
    list.AddRange("Rock", 2, 5);
    list.AddRange("Pop", 6, 9);
    list.SetCurrent(1);
    // Rock moved to begin at Pop's first measure: Pop starts one later.
    list.SetCurrentBegin(6);
    expectRanges(list, {{"", 0, 5}, {"Rock", 6, 6}, {"Pop", 7, 9}, {"", 10, kOpen}});
    list.SetCurrent(1);
    // Growing the end pushes the next entry's start along.
    list.SetCurrentEnd(8);
    expectRanges(list, {{"", 0, 5}, {"Rock", 6, 8}, {"Pop", 9, 9}, {"", 10, kOpen}});
    // "Insert Silents" at measure 5 into a list with one style from measure 1.
    CDrumStyleAssignments one;
    one.Clear();
    one.AddOpenEnded("Rock", 0);
    one.AddOpenEnded("", 4);
    expectRanges(one, {{"Rock", 0, 3}, {"", 4, kOpen}});
}
