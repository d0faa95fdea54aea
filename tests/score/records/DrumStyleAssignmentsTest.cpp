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
