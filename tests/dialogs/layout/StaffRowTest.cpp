#include "dialogs/layout/StaffRow.h"

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/ScoreFile.h"
#include "tests/support/TempDir.h"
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

TEST(StaffRows, NamesAndVoicesGoOntoTheRegularStavesInOneStep)
{
    EngravedScore s(3, 4);
    s.grid().GetStaff(1)->SetOssiaKind(2);
    s.layOut();
    vl::test::TempDir dir;
    const auto bytes = [&] {
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(*s.document.GetScore(), dir.file("now.zar").c_str(), message));
        return vl::test::readFile(dir.file("now.zar"));
    };
    const std::string saved = bytes();
    std::vector<CStaffRow> rows = BuildPartRows(*s.part);
    ASSERT_EQ(rows.size(), 2u);
    rows[0].name = "Flute";
    rows[0].abbreviation = "Fl.";
    rows[0].voicePrograms = {73, 73, 74, 0};
    rows[1].name = "Contrabass";
    rows[1].abbreviation = "Cb.";
    rows[1].voicePrograms = {43, 43, 43, 43};

    for (const auto& [names, voices] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(std::to_string(names) + std::to_string(voices));
        const int steps = s.document.GetUndoList().GetUndoCount();
        CUndoTransaction& tx = s.transaction();
        tx.Begin(44113);
        ApplyNamesAndVoices(tx, *s.part, rows, names, voices);
        tx.End();
        EXPECT_EQ(s.document.GetUndoList().GetUndoCount(), steps + 1);
        CStaff* flute = s.grid().GetStaff(0);
        CStaff* bass = s.grid().GetStaff(2);
        EXPECT_EQ(flute->GetName() == "Flute", names);
        EXPECT_EQ(bass->GetAbbreviation() == "Cb.", names);
        EXPECT_EQ(flute->GetVoiceProgram(2) == 74, voices);
        EXPECT_EQ(bass->GetVoiceProgram(3) == 43, voices);
        // The ossia between them is left alone.
        EXPECT_NE(s.grid().GetStaff(1)->GetName(), "Contrabass");
        ASSERT_TRUE(s.document.GetUndoList().Undo());
        EXPECT_EQ(bytes(), saved);
    }
}
