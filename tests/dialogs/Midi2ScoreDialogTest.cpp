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

using D = CMidi2ScoreDialog;

void click(CWnd& d, int id)
{
    qobject_cast<QAbstractButton*>(d.GetDlgItem(id)->widget())->click();
}

bool checked(CWnd& d, int id)
{
    return qobject_cast<QAbstractButton*>(d.GetDlgItem(id)->widget())->isChecked();
}

bool enabled(CWnd& d, int id)
{
    return d.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

std::string textOf(CWnd& d, int id)
{
    CString text;
    d.GetDlgItem(id)->GetWindowText(text);
    return text.c_str();
}

// Runs the dialog for the song, lets `act` work on it, then presses `button`.
INT_PTR run(D& dialog, std::function<void(D&)> act, int button = IDOK)
{
    runSteps({{whenShown<D>(), [act, button] {
                   D& d = *shown<D>();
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
    D dialog(&song);
    ASSERT_EQ(run(dialog,
                  [](D& d) {
                      EXPECT_EQ(entries(d, D::kStartGrid),
                                (std::vector<std::string>{"1/128", "1/1", "1/2", "1/4", "1/8", "1/8 Triplet", "1/16",
                                                          "1/16 Triplet", "1/32", "1/32 Triplet"}));
                      EXPECT_EQ(selected(d, D::kStartGrid), "1/16");
                      EXPECT_EQ(selected(d, D::kEndGrid), "1/16");
                      EXPECT_EQ(selected(d, D::kMaxVoices), "1");
                      EXPECT_EQ(selected(d, D::kMeasuresPerSystem), "3");
                      EXPECT_EQ(selected(d, 1139), "Auto");
                      EXPECT_TRUE(checked(d, D::kNoteOff));
                      EXPECT_EQ(textOf(d, 1088), "NoteOff");
                      EXPECT_TRUE(checked(d, D::kJustify));
                      EXPECT_FALSE(enabled(d, D::kShorten));
                      EXPECT_FALSE(checked(d, D::kTuplets));
                      EXPECT_FALSE(enabled(d, D::kTuplets));
                      EXPECT_TRUE(checked(d, D::kByChannel));
                      EXPECT_TRUE(enabled(d, D::kByChannel));
                      d.widget()->grab().save(QString::fromStdString(picturePath("midi-to-score-dialog.png")));

                      click(d, D::kNoteDuration);
                      EXPECT_EQ(textOf(d, 1088), "NoteDuration");
                      EXPECT_TRUE(enabled(d, D::kLengthen));
                      click(d, D::kLengthen);
                      ASSERT_TRUE(choose(d, D::kStartGrid, "1/8 Triplet"));
                      ASSERT_TRUE(choose(d, D::kMaxVoices, "2"));
                      ASSERT_TRUE(choose(d, D::kMeasuresPerSystem, "Auto"));
                      click(d, D::kByChannel);
                  }),
              IDOK);
    const MidiConversionOptions& o = dialog.m_options;
    EXPECT_FALSE(o.onOff);
    EXPECT_EQ(o.startGridItem, 5);
    EXPECT_EQ(o.endGridItem, 5);
    EXPECT_EQ(o.mode, 1);
    EXPECT_TRUE(o.interpretTuplets);
    EXPECT_FALSE(o.byChannel);
    EXPECT_EQ(o.maxVoiceIndex, 1);
    EXPECT_EQ(o.measuresPerSystem, 0);
}

TEST(Midi2ScoreDialog, TheGridsFollowEachOther)
{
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
        {D::kStartGrid, "1/8 Triplet", "1/8 Triplet", "1/8 Triplet", true},
        {D::kStartGrid, "1/4", "1/4", "1/4", false},
        {D::kStartGrid, "1/32", "1/32", "1/16", false},
        {D::kEndGrid, "1/4", "1/16", "1/4", false},
        {D::kEndGrid, "1/32", "1/32", "1/32", false},
        {D::kEndGrid, "1/16 Triplet", "1/16 Triplet", "1/16 Triplet", true},
        {D::kStartGrid, "1/128", "1/128", "1/128", false},
        // The finest grid as the end grid would be finer than every start: no quantization.
        {D::kEndGrid, "1/128", "1/128", "1/128", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list == D::kStartGrid ? "start " : "end ") + c.chosen);
        CMidi song;
        D dialog(&song);
        ASSERT_EQ(run(dialog,
                      [&](D& d) {
                          ASSERT_TRUE(choose(d, c.list, c.chosen));
                          EXPECT_EQ(selected(d, D::kStartGrid), c.start);
                          EXPECT_EQ(selected(d, D::kEndGrid), c.end);
                          EXPECT_EQ(checked(d, D::kTuplets), c.tuplets);
                          const bool none = std::string(c.start) == "1/128";
                          EXPECT_EQ(checked(d, D::kNone), none);
                          EXPECT_EQ(enabled(d, D::kStartGrid), !none);
                          EXPECT_EQ(enabled(d, D::kNoteDuration), !none);
                      }),
                  IDOK);
    }
}

TEST(Midi2ScoreDialog, NoneAndSplitTracksAndCancel)
{
    CMidi song;
    song.SetTracksSplit(true);
    D dialog(&song);
    const MidiConversionOptions before = dialog.m_options;
    ASSERT_EQ(run(
                  dialog,
                  [](D& d) {
                      // Tracks split once stay as they are.
                      EXPECT_FALSE(checked(d, D::kByChannel));
                      EXPECT_FALSE(enabled(d, D::kByChannel));
                      click(d, D::kNoteDuration);
                      click(d, D::kNone);
                      EXPECT_EQ(selected(d, D::kStartGrid), "1/128");
                      EXPECT_FALSE(enabled(d, D::kEndGrid));
                      EXPECT_FALSE(enabled(d, D::kShorten));
                      click(d, D::kNone);
                      EXPECT_EQ(selected(d, D::kStartGrid), "1/16");
                      EXPECT_EQ(selected(d, D::kEndGrid), "1/16");
                      EXPECT_TRUE(enabled(d, D::kShorten));
                      EXPECT_TRUE(enabled(d, D::kEndGrid));
                  },
                  IDCANCEL),
              IDCANCEL);
    EXPECT_EQ(dialog.m_options.startGridItem, before.startGridItem);
    EXPECT_EQ(dialog.m_options.onOff, before.onOff);
}
