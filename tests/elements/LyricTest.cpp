// The lyric verses of a column: inserting, deleting and changing them as undo steps, the measure's lyric
// line count, and the lyric line handle of a laid-out row.

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "tests/elements/VoiceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vl::test::VoiceFixture;

// The texts of a column's entries, "" for an empty one.
std::vector<std::string> texts(const CVerticalEventChunk& event)
{
    // The loop stops at GetLyricCount(), so an empty string in the result is a gap with a later
    // verse behind it, and a column without verses gives an empty vector.
    std::vector<std::string> out;
    for (int i = 0; i < event.GetLyricCount(); ++i)
        out.emplace_back(event.GetLyric(i).m_text.c_str());
    return out;
}

// Fills the column through SetLyric with no transaction, so tests can set up verses before they
// start counting undo steps. A verse's position in the vector serves as both its verse number and
// its index, and an empty string leaves a gap.
void sing(CVerticalEventChunk& event, const std::vector<std::string>& verses)
{
    for (size_t i = 0; i < verses.size(); ++i)
        event.SetLyric(CLyricEntry(verses[i].c_str(), ' ', static_cast<int>(i)), static_cast<int>(i));
}

using Texts = std::vector<std::string>;

TEST(Lyrics, InsertAndDeleteMoveTheLaterVersesAsOneUndoStep)
{
    struct Case
    {
        const char* what;
        Texts before;
        // True runs InsertLyric at index, false runs DeleteLyric.
        bool insert;
        int index;
        Texts after;
    };
    // Trailing empty verses are not kept, but leading and inner ones are. Inserting at 2 of
    // {"one", "two"} therefore changes nothing, while inserting at 1 of {"one", "", "three"} moves
    // "three" from 2 to 3. Deleting 0 there keeps the gap, now at 0, because "three" still follows
    // it.
    const Case cases[] = {
        {"insert at 0 of two", {"one", "two"}, true, 0, {"", "one", "two"}},
        {"insert between", {"one", "two"}, true, 1, {"one", "", "two"}},
        {"insert at the end", {"one", "two"}, true, 2, {"one", "two"}},
        {"insert over a gap", {"one", "", "three"}, true, 1, {"one", "", "", "three"}},
        {"delete 0 of two", {"one", "two"}, false, 0, {"two"}},
        {"delete the last", {"one", "two"}, false, 1, {"one"}},
        {"delete before a gap", {"one", "", "three"}, false, 0, {"", "three"}},
        {"delete the only one", {"one"}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceFixture fixture;
        CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
        sing(*event, c.before);
        // Taken after the verses are set, so the undo below must return to this state and not to
        // the bare column.
        const std::vector<BYTE> saved = fixture.Saved();
        const int steps = fixture.Undo().GetUndoCount();
        if (c.insert)
            EXPECT_TRUE(event->InsertLyric(&fixture.Transaction(), c.index));
        else
            event->DeleteLyric(&fixture.Transaction(), c.index);
        EXPECT_EQ(texts(*event), c.after);
        // This is the fixture's only added column, so the measure's line count must equal the
        // column's own verse count.
        EXPECT_EQ(fixture.measure->GetLyricLineCount(), c.after.size());
        // The insert at the end leaves the texts as they were, so there is no change for the undo
        // and redo checks to follow.
        if (c.after == c.before)
            continue;
        EXPECT_EQ(fixture.Undo().GetUndoCount(), steps + 1);
        ASSERT_TRUE(fixture.Undo().Undo());
        EXPECT_EQ(texts(*event), c.before);
        EXPECT_EQ(fixture.Saved(), saved);
        ASSERT_TRUE(fixture.Undo().Redo());
        EXPECT_EQ(texts(*event), c.after);
    }
}

TEST(Lyrics, IndexesOutsideTheStoredCountAreRefused)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    CUndoTransaction& transaction = fixture.Transaction();
    EXPECT_FALSE(event->InsertLyric(&transaction, -1));
    EXPECT_FALSE(event->InsertLyric(&transaction, 255));
    // DeleteLyric and ChangeLyric are not checked through a result here; the count of 0 below
    // shows that the refused calls stored nothing.
    event->DeleteLyric(&transaction, -1);
    event->DeleteLyric(&transaction, 3);
    event->ChangeLyric(&transaction, 255, "far", ' ');
    event->ChangeLyric(&transaction, -1, "before", ' ');
    EXPECT_EQ(event->GetLyricCount(), 0);

    // The last verse that fits, then an insert that would push it past the count byte.
    event->ChangeLyric(&transaction, 254, "last", ' ');
    // Writing index 254 into an empty column makes 255 entries, the highest count a byte holds,
    // with 0 to 253 empty. One more insert would need 256.
    ASSERT_EQ(event->GetLyricCount(), 255);
    EXPECT_FALSE(event->InsertLyric(&transaction, 0));
    // The refused insert must not have shifted anything: "last" is still at 254.
    EXPECT_EQ(event->GetLyric(254).m_text, "last");
    EXPECT_EQ(event->GetLyricWidth(254), 0) << "not measured yet";
    // An index outside the stored entries gives width 0, just like an entry not yet measured.
    EXPECT_EQ(event->GetLyricWidth(255), 0);
    EXPECT_EQ(event->GetLyricWidth(-1), 0);
}

TEST(Lyrics, ChangeLyricStoresTheVerseAndTheMeasureCountsItsLines)
{
    VoiceFixture fixture;
    CVerticalEventChunk* first = fixture.AddEvent(100, 1000);
    CVerticalEventChunk* second = fixture.AddEvent(101, 9000);
    CUndoTransaction& transaction = fixture.Transaction();
    EXPECT_EQ(fixture.measure->GetLyricLineCount(), 0u);
    second->ChangeLyric(&transaction, 2, "third", '-');
    const CLyricEntry stored = second->GetLyric(2);
    EXPECT_EQ(stored.m_text, "third");
    EXPECT_EQ(stored.m_separator, '-');
    EXPECT_EQ(stored.m_verse, 2);
    EXPECT_FALSE(stored.IsEmpty());
    EXPECT_EQ(fixture.measure->GetLyricLineCount(), 3u);
    first->ChangeLyric(&transaction, 0, "one", ' ');
    // The measure takes the longest column, not the sum: the columns hold 1 and 3 lines, so the
    // result stays 3.
    EXPECT_EQ(fixture.measure->GetLyricLineCount(), 3u);
    // Emptying the only syllable of the third line trims the column and the measure's count follows.
    second->ChangeLyric(&transaction, 2, "", ' ');
    EXPECT_EQ(second->GetLyricCount(), 0);
    EXPECT_EQ(fixture.measure->GetLyricLineCount(), 1u);
    // Reverts only the latest ChangeLyric, since "third" comes back instead of vanishing with its
    // own insertion.
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(second->GetLyric(2).m_text, "third");
    EXPECT_EQ(fixture.measure->GetLyricLineCount(), 3u);
}

TEST(Lyrics, DeletingTheColumnRestoresItsVersesOnUndo)
{
    VoiceFixture fixture;
    CVerticalEventChunk* event = fixture.AddEvent(100, 1000);
    VoiceFixture::AddRest(event, 10, 4, 0);
    // The inner gap makes the restore cover an empty verse as well as the filled ones.
    sing(*event, {"a", "", "c"});
    const std::vector<BYTE> saved = fixture.Saved();
    CUndoTransaction& transaction = fixture.Transaction();
    transaction.Begin(0);
    ASSERT_TRUE(event->Delete(&transaction, 0));
    transaction.End();
    // A single undo has to bring back the column, its rest and its verses together. The result is
    // compared through the saved bytes, so the test does not use the event pointer after the
    // deletion.
    ASSERT_TRUE(fixture.Undo().Undo());
    EXPECT_EQ(fixture.Saved(), saved);
}

} // namespace
