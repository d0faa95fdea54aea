// Generating a drum style from a song's percussion notes, driven as a user would: the measure range held
// to the song, hi-hat eighths and a tied bass drum taken into a two-measure style, and the messages for a
// missing name and a range without drums.

#include "dialogs/drums/DrumTrackCreateDialog.h"

#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "score/records/DrumPattern.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QLineEdit>

using namespace vl::test;

namespace {

// One part of eight 4/4 systems (1920 ticks); measures 3 and 4 hold a hi-hat on every eighth, and
// measure 3 a bass drum of two tied eighths.
struct DrumSong
{
    // Declared before the song, which is given its address, so that it is destroyed after the
    // song.
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;

    DrumSong()
    {
        song.SetDocument(&host);
        // With 480 ticks to the quarter an eighth is 240 ticks, which is the step used for the
        // notes below.
        song.ApplyTicksPerQuarter(480);
        part = song.CreatePart(0);
        for (int s = 0; s < 8; ++s)
            part->AppendSystem(true);
        // Systems count from 0, so 2 and 3 are the measures typed as 3 and 4 in the dialog. The
        // last hat starts at 7 * 240 = 1680 and ends at 1800, inside the 1920 ticks of its
        // measure.
        for (int s = 2; s <= 3; ++s)
            for (int k = 0; k < 8; ++k)
                add(s, 42, k * 240, 120);
        // The two notes cover ticks 0 to 240 and 240 to 480, one beat without a gap.
        CMidiNote* first = add(2, 36, 0, 240);
        CMidiNote* second = add(2, 36, 240, 240);
        first->SetTiedTo(second);
    }
    // Puts a note into the first track's measure of the given system, with `time` in ticks from
    // the start of that measure. The percussion instrument is set on each note because the style
    // is generated from percussion notes. The pointer is returned so that two notes can be tied.
    CMidiNote* add(int system, int key, int time, int duration)
    {
        auto* note = new CMidiNote(song.AllocateObjectId(), key, 100, time, duration);
        note->SetInstrument(song.GetInstrumentList()->GetPercussionInstrument());
        part->GetSystem(system)->GetMeasure(part->GetTrack(0))->AddEvent(note);
        return note;
    }
};

// Replaces the whole text of an edit field. The checks read the held values straight after this
// call, so they rely on the dialog reacting to the change before setText returns.
void type(CDrumTrackCreateDialog& d, int id, const char* text)
{
    qobject_cast<QLineEdit*>(d.GetDlgItem(id)->widget())->setText(text);
}

class DrumTrackCreateDialogTest : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        // Every message is answered with OK at once and its text kept, so no box waits for a user.
        // The hook captures this fixture and must be removed before the fixture goes away.
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& r) {
            boxes.push_back(r.text.str());
            return IDOK;
        });
    }
    void TearDown() override
    {
        vl::setMessageBoxHook({});
        PageDialogs::TearDown();
    }
    // Message texts in the order shown; the steps wait on its size to know that a press of OK was
    // refused.
    std::vector<std::string> boxes;
};

TEST_F(DrumTrackCreateDialogTest, HiHatEighthsAndATiedBassBecomeATwoMeasureStyle)
{
    DrumSong drums;
    CDrumTrackCreateDialog dialog(&drums.song);
    // The steps are handed over before DoModal, which returns only when the dialog closes.
    runSteps({{whenShown<CDrumTrackCreateDialog>(),
               [this] {
                   CDrumTrackCreateDialog& d = *shown<CDrumTrackCreateDialog>();
                   EXPECT_EQ(selected(d, CDrumTrackCreateDialog::kTrack), "All");
                   // Measure 6 and length 5 of eight measures: the length is held to 3.
                   type(d, CDrumTrackCreateDialog::kFirst, "6");
                   // From measure 6 of 8 only 6, 7 and 8 remain, so 8 - 6 + 1 = 3 is the longest
                   // length.
                   type(d, CDrumTrackCreateDialog::kLength, "5");
                   CString length;
                   d.GetDlgItemText(CDrumTrackCreateDialog::kLength, length);
                   EXPECT_EQ(length, CString("3"));
                   // The spin's range has to follow the first measure too, or its arrows could
                   // step past the end of the song.
                   int low = 0, high = 0;
                   dynamic_cast<CSpinButtonCtrl*>(d.GetDlgItem(CDrumTrackCreateDialog::kLengthSpin))
                       ->GetRange32(low, high);
                   EXPECT_EQ(low, 1);
                   EXPECT_EQ(high, 3);
                   // A length past any int is held to the range as well.
                   type(d, CDrumTrackCreateDialog::kLength, "99999999999");
                   d.GetDlgItemText(CDrumTrackCreateDialog::kLength, length);
                   EXPECT_EQ(length, CString("3"));
                   // No name: a message, the dialog stays.
                   postClick(d, IDOK);
               }},
              {[this] { return boxes.size() == 1; },
               [this] {
                   CDrumTrackCreateDialog& d = *shown<CDrumTrackCreateDialog>();
                   EXPECT_EQ(boxes[0], "Please enter name for new style.");
                   // The name is filled in first so that the next OK gets past that check and
                   // reaches the one for the range.
                   type(d, CDrumTrackCreateDialog::kName, "Hats");
                   // Measures without drums: a message, the dialog stays.
                   type(d, CDrumTrackCreateDialog::kFirst, "1");
                   type(d, CDrumTrackCreateDialog::kLength, "2");
                   postClick(d, IDOK);
               }},
              {[this] { return boxes.size() == 2; },
               [this] {
                   CDrumTrackCreateDialog& d = *shown<CDrumTrackCreateDialog>();
                   EXPECT_EQ(boxes[1],
                             "There aren't drum events in selected region. Please correct your selection.");
                   EXPECT_TRUE(choose(d, CDrumTrackCreateDialog::kStyle, "Swing"));
                   type(d, CDrumTrackCreateDialog::kFirst, "3");
                   // Measures 3 and 4 are systems 2 and 3 of the song, the two that hold notes.
                   type(d, CDrumTrackCreateDialog::kLength, "2");
                   d.widget()->grab().save(QString::fromStdString(picturePath("generate-drum-style.png")));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // A fresh pattern is loaded by name, so the checks below see what was stored and not what the
    // dialog held.
    CDrumPattern style;
    style.SetName("Hats");
    ASSERT_TRUE(style.Load(true));
    EXPECT_EQ(style.category, 16);
    EXPECT_EQ(style.beats, 4);
    EXPECT_EQ(style.measures, 2);
    int hats = 0, bass = 0;
    for (const CDrumPatternEvent& e : style.GetEvents()) {
        if (e.key == 42) {
            ++hats;
            // Positions are thousandths of a beat: an eighth falls on the beat or 240 of 480 ticks
            // after it, which is 500. The hat at tick 720, for example, is half way through the
            // second beat.
            EXPECT_TRUE(e.position == 0 || e.position == 500) << e.position;
        } else if (e.key == 36) {
            ++bass;
            // Measures count from the start of the style, so the song's measure 3 becomes 0.
            EXPECT_EQ(e.measure, 0);
            EXPECT_EQ(e.duration, 1000); // the whole tie, one beat
        }
    }
    // Two measures of eight eighths.
    EXPECT_EQ(hats, 16);
    EXPECT_EQ(bass, 1);
}

TEST_F(DrumTrackCreateDialogTest, WithoutASongOkDoesNothing)
{
    CDrumTrackCreateDialog dialog(nullptr);
    runSteps({{whenShown<CDrumTrackCreateDialog>(), [] {
                   CDrumTrackCreateDialog& d = *shown<CDrumTrackCreateDialog>();
                   type(d, CDrumTrackCreateDialog::kName, "Nothing");
                   postClick(d, IDOK);
                   postClick(d, IDCANCEL);
               }}});
    // Both buttons are pressed in turn; had OK closed the dialog, the result would be IDOK.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    CDrumPattern style;
    style.SetName("Nothing");
    EXPECT_FALSE(style.Exists());
    // Neither message appears, although a name was given and no song is there to search for drums.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DrumTrackCreateDialogTest, TheDocumentsCommandStartsFromItsPatternAndKeepsItOnCancel)
{
    ScoreGrid grid(1, 2);
    runSteps({{whenShown<CDrumTrackCreateDialog>(), [] {
                   CDrumTrackCreateDialog& d = *shown<CDrumTrackCreateDialog>();
                   EXPECT_EQ(selected(d, CDrumTrackCreateDialog::kStyle), "Rock");
                   type(d, CDrumTrackCreateDialog::kName, "Changed");
                   postClick(d, IDCANCEL);
               }}});
    // The command runs the dialog itself, so the steps have to be waiting before it is called.
    grid.document.OnGenerateDrumStyle();
    // The name typed before Cancel must not have reached the document's own pattern.
    EXPECT_TRUE(grid.document.GetDrumPattern().GetName().IsEmpty());
}

} // namespace
