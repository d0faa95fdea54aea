#include "edit/LyricCommands.h"

#include "elements/LyricEntry.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/layout/LineStaff.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

namespace {

using vl::test::EditGrid;

// Syllables run through the shown measures' columns but not grace or hidden ones, across barlines; the
// staff's first and last columns have no neighbour beyond them.
TEST(LyricCommands, ColumnsRunAcrossMeasuresPastGraceAndHiddenOnes)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 100);
    grid.AddStem(grid.at(0, 0), 9000)->GetVerticalEvent()->SetGrace(1);
    grid.AddStem(grid.at(0, 1), 100);
    grid.AddStem(grid.at(0, 2), 100);
    grid.at(0, 1)->SetShown(false);
    const std::vector<CVerticalEventChunk*> first = grid.columns(0, 0), last = grid.columns(0, 2);
    EXPECT_EQ(vl::edit::lyricColumnsOf(*grid.at(0, 0)).size(), 1u);
    EXPECT_TRUE(vl::edit::lyricColumnsOf(*grid.at(0, 1)).empty());
    EXPECT_EQ(vl::edit::neighbourLyricColumn(*first[0], 1), last[0]);
    EXPECT_EQ(vl::edit::neighbourLyricColumn(*last[0], -1), first[0]);
    EXPECT_EQ(vl::edit::neighbourLyricColumn(*first[0], -1), nullptr);
    EXPECT_EQ(vl::edit::neighbourLyricColumn(*last[0], 1), nullptr);
}

// The lyric editor stands on the row that shows a column's measure, at the column's x there; a measure
// no line shows and a column the row does not hold have neither.
TEST(LyricCommands, AColumnIsFoundOnItsRowAtItsPlace)
{
    EditGrid grid(2, 3);
    grid.AddStem(grid.at(1, 0), 100);
    grid.AddStem(grid.at(1, 0), 9000);
    grid.document.GetScore()->Repaginate(nullptr);
    CLineStaff* row = vl::edit::rowOfMeasure(*grid.part, grid.at(1, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetStaff(), grid.staff(1));
    EXPECT_EQ(vl::edit::rowOfMeasure(*grid.part, nullptr), nullptr);
    const std::vector<CVerticalEventChunk*> columns = grid.columns(1, 0);
    ASSERT_EQ(columns.size(), 2u);
    const std::optional<LONG> first = vl::edit::columnXInRow(*row, columns[0]);
    const std::optional<LONG> second = vl::edit::columnXInRow(*row, columns[1]);
    ASSERT_TRUE(first && second);
    EXPECT_LT(*first, *second);
    CLineStaff* other = vl::edit::rowOfMeasure(*grid.part, grid.at(0, 0));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(vl::edit::columnXInRow(*other, columns[0]).has_value());
}

// An extender makes the next syllable "_"; a syllable unjoined loses its hyphen; a line opened in the
// measures moves what stood there down, and a line left empty everywhere goes again.
TEST(LyricCommands, SyllablesJoinUnjoinAndLinesOpenAndGo)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 100);
    grid.AddStem(grid.at(0, 0), 9000);
    const vl::edit::CEditContext context = grid.context();
    CUndoTransaction direct(nullptr, nullptr, nullptr);
    grid.columns(0, 0)[0]->ChangeLyric(&direct, 0, "Glo", '-');
    grid.expectUndoable("extender", [&](CUndoTransaction&) {
        vl::edit::extendSyllableOver(context, *grid.columns(0, 0)[1], 0);
    });
    EXPECT_TRUE(grid.columns(0, 0)[1]->GetLyric(0).IsLoneExtender());
    grid.expectUndoable("unjoin", [&](CUndoTransaction&) {
        vl::edit::unjoinSyllable(context, *grid.columns(0, 0)[0], 0, {grid.at(0, 0)}, false);
    });
    EXPECT_EQ(grid.columns(0, 0)[0]->GetLyric(0).m_separator, ' ');
    EXPECT_EQ(grid.columns(0, 0)[0]->GetLyric(0).m_text, CString("Glo"));

    grid.expectUndoable("open line", [&](CUndoTransaction&) {
        vl::edit::insertLyricLine(context, {grid.at(0, 0), grid.at(0, 1)}, 0);
    });
    EXPECT_TRUE(grid.at(0, 0)->IsLyricLineEmpty(0));
    EXPECT_EQ(grid.columns(0, 0)[0]->GetLyric(1).m_text, CString("Glo"));
    grid.expectUndoable("drop line", [&](CUndoTransaction&) {
        vl::edit::unjoinSyllable(context, *grid.columns(0, 0)[0], 0, {grid.at(0, 0), grid.at(0, 1)}, true);
    });
    EXPECT_EQ(grid.columns(0, 0)[0]->GetLyric(0).m_text, CString("Glo"));
}

// A typed syllable and its separator come in on its line as part of the step; the first column taking
// syllables is found past measures without one.
TEST(LyricCommands, ASyllableIsSetOnItsLine)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 1), 100);
    grid.AddStem(grid.at(0, 1), 9000);
    CVerticalEventChunk* first = vl::edit::firstLyricColumn({grid.at(0, 0), grid.at(0, 1)});
    ASSERT_EQ(first, grid.columns(0, 1)[0]);
    EXPECT_EQ(vl::edit::firstLyricColumn({grid.at(0, 0)}), nullptr);
    grid.expectUndoable("syllable", [&](CUndoTransaction&) {
        vl::edit::setSyllable(grid.context(), *grid.columns(0, 1)[0], 1, "Ky", '-');
    });
    const CLyricEntry entry = grid.columns(0, 1)[0]->GetLyric(1);
    EXPECT_EQ(entry.m_text, CString("Ky"));
    EXPECT_EQ(entry.m_separator, '-');
}

} // namespace
