// The flash after an edit without a window: how long it lasts by the program's preference, its end, an
// element gone before the timer, and fret digits typed into a flashed tablature note.

#include "view/ElementFlash.h"
#include "elements/TabulatureNoteChunk.h"
#include "platform/msg/Messages.h"
#include "tests/view/ScoreWindowFixture.h"

#include <gtest/gtest.h>

using vl::test::EngravedScore;
using vl::view::ElementFlash;

TEST(ElementFlash, LastsThePreferredSecondsUpToAnHour)
{
    vl::test::ProgramSettings program;
    EngravedScore s(1, 1);
    s.begin();
    CNoteChunk* note = s.note(0, 0, 60, 0.0, vl::test::kQuarterMask);
    s.end();
    ASSERT_NE(note, nullptr);
    ElementFlash flash(s.document.GetScore(), nullptr);
    for (const auto& [seconds, period] : {std::pair{0, 0u}, std::pair{-5, 0u}, std::pair{2, 2000u},
                                          std::pair{3600, 3600000u}, std::pair{90000, 3600000u}}) {
        program.owner.SetPrefInt(ElementFlash::kPrefSeconds, seconds);
        flash.flash(note, seconds % 2 == 0);
        EXPECT_EQ(flash.period(), period) << seconds;
        EXPECT_EQ(note->GetFlash(), seconds % 2 == 0 ? 1 : 2) << seconds;
        EXPECT_EQ(flash.flashed(), note);
    }
    flash.end();
    EXPECT_EQ(note->GetFlash(), 0);
    EXPECT_EQ(flash.flashed(), nullptr);
    EXPECT_EQ(flash.period(), 0u);
    // A flash of nothing leaves nothing flashed.
    flash.flash(note, true);
    flash.flash(nullptr, true);
    EXPECT_EQ(note->GetFlash(), 0);
    EXPECT_EQ(flash.flashed(), nullptr);
}

// The element deleted while flashed is forgotten; the flash left on at the end goes with the flash.
TEST(ElementFlash, ForgetsAnElementGoneAndClearsItsFlashAtTheEnd)
{
    EngravedScore s(1, 1);
    s.begin();
    CNoteChunk* first = s.note(0, 0, 60, 0.0, vl::test::kQuarterMask);
    CNoteChunk* second = s.note(0, 0, 64, 0.5, vl::test::kQuarterMask);
    s.end();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    {
        ElementFlash flash(s.document.GetScore(), nullptr);
        flash.flash(first, true);
        s.begin();
        ASSERT_TRUE(first->GetStem()->Delete(&s.transaction(), 0));
        s.end();
        EXPECT_EQ(flash.flashed(), nullptr);
        flash.flash(second, false);
    }
    EXPECT_EQ(second->GetFlash(), 0);
}

// Digits type the fret, Backspace and Delete take the last digit off, and the note flashes on with its
// entry; any other key ends the flash and is not taken. Nothing flashed, or a flashed note that is not a
// tablature note, takes no key.
TEST(ElementFlash, AFlashedTablatureNoteTakesFretDigits)
{
    EngravedScore s(2, 1);
    s.begin();
    ASSERT_TRUE(s.grid().GetStaff(1)->MakeTablatureStaff(&s.transaction(), 6));
    CTabulatureNoteChunk* note = s.tabNote(1, 0, 64, 0.0, vl::test::kQuarterMask);
    CNoteChunk* plain = s.note(0, 0, 60, 0.0, vl::test::kQuarterMask);
    s.end();
    ASSERT_NE(note, nullptr);
    ASSERT_NE(plain, nullptr);
    ElementFlash flash(s.document.GetScore(), nullptr);
    EXPECT_EQ(flash.typeFret('1', &s.transaction()), nullptr);
    flash.flash(note, true);
    // As after the note's entry: the first digit replaces the fret.
    note->SetEntryState(1);
    struct Case
    {
        UINT key;
        int fret;
    } cases[] = {{'1', 1}, {'2', 12}, {VK_BACK, 1}, {'7', 17}, {VK_DELETE, 1}};
    for (const Case& c : cases) {
        s.begin();
        EXPECT_EQ(flash.typeFret(c.key, &s.transaction()), note) << c.key;
        s.end();
        EXPECT_EQ(note->GetFret(), c.fret) << c.key;
        EXPECT_EQ(flash.flashed(), note);
        EXPECT_EQ(note->GetFlash(), 2);
    }
    EXPECT_NE(note->GetEntryState(), 0);
    EXPECT_EQ(flash.typeFret('R', &s.transaction()), nullptr);
    EXPECT_EQ(flash.flashed(), nullptr);
    EXPECT_EQ(note->GetEntryState(), 0);
    EXPECT_EQ(note->GetFret(), 1);

    flash.flash(plain, true);
    EXPECT_EQ(flash.typeFret('3', &s.transaction()), nullptr);
    EXPECT_EQ(flash.flashed(), plain);
}
