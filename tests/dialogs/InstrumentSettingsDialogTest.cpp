// The instrument settings dialog driven as a user would: all devices at once, one bank of one device
// (records added up to it), the bank edit refusing what is not a number, and the router's command taking
// the edited set-ups back.

#include "dialogs/InstrumentSettingsDialog.h"

#include "platform/dlg/MessageBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QLineEdit>

#include <cstdio>

using namespace vl::test;

namespace {

// Gives each test a router with three outputs: the mapper at position 0 and two synthesizers at
// positions 1 and 2. The tests address devices by these positions.
class InstrumentSettingsDialogTest : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        std::vector<CMidiDeviceEntry> outputs{CMidiDeviceEntry::Mapper()};
        for (int d = 0; d < 2; ++d) {
            // A new entry already has one default set-up record, so the push_back below makes two
            // for the first synthesizer.
            CMidiDeviceEntry entry;
            entry.device = d;
            std::snprintf(entry.caps.szPname, MAXPNAMELEN, "Synth %c", 'A' + d);
            outputs.push_back(entry);
        }
        // The first synthesizer has two set-up records, the second one.
        outputs[1].channelSetups.push_back({3, 9, 0x0300});
        // The bits go by device number and not by position: devices 0 and 1 are the entries at 1
        // and 2. The mapper is left out of the choice.
        router.SetDevices(outputs, DeviceBit(0) | DeviceBit(1), {}, 0);
    }

    // Sends a control's notification to the dialog and returns after it has been handled. It is
    // needed after calls such as CheckDlgButton, which change a control without notifying its
    // parent.
    void command(CInstrumentSettingsDialog& d, int id, int code)
    {
        d.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), LPARAM(d.GetDlgItem(id)->GetSafeHwnd()));
    }

    CMidiChannelRouter router;
};

TEST_F(InstrumentSettingsDialogTest, AllDevicesTakeTheSameSetsAndChannelsInEveryRecord)
{
    runSteps(
        {{whenShown<CInstrumentSettingsDialog>(), [this] {
              CInstrumentSettingsDialog& d = *shown<CInstrumentSettingsDialog>();
              // Ports are listed by a letter for their position, not by name: position 1 is "B"
              // although that device is called "Synth A". The mapper would be "A" and is missing
              // because it is not chosen.
              EXPECT_EQ(entries(d, CInstrumentSettingsDialog::kPorts),
                        (std::vector<std::string>{"All devices", "B", "C"}));
              EXPECT_EQ(entries(d, CInstrumentSettingsDialog::kInstrumentSets).size(), 6u);
              EXPECT_EQ(selected(d, CInstrumentSettingsDialog::kDrumSets), "No Drums");
              // Every device: "All" is checked and neither it nor the bank can change.
              EXPECT_EQ(d.IsDlgButtonChecked(CInstrumentSettingsDialog::kAll), BST_CHECKED);
              EXPECT_FALSE(d.GetDlgItem(CInstrumentSettingsDialog::kAll)->IsWindowEnabled());
              EXPECT_FALSE(d.GetDlgItem(CInstrumentSettingsDialog::kBankEdit)->IsWindowEnabled());
              // Channel 10 plays percussion in the record shown.
              EXPECT_EQ(d.IsDlgButtonChecked(CInstrumentSettingsDialog::PercussionRadio(9)), BST_CHECKED);
              EXPECT_EQ(d.IsDlgButtonChecked(CInstrumentSettingsDialog::InstrumentRadio(0)), BST_CHECKED);
              d.widget()->grab().save(QString::fromStdString(picturePath("instrument-settings-dialog.png")));
              // CheckDlgButton does not clear the other button of a pair, so both are set by hand.
              d.CheckDlgButton(CInstrumentSettingsDialog::InstrumentRadio(0), BST_UNCHECKED);
              d.CheckDlgButton(CInstrumentSettingsDialog::PercussionRadio(0), BST_CHECKED);
              EXPECT_TRUE(choose(d, CInstrumentSettingsDialog::kInstrumentSets, "MT32"));
              EXPECT_TRUE(choose(d, CInstrumentSettingsDialog::kDrumSets, "Yamaha XG Drums"));
              postClick(d, IDOK);
          }}});
    // The router opens the dialog itself, so the steps had to be queued before this call. It
    // returns true after OK, once the edited set-ups are back in the router.
    ASSERT_TRUE(router.EditInstrumentSettings(nullptr));
    for (const int port : {1, 2}) {
        const auto& setups = router.GetOutputDevices()[size_t(port)].channelSetups;
        for (const CMidiChannelSetup& setup : setups) {
            EXPECT_EQ(setup.instrumentNames, 1u) << port;
            EXPECT_EQ(setup.drumNames, 9u) << port;
            // Bit n stands for channel n counted from 0. Bit 9 was set before and channel 0 was
            // added: 0x0200 | 0x0001 = 0x0201. The record built as {3, 9, 0x0300} ends with the
            // same values as the default ones.
            EXPECT_EQ(setup.percussionMask, 0x0201) << port;
        }
    }
    // Editing all devices changes the existing records and adds none.
    EXPECT_EQ(router.GetOutputDevices()[1].channelSetups.size(), 2u);
    // The mapper is not among the chosen devices.
    EXPECT_EQ(router.GetOutputDevices()[0].channelSetups[0].percussionMask, 0x0200);
}

TEST_F(InstrumentSettingsDialogTest, ABankPastTheRecordsAddsDefaultRecordsUpToIt)
{
    // The counter runs on across tests, so the check at the end compares against this start value.
    const int beeps = vl::beepCount();
    // Opened directly and not through the router, so that the dialog's own copy of the devices can
    // be compared with the router's.
    CInstrumentSettingsDialog dialog(router);
    runSteps({{whenShown<CInstrumentSettingsDialog>(), [this] {
                   CInstrumentSettingsDialog& d = *shown<CInstrumentSettingsDialog>();
                   // Port C is the entry at position 2, which has a single record, so bank 0 is
                   // the one bank it starts with.
                   ASSERT_TRUE(choose(d, CInstrumentSettingsDialog::kPorts, "C"));
                   EXPECT_TRUE(d.GetDlgItem(CInstrumentSettingsDialog::kAll)->IsWindowEnabled());
                   d.CheckDlgButton(CInstrumentSettingsDialog::kAll, BST_UNCHECKED);
                   // CheckDlgButton sent no notification, and the bank edit is enabled in the
                   // handler for this one.
                   command(d, CInstrumentSettingsDialog::kAll, BN_CLICKED);
                   EXPECT_TRUE(d.GetDlgItem(CInstrumentSettingsDialog::kBankEdit)->IsWindowEnabled());
                   CString text;
                   d.GetDlgItemText(CInstrumentSettingsDialog::kBankEdit, text);
                   EXPECT_EQ(text, CString("0"));
                   // A letter typed into the bank is taken back with a beep.
                   auto* line =
                       qobject_cast<QLineEdit*>(d.GetDlgItem(CInstrumentSettingsDialog::kBankEdit)->widget());
                   line->setText("3");
                   // The text would become "3x"; the edit goes back to "3" and the beep is counted
                   // once.
                   line->insert("x");
                   d.GetDlgItemText(CInstrumentSettingsDialog::kBankEdit, text);
                   EXPECT_EQ(text, CString("3"));
                   // The typed bank is read when the edit loses focus. Without this notification
                   // the changes below would not be aimed at bank 3.
                   command(d, CInstrumentSettingsDialog::kBankEdit, EN_KILLFOCUS);
                   EXPECT_EQ(d.m_bank, 3);
                   // Channel 9 moves to instruments and channel 15 to percussion, which turns the
                   // default mask 0x0200 into 0x8000.
                   d.CheckDlgButton(CInstrumentSettingsDialog::InstrumentRadio(9), BST_CHECKED);
                   d.CheckDlgButton(CInstrumentSettingsDialog::PercussionRadio(9), BST_UNCHECKED);
                   d.CheckDlgButton(CInstrumentSettingsDialog::InstrumentRadio(15), BST_UNCHECKED);
                   d.CheckDlgButton(CInstrumentSettingsDialog::PercussionRadio(15), BST_CHECKED);
                   EXPECT_TRUE(choose(d, CInstrumentSettingsDialog::kInstrumentSets, "Roland GS"));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(vl::beepCount(), beeps + 1);
    const auto& setups = dialog.m_devices[2].channelSetups;
    // Bank 3 needs records 0 to 3, so three are added to the one that was there.
    ASSERT_EQ(setups.size(), 4u);
    // The records passed over on the way hold the default values; the edits went into record 3
    // alone.
    for (int record = 1; record <= 2; ++record) {
        EXPECT_EQ(setups[size_t(record)].instrumentNames, 0u);
        EXPECT_EQ(setups[size_t(record)].drumNames, 6u);
        EXPECT_EQ(setups[size_t(record)].percussionMask, 0x0200);
    }
    EXPECT_EQ(setups[3].instrumentNames, 2u);
    EXPECT_EQ(setups[3].percussionMask, 0x8000);
    // The other devices and the router stay as they were until the router's command takes the copy.
    EXPECT_EQ(dialog.m_devices[1].channelSetups.size(), 2u);
    EXPECT_EQ(router.GetOutputDevices()[2].channelSetups.size(), 1u);
}

TEST_F(InstrumentSettingsDialogTest, CancelLeavesTheRouterAlone)
{
    runSteps({{whenShown<CInstrumentSettingsDialog>(), [] {
                   CInstrumentSettingsDialog& d = *shown<CInstrumentSettingsDialog>();
                   // Would give the mask 0x0208 if it were taken over.
                   d.CheckDlgButton(CInstrumentSettingsDialog::PercussionRadio(3), BST_CHECKED);
                   postClick(d, IDCANCEL);
               }}});
    // False tells the caller that nothing was changed.
    EXPECT_FALSE(router.EditInstrumentSettings(nullptr));
    EXPECT_EQ(router.GetOutputDevices()[1].channelSetups[0].percussionMask, 0x0200);
}

} // namespace
