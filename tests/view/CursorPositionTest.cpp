// Where the cursor stands, without a window: moves through lines, pages and parts of a laid-out score of
// two parts, the moves that find nothing at the score's ends, and what each refresh tells its owner.

#include "view/CursorPosition.h"

#include "elements/HitAreaPool.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A position that counts what it tells its owner.
class CountedPosition : public vl::view::CursorPosition
{
public:
    using CursorPosition::CursorPosition;
    using CursorPosition::trackPage;
    // Each refresh raises exactly one of the first two counters, so a test can tell a refresh that
    // failed from one that did not happen.
    int found = 0, notFound = 0, navigations = 0;

protected:
    void afterRefresh(bool foundLine) override { ++(foundLine ? found : notFound); }
    void afterNavigation() override { ++navigations; }
};

// Two parts of four staves, sixty bars each, over several pages.
class CursorPositionMoves : public ::testing::Test
{
protected:
    // Page indices run through the whole score, so the cloned part begins at index firstPages and
    // the score has twice that many pages. At least three pages per part are needed because the
    // tests below use page index 2 as a page of the first part.
    void SetUp() override
    {
        vl::test::fillPages(s);
        score()->AddPart(s.part->Clone(score()));
        s.layOut();
        firstPages = s.part->GetPageCount();
        ASSERT_GE(firstPages, 3);
        ASSERT_EQ(score()->GetPageCount(), 2 * firstPages);
    }
    CScore* score() { return s.document.GetScore(); }
    // Tests ask for the last line instead of naming a number, since how many lines fit on a page
    // is up to the layout.
    int lastLine(int page) { return score()->GetPage(page)->GetLineCount() - 1; }

    vl::test::EngravedScore s{4, 60};
    int firstPages = 0;
};

} // namespace

TEST_F(CursorPositionMoves, EachMoveLandsWhereItShouldOrNowhere)
{
    using Move = std::function<void(vl::view::CursorPosition&)>;
    // A starting page and line, the move to make, and where it should end. A move that finds
    // nothing is written with its destination equal to its start.
    struct Case
    {
        const char* name;
        int page, line;
        Move move;
        int toPage, toLine;
    };
    const int last = score()->GetPageCount() - 1;
    const std::int32_t bar = s.grid().GetSystem(30)->GetBarNumber();
    // The search covers the first part's pages only. The second part is a clone with the same bar
    // numbers, and the bar case starts on page 0, so it has to land in the first part.
    const int barPage = [&] {
        for (int p = 0; p < firstPages; ++p)
            if (score()->GetPage(p)->FindLineByMeasureNumber(bar))
                return p;
        return -1;
    }();
    ASSERT_GE(barPage, 0);
    // FindLineByMeasureNumber gives the line itself, whereas the position reports an index, hence
    // the second lookup.
    const int barLine =
        score()->GetPage(barPage)->IndexOfLine(score()->GetPage(barPage)->FindLineByMeasureNumber(bar));
    const Case cases[] = {
        {"next line", 0, 0, &vl::view::CursorPosition::NextLine, 0, 1},
        {"next line off a page", 0, lastLine(0), &vl::view::CursorPosition::NextLine, 1, 0},
        {"next line into the next part", firstPages - 1, lastLine(firstPages - 1),
         &vl::view::CursorPosition::NextLine, firstPages, 0},
        {"previous line", 1, 1, &vl::view::CursorPosition::PreviousLine, 1, 0},
        {"previous line onto the page before's last", 1, 0, &vl::view::CursorPosition::PreviousLine, 0,
         lastLine(0)},
        {"next page", 0, 1, &vl::view::CursorPosition::GoToNextPage, 1, 0},
        {"previous page", 2, 1, &vl::view::CursorPosition::GoToPreviousPage, 1, 0},
        {"next part", 1, 1, &vl::view::CursorPosition::NextPart, firstPages, 0},
        // The page before the part's first: the last page of the part before.
        {"previous part", firstPages + 1, 0, &vl::view::CursorPosition::PreviousPart, firstPages - 1, 0},
        {"part number", 0, 1, [](vl::view::CursorPosition& p) { p.GoTo(0, 2); }, firstPages, 0},
        {"page number", 0, 1, [](vl::view::CursorPosition& p) { p.GoTo(1, 3); }, 2, 0},
        {"bar number", 0, 0, [&](vl::view::CursorPosition& p) { p.GoTo(2, bar); }, barPage, barLine},
        // At the score's ends, and numbers the score lacks, nothing moves.
        {"no line before the first", 0, 0, &vl::view::CursorPosition::PreviousLine, 0, 0},
        {"no page before the first", 0, 1, &vl::view::CursorPosition::GoToPreviousPage, 0, 1},
        {"no part before the first", 1, 0, &vl::view::CursorPosition::PreviousPart, 1, 0},
        {"no line after the last", last, lastLine(last), &vl::view::CursorPosition::NextLine, last,
         lastLine(last)},
        {"no page after the last", last, 0, &vl::view::CursorPosition::GoToNextPage, last, 0},
        {"no part after the last", firstPages, 1, &vl::view::CursorPosition::NextPart, firstPages, 1},
        {"part 3 of 2", 1, 1, [](vl::view::CursorPosition& p) { p.GoTo(0, 3); }, 1, 1},
        {"part 0", 1, 1, [](vl::view::CursorPosition& p) { p.GoTo(0, 0); }, 1, 1},
        {"page past the last", 1, 1, [&](vl::view::CursorPosition& p) { p.GoTo(1, last + 2); }, 1, 1},
        {"page 0", 1, 1, [](vl::view::CursorPosition& p) { p.GoTo(1, 0); }, 1, 1},
        {"bar past the last", 1, 1, [](vl::view::CursorPosition& p) { p.GoTo(2, 9999); }, 1, 1},
        {"unknown kind", 1, 1, [](vl::view::CursorPosition& p) { p.GoTo(3, 1); }, 1, 1},
    };
    // Every case builds a fresh position, so the counters start at zero and no case depends on the
    // one before. Refresh settles the position on its starting line first; since navigations is
    // not reset afterwards, the check below also shows that a plain refresh does not count as a
    // navigation.
    for (const Case& c : cases) {
        CountedPosition position(score());
        position.SetIndices(c.page, c.line, 0);
        ASSERT_TRUE(position.Refresh()) << c.name;
        c.move(position);
        EXPECT_EQ(position.GetPageIndex(), c.toPage) << c.name;
        EXPECT_EQ(position.GetLineIndex(), c.toLine) << c.name;
        // The owner brings the line into view after a move, and only then.
        const bool moved = c.toPage != c.page || c.toLine != c.line;
        // One move reports once, even when it crosses into another page or part.
        EXPECT_EQ(position.navigations, moved ? 1 : 0) << c.name;
        // The part has to follow the page, so a move across the boundary at firstPages must change
        // both the part and its index.
        EXPECT_EQ(position.GetPart(), score()->GetPage(c.toPage)->GetPart()) << c.name;
        EXPECT_EQ(position.GetPartIndex(), c.toPage < firstPages ? 0 : 1) << c.name;
    }
}

TEST_F(CursorPositionMoves, WhetherAMoveFindsSomewhereToGo)
{
    const int last = score()->GetPageCount() - 1;
    // The flags come in pairs, next before previous, for part, page and line.
    struct Case
    {
        int page, line;
        bool nextPart, previousPart, nextPage, previousPage, nextLine, previousLine;
    };
    // The cases stand at the score's two ends and on both sides of the border between the parts.
    // On the last line of the first part there is still a next line and a next page, because only
    // the ends of the score stop those moves, not the end of a part.
    for (const Case& c :
         {Case{0, 0, true, false, true, false, true, false}, Case{0, 1, true, false, true, false, true, true},
          Case{firstPages - 1, lastLine(firstPages - 1), true, false, true, true, true, true},
          Case{firstPages, 0, false, true, true, true, true, true},
          Case{last, lastLine(last), false, true, false, true, false, true}}) {
        // No Refresh is called here, so the answers must be right from the indices alone.
        vl::view::CursorPosition position(score());
        position.SetIndices(c.page, c.line, 0);
        const std::string at = std::to_string(c.page) + "/" + std::to_string(c.line);
        EXPECT_EQ(position.HasNextPart(), c.nextPart) << at;
        EXPECT_EQ(position.HasPreviousPart(), c.previousPart) << at;
        EXPECT_EQ(position.HasNextPage(), c.nextPage) << at;
        EXPECT_EQ(position.HasPreviousPage(), c.previousPage) << at;
        EXPECT_EQ(position.HasNextLine(), c.nextLine) << at;
        EXPECT_EQ(position.HasPreviousLine(), c.previousLine) << at;
    }
    EXPECT_TRUE(vl::view::CursorPosition(score()).HasSeveralParts());
    // A position without a score answers zero parts, so it can be asked before there is a score.
    EXPECT_EQ(vl::view::CursorPosition(nullptr).GetPartCount(), 0);
}

TEST_F(CursorPositionMoves, RefreshesTellTheOwnerWhetherALineWasFound)
{
    CountedPosition position(score());
    ASSERT_TRUE(position.ResetPosition());
    EXPECT_EQ(position.found, 1);
    // A layout that did not move needs no refresh; an invalidated position refreshes at its next use.
    EXPECT_TRUE(position.ResetPosition());
    EXPECT_EQ(position.found, 1);
    // Invalidate alone refreshes nothing; the count rises to 2 only because GetCurrentLine needs
    // the line.
    position.Invalidate();
    EXPECT_EQ(position.GetCurrentLine(), score()->GetPage(0)->GetLine(0));
    EXPECT_EQ(position.found, 2);

    // The page under the pointer: a page of the other part says so, the same page refreshes nothing.
    EXPECT_FALSE(position.trackPage(1));
    EXPECT_EQ(position.GetPageIndex(), 1);
    EXPECT_FALSE(position.trackPage(1));
    EXPECT_FALSE(position.trackPage(score()->GetPageCount()));
    // Of the three calls only the first refreshed. The second named the current page, and the
    // third an index one past the last page.
    EXPECT_EQ(position.found, 3);
    EXPECT_TRUE(position.trackPage(firstPages));
    EXPECT_EQ(position.GetPartIndex(), 1);

    // An area stands the position on its row, on whatever page it is.
    position.SetIndices(0, 0, 3);
    ASSERT_TRUE(position.Refresh());
    CLineStaff* row = score()->GetPage(2)->GetLine(1)->GetRow(0);
    // The row must be laid out before its areas are read. The list holds handles, which the
    // score's layout pools turn into the area itself.
    row->EnsureLaidOut();
    ASSERT_FALSE(row->GetAreas().empty());
    CLayoutArea* area = score()->GetLayoutPools().areas.Get(row->GetAreas().front());
    position.MoveToArea(area);
    EXPECT_EQ(position.GetTouchedArea(), area);
    EXPECT_EQ(position.GetPageIndex(), 2);
    EXPECT_EQ(position.GetLineIndex(), 1);
    EXPECT_EQ(position.GetRowIndex(), 0);
    EXPECT_EQ(position.GetPartIndex(), 0);

    // Without pages the refresh finds nothing, and says so.
    s.part->ClearPages();
    score()->GetPart(1)->ClearPages();
    score()->CollectPages();
    score()->AdvanceLayoutGeneration();
    EXPECT_FALSE(position.ResetPosition());
    EXPECT_EQ(position.notFound, 1);
    EXPECT_EQ(position.GetPart(), nullptr);
    // A missing score takes the same path as a score without pages: the refresh fails and the
    // owner is still told, once.
    CountedPosition none(nullptr);
    EXPECT_FALSE(none.Refresh());
    EXPECT_EQ(none.notFound, 1);
}
