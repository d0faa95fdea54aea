// The "MIDI To ZAR" dialog as the user sees it: its defaults, the two grids that keep one family with the
// end grid never the finer one, "&None", the duration radios, and the choices that OK hands on.
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "dialogs/Midi2ScoreDialog.h"
#include "midi/Midi.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

using namespace vl::test;

namespace {

// Goes through the widget, so it toggles the button and emits its signals as a mouse click would.
// On a disabled button QAbstractButton::click does nothing, and the checks that follow would then
// see the old state.
void click(CWnd& d, int id)
{
    qobject_cast<QAbstractButton*>(d.GetDlgItem(id)->widget())->click();
}

bool checked(CWnd& d, int id)
{
    return qobject_cast<QAbstractButton*>(d.GetDlgItem(id)->widget())->isChecked();
}

// Runs the dialog for the song, lets `act` work on it, then presses `button`.
INT_PTR run(CMidi2ScoreDialog& dialog, std::function<void(CMidi2ScoreDialog&)> act, int button = IDOK)
{
    // `act` and `button` are captured by value, so the step holds its own copies.
    runSteps({{whenShown<CMidi2ScoreDialog>(), [act, button] {
                   CMidi2ScoreDialog& d = *shown<CMidi2ScoreDialog>();
                   // A failed ASSERT inside `act` returns from `act` alone. The button is still
                   // pressed afterwards, so the dialog closes and DoModal returns.
                   act(d);
                   postClick(d, button);
               }}});
    return dialog.DoModal();
}

} // namespace

TEST(Midi2ScoreDialog, OpensOnItsDefaultsAndOkHandsOnTheChoices)
{
    CMidi song;
    song.SetTracksSplit(false); // as a format-0 file reads
    CMidi2ScoreDialog dialog(&song);
    ASSERT_EQ(run(dialog,
                  [](CMidi2ScoreDialog& d) {
                      // The options store positions in this list, so the order matters: "1/128" is
                      // 0 and "1/8 Triplet" is 5.
                      EXPECT_EQ(entries(d, CMidi2ScoreDialog::kStartGrid),
                                (std::vector<std::string>{"1/128", "1/1", "1/2", "1/4", "1/8", "1/8 Triplet",
                                                          "1/16", "1/16 Triplet", "1/32", "1/32 Triplet"}));
                      EXPECT_EQ(selected(d, CMidi2ScoreDialog::kStartGrid), "1/16");
                      EXPECT_EQ(selected(d, CMidi2ScoreDialog::kEndGrid), "1/16");
                      EXPECT_EQ(selected(d, CMidi2ScoreDialog::kMaxVoices), "1");
                      EXPECT_EQ(selected(d, CMidi2ScoreDialog::kMeasuresPerSystem), "3");
                      EXPECT_EQ(selected(d, 1139), "Auto");
                      EXPECT_TRUE(checked(d, CMidi2ScoreDialog::kNoteOff));
                      EXPECT_EQ(textOf(d, 1088), "NoteOff");
                      EXPECT_TRUE(checked(d, CMidi2ScoreDialog::kJustify));
                      // Shortening and lengthening apply to the note duration choice, so they are
                      // disabled while NoteOff is checked.
                      EXPECT_FALSE(enabled(d, CMidi2ScoreDialog::kShorten));
                      EXPECT_FALSE(checked(d, CMidi2ScoreDialog::kTuplets));
                      // The box cannot be ticked by hand here; it follows the grid and comes on
                      // with a triplet grid.
                      EXPECT_FALSE(enabled(d, CMidi2ScoreDialog::kTuplets));
                      EXPECT_TRUE(checked(d, CMidi2ScoreDialog::kByChannel));
                      EXPECT_TRUE(enabled(d, CMidi2ScoreDialog::kByChannel));
                      d.widget()->grab().save(QString::fromStdString(picturePath("midi-to-score-dialog.png")));

                      // The text of control 1088 follows the radio button, and the duration
                      // choices become available. That has to happen before kLengthen can be
                      // clicked.
                      click(d, CMidi2ScoreDialog::kNoteDuration);
                      EXPECT_EQ(textOf(d, 1088), "NoteDuration");
                      EXPECT_TRUE(enabled(d, CMidi2ScoreDialog::kLengthen));
                      click(d, CMidi2ScoreDialog::kLengthen);
                      // Only the start grid is chosen; the end grid changes with it.
                      ASSERT_TRUE(choose(d, CMidi2ScoreDialog::kStartGrid, "1/8 Triplet"));
                      ASSERT_TRUE(choose(d, CMidi2ScoreDialog::kMaxVoices, "2"));
                      ASSERT_TRUE(choose(d, CMidi2ScoreDialog::kMeasuresPerSystem, "Auto"));
                      // The box was checked on opening, so this click clears it.
                      click(d, CMidi2ScoreDialog::kByChannel);
                  }),
              IDOK);
    const MidiConversionOptions& o = dialog.m_options;
    EXPECT_FALSE(o.onOff);
    // "1/8 Triplet" is entry 5. The end grid was never chosen and has the same value because it
    // followed the start grid into the triplet family.
    EXPECT_EQ(o.startGridItem, 5);
    EXPECT_EQ(o.endGridItem, 5);
    EXPECT_EQ(o.mode, 1);
    EXPECT_TRUE(o.interpretTuplets);
    EXPECT_FALSE(o.byChannel);
    // The voice count is stored as an index from 0, so "2" becomes 1.
    EXPECT_EQ(o.maxVoiceIndex, 1);
    // "Auto" is stored as 0, while a number such as "3" is a real count.
    EXPECT_EQ(o.measuresPerSystem, 0);
}

TEST(Midi2ScoreDialog, TheGridsFollowEachOther)
{
    // One choice in one of the two lists, with the state expected in both lists and the tuplets
    // box afterwards.
    struct Case
    {
        int list;
        const char* chosen;
        const char* start;
        const char* end;
        bool tuplets;
    };
    // From "1/16" on both lists.
    const Case cases[] = {
        {CMidi2ScoreDialog::kStartGrid, "1/8 Triplet", "1/8 Triplet", "1/8 Triplet", true},
        {CMidi2ScoreDialog::kStartGrid, "1/4", "1/4", "1/4", false},
        {CMidi2ScoreDialog::kStartGrid, "1/32", "1/32", "1/16", false},
        {CMidi2ScoreDialog::kEndGrid, "1/4", "1/16", "1/4", false},
        {CMidi2ScoreDialog::kEndGrid, "1/32", "1/32", "1/32", false},
        {CMidi2ScoreDialog::kEndGrid, "1/16 Triplet", "1/16 Triplet", "1/16 Triplet", true},
        {CMidi2ScoreDialog::kStartGrid, "1/128", "1/128", "1/128", false},
        // The finest grid as the end grid would be finer than every start: no quantization.
        {CMidi2ScoreDialog::kEndGrid, "1/128", "1/128", "1/128", false},
    };
    // A new dialog for each case, so that each choice starts from "1/16" in both lists and not
    // from the result of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list == CMidi2ScoreDialog::kStartGrid ? "start " : "end ") + c.chosen);
        CMidi song;
        CMidi2ScoreDialog dialog(&song);
        ASSERT_EQ(run(dialog,
                      [&](CMidi2ScoreDialog& d) {
                          ASSERT_TRUE(choose(d, c.list, c.chosen));
                          // The list that was not touched moves when the pair would break a rule.
                          // Start "1/4" pulls the end from "1/16" to "1/4", since the end may not
                          // be finer. Start "1/32" leaves the end at "1/16", which is coarser and
                          // allowed. End "1/32" pulls the start along to "1/32". A triplet in one
                          // list brings the other into the same family.
                          EXPECT_EQ(selected(d, CMidi2ScoreDialog::kStartGrid), c.start);
                          EXPECT_EQ(selected(d, CMidi2ScoreDialog::kEndGrid), c.end);
                          EXPECT_EQ(checked(d, CMidi2ScoreDialog::kTuplets), c.tuplets);
                          // Choosing "1/128" in either list has the same effect as ticking the
                          // none box: both lists show it and the grid and duration controls are
                          // disabled.
                          const bool none = std::string(c.start) == "1/128";
                          EXPECT_EQ(checked(d, CMidi2ScoreDialog::kNone), none);
                          EXPECT_EQ(enabled(d, CMidi2ScoreDialog::kStartGrid), !none);
                          EXPECT_EQ(enabled(d, CMidi2ScoreDialog::kNoteDuration), !none);
                      }),
                  IDOK);
    }
}

TEST(Midi2ScoreDialog, NoneAndSplitTracksAndCancel)
{
    CMidi song;
    song.SetTracksSplit(true);
    CMidi2ScoreDialog dialog(&song);
    // A copy taken before the dialog runs, to compare with after Cancel.
    const MidiConversionOptions before = dialog.m_options;
    ASSERT_EQ(run(
                  dialog,
                  [](CMidi2ScoreDialog& d) {
                      // Tracks split once stay as they are.
                      EXPECT_FALSE(checked(d, CMidi2ScoreDialog::kByChannel));
                      EXPECT_FALSE(enabled(d, CMidi2ScoreDialog::kByChannel));
                      // Note duration is chosen first because kShorten is disabled under NoteOff
                      // anyway; the check after the next click would otherwise prove nothing.
                      click(d, CMidi2ScoreDialog::kNoteDuration);
                      click(d, CMidi2ScoreDialog::kNone);
                      EXPECT_EQ(selected(d, CMidi2ScoreDialog::kStartGrid), "1/128");
                      EXPECT_FALSE(enabled(d, CMidi2ScoreDialog::kEndGrid));
                      EXPECT_FALSE(enabled(d, CMidi2ScoreDialog::kShorten));
                      // The second click unticks the box. Both grids return to "1/16", and
                      // kShorten is enabled again because the duration choice was kept meanwhile.
                      click(d, CMidi2ScoreDialog::kNone);
                      EXPECT_EQ(selected(d, CMidi2ScoreDialog::kStartGrid), "1/16");
                      EXPECT_EQ(selected(d, CMidi2ScoreDialog::kEndGrid), "1/16");
                      EXPECT_TRUE(enabled(d, CMidi2ScoreDialog::kShorten));
                      EXPECT_TRUE(enabled(d, CMidi2ScoreDialog::kEndGrid));
                  },
                  IDCANCEL),
              IDCANCEL);
    EXPECT_EQ(dialog.m_options.startGridItem, before.startGridItem);
    // The telling check of the two: the dialog was left on note duration, while the start grid had
    // already gone back to "1/16" before Cancel.
    EXPECT_EQ(dialog.m_options.onOff, before.onOff);
}
