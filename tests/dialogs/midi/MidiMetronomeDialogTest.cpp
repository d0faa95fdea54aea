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
using D = CMidiMetronomeDialog;

namespace {

class MetronomeDialog : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        BuildProgramSettings(program, "", false);
        IPropertiesOwner::SetProgramSettings(&program);
        router.SetDevices({CMidiDeviceEntry::Mapper()}, 1, {}, 0);
    }
    void TearDown() override
    {
        IPropertiesOwner::SetProgramSettings(nullptr);
        SettingsStoreFixture::TearDown();
    }

    IPropertiesOwner program;
    CMidiChannelRouter router;
};

} // namespace

TEST_F(MetronomeDialog, OpensOnTheSettingsAndOkWritesThemBack)
{
    D dialog(&router);
    ASSERT_EQ(runDialog<D>(dialog,
                           [](D& d) {
                               EXPECT_TRUE(checked(d, D::kClicks));
                               EXPECT_FALSE(checked(d, D::kNoClicks));
                               EXPECT_EQ(selected(d, D::kChannel), "10");
                               EXPECT_EQ(textOf(d, D::kAccentVelocity), "120");
                               EXPECT_EQ(textOf(d, D::kNormalVelocity), "90");
                               EXPECT_EQ(textOf(d, D::kCountIn), "2");
                               EXPECT_EQ(comboOf(d, D::kAccentNote)->currentIndex(), 127 - 42);
                               EXPECT_EQ(selected(d, D::kAccentNote), "Closed Hi Hat");
                               snapshot(d, "midi-metronome-dialog.png");
                               click(d, D::kNoClicks);
                               EXPECT_FALSE(checked(d, D::kClicks));
                               for (int i = 0; i < 8; ++i) // 120 up to 127, and no further
                                   spinBy(d, D::kAccentSpin, 1);
                               EXPECT_EQ(textOf(d, D::kAccentVelocity), "127");
                               type(d, D::kNormalVelocity, "6x"); // refused
                               EXPECT_EQ(textOf(d, D::kNormalVelocity), "90");
                               ASSERT_TRUE(choose(d, D::kChannel, "1"));
                               EXPECT_EQ(selected(d, D::kAccentNote), "F#-3"); // a key off the drum channel
                               comboOf(d, D::kNormalNote)->setCurrentIndex(127 - 60);
                           }),
              IDOK);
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
        std::function<void(D&)> act;
        bool synchro;
        int countIn;
    } cases[] = {
        {"synchro start sets the count-in to 0", [](D& d) { click(d, D::kSynchroStart); }, true, 0},
        {"a count-in clears synchro start",
         [](D& d) {
             click(d, D::kSynchroStart);
             type(d, D::kCountIn, "3");
         },
         false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D dialog(&router);
        ASSERT_EQ(runDialog<D>(dialog, c.act), IDOK);
        EXPECT_EQ(CRecordingSettings::GetSynchroStart(), c.synchro);
        EXPECT_EQ(CRecordingSettings::GetCountInBars(), c.countIn);
    }
    // A list left without a selection keeps its setting.
    D dialog(&router);
    ASSERT_EQ(runDialog<D>(dialog, [](D& d) { comboOf(d, D::kNormalNote)->setCurrentIndex(-1); }), IDOK);
    EXPECT_EQ(CRecordingSettings::GetNormalNote(), 42);
}
