/*
 * Runs edits that reach across a whole measure and checks them on the columns, rests, stems and
 * heads inside it. Each test fills a fresh fixture, makes its edits between Begin and End of the
 * fixture's transaction, and reads the result back from the chunks. The undo list is then stepped
 * back, one step for each transaction that changed something, and the content is compared with
 * what it was before the edits.
 */
#include "../elements/VoiceFixture.h"

#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vl::test::VoiceFixture;

// A column's lines as text, "-" for an empty entry.
std::vector<std::string> linesOf(const CVerticalEventChunk& column)
{
    std::vector<std::string> lines;
    for (int line = 0; line < column.GetLyricCount(); ++line) {
        const CLyricEntry entry = column.GetLyric(line);
        lines.push_back(entry.IsEmpty() ? "-" : std::string(entry.m_text.c_str()));
    }
    return lines;
}

void sing(CVerticalEventChunk* column, const std::vector<std::string>& lines)
{
    for (size_t line = 0; line < lines.size(); ++line)
        if (lines[line] != "-")
            column->SetLyric(CLyricEntry(lines[line].c_str(), ' ', static_cast<int>(line)), static_cast<int>(line));
}

using Lines = std::vector<std::string>;

struct CompactCase
{
    const char* name;
    Lines first, second;
    Lines firstAfter, secondAfter;
};

TEST(CMeasureLyricLines, CompactingRemovesCommonEmptyLinesAsOneUndoStep)
{
    const CompactCase cases[] = {
        // Line 1 is empty in both: the third entries move up to line 1.
        {"common gap", {"a", "-", "b"}, {"-", "-", "c"}, {"a", "b"}, {"-", "c"}},
        // After removing line 0 no column sings twice: each syllable goes to line 0.
        {"single verse", {"-", "a"}, {"-", "-", "b"}, {"a"}, {"b"}},
        // Nothing removable and two verses: unchanged.
        {"two verses", {"a", "b"}, {"c"}, {"a", "b"}, {"c"}},
    };
    for (const CompactCase& c : cases) {
        VoiceFixture fixture;
        CVerticalEventChunk* first = fixture.AddEvent(100, 1000);
        CVerticalEventChunk* second = fixture.AddEvent(101, 2000);
        sing(first, c.first);
        sing(second, c.second);
        // Taken after the singing, so the undo must bring back the sung lines and not two bare
        // columns.
        const auto saved = fixture.Saved();

        CUndoTransaction& transaction = fixture.Transaction();
        transaction.Begin(0);
        fixture.measure->CompactLyricLines(&transaction);
        transaction.End();
        EXPECT_EQ(linesOf(*first), c.firstAfter) << c.name;
        EXPECT_EQ(linesOf(*second), c.secondAfter) << c.name;
        EXPECT_EQ(first->GetLyric(0).m_verse, 0) << c.name;

        // "two verses" changes nothing and may leave no step to undo. The comparison after this
        // block runs either way, so a changed measure without an undo step fails there.
        if (fixture.Undo().CanUndo()) {
            ASSERT_TRUE(fixture.Undo().Undo());
            EXPECT_FALSE(fixture.Undo().CanUndo()) << c.name << ": one step";
        }
        EXPECT_EQ(fixture.Saved(), saved) << c.name;
    }
}

TEST(CMeasureLyricLines, InsertAndDeleteMoveTheLaterLines)
{
    VoiceFixture fixture;
    CVerticalEventChunk* first = fixture.AddEvent(100, 1000);
    CVerticalEventChunk* second = fixture.AddEvent(101, 2000);
    sing(first, {"a", "b", "c"});
    sing(second, {"d"});
    CMeasure& measure = *fixture.measure;
    // The longest column decides: three lines in the first against one in the second gives 3.
    EXPECT_EQ(measure.CountLyricLines(), 3u);
    EXPECT_EQ(measure.GetLyricLineCount(), 3u);
    EXPECT_FALSE(measure.IsLyricLineEmpty(2));
    EXPECT_TRUE(measure.IsLyricLineEmpty(3));

    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    measure.InsertLyricLine(&transaction, 1);
    transaction.End();
    EXPECT_EQ(linesOf(*first), (Lines{"a", "-", "b", "c"}));
    EXPECT_EQ(linesOf(*second), (Lines{"d"})) << "a column that ends above the line keeps its lines";
    EXPECT_TRUE(measure.IsLyricLineEmpty(1));

    transaction.Begin(0);
    measure.DeleteLyricLine(&transaction, 0);
    transaction.End();
    EXPECT_EQ(linesOf(*first), (Lines{"-", "b", "c"}));
    EXPECT_TRUE(linesOf(*second).empty());

    // Insert and delete were separate transactions, so it takes two undos to get back to the sung
    // lines.
    ASSERT_TRUE(fixture.Undo().Undo());
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(linesOf(*first), (Lines{"a", "b", "c"}));
    EXPECT_EQ(linesOf(*second), (Lines{"d"}));
    EXPECT_TRUE(CMeasure(77).IsLyricLineEmpty(0)) << "no columns";
}

TEST(CMeasureElementOperations, DurationParameterReachesTheAskedKindsAndUndoes)
{
    VoiceFixture fixture;
    CVerticalEventChunk* column = fixture.AddEvent(100, 1000);
    CRestChunk* rest = VoiceFixture::AddRest(column, 110, 4, 0);
    auto* stem = new CStemChunk(111, 4, 0);
    ASSERT_TRUE(stem->SetVerticalEvent(column));
    auto* head = new CNoteChunk(112, vl::kNoteOwnStaff | vl::kMiddleLine, vl::kNoAccidental);
    stem->AddNote(head);
    const auto saved = fixture.Saved();
    CMeasure& measure = *fixture.measure;

    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    // The two flags choose the kinds: with true, false the rest gets its dot and the stem stays at
    // 0.
    measure.ChangeDurationParam(&transaction, CDurationChunk::kParamDots, 1, true, false);
    transaction.End();
    EXPECT_EQ(rest->GetDots(), 1);
    EXPECT_EQ(stem->GetDots(), 0);

    head->SetVelocity(100);
    transaction.Begin(0);
    // The result tells whether a value changed: true for the head at 100, false on the repeat
    // below.
    EXPECT_TRUE(measure.ResetNoteValues(&transaction));
    transaction.End();
    EXPECT_EQ(head->GetVelocity(), CNoteBaseChunk::kDefaultVelocity);
    EXPECT_FALSE(measure.ResetNoteValues(&transaction)) << "already at the default";

    // Only the stem is selected, yet its head must move by the 2 steps.
    stem->Select();
    transaction.Begin(0);
    measure.MoveSelectedVertically(&transaction, 2, 0);
    measure.ToggleSelectedStemFlag(&transaction);
    transaction.End();
    EXPECT_EQ(head->GetStep(), vl::kMiddleLine + 2);
    EXPECT_EQ(stem->GetHalfBeamDirection(), 0);

    // Three undos for three transactions: the move and the flag toggle share one, the reset and
    // the dots have their own.
    ASSERT_TRUE(fixture.Undo().Undo());
    ASSERT_TRUE(fixture.Undo().Undo());
    ASSERT_TRUE(fixture.Undo().Undo());
    // The velocity of 100 was set outside any transaction, so undo cannot take it back; it is
    // restored by hand before the comparison.
    head->SetVelocity(CNoteBaseChunk::kDefaultVelocity);
    EXPECT_EQ(fixture.Saved(), saved);
}

} // namespace
