// The MIDI editor's small dialogs as a user meets them: velocity and duration percentages, the play range and
// Paste Special.
#include "dialogs/midi/MidiFileDialog.h"
#include "dialogs/midi/MidiPasteDialog.h"
#include "dialogs/midi/MidiPlayRangeDialog.h"
#include "dialogs/midi/MidiSystemDialog.h"
#include "dialogs/midi/MidiVelocityDurationDialog.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "tests/dialogs/midi/MidiDialogSupport.h"
#include "tests/midi/MidiTestSupport.h"

using namespace vl::test;

TEST(MidiVelocityDurationDialog, PercentagesComeFromTheEditsAndTheBars)
{
    using D = CMidiVelocityDurationDialog;
    // A case holds what is done to a new dialog, the two percentages expected after OK, and how
    // many beeps the input causes.
    struct Case
    {
        const char* what;
        std::function<void(D&)> act;
        int velocity, duration, beeps;
    };
    // Both percentages start at 100. A refused entry, such as 0 or "5x", beeps once and leaves the
    // former value in place, so the expected numbers are those of the untouched dialog.
    const Case cases[] = {
        {"untouched", [](D&) {}, 100, 100, 0},
        {"typed", [](D& d) { type(d, D::kVelocityEdit, "80"); leave(d, D::kVelocityEdit); }, 80, 100, 0},
        {"zero refused", [](D& d) { type(d, D::kVelocityEdit, "0"); leave(d, D::kVelocityEdit); }, 100, 100, 1},
        {"letters refused", [](D& d) { type(d, D::kDurationEdit, "5x"); leave(d, D::kDurationEdit); }, 100, 100, 1},
        {"line and page steps",
         [](D& d) {
             // A line step adds 1, so velocity goes from 100 to 101. The page step to the left
             // takes 10 off, so duration goes from 100 to 90.
             d.SendMessage(WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(d.GetDlgItem(D::kVelocityBar)->GetSafeHwnd()));
             d.SendMessage(WM_HSCROLL, SB_PAGELEFT, reinterpret_cast<LPARAM>(d.GetDlgItem(D::kDurationBar)->GetSafeHwnd()));
         },
         101, 90, 0},
        {"dragged to 0 gives 1",
         [](D& d) {
             // The thumb position travels in the high word of wParam, here 0. The dialog raises it
             // to 1, the same lower limit that makes a typed 0 a refused entry.
             d.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0),
                           reinterpret_cast<LPARAM>(d.GetDlgItem(D::kVelocityBar)->GetSafeHwnd()));
         },
         1, 100, 0},
        {"typed past the bar widens it", [](D& d) { type(d, D::kVelocityEdit, "350"); leave(d, D::kVelocityEdit); }, 350,
         100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D dialog;
        // The beep counter runs on across cases, so the difference from this starting value is
        // compared.
        const int beeps = vl::beepCount();
        ASSERT_EQ(runDialog<D>(dialog, c.act), IDOK);
        EXPECT_EQ(dialog.GetVelocityPercent(), c.velocity);
        EXPECT_EQ(dialog.GetDurationPercent(), c.duration);
        EXPECT_EQ(vl::beepCount() - beeps, c.beeps);
        // Identity means that both percentages are 100, so the refused entries count as identity
        // too.
        EXPECT_EQ(dialog.IsIdentity(), c.velocity == 100 && c.duration == 100);
    }
    // The table checks the percentage that a typed 350 gives. This dialog also checks that the
    // edit keeps the text and that the upper limit of the velocity has grown to 350.
    D widened;
    runDialog<D>(widened, [](D& d) {
        type(d, D::kVelocityEdit, "350");
        leave(d, D::kVelocityEdit);
        EXPECT_EQ(textOf(d, D::kVelocityEdit), "350");
        snapshot(d, "midi-velocity-duration-dialog.png");
    });
    EXPECT_EQ(widened.GetVelocityHigh(), 350);
}

TEST(MidiPlayRangeDialog, RangeOrAllAndTheValidation)
{
    using D = CMidiPlayRangeDialog;
    {
        // With -1 as the first measure of the play range the dialog opens on All. The edits are
        // disabled but still show the full span, 1 to 12.
        D dialog(1, 12, -1, 12, false);
        ASSERT_EQ(runDialog<D>(dialog,
                               [](D& d) {
                                   EXPECT_TRUE(checked(d, D::kAll));
                                   EXPECT_FALSE(enabled(d, D::kFrom));
                                   EXPECT_FALSE(enabled(d, D::kFirstButton));
                                   EXPECT_EQ(textOf(d, D::kFrom), "1");
                                   EXPECT_EQ(textOf(d, D::kTo), "12");
                                   // Choosing the range enables the edits, so this click comes
                                   // before the typing.
                                   click(d, D::kRange);
                                   EXPECT_TRUE(enabled(d, D::kFrom));
                                   type(d, D::kFrom, "3");
                                   type(d, D::kTo, "5");
                                   click(d, D::kLoop);
                                   snapshot(d, "midi-play-range-dialog.png");
                               }),
                  IDOK);
        EXPECT_FALSE(dialog.IsAll());
        EXPECT_TRUE(dialog.IsLoop());
        EXPECT_EQ(dialog.GetFirst(), 3);
        EXPECT_EQ(dialog.GetLast(), 5);
    }
    {
        // A real range, 4 to 6, opens the dialog on the range choice instead. The two buttons then
        // replace it with the ends of the song, 1 and 12.
        D dialog(1, 12, 4, 6, true);
        ASSERT_EQ(runDialog<D>(dialog,
                               [](D& d) {
                                   EXPECT_TRUE(checked(d, D::kRange));
                                   click(d, D::kFirstButton);
                                   click(d, D::kLastButton);
                                   EXPECT_EQ(textOf(d, D::kFrom), "1");
                                   EXPECT_EQ(textOf(d, D::kTo), "12");
                               }),
                  IDOK);
        EXPECT_EQ(dialog.GetFirst(), 1);
        EXPECT_EQ(dialog.GetLast(), 12);
    }
    // A first measure above the last is refused by the validation: OK answers with a message and the
    // dialog stays open.
    std::vector<std::string> boxes;
    // The hook answers message boxes in place of a user and records their texts, so the refusals
    // below can be compared word for word.
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        boxes.push_back(r.text.c_str());
        return IDOK;
    });
    D refused(1, 12, 4, 6, false);
    ASSERT_EQ(runDialog<D>(refused,
                           [](D& d) {
                               // The last measure is still 6. With 9 as the first, the first field
                               // passes its own limits of 1 to 12, and the last must then lie
                               // between 9 and 12, which gives the first message.
                               type(d, D::kFrom, "9");
                               // UpdateData(TRUE) runs the validation directly, so both refusals
                               // can be provoked in one showing of the dialog.
                               EXPECT_FALSE(d.UpdateData(TRUE));
                               // 13 is outside the song itself, so this time the first field is
                               // refused and the message names 1 to 12.
                               type(d, D::kFrom, "13");
                               EXPECT_FALSE(d.UpdateData(TRUE));
                           },
                           IDCANCEL),
              IDCANCEL);
    // The hook refers to the local vector above and must be removed before that goes out of scope.
    vl::setMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter an integer between 9 and 12.",
                                               "Please enter an integer between 1 and 12."}));
}

TEST(MidiPlayRangeDialog, TheSongsRangeGoesThroughTheDialogAndBack)
{
    using D = CMidiPlayRangeDialog;
    // The host is declared before the song that points to it, so it is destroyed after the song.
    vl::test::FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiPart* part = song.CreatePart(0);
    for (int i = 0; i < 6; ++i)
        part->AppendSystem(true);
    ASSERT_EQ(song.GetMeasureCount(), 6);
    // A cursor position other than -1 is needed for the rewind to show after OK.
    song.SetCursorTime(700);

    // EditSongRange creates its dialog itself, so the steps are queued directly instead of going
    // through runDialog, which needs a dialog object.
    runSteps({{whenShown<D>(), [] {
                   D& d = *shown<D>();
                   EXPECT_TRUE(checked(d, D::kAll)); // a new song plays whole
                   EXPECT_EQ(textOf(d, D::kTo), "6");
                   click(d, D::kRange);
                   type(d, D::kFrom, "2");
                   type(d, D::kTo, "4");
                   postClick(d, IDOK);
               }}});
    ASSERT_TRUE(D::EditSongRange(&song, nullptr));
    EXPECT_FALSE(song.IsWholeSong());
    // Measures are counted from 1 in the dialog and last 480 ticks here. Measure 2 therefore
    // starts at 1 * 480, and the end of measure 4 is 4 * 480 = 1920: the last measure is included.
    EXPECT_EQ(song.GetPlayRangeStartTime(), 480);
    EXPECT_EQ(song.GetPlayRangeEndTime(), 4 * 480);
    EXPECT_EQ(song.GetCursorTime(), -1); // rewound

    // The second showing proves that the ticks stored in the song are turned back into measures 2
    // and 4. Cancel must answer false and leave the range alone.
    runSteps({{whenShown<D>(), [] {
                   D& d = *shown<D>();
                   EXPECT_TRUE(checked(d, D::kRange));
                   EXPECT_EQ(textOf(d, D::kFrom), "2");
                   EXPECT_EQ(textOf(d, D::kTo), "4");
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_FALSE(D::EditSongRange(&song, nullptr));
    EXPECT_EQ(song.GetPlayRangeStartTime(), 480);
}

namespace {

// A part of three tracks and four 4/4 systems at 120 ticks per quarter.
struct PasteDialogSong
{
    PasteDialogSong()
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        // CreatePart already gives the part a first track, so these two become tracks 1 and 2. The
        // paste cases below rely on those indexes.
        part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
        part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
        for (int i = 0; i < 4; ++i)
            part->AppendSystem(true);
    }
    // Members are destroyed in reverse order, so the host outlives the song that was given its
    // address.
    vl::test::FakeSongHost host;
    CMidi song;
    CMidiPart* part;
};

} // namespace

TEST(MidiPasteDialog, CountTimeAndChoices)
{
    using D = CMidiPasteDialog;
    // The expected values follow the dialog's getters: copies, time in ticks, beeps, the way of
    // pasting, whether all goes into one track, and the index of that track.
    struct Case
    {
        const char* what;
        std::function<void(D&)> act;
        int count, time, beeps;
        vl::midiedit::PasteHow how;
        bool intoOne;
        int track;
    };
    using vl::midiedit::PasteHow;
    // The first case gives the opening values, and the others change just what their action
    // touches. Refused counts and times need no leaving of the edit: the beep comes with the
    // change, and the value from before the typing is what OK returns.
    const Case cases[] = {
        {"as opened", [](D&) {}, 1, 480, 0, PasteHow::Mix, false, 1},
        {"count up stops at 100",
         [](D& d) {
             // One step takes 99 to 100, and the second is held there without a beep. Typing 101,
             // in contrast, is refused with a beep.
             type(d, D::kCount, "99");
             spinBy(d, D::kCountSpin, 1);
             spinBy(d, D::kCountSpin, 1);
             EXPECT_EQ(textOf(d, D::kCount), "100");
         },
         100, 480, 0, PasteHow::Mix, false, 1},
        {"count down stops at 1", [](D& d) { spinBy(d, D::kCountSpin, -1); }, 1, 480, 0, PasteHow::Mix, false, 1},
        {"count 0 refused", [](D& d) { type(d, D::kCount, "0"); }, 1, 480, 1, PasteHow::Mix, false, 1},
        {"count 101 refused", [](D& d) { type(d, D::kCount, "101"); }, 1, 480, 1, PasteHow::Mix, false, 1},
        {"time steps by quarters", [](D& d) { spinBy(d, D::kTimeSpin, 1); spinBy(d, D::kTimeSpin, 1); }, 1, 720, 0,
         PasteHow::Mix, false, 1},
        {"time not below 0",
         [](D& d) {
             // A quarter is 120 ticks, so four steps bring 480 down to 0 and the last two must
             // leave it there.
             for (int i = 0; i < 6; ++i)
                 spinBy(d, D::kTimeSpin, -1);
         },
         1, 0, 0, PasteHow::Mix, false, 1},
        {"a time that does not read is refused", [](D& d) { type(d, D::kTime, "x"); }, 1, 480, 1, PasteHow::Mix,
         false, 1},
        {"shift into one track",
         [](D& d) {
             click(d, D::kShift);
             click(d, D::kIntoOne);
             // Row 2 of the track list stands for track index 2. An ASSERT inside the lambda
             // leaves just the lambda; runDialog still presses OK afterwards.
             ASSERT_TRUE(choose(d, D::kTrack, entries(d, D::kTrack)[2].c_str()));
         },
         1, 480, 0, PasteHow::Shift, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own song and dialog, so no choice carries over to the next one.
        PasteDialogSong s;
        // The dialog opens at tick 480 with track 1 as the target, which is where the time and
        // track of the untouched case come from.
        D dialog(s.part, 480, s.part->GetTrack(1), 0);
        const int beeps = vl::beepCount();
        ASSERT_EQ(runDialog<D>(dialog, c.act), IDOK);
        EXPECT_EQ(dialog.GetCount(), c.count);
        EXPECT_EQ(dialog.GetTime(), c.time);
        EXPECT_EQ(vl::beepCount() - beeps, c.beeps);
        EXPECT_EQ(dialog.GetHow(), c.how);
        EXPECT_EQ(dialog.IsIntoOneTrack(), c.intoOne);
        EXPECT_EQ(dialog.GetTrackIndex(), c.track);
    }
    PasteDialogSong s;
    D shown(s.part, 480, s.part->GetTrack(1), 0);
    runDialog<D>(shown, [](D& d) { snapshot(d, "midi-paste-dialog.png"); });
}

TEST(MidiFileDialog, MetreKeyTempoAndResolution)
{
    using D = CMidiFileDialog;
    struct Case
    {
        const char* what;
        std::function<void(D&)> act;
        int numerator, denominator, key, tempo, ticks, beeps;
    };
    // The numbers are numerator, denominator, key, tempo, ticks per quarter and beeps. Keys count
    // sharps as positive and flats as negative, so the 2 at opening is two sharps and row 4 gives
    // -3.
    const Case cases[] = {
        {"as opened", [](D&) {}, 3, 4, 2, 100, 120, 0},
        {"numerator 5 and denominator 3 give 6/8",
         [](D& d) {
             // The numerator list starts at 1, so row 5 is 6. The denominator list holds powers of
             // two, so row 3 is 8.
             comboOf(d, D::kNumerator)->setCurrentIndex(5);
             comboOf(d, D::kDenominator)->setCurrentIndex(3);
         },
         6, 8, 2, 100, 120, 0},
        {"key index 4 is three flats", [](D& d) { comboOf(d, D::kKey)->setCurrentIndex(4); }, 3, 4, -3, 100, 120, 0},
        {"tempo 0 refused", [](D& d) { type(d, D::kTempo, "0"); }, 3, 4, 2, 100, 120, 1},
        {"tempo 350 accepted", [](D& d) { type(d, D::kTempo, "350"); leave(d, D::kTempo); }, 3, 4, 2, 350, 120, 0},
        {"resolution 0 refused", [](D& d) { type(d, D::kResolution, "0"); }, 3, 4, 2, 100, 120, 1},
        {"resolution 480", [](D& d) { type(d, D::kResolution, "480"); }, 3, 4, 2, 100, 480, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PasteDialogSong s;
        // The metre and key are set on the first system, which is where the dialog takes its
        // opening 3/4 and two sharps from.
        CMidiSystem* first = s.part->GetFirstSystem();
        first->SetTimeSignature(3, 4, 24, 8);
        first->SetKeySignature(0, 2, 0);
        // The tempo event must exist before the next line dereferences it.
        s.song.EnsureTempoEvent();
        // 600000 microseconds per quarter are 60000000 / 600000 = 100 quarters per minute, the
        // tempo the cases expect at opening.
        s.song.GetTempoEvent()->SetMicrosecondsPerQuarter(600000);
        D dialog(s.part);
        const int beeps = vl::beepCount();
        ASSERT_EQ(runDialog<D>(dialog, c.act), IDOK);
        EXPECT_EQ(dialog.GetNumerator(), c.numerator);
        EXPECT_EQ(dialog.GetDenominator(), c.denominator);
        EXPECT_EQ(dialog.GetKey(), c.key);
        EXPECT_EQ(dialog.GetTempo(), c.tempo);
        EXPECT_EQ(dialog.GetTicksPerQuarter(), c.ticks);
        EXPECT_EQ(vl::beepCount() - beeps, c.beeps);
    }
    PasteDialogSong s;
    D wide(s.part);
    runDialog<D>(wide, [](D& d) {
        type(d, D::kTempo, "350");
        leave(d, D::kTempo);
        snapshot(d, "midi-file-dialog.png");
    });
    // An accepted tempo of 350 also raises the upper limit of the tempo, as a typed percentage
    // does in the velocity dialog.
    EXPECT_EQ(wide.GetTempoHigh(), 350);
    // This song kept its 4/4 metre, so the dialog on its second system reports 4 as the numerator.
    CMidiSystemDialog system(s.part->GetSystem(1));
    runDialog<CMidiSystemDialog>(system, [](CMidiSystemDialog& d) { snapshot(d, "midi-system-dialog.png"); });
    EXPECT_EQ(system.GetNumerator(), 4);
}
