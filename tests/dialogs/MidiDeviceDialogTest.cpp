// The "Midi devices" dialog driven as a user would: the mapper plays alone, an empty output selection
// stores the mapper, Refresh lists the devices again, OK stores the names in the profile.

#include "dialogs/MidiDeviceDialog.h"

#include "platform/dlg/ListBox.h"
#include "platform/settings/ProfileStore.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QListWidget>

#include <cstdio>

using namespace vl::test;

namespace {

constexpr int kInputs = CMidiDeviceDialog::kInputList, kOutputs = CMidiDeviceDialog::kOutputList;

// The id must name a control whose Qt widget is a QListWidget. The cast yields null for any other
// widget, and the helpers below use the result unchecked.
QListWidget* listOf(CWnd& dialog, int id)
{
    return qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->widget());
}

// The rows selected in a list box.
std::vector<int> selectedRows(CWnd& dialog, int id)
{
    // Rows are gathered from top to bottom, so the result is in ascending order and can be
    // compared with a literal such as {1, 3}, whatever order the rows were selected in.
    std::vector<int> rows;
    QListWidget* list = listOf(dialog, id);
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.push_back(i);
    return rows;
}

// A user's click that switches the selection of one row.
void toggle(CWnd& dialog, int id, int row)
{
    // Only this row is switched directly. The dialog's own rules about the mapper have run by the
    // time the call returns, which is why the tests compare the selection on the very next line.
    QListWidgetItem* item = listOf(dialog, id)->item(row);
    item->setSelected(!item->isSelected());
}

// The default is an empty string, so a key that was not written and a key holding empty text read
// the same here.
std::string profileText(const char* key)
{
    return vl::ProfileStore::application()
        .GetProfileString(CMidiChannelRouter::kProfileSection, key, "")
        .str();
}

// Gives the tests a router with known devices. The mapper comes first in the output list, so
// device number d stands on row d + 1: Device A is device 0 on row 1, Device C is device 2 on row
// 3. Inputs have no mapper, so their row equals their index. Tests therefore toggle rows but
// compare masks by device number.
class MidiDeviceDialogTest : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        std::vector<CMidiDeviceEntry> outputs{CMidiDeviceEntry::Mapper()};
        for (int d = 0; d < 3; ++d) {
            CMidiDeviceEntry entry;
            entry.device = d;
            std::snprintf(entry.caps.szPname, MAXPNAMELEN, "Device %c", 'A' + d);
            outputs.push_back(entry);
        }
        std::vector<CMidiInputDeviceEntry> inputs(2);
        for (UINT i = 0; i < 2; ++i) {
            inputs[i].index = i;
            std::snprintf(inputs[i].caps.szPname, MAXPNAMELEN, "Keyboard %u", i + 1);
        }
        // Device A and the second keyboard are in use.
        router.SetDevices(outputs, DeviceBit(0), inputs, DeviceBit(1));
    }

    CMidiChannelRouter router;
};

TEST_F(MidiDeviceDialogTest, TheMapperPlaysAloneAndAnEmptySelectionMeansTheMapper)
{
    CMidiDeviceDialog dialog(router);
    // The steps are handed over before DoModal because that call does not return until the dialog
    // closes. The step has to end with a click on a closing button, or the test would stay inside
    // DoModal.
    runSteps({{whenShown<CMidiDeviceDialog>(), [] {
                   CMidiDeviceDialog& d = *shown<CMidiDeviceDialog>();
                   EXPECT_EQ(entries(d, kOutputs),
                             (std::vector<std::string>{"MIDI Mapper", "Device A", "Device B", "Device C"}));
                   EXPECT_EQ(entries(d, kInputs), (std::vector<std::string>{"Keyboard 1", "Keyboard 2"}));
                   EXPECT_EQ(selectedRows(d, kOutputs), std::vector<int>{1});
                   EXPECT_EQ(selectedRows(d, kInputs), std::vector<int>{1});
                   EXPECT_EQ(d.IsDlgButtonChecked(CMidiDeviceDialog::kModulation), BST_CHECKED);
                   d.widget()->grab().save(QString::fromStdString(picturePath("midi-devices-dialog.png")));
                   // Other outputs may go together; the mapper joining them leaves the mapper alone.
                   toggle(d, kOutputs, 3);
                   EXPECT_EQ(selectedRows(d, kOutputs), (std::vector<int>{1, 3}));
                   toggle(d, kOutputs, 0);
                   EXPECT_EQ(selectedRows(d, kOutputs), std::vector<int>{0});
                   // Taking the last output away selects the mapper again.
                   toggle(d, kOutputs, 0);
                   // Row 0 was the sole selected row, so the toggle empties the list for a moment
                   // and the dialog puts the mapper back.
                   EXPECT_EQ(selectedRows(d, kOutputs), std::vector<int>{0});
                   // The program clears the selection: OK selects the mapper first.
                   static_cast<CListBox*>(d.GetDlgItem(kOutputs))->SetSel(0, FALSE);
                   toggle(d, kInputs, 0);
                   postClick(d, IDOK);
               }}});
    // Setting this after runSteps is still in time: the step runs inside DoModal, where it finds
    // the modulation box checked.
    dialog.m_modulation = TRUE;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The selection was empty when OK was clicked, and the mapper alone is expected as mask value
    // 1. The input mask holds both keyboards, since row 0 joined row 1.
    EXPECT_EQ(dialog.m_outputMask, 1u);
    EXPECT_EQ(dialog.m_inputMask, DeviceBit(0) | DeviceBit(1));
    // Names are stored one to a line with a newline after the last one too. The mapper is stored
    // by its name like a device.
    EXPECT_EQ(profileText(CMidiChannelRouter::kOutputNames), "MIDI Mapper\n");
    EXPECT_EQ(profileText(CMidiChannelRouter::kInputNames), "Keyboard 1\nKeyboard 2\n");
}

TEST_F(MidiDeviceDialogTest, OkStoresTheNamesOfTheChosenOutputsWhichSelectThemAgain)
{
    CMidiDeviceDialog dialog(router);
    runSteps({{whenShown<CMidiDeviceDialog>(), [] {
                   CMidiDeviceDialog& d = *shown<CMidiDeviceDialog>();
                   toggle(d, kOutputs, 2);
                   toggle(d, kOutputs, 3);
                   // Device A is switched off last. Had it gone first, the output list would have
                   // been empty for a moment and the dialog would have selected the mapper. Rows 2
                   // and 3 remain, which are devices 1 and 2.
                   toggle(d, kOutputs, 1);
                   toggle(d, kInputs, 1);
                   d.CheckDlgButton(CMidiDeviceDialog::kModulation, BST_CHECKED);
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_outputMask, DeviceBit(1) | DeviceBit(2));
    // Unlike the outputs, an empty input selection is allowed: it gives mask 0 and an empty name
    // list, with nothing selected in its place.
    EXPECT_EQ(dialog.m_inputMask, 0u);
    EXPECT_TRUE(dialog.m_modulation);
    const std::string stored = profileText(CMidiChannelRouter::kOutputNames);
    EXPECT_EQ(stored, "Device B\nDevice C\n");
    EXPECT_EQ(profileText(CMidiChannelRouter::kInputNames), "");
    // The round trip: the stored text, looked up in the dialog's output list, has to give the mask
    // that OK produced.
    EXPECT_EQ(SelectDevicesByNames(dialog.m_outputs, stored.c_str()), DeviceBit(1) | DeviceBit(2));
}

TEST_F(MidiDeviceDialogTest, RefreshListsTheDevicesAgainAndCancelChangesNothing)
{
    CMidiDeviceDialog dialog(router);
    runSteps({{whenShown<CMidiDeviceDialog>(), [] {
                   CMidiDeviceDialog& d = *shown<CMidiDeviceDialog>();
                   EXPECT_EQ(entries(d, kOutputs).size(), 4u);
                   d.SendMessage(WM_COMMAND, MAKEWPARAM(CMidiDeviceDialog::kRefresh, BN_CLICKED),
                                 LPARAM(d.GetDlgItem(CMidiDeviceDialog::kRefresh)->GetSafeHwnd()));
                   // Without the timing library the program lists the mapper alone, and the router's
                   // Device A is not there to be selected by name.
                   std::vector<std::string> expected{"MIDI Mapper"};
                   EXPECT_EQ(entries(d, kOutputs), expected);
                   EXPECT_EQ(selectedRows(d, kOutputs), std::vector<int>{0});
                   // The number of inputs depends on the machine running the test, so it is
                   // compared with a fresh list and not with a constant.
                   EXPECT_EQ(int(entries(d, kInputs).size()), int(BuildInputDeviceList().size()));
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(profileText(CMidiChannelRouter::kOutputNames), "");
    // Refresh left one output in the dialog, yet the router still holds its four: the dialog works
    // on lists of its own until its result is taken over.
    EXPECT_EQ(router.GetOutputDevices().size(), 4u);
}

TEST_F(MidiDeviceDialogTest, TheCommandTakesTheDialogsListsAndSelections)
{
    runSteps({{whenShown<CMidiDeviceDialog>(), [] {
                   CMidiDeviceDialog& d = *shown<CMidiDeviceDialog>();
                   toggle(d, kOutputs, 2);
                   postClick(d, IDOK);
               }}});
    // No playback window runs echo here, so the command reports that echo could not restart.
    EXPECT_FALSE(router.EditMidiDevices(nullptr));
    // The masks are checked because the return value is false here although the choice was taken
    // over. Device A was already selected and row 2 added Device B.
    EXPECT_EQ(router.GetOutputMask(), DeviceBit(0) | DeviceBit(1));
    EXPECT_EQ(router.GetInputDeviceMask(), DeviceBit(1));
    EXPECT_EQ(profileText(CMidiChannelRouter::kOutputNames), "Device A\nDevice B\n");

    runSteps({{whenShown<CMidiDeviceDialog>(), [] { postClick(*shown<CMidiDeviceDialog>(), IDCANCEL); }}});
    // Cancelling gives false as well, so the unchanged output mask on the next line is what shows
    // that nothing was taken over.
    EXPECT_FALSE(router.EditMidiDevices(nullptr));
    EXPECT_EQ(router.GetOutputMask(), DeviceBit(0) | DeviceBit(1));
}

} // namespace
