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

using Dialog = CInstrumentSettingsDialog;

class InstrumentSettingsDialogTest : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        std::vector<CMidiDeviceEntry> outputs{CMidiDeviceEntry::Mapper()};
        for (int d = 0; d < 2; ++d) {
            CMidiDeviceEntry entry;
            entry.device = d;
            std::snprintf(entry.caps.szPname, MAXPNAMELEN, "Synth %c", 'A' + d);
            outputs.push_back(entry);
        }
        // The first synthesizer has two set-up records, the second one.
        outputs[1].channelSetups.push_back({3, 9, 0x0300});
        router.SetDevices(outputs, DeviceBit(0) | DeviceBit(1), {}, 0);
    }

    void command(Dialog& d, int id, int code)
    {
        d.SendMessage(WM_COMMAND, MAKEWPARAM(id, code), LPARAM(d.GetDlgItem(id)->GetSafeHwnd()));
    }

    CMidiChannelRouter router;
};

TEST_F(InstrumentSettingsDialogTest, AllDevicesTakeTheSameSetsAndChannelsInEveryRecord)
{
    runSteps({{whenShown<Dialog>(), [this] {
                   Dialog& d = *shown<Dialog>();
                   EXPECT_EQ(entries(d, Dialog::kPorts), (std::vector<std::string>{"All devices", "B", "C"}));
                   EXPECT_EQ(entries(d, Dialog::kInstrumentSets).size(), 6u);
                   EXPECT_EQ(selected(d, Dialog::kDrumSets), "No Drums");
                   // Every device: "All" is checked and neither it nor the bank can change.
                   EXPECT_EQ(d.IsDlgButtonChecked(Dialog::kAll), BST_CHECKED);
                   EXPECT_FALSE(d.GetDlgItem(Dialog::kAll)->IsWindowEnabled());
                   EXPECT_FALSE(d.GetDlgItem(Dialog::kBankEdit)->IsWindowEnabled());
                   // Channel 10 plays percussion in the record shown.
                   EXPECT_EQ(d.IsDlgButtonChecked(Dialog::PercussionRadio(9)), BST_CHECKED);
                   EXPECT_EQ(d.IsDlgButtonChecked(Dialog::InstrumentRadio(0)), BST_CHECKED);
                   d.widget()->grab().save(
                       QString::fromStdString(picturePath("instrument-settings-dialog.png")));
                   d.CheckDlgButton(Dialog::InstrumentRadio(0), BST_UNCHECKED);
                   d.CheckDlgButton(Dialog::PercussionRadio(0), BST_CHECKED);
                   EXPECT_TRUE(choose(d, Dialog::kInstrumentSets, "MT32"));
                   EXPECT_TRUE(choose(d, Dialog::kDrumSets, "Yamaha XG Drums"));
                   postClick(d, IDOK);
               }}});
    ASSERT_TRUE(router.EditInstrumentSettings(nullptr));
    for (const int port : {1, 2}) {
        const auto& setups = router.GetOutputDevices()[size_t(port)].channelSetups;
        for (const CMidiChannelSetup& setup : setups) {
            EXPECT_EQ(setup.instrumentNames, 1u) << port;
            EXPECT_EQ(setup.drumNames, 9u) << port;
            EXPECT_EQ(setup.percussionMask, 0x0201) << port;
        }
    }
    EXPECT_EQ(router.GetOutputDevices()[1].channelSetups.size(), 2u);
    // The mapper is not among the chosen devices.
    EXPECT_EQ(router.GetOutputDevices()[0].channelSetups[0].percussionMask, 0x0200);
}

TEST_F(InstrumentSettingsDialogTest, ABankPastTheRecordsAddsDefaultRecordsUpToIt)
{
    const int beeps = vl::beepCount();
    Dialog dialog(router);
    runSteps({{whenShown<Dialog>(), [this] {
                   Dialog& d = *shown<Dialog>();
                   ASSERT_TRUE(choose(d, Dialog::kPorts, "C"));
                   EXPECT_TRUE(d.GetDlgItem(Dialog::kAll)->IsWindowEnabled());
                   d.CheckDlgButton(Dialog::kAll, BST_UNCHECKED);
                   command(d, Dialog::kAll, BN_CLICKED);
                   EXPECT_TRUE(d.GetDlgItem(Dialog::kBankEdit)->IsWindowEnabled());
                   CString text;
                   d.GetDlgItemText(Dialog::kBankEdit, text);
                   EXPECT_EQ(text, CString("0"));
                   // A letter typed into the bank is taken back with a beep.
                   auto* line = qobject_cast<QLineEdit*>(d.GetDlgItem(Dialog::kBankEdit)->widget());
                   line->setText("3");
                   line->insert("x");
                   d.GetDlgItemText(Dialog::kBankEdit, text);
                   EXPECT_EQ(text, CString("3"));
                   command(d, Dialog::kBankEdit, EN_KILLFOCUS);
                   EXPECT_EQ(d.m_bank, 3);
                   d.CheckDlgButton(Dialog::InstrumentRadio(9), BST_CHECKED);
                   d.CheckDlgButton(Dialog::PercussionRadio(9), BST_UNCHECKED);
                   d.CheckDlgButton(Dialog::InstrumentRadio(15), BST_UNCHECKED);
                   d.CheckDlgButton(Dialog::PercussionRadio(15), BST_CHECKED);
                   EXPECT_TRUE(choose(d, Dialog::kInstrumentSets, "Roland GS"));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(vl::beepCount(), beeps + 1);
    const auto& setups = dialog.m_devices[2].channelSetups;
    ASSERT_EQ(setups.size(), 4u);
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
    runSteps({{whenShown<Dialog>(), [] {
                   Dialog& d = *shown<Dialog>();
                   d.CheckDlgButton(Dialog::PercussionRadio(3), BST_CHECKED);
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_FALSE(router.EditInstrumentSettings(nullptr));
    EXPECT_EQ(router.GetOutputDevices()[1].channelSetups[0].percussionMask, 0x0200);
}

} // namespace
