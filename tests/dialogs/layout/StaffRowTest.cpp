#include "dialogs/layout/StaffRow.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

using vl::test::EngravedScore;

TEST(StaffRows, RegularStavesOfThePartTakeTheirPlaceInTheLine)
{
    // Three staves, the middle one an ossia above the third; the third is hidden in the second line.
    EngravedScore s(3, 30);
    s.grid().GetStaff(1)->SetOssiaKind(1);
    s.layOut();
    CLayoutLine* second = s.part->GetPage(0)->GetLine(1);
    const int first = static_cast<int>(second->GetFirstSystem()->GetIndex());
    const int last = static_cast<int>(second->GetLastSystem()->GetIndex());
    for (int y = first; y <= last; ++y)
        s.measure(2, y)->SetShown(false);
    s.layOut();
    second = s.part->GetPage(0)->GetLine(1);

    const std::vector<CStaffRow> part = BuildPartRows(*s.part);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[0].staff, s.grid().GetStaff(0));
    EXPECT_EQ(part[1].staff, s.grid().GetStaff(2));
    EXPECT_FALSE(part[0].inLine);

    const std::vector<CStaffRow> line = BuildLineRows(*second);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].staff, s.grid().GetStaff(0));
    EXPECT_NE(line[0].lineStaff, nullptr);

    const std::vector<CStaffRow> working = CombineRows(part, line);
    ASSERT_EQ(working.size(), 2u);
    EXPECT_TRUE(working[0].inLine);
    EXPECT_EQ(working[0].lineStaff, line[0].lineStaff);
    EXPECT_FALSE(working[1].inLine);
    EXPECT_EQ(working[1].lineStaff, nullptr);

    // The first line has both regular staves.
    EXPECT_EQ(CombineRows(part, BuildLineRows(*s.part->GetPage(0)->GetLine(0)))[1].inLine, true);
}

TEST(StaffRows, ANewNamesAbbreviationCountsCharacters)
{
    const struct
    {
        const char* name;
        const char* abbreviation;
    } cases[] = {
        {"Violin", "Violin"},
        {"Fifteen chars!!", "Fifteen chars!!"},
        {"Twenty characters!!!", "Twenty charact."},
        {"", ""},
        // Sixteen two-byte characters: fourteen whole ones and the dot.
        {"\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84\xc3\x84\xc3\x84",
         "\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84."},
        // Fifteen two-byte characters stay whole although they take 30 bytes.
        {"\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84\xc3\x84",
         "\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84\xc3\x84"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbbreviationForName(c.name), CString(c.abbreviation)) << c.name;
}
