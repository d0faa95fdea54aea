// The metronome dialog over the program's recording settings: what it opens on, count-in against synchro
// start, the exclusive click boxes, and the settings OK writes.
#include "dialogs/midi/MidiMetronomeDialog.h"

#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "playback/MidiChannelRouter.h"
#include "playback/RecordingSettings.h"
#include "tests/dialogs/midi/MidiDialogSupport.h"
#include "tests/host/settings/SettingsStoreFixture.h"

using namespace vl::test;

namespace {

// Gives every test its own store, program settings and router. The dialog finds the settings
// through a global pointer, so the fixture has to set that pointer and take it back.
class MetronomeDialog : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the settings are filled before they are published to
        // the rest of the program.
        SettingsStoreFixture::SetUp();
        BuildProgramSettings(program, "", false);
        IPropertiesOwner::SetProgramSettings(&program);
        router.SetDevices({CMidiDeviceEntry::Mapper()}, 1, {}, 0);
    }
    void TearDown() override
    {
        // The pointer is cleared while the member it refers to still exists. The base is taken
        // down last, in the reverse order of SetUp.
        IPropertiesOwner::SetProgramSettings(nullptr);
        SettingsStoreFixture::TearDown();
    }

    IPropertiesOwner program;
    CMidiChannelRouter router;
};

} // namespace

TEST_F(MetronomeDialog, OpensOnTheSettingsAndOkWritesThemBack)
{
    CMidiMetronomeDialog dialog(&router);
    ASSERT_EQ(runDialog<CMidiMetronomeDialog>(
                  dialog,
                  [](CMidiMetronomeDialog& d) {
                      EXPECT_TRUE(checked(d, CMidiMetronomeDialog::kClicks));
                      EXPECT_FALSE(checked(d, CMidiMetronomeDialog::kNoClicks));
                      // The list shows channels from 1, while the stored setting counts from 0.
                      // Choosing "1" below is therefore written as 0.
                      EXPECT_EQ(selected(d, CMidiMetronomeDialog::kChannel), "10");
                      EXPECT_EQ(textOf(d, CMidiMetronomeDialog::kAccentVelocity), "120");
                      EXPECT_EQ(textOf(d, CMidiMetronomeDialog::kNormalVelocity), "90");
                      EXPECT_EQ(textOf(d, CMidiMetronomeDialog::kCountIn), "2");
                      // The note lists run downwards from 127, so the row is 127 minus the note:
                      // note 42 is found at row 85.
                      EXPECT_EQ(comboOf(d, CMidiMetronomeDialog::kAccentNote)->currentIndex(), 127 - 42);
                      EXPECT_EQ(selected(d, CMidiMetronomeDialog::kAccentNote), "Closed Hi Hat");
                      snapshot(d, "midi-metronome-dialog.png");
                      click(d, CMidiMetronomeDialog::kNoClicks);
                      EXPECT_FALSE(checked(d, CMidiMetronomeDialog::kClicks));
                      for (int i = 0; i < 8; ++i) // 120 up to 127, and no further
                          spinBy(d, CMidiMetronomeDialog::kAccentSpin, 1);
                      EXPECT_EQ(textOf(d, CMidiMetronomeDialog::kAccentVelocity), "127");
                      // The refused text is replaced at once by the last good value, which is also
                      // what OK writes.
                      type(d, CMidiMetronomeDialog::kNormalVelocity, "6x"); // refused
                      EXPECT_EQ(textOf(d, CMidiMetronomeDialog::kNormalVelocity), "90");
                      // The channel decides how notes are named. Note 42 reads "Closed Hi Hat" on
                      // channel 10 and "F#-3" on channel 1, but the note itself stays the same.
                      ASSERT_TRUE(choose(d, CMidiMetronomeDialog::kChannel, "1"));
                      EXPECT_EQ(selected(d, CMidiMetronomeDialog::kAccentNote),
                                "F#-3"); // a key off the drum channel
                      // Row 67 stands for note 60, by the same downward count.
                      comboOf(d, CMidiMetronomeDialog::kNormalNote)->setCurrentIndex(127 - 60);
                  }),
              IDOK);
    // The settings are read back through CRecordingSettings, not from the dialog, so these checks
    // cover what OK really stored.
    EXPECT_FALSE(CRecordingSettings::GetMetronome());
    EXPECT_EQ(CRecordingSettings::GetAccentVelocity(), 127);
    EXPECT_EQ(CRecordingSettings::GetNormalVelocity(), 90);
    EXPECT_EQ(CRecordingSettings::GetMetronomeChannel(), 0);
    EXPECT_EQ(CRecordingSettings::GetNormalNote(), 60);
    EXPECT_EQ(CRecordingSettings::GetAccentNote(), 42); // kept across the channel change
}

TEST_F(MetronomeDialog, CountInAndSynchroStartExcludeEachOther)
{
    const struct
    {
        const char* what;
        std::function<void(CMidiMetronomeDialog&)> act;
        bool synchro;
        int countIn;
    } cases[] = {
        {"synchro start sets the count-in to 0",
         [](CMidiMetronomeDialog& d) { click(d, CMidiMetronomeDialog::kSynchroStart); }, true, 0},
        {"a count-in clears synchro start",
         [](CMidiMetronomeDialog& d) {
             // The order is the point here: the count-in typed last must win over the synchro
             // start clicked before it.
             click(d, CMidiMetronomeDialog::kSynchroStart);
             type(d, CMidiMetronomeDialog::kCountIn, "3");
         },
         false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings are kept from one case to the next, so the second dialog opens on what the
        // first OK wrote: synchro start on and a count-in of 0.
        CMidiMetronomeDialog dialog(&router);
        ASSERT_EQ(runDialog<CMidiMetronomeDialog>(dialog, c.act), IDOK);
        EXPECT_EQ(CRecordingSettings::GetSynchroStart(), c.synchro);
        EXPECT_EQ(CRecordingSettings::GetCountInBars(), c.countIn);
    }
    // A list left without a selection keeps its setting.
    CMidiMetronomeDialog dialog(&router);
    ASSERT_EQ(runDialog<CMidiMetronomeDialog>(
                  dialog,
                  [](CMidiMetronomeDialog& d) {
                      // Index -1 clears the selection of the combo box. OK must then skip this
                      // note, not turn the missing row into a note number.
                      comboOf(d, CMidiMetronomeDialog::kNormalNote)->setCurrentIndex(-1);
                  }),
              IDOK);
    EXPECT_EQ(CRecordingSettings::GetNormalNote(), 42);
}
