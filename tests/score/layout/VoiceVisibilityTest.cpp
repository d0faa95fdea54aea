/*
 * Builds small engraved scores, hides voices through a layout line, a part or a staff grid, and
 * checks what is still shown. Visibility is read in two ways: IsVoiceShown answers for one staff
 * over a range of systems, while GetVoiceVisibility fills an array indexed by staff, then voice.
 * The same kind of array goes into HideVoices, where false asks for a voice to be hidden. Notes
 * are entered between begin and end, and layOut must follow before a line can be fetched from a
 * page.
 */
#include "app/Velmora4Doc.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

using vl::test::EngravedScore;
using vl::test::kHalfMask;
using vl::test::kQuarterMask;
using Flags = CSystemManager::VoiceFlags;

namespace {

// Must be large enough that another line follows the second one, or the first test stops at its
// assertion.
constexpr int kSystems = 30;

// Two staves: the upper one has two voices in every system, the lower one a voice 1 note in every system.
struct TwoVoices
{
    TwoVoices()
    {
        s.begin();
        for (int y = 0; y < kSystems; ++y) {
            s.note(0, y, 72, 0.0, kHalfMask, 0);
            s.note(0, y, 60, 0.0, kQuarterMask, 1);
            // Gives voice 2 a second element in each system, so that one can be hidden while the
            // other stays shown.
            s.rest(0, y, 0.5, kQuarterMask, 1);
            s.note(1, y, 48, 0.0, kHalfMask, 0);
        }
        s.end();
        s.layOut();
    }
    CLayoutLine* line(int index) { return s.part->GetPage(0)->GetLine(index); }
    Flags partFlags() const
    {
        Flags flags;
        s.part->GetSystemManager().GetVoiceVisibility(flags);
        return flags;
    }
    // Systems of staff 0 whose voice 2 still has a shown element.
    std::vector<bool> secondVoiceShown()
    {
        // Asks for one system at a time (from y to y), so entry y describes system y alone.
        std::vector<bool> shown;
        for (int y = 0; y < kSystems; ++y)
            shown.push_back(s.grid().GetStaff(0)->IsVoiceShown(1, y, y));
        return shown;
    }
    static Flags allShown()
    {
        // Tests start from all true and clear only the voices they want hidden.
        Flags flags;
        for (auto& voices : flags)
            voices.fill(true);
        return flags;
    }
    EngravedScore s{2, kSystems};
};

} // namespace

TEST(VoiceVisibility, AVoiceHiddenInALineOrToTheEndShowsElsewhereAndUndoesAsOneStep)
{
    TwoVoices f;
    // The second line, so that systems lie before it as well as after it.
    CLayoutLine* line = f.line(1);
    ASSERT_NE(line, nullptr);
    const int first = static_cast<int>(line->GetFirstSystem()->GetIndex());
    const int last = static_cast<int>(line->GetLastSystem()->GetIndex());
    ASSERT_LT(last + 1, kSystems) << "lines follow this one";

    Flags inLine;
    line->GetVoiceVisibility(inLine);
    // Both staves have rows; empty voices show; staves without a row show nothing.
    for (int s : {0, 1})
        for (int v = 0; v < 4; ++v)
            EXPECT_TRUE(inLine[static_cast<size_t>(s)][static_cast<size_t>(v)]) << s << v;
    // The score has staves 0 and 1, so index 2 is the first without a row.
    EXPECT_FALSE(inLine[2][0]);

    Flags hide = TwoVoices::allShown();
    hide[0][1] = false;
    // Both passes start from the same state because each ends by undoing its change.
    for (bool toEnd : {false, true}) {
        SCOPED_TRACE(toEnd);
        const int steps = f.s.document.GetUndoList().GetUndoCount();
        CUndoTransaction& tx = f.s.transaction();
        tx.Begin(44113);
        line->HideVoices(&tx, hide, toEnd);
        tx.End();
        EXPECT_EQ(f.s.document.GetUndoList().GetUndoCount(), steps + 1);
        for (int y = 0; y < kSystems; ++y) {
            // If the line held systems 4 to 7, the first pass would hide 4 to 7 and the second 4
            // to 29.
            const bool hidden = y >= first && (toEnd || y <= last);
            EXPECT_EQ(f.secondVoiceShown()[static_cast<size_t>(y)], !hidden) << y;
        }
        line->GetVoiceVisibility(inLine);
        EXPECT_FALSE(inLine[0][1]);
        EXPECT_TRUE(inLine[0][0]);
        EXPECT_TRUE(inLine[1][1]) << "a voice without elements shows";
        // The earlier lines still show it, so the part does.
        EXPECT_TRUE(f.partFlags()[0][1]);
        ASSERT_TRUE(f.s.document.GetUndoList().Undo());
        EXPECT_EQ(f.secondVoiceShown(), std::vector<bool>(kSystems, true));
    }
}

TEST(VoiceVisibility, APartsHiddenVoiceIsSavedAndOnlyAllHiddenCountsAsHidden)
{
    TwoVoices f;
    // One hidden rest among shown notes leaves the voice shown.
    CMeasure* measure = f.s.measure(0, 0);
    // The last event holds the rest at 0.5; the note at 0.0 keeps the voice shown.
    measure->GetVerticalEvents().back()->GetVoiceElement(1)->ChangeHidden(nullptr, true);
    EXPECT_TRUE(f.s.grid().GetStaff(0)->IsVoiceShown(1, 0, 0));

    Flags hide = TwoVoices::allShown();
    hide[0][1] = false;
    hide[1][0] = false;
    hide[1][3] = false; // empty: nothing to hide
    f.s.part->HideVoices(f.s.transaction(), hide);
    // Staves without a row read as false, and the empty voice [1][3] stays true although hiding it
    // was asked for.
    Flags expected = TwoVoices::allShown();
    for (size_t s = 2; s < expected.size(); ++s)
        expected[s].fill(false);
    expected[0][1] = false;
    expected[1][0] = false;
    EXPECT_EQ(f.partFlags(), expected);
    EXPECT_GT(f.s.part->GetPageCount(), 0) << "the part's pages are laid out again";

    vl::test::TempDir folder;
    const CString path = folder.file("hidden-voices.zar").c_str();
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.s.document.GetScore(), path, message)) << message.c_str();
    // Declared before the loaded score, which is read with a pointer to it, and so destroyed after
    // it.
    CVelmora4Doc document;
    const auto loaded = vl::readScoreFile(path, &document, message);
    ASSERT_TRUE(loaded) << message.c_str();
    Flags read;
    loaded->GetPart(0)->GetSystemManager().GetVoiceVisibility(read);
    EXPECT_EQ(read, expected);
}

TEST(VoiceVisibility, StavesFromTheHundredthOnKeepTheirVoices)
{
    // Staff indexes run from 0 to 100, which puts one note on each side of the limit.
    EngravedScore s(101, 1);
    s.begin();
    s.note(99, 0, 60, 0.0, kQuarterMask);
    s.note(100, 0, 60, 0.0, kQuarterMask);
    s.end();
    // All false: asks to hide every voice the array covers.
    Flags none{};
    s.grid().HideVoices(&s.transaction(), none);
    EXPECT_FALSE(s.grid().GetStaff(99)->IsVoiceShown(0, 0, 0));
    EXPECT_TRUE(s.grid().GetStaff(100)->IsVoiceShown(0, 0, 0));
    Flags read;
    s.grid().GetVoiceVisibility(read);
    EXPECT_FALSE(read[99][0]);
    EXPECT_TRUE(read[98][0]) << "an empty voice shows";
}
