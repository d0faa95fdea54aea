/*
 * Checks the table that gives each place on a drum staff its note, one row of 25 bytes for each
 * line count from 1 to 5. The tests cover the default rows, lookup both ways between place and
 * note, the choice and filling of a row for the drums in use, and the file format before and after
 * it held all five rows.
 */
#include "score/DrumSetMap.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::versionedStream;

TEST(CDrumSetMap, DefaultRowsAsTable)
{
    // Row n has 5 + 4n filled bytes centred on byte 12: one line fills bytes 8 to 16, two fill 6
    // to 18, five fill all 25. Where two rows both have a note, it is the same one.
    const CDrumSetMap::Row expected[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 46, 44, 45, 69, 49, 51, 53, 74, 54, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 0, 0, 0, 0},
        {0, 0, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 0, 0},
        {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81},
    };
    const CDrumSetMap map;
    for (int lines = 1; lines <= 5; ++lines)
        EXPECT_EQ(map.GetRow(lines), expected[lines - 1]) << lines;
    // Six lines fold onto row 1, ten onto row 5.
    EXPECT_EQ(map.GetRow(6), expected[0]);
    EXPECT_EQ(map.GetRow(10), expected[4]);
    CDrumSetMap::Row row;
    // Filled with 9 first, so the check shows that a line count of 0 clears the row.
    row.fill(9);
    CDrumSetMap::FillDefaultRow(0, row);
    EXPECT_EQ(row, CDrumSetMap::Row{});
}

TEST(CDrumSetMap, NotesAndPositions)
{
    CDrumSetMap map;
    // The byte index is the position minus 0x87FF8: that position is byte 0 and 0x88010 is byte
    // 24. One step outside either end gives 0.
    EXPECT_EQ(map.GetDrumNote(5, 0x87FF8), 36);
    EXPECT_EQ(map.GetDrumNote(5, 0x88010), 81);
    EXPECT_EQ(map.GetDrumNote(5, 0x87FF7), 0);
    EXPECT_EQ(map.GetDrumNote(5, 0x88011), 0);
    map.SetDrumNote(5, 0x88008, 36);
    EXPECT_EQ(map.FindPosition(5, 36), 0x87FF8) << "the lower of two places";
    EXPECT_EQ(map.FindPosition(1, 36), -1);
    map.SetDrumNote(5, 0x90000, 1); // outside: ignored
    EXPECT_EQ(map.FindPosition(5, 1), -1);

    // Placing a note that stands elsewhere swaps it with the target byte's note.
    map.PlaceDrum(1, 8, 54);
    EXPECT_EQ(map.GetRow(1)[8], 54);
    EXPECT_EQ(map.GetRow(1)[16], 46);
}

TEST(CDrumSetMap, AssignsUsedDrumsToTheRowThatSuitsTheirNumber)
{
    const auto usedOf = [](std::initializer_list<int> notes) {
        std::array<bool, 256> used{};
        for (int n : notes)
            used[static_cast<size_t>(n)] = true;
        return used;
    };
    {
        CDrumSetMap map;
        // The result is the line count chosen. 36 is new and overwrites the 45 in byte 10, while
        // 38 is already in byte 6 and changes places with the 53 of byte 14.
        EXPECT_EQ(map.AssignUsedDrums(usedOf({36, 38})), 2);
        EXPECT_EQ(map.GetRow(2)[10], 36);
        EXPECT_EQ(map.GetRow(2)[14], 38);
        EXPECT_EQ(map.GetRow(2)[6], 53) << "38 left its place, which took byte 14's old note";
    }
    {
        CDrumSetMap map;
        EXPECT_EQ(map.AssignUsedDrums(usedOf({49})), 1);
        EXPECT_EQ(map.GetRow(1)[12], 49);
    }
    {
        CDrumSetMap map;
        EXPECT_EQ(map.AssignUsedDrums(usedOf({10, 11, 12, 13, 14, 15})), 2);
        // Six notes leave out the middle byte 12 and lie evenly on both sides of it.
        const int places[] = {9, 10, 11, 13, 14, 15};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(map.GetRow(2)[static_cast<size_t>(places[i])], 10 + i);
    }
    {
        // Nine notes, none of them in the default row: outward from the middle.
        CDrumSetMap map;
        EXPECT_EQ(map.AssignUsedDrums(usedOf({1, 2, 3, 4, 5, 6, 7, 8, 9})), 5);
        const int places[] = {12, 13, 11, 14, 10, 15, 9, 16, 8};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(map.GetRow(5)[static_cast<size_t>(places[i])], i + 1) << i;
        EXPECT_EQ(map.GetRow(5)[0], 36);
        EXPECT_EQ(map.GetRow(5)[24], 81);
    }
    {
        // A used note already in the row stays where it is, and its byte is not free for others.
        CDrumSetMap map;
        EXPECT_EQ(map.AssignUsedDrums(usedOf({49, 1, 2, 3, 4, 5, 6, 7})), 5);
        EXPECT_EQ(map.GetRow(5)[12], 49);
        EXPECT_EQ(map.GetRow(5)[13], 1);
        EXPECT_EQ(map.GetRow(5)[11], 2);
    }
}

TEST(CDrumSetMap, ReadsOneRowFromOlderFilesAndFiveFromNewer)
{
    std::vector<BYTE> row(25, 7);
    auto old = versionedStream(575, row);
    CDrumSetMap map;
    map.Read(old);
    EXPECT_TRUE(old.AtEnd());
    EXPECT_EQ(map.GetRow(5)[0], 7);
    EXPECT_EQ(map.GetRow(1)[8], 46) << "rows 1 to 4 keep their defaults";

    CScoreWriteStream out;
    map.Write(out);
    EXPECT_EQ(out.GetLength(), 125);
    auto current = CScoreReadStream::FromWriteStream(out, nullptr);
    CDrumSetMap copy;
    copy.Read(current);
    EXPECT_EQ(copy, map);
    // Version 582 expects 125 bytes and gets 25, so the read fails.
    auto cut = versionedStream(582, row);
    copy.Read(cut);
    EXPECT_TRUE(cut.HasFailed());
}
