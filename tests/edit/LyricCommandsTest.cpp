#include "edit/LyricCommands.h"

#include "elements/LyricEntry.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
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

} // namespace
