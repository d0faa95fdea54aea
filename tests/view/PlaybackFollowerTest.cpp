#include "view/PlaybackFollower.h"

#include "score/layout/LayoutPage.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"

#include <gtest/gtest.h>

namespace {

using vl::view::PlaybackFollower;

// Playback steps from a system on the first page to one on the second and ends: each step moves the mark
// to the played system's first bar and finds the page and line showing it; the same system twice is no
// step, and the end takes the mark away.
TEST(PlaybackFollower, MarksThePlayedSystemsFirstBarAndFindsItsLine)
{
    vl::test::EngravedScore s(2, 40);
    vl::test::fillPages(s);
    CScore* score = s.document.GetScore();
    ASSERT_GE(score->GetPageCount(), 2);
    int later = -1;
    for (int y = 0; y < s.grid().GetSystemCount() && later < 0; ++y)
        later = score->GetPage(1)->FindLineBySystemIndex(y) ? y : -1;
    ASSERT_GT(later, 0);
    CScoreCursor painter(score);
    PlaybackFollower follower;
    EXPECT_EQ(follower.followed(), -1);

    PlaybackFollower::Step step = follower.follow(s.grid().GetSystem(0), nullptr, painter);
    EXPECT_TRUE(step.moved);
    EXPECT_EQ(step.page, score->GetPage(0));
    EXPECT_EQ(step.line, score->GetPage(0)->FindLineBySystemIndex(0));
    EXPECT_TRUE(s.measure(0, 0)->IsMarked());
    EXPECT_FALSE(s.measure(1, 0)->IsMarked()) << "only the system's first bar";
    EXPECT_FALSE(follower.follow(s.grid().GetSystem(0), nullptr, painter).moved);

    step = follower.follow(s.grid().GetSystem(later), nullptr, painter);
    EXPECT_TRUE(step.moved);
    EXPECT_EQ(step.page, score->GetPage(1));
    EXPECT_EQ(step.line, score->GetPage(1)->FindLineBySystemIndex(later));
    EXPECT_FALSE(s.measure(0, 0)->IsMarked());
    EXPECT_TRUE(s.measure(0, later)->IsMarked());
    EXPECT_EQ(follower.followed(), later);

    // The end of playback finds the mark through the current part.
    step = follower.follow(nullptr, s.part, painter);
    EXPECT_TRUE(step.moved);
    EXPECT_EQ(step.line, nullptr);
    EXPECT_FALSE(s.measure(0, later)->IsMarked());
    EXPECT_EQ(follower.followed(), -1);
}

} // namespace
