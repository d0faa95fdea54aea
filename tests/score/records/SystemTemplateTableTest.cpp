/*
 * Feeds template tables as text to CSystemTemplateTable and checks which records, names and fields
 * come out, also for damaged or oversized input. The helpers read and record supply the text,
 * while the last two tests load the program's own SysTempl.dat from the source tree.
 * CopySystemTemplateStaves is the step after reading: a paper index picks the Letter (0) or A4 (1)
 * values of a template for a layout.
 */
#include "score/records/SystemTemplateTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

CSystemTemplateTable read(const std::string& text)
{
    CSystemTemplateTable table(nullptr);
    std::istringstream in(text);
    table.Read(in);
    return table;
}

// Builds one table entry whose values differ by column and by staff, so that a swapped field
// shows. Staff 1 becomes 91 81 1 180 170 0x0011 2 -1: Letter size, A4 size, staff index, Letter
// and A4 distance, hex word, value1, value2. The decimal 10 + i is pasted behind 0x00 and read
// back as hex, so 11 means 0x11, which is 17.
std::string record(const std::string& name, int staves)
{
    std::string text = name + " f.zar 11 22 " + std::to_string(staves) + " 3 T P\n";
    for (int i = 0; i < staves; ++i)
        text += " " + std::to_string(90 + i) + " " + std::to_string(80 + i) + " " + std::to_string(i) +
                " 180 170 0x00" + std::to_string(10 + i) + " " + std::to_string(i + 1) + " -" +
                std::to_string(i) + "\n";
    return text;
}

} // namespace

TEST(CSystemTemplateTable, CountAboveTwentyReadsTwenty)
{
    std::string text = "25\n";
    for (int i = 0; i < 25; ++i)
        text += record("T" + std::to_string(i), 1);
    const CSystemTemplateTable table = read(text);
    EXPECT_EQ(table.GetCount(), 20);
    EXPECT_EQ(table.FindByName("T19"), 19);
    EXPECT_EQ(table.FindByName("T20"), -1);
}

TEST(CSystemTemplateTable, ReadsEveryFieldAndFlagsOnlyForExactTokens)
{
    // A has two staves and both flags. B has no staves, which is still a complete record, and its
    // lower-case t and doubled PP must leave both flags off.
    const CSystemTemplateTable table = read("2\n" + record("A", 2) + "B g.zar 1 2 0 3 t PP\n");
    ASSERT_EQ(table.GetCount(), 2);
    const CSystemTemplate& a = table.GetTemplate(0);
    EXPECT_EQ(a.name, CString("A"));
    EXPECT_EQ(a.templateFile, CString("f.zar"));
    EXPECT_EQ(a.letterSystems, 11);
    EXPECT_EQ(a.a4Systems, 22);
    EXPECT_EQ(a.staffCount, 2);
    EXPECT_EQ(a.measuresPerSystem, 3);
    EXPECT_TRUE(a.flagT);
    EXPECT_TRUE(a.flagP);
    EXPECT_EQ(a.staves[1].letterSize, 91);
    EXPECT_EQ(a.staves[1].a4Size, 81);
    EXPECT_EQ(a.staves[1].hexWord, 0x11u);
    EXPECT_EQ(a.staves[1].value2, -1);
    const CSystemTemplate& b = table.GetTemplate(1);
    EXPECT_FALSE(b.flagT);
    EXPECT_FALSE(b.flagP);
}

TEST(CSystemTemplateTable, NameLookupIsExact)
{
    const CSystemTemplateTable table = read("1\n" + record("IDR_ST_SYSTEM_DRUM", 1));
    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_DRUM"), 0);
    EXPECT_EQ(table.FindByName("idr_st_system_drum"), -1);
    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_DRU"), -1);
}

TEST(CSystemTemplateTable, HexWordsNeedSixCharacters)
{
    // The first two characters are not checked, so xyFFFF gives 0xFFFF. A character that is no hex
    // digit counts as 0 in its place: 0x1G2f becomes 0x102F. 0x1A2f is 4096 + 2560 + 32 + 15 =
    // 6703, and words of 0, 4 or 7 characters give 0.
    struct Case
    {
        const char* word;
        std::uint32_t value;
    } cases[] = {{"0x1A2f", 6703},   {"1A2f", 0},    {"0x00ff", 255}, {"xyFFFF", 0xFFFF},
                 {"0x1G2f", 0x102F}, {"0x1A2f0", 0}, {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CSystemTemplateTable::ParseHexWord(c.word), c.value) << c.word;
}

TEST(CSystemTemplateTable, DamagedFilesKeepWhatWasReadCompletely)
{
    // A record counts only once its last staff is in: B, cut inside the first of its two staves,
    // is left out while A before it stays. A leading count that is negative or no number gives an
    // empty table.
    struct Case
    {
        std::string text;
        int count;
    } cases[] = {
        {"", 0},
        {"two\n" + record("A", 1), 0},
        {"3\n" + record("A", 1) + record("B", 2), 2},                // fewer records than counted
        {"2\n" + record("A", 1) + "B f.zar 1 2 2 3 T P 90 80 0", 1}, // cut inside a staff
        {"2\n" + record("A", 1) + "B f.zar x 2 1 3 T P", 1},         // a word where a number belongs
        {"2\n" + record("A", 1) + "B f.zar 1 2 -1 3 T P", 1},        // negative staff count
        {"-4\n" + record("A", 1), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.text).GetCount(), c.count) << c.text;
}

TEST(CSystemTemplateTable, MoreThanThirtyTwoStavesAreCut)
{
    // Of Big's 40 staves 32 are kept. The other 8 must still be consumed, or their numbers would
    // be taken for the name of the next template.
    const CSystemTemplateTable table = read("2\n" + record("Big", 40) + record("Next", 1));
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetTemplate(0).staffCount, 32);
    EXPECT_EQ(table.GetTemplate(0).staves[31].value1, 32);
    EXPECT_EQ(table.GetTemplate(1).name, CString("Next"));
}

TEST(CSystemTemplateTable, CopyFillsThePaperValuesAndDefaultsTheRest)
{
    const CSystemTemplateTable table = read("1\n" + record("A", 3));
    CSystemStaffLayout layout;
    // Paper 1 is A4: 22 systems, and for staff 2 a size of 80 + 2 = 82 and a distance of 170.
    ASSERT_TRUE(CopySystemTemplateStaves(layout, table, 0, 1));
    EXPECT_EQ(layout.systems, 22);
    EXPECT_EQ(layout.staffCount, 3);
    EXPECT_EQ(layout.measuresPerSystem, 3);
    EXPECT_EQ(layout.records[2].sizeByte, 82);
    EXPECT_EQ(layout.records[2].staffIndex, 2);
    EXPECT_EQ(layout.records[2].distance, 170);
    EXPECT_EQ(layout.records[2].hexWord, 0x12u);
    EXPECT_EQ(layout.records[2].value1, 3);
    EXPECT_EQ(layout.records[2].value2, -2);
    for (int i = 3; i < CSystemStaffLayout::kRecords; ++i) {
        const auto& r = layout.records[static_cast<size_t>(i)];
        EXPECT_EQ(std::make_tuple(r.sizeByte, r.staffIndex, r.distance, r.hexWord, r.value1, r.value2),
                  std::make_tuple(BYTE(100), BYTE(0), std::uint16_t(200), 0u, 1, 0))
            << i;
    }
    // The same layout is filled again with paper 0, so the Letter values must replace the A4 ones:
    // 11 systems, size 90, distance 180.
    ASSERT_TRUE(CopySystemTemplateStaves(layout, table, 0, 0));
    EXPECT_EQ(layout.systems, 11);
    EXPECT_EQ(layout.records[0].sizeByte, 90);
    EXPECT_EQ(layout.records[0].distance, 180);
    // An index the table does not hold changes nothing.
    EXPECT_FALSE(CopySystemTemplateStaves(layout, table, -1, 0));
    EXPECT_FALSE(CopySystemTemplateStaves(layout, table, 1, 0));
    EXPECT_EQ(layout.systems, 11);
}

TEST(CSystemTemplateTable, ProgramFileHoldsTheNamedTemplatesInTheOrderOfTheSystemTypes)
{
    CSystemTemplateTable table(nullptr);
    ASSERT_TRUE(table.ReadFile((vl::test::sourceDir() + "/resources/data/SysTempl.dat").c_str()));
    // One template per system type of the new-score dialog, Custom last; each inside the dialog's ranges.
    ASSERT_EQ(table.GetCount(), 18);
    const int staves[] = {1, 2, 3, 3, 1, 2, 2, 4, 4, 6, 2, 3, 4, 5, 11, 16, 1, 1};
    for (int i = 0; i < table.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const CSystemTemplate& t = table.GetTemplate(i);
        EXPECT_EQ(t.staffCount, staves[i]);
        for (int paper : {0, 1}) {
            CSystemStaffLayout layout;
            ASSERT_TRUE(CopySystemTemplateStaves(layout, table, i, paper));
            EXPECT_TRUE(layout.systems >= 1 && layout.systems <= 32);
            EXPECT_TRUE(layout.measuresPerSystem >= 1 && layout.measuresPerSystem <= 16);
            EXPECT_TRUE(layout.records[0].sizeByte >= 18 && layout.records[0].sizeByte <= 180);
            EXPECT_TRUE(layout.records[0].distance >= 72 && layout.records[0].distance <= 720);
            // With a single staff the first record is also the last and has to meet both distance
            // ranges, which leaves 120 to 720.
            const auto& last = layout.records[static_cast<size_t>(t.staffCount - 1)];
            EXPECT_TRUE(last.distance >= 120 && last.distance <= 1200);
            for (int s = 0; s < t.staffCount; ++s)
                EXPECT_EQ(layout.records[static_cast<size_t>(s)].staffIndex, s);
        }
    }
    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_SOLO_PART"), 0);
    EXPECT_EQ(table.FindByName("IDR_ST_SYSTEM_DRUM"), 16);
    EXPECT_TRUE(table.GetTemplate(4).flagT);
    EXPECT_TRUE(table.GetTemplate(16).flagP);
}

// Every staff group of the program's templates (bracket, brace, grand staff) is a run of member staves
// that begins on its first staff and ends on its last; no staff begins or ends a group it is not in.
TEST(CSystemTemplateTable, ProgramTemplatesGroupTheirStavesInWholeRuns)
{
    CSystemTemplateTable table(nullptr);
    ASSERT_TRUE(table.ReadFile((vl::test::sourceDir() + "/resources/data/SysTempl.dat").c_str()));
    for (int i = 0; i < table.GetCount(); ++i) {
        const CSystemTemplate& t = table.GetTemplate(i);
        SCOPED_TRACE(t.name.str());
        // Each kind of group uses three neighbouring bits: member, begin and end. For member 1
        // these are 1, 2 and 4, so a run of three staves reads 3, 1, 5 and a group of a single
        // staff reads 7.
        for (const std::uint32_t member : {1u, 16u, 256u}) {
            const std::uint32_t begins = member << 1, ends = member << 2;
            bool inside = false;
            for (int s = 0; s < t.staffCount; ++s) {
                SCOPED_TRACE(s);
                const std::uint32_t word = t.staves[static_cast<size_t>(s)].hexWord;
                if (!(word & member)) {
                    EXPECT_EQ(word & (begins | ends), 0u);
                    EXPECT_FALSE(inside) << "a group stops without its end";
                    continue;
                }
                // Here inside still holds the state left by the previous staff, so a begin bit is
                // wanted exactly when no group is open. It is updated from this staff's end bit
                // only afterwards.
                EXPECT_EQ((word & begins) != 0, !inside) << "a group begins where it does not start";
                inside = !(word & ends);
            }
            EXPECT_FALSE(inside) << "a group runs past the last staff";
        }
    }
}
