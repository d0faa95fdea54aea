// The custom names editor driven as a user would: names taken from a set, edited in place, cleared, and
// stored into the program's custom lists only on OK.

#include "dialogs/InstrumentSettingsDialogCustom.h"

#include "midi/InstrumentNames.h"
#include "platform/dlg/ListBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QLineEdit>
#include <QTabBar>

using namespace vl::test;

namespace {

using Dialog = CInstrumentSettingsDialogCustom;

class CustomNamesDialog : public PageDialogs
{
protected:
    void SetUp() override
    {
        PageDialogs::SetUp();
        InitCustomNames();
    }
    void TearDown() override
    {
        InitCustomNames();
        PageDialogs::TearDown();
    }
};

void click(Dialog& d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(d.GetDlgItem(id)->GetSafeHwnd()));
}

TEST_F(CustomNamesDialog, TakingNamesFromASetAndEditingInPlace)
{
    Dialog dialog;
    runSteps({{whenShown<Dialog>(),
               [] {
                   Dialog& d = *shown<Dialog>();
                   EXPECT_EQ(entries(d, Dialog::kList)[0], "1\tGrand Piano");
                   EXPECT_EQ(entries(d, Dialog::kNameSets).front(), "General Midi");
                   // The drum tab takes the General MIDI drum names: keys 35 to 81 named, others numbered.
                   qobject_cast<QTabBar*>(d.GetDlgItem(Dialog::kTabs)->widget())->setCurrentIndex(1);
                   EXPECT_EQ(d.GetTab(), 1);
                   EXPECT_EQ(entries(d, Dialog::kNameSets).front(), "No Drums");
                   ASSERT_TRUE(choose(d, Dialog::kNameSets, "General Midi Drums"));
                   click(d, Dialog::kTakeNames);
                   EXPECT_EQ(d.GetWorkingName(1, 35), CString("Acou Bass Drum"));
                   EXPECT_EQ(d.GetWorkingName(1, 81), CString("Open Triangle"));
                   EXPECT_EQ(d.GetWorkingName(1, 34), CString(" - 35 - "));
                   EXPECT_EQ(d.GetWorkingName(1, 82), CString(" - 83 - "));
                   // Row 39 edited in place: OK stores it and keeps the dialog open.
                   static_cast<CListBox*>(d.GetDlgItem(Dialog::kList))->SetCurSel(38);
                   click(d, Dialog::kEdit);
                   ASSERT_TRUE(d.IsEditing());
                   EXPECT_FALSE(d.GetDlgItem(Dialog::kTakeNames)->IsWindowEnabled());
                   qobject_cast<QLineEdit*>(d.GetDlgItem(Dialog::kEditor)->widget())->setText("Clap");
                   d.widget()->grab().save(QString::fromStdString(picturePath("custom-names-dialog.png")));
                   postClick(d, IDOK);
               }},
              {[] { return !shown<Dialog>()->IsEditing(); },
               [] {
                   Dialog& d = *shown<Dialog>();
                   EXPECT_EQ(d.GetWorkingName(1, 38), CString("Clap"));
                   EXPECT_EQ(entries(d, Dialog::kList)[38], "39\tClap");
                   // Clear empties the row.
                   static_cast<CListBox*>(d.GetDlgItem(Dialog::kList))->SetCurSel(40);
                   click(d, Dialog::kClear);
                   EXPECT_EQ(d.GetWorkingName(1, 40), CString());
                   // Nothing reaches the program's lists before OK.
                   EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString("Acou Snare"));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString("Clap"));
    EXPECT_EQ(GetDrumName(40, kNameSetCustomDrums), CString());
    EXPECT_EQ(GetDrumName(82, kNameSetCustomDrums), CString(" - 83 - "));
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Grand Piano"));
}

TEST_F(CustomNamesDialog, CancelInTheEditorDropsTheTextAndCancelDropsEverything)
{
    Dialog dialog;
    runSteps({{whenShown<Dialog>(),
               [] {
                   Dialog& d = *shown<Dialog>();
                   click(d, Dialog::kClearAll);
                   EXPECT_EQ(d.GetWorkingName(0, 0), CString());
                   static_cast<CListBox*>(d.GetDlgItem(Dialog::kList))->SetCurSel(0);
                   click(d, Dialog::kEdit);
                   qobject_cast<QLineEdit*>(d.GetDlgItem(Dialog::kEditor)->widget())->setText("Kept?");
                   postClick(d, IDCANCEL);
               }},
              {[] { return !shown<Dialog>()->IsEditing(); },
               [] {
                   Dialog& d = *shown<Dialog>();
                   EXPECT_EQ(d.GetWorkingName(0, 0), CString());
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Grand Piano"));
}

} // namespace
