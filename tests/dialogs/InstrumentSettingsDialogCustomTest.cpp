// The custom names editor driven as a user would: names taken from a set, edited in place, cleared, and
// stored into the program's custom lists only on OK.

#include "dialogs/InstrumentSettingsDialogCustom.h"

#include "midi/InstrumentNames.h"
#include "platform/dlg/ListBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>

using namespace vl::test;

namespace {

// The custom name lists belong to the whole program and OK writes into them. Resetting them on
// both sides of a test gives each one the default names it expects, such as "Grand Piano" in row
// 0, and leaves nothing behind for other tests.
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
        // Done before the base class is torn down, the reverse of the order in SetUp.
        InitCustomNames();
        PageDialogs::TearDown();
    }
};

// Sends the button's notification straight to the dialog. SendMessage returns after the handler
// has run, so the result can be checked on the next line. The button widget itself is not pressed.
void click(CInstrumentSettingsDialogCustom& d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(d.GetDlgItem(id)->GetSafeHwnd()));
}

// A key pressed in the editor, as the keyboard gives it.
void press(CInstrumentSettingsDialogCustom& d, Qt::Key key)
{
    // sendEvent delivers at once and does not take ownership, so an event on the stack will do. It
    // goes directly to the editor, which therefore needs no keyboard focus.
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(d.GetDlgItem(CInstrumentSettingsDialogCustom::kEditor)->widget(), &event);
}

// Gives null if the control's widget is not a QLineEdit.
QLineEdit* editor(CInstrumentSettingsDialogCustom& d)
{
    return qobject_cast<QLineEdit*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kEditor)->widget());
}

TEST_F(CustomNamesDialog, UpAndDownInTheEditorStoreTheTextAndEditTheNextRow)
{
    CInstrumentSettingsDialogCustom dialog;
    runSteps(
        {{whenShown<CInstrumentSettingsDialogCustom>(),
          [] {
              CInstrumentSettingsDialogCustom& d = *shown<CInstrumentSettingsDialogCustom>();
              auto* names = static_cast<CListBox*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kList));
              // List rows count from 0, so this is the second name.
              names->SetCurSel(1);
              click(d, CInstrumentSettingsDialogCustom::kEdit);
              editor(d)->setText("Upright");
              press(d, Qt::Key_Down);
              // The first argument is the tab, 0 for instruments and 1 for drums, and the second
              // is the row from 0. The name is already in the working copy although the editor is
              // still open.
              EXPECT_EQ(d.GetWorkingName(0, 1), CString("Upright"));
              ASSERT_TRUE(d.IsEditing());
              EXPECT_EQ(names->GetCurSel(), 2);
              EXPECT_EQ(editor(d)->text().toStdString(), "El. Grand Piano");
              editor(d)->setText("Stage");
              // The first Up stores "Stage" in row 2 and moves to row 1, the second stores the
              // unchanged "Upright" there and moves to row 0.
              press(d, Qt::Key_Up);
              press(d, Qt::Key_Up);
              EXPECT_EQ(d.GetWorkingName(0, 2), CString("Stage"));
              EXPECT_EQ(names->GetCurSel(), 0);
              // Not above the first row; other keys still type.
              press(d, Qt::Key_Up);
              EXPECT_EQ(names->GetCurSel(), 0);
              EXPECT_TRUE(d.IsEditing());
              editor(d)->setText("Piano");
              // Built by hand because press() sends a key without text, and a line edit inserts
              // the event's text. After setText the cursor is at the end, so "Piano" becomes
              // "Pianos".
              QKeyEvent letter(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
              QApplication::sendEvent(editor(d), &letter);
              EXPECT_EQ(editor(d)->text().toStdString(), "Pianos");
              // While a name is being edited, OK stores it and closes just the editor. The next
              // step waits for IsEditing to turn false before it goes on with the same dialog.
              postClick(d, IDOK);
          }},
         {[] { return !shown<CInstrumentSettingsDialogCustom>()->IsEditing(); },
          [] {
              // Nor below the last.
              CInstrumentSettingsDialogCustom& d = *shown<CInstrumentSettingsDialogCustom>();
              // There are 128 rows, so 127 is the last.
              static_cast<CListBox*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kList))->SetCurSel(127);
              click(d, CInstrumentSettingsDialogCustom::kEdit);
              press(d, Qt::Key_Down);
              EXPECT_EQ(
                  static_cast<CListBox*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kList))->GetCurSel(),
                  127);
              EXPECT_TRUE(d.IsEditing());
              d.widget()->grab().save(QString::fromStdString(picturePath("custom-names-last-row.png")));
              // Cancel likewise ends just the editing here, which leaves the dialog open for the
              // OK in the last step.
              postClick(d, IDCANCEL);
          }},
         {[] { return !shown<CInstrumentSettingsDialogCustom>()->IsEditing(); },
          [] { postClick(*shown<CInstrumentSettingsDialogCustom>(), IDOK); }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // "Pianos" was stored by OK in the editor, the other two names by the arrow keys; the final OK
    // hands all three on together.
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Pianos"));
    EXPECT_EQ(GetInstrumentName(1, kNameSetCustomInstruments), CString("Upright"));
    EXPECT_EQ(GetInstrumentName(2, kNameSetCustomInstruments), CString("Stage"));
}

TEST_F(CustomNamesDialog, TakingNamesFromASetAndEditingInPlace)
{
    CInstrumentSettingsDialogCustom dialog;
    runSteps(
        {{whenShown<CInstrumentSettingsDialogCustom>(),
          [] {
              CInstrumentSettingsDialogCustom& d = *shown<CInstrumentSettingsDialogCustom>();
              // The list shows the number from 1, a tab and the name, so row 0 reads "1".
              EXPECT_EQ(entries(d, CInstrumentSettingsDialogCustom::kList)[0], "1\tGrand Piano");
              EXPECT_EQ(entries(d, CInstrumentSettingsDialogCustom::kNameSets).front(), "General Midi");
              // The drum tab takes the General MIDI drum names: keys 35 to 81 named, others numbered.
              qobject_cast<QTabBar*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kTabs)->widget())
                  ->setCurrentIndex(1);
              EXPECT_EQ(d.GetTab(), 1);
              // A change of tab also refills the list of sets, so a set has to be chosen after the
              // switch.
              EXPECT_EQ(entries(d, CInstrumentSettingsDialogCustom::kNameSets).front(), "No Drums");
              ASSERT_TRUE(choose(d, CInstrumentSettingsDialogCustom::kNameSets, "General Midi Drums"));
              click(d, CInstrumentSettingsDialogCustom::kTakeNames);
              EXPECT_EQ(d.GetWorkingName(1, 35), CString("Acou Bass Drum"));
              EXPECT_EQ(d.GetWorkingName(1, 81), CString("Open Triangle"));
              EXPECT_EQ(d.GetWorkingName(1, 34), CString(" - 35 - "));
              EXPECT_EQ(d.GetWorkingName(1, 82), CString(" - 83 - "));
              // Row 39 edited in place: OK stores it and keeps the dialog open.
              static_cast<CListBox*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kList))->SetCurSel(38);
              click(d, CInstrumentSettingsDialogCustom::kEdit);
              ASSERT_TRUE(d.IsEditing());
              // Taking a set would overwrite the row being edited, and the button is disabled for
              // as long as the editor is open.
              EXPECT_FALSE(d.GetDlgItem(CInstrumentSettingsDialogCustom::kTakeNames)->IsWindowEnabled());
              qobject_cast<QLineEdit*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kEditor)->widget())
                  ->setText("Clap");
              d.widget()->grab().save(QString::fromStdString(picturePath("custom-names-dialog.png")));
              postClick(d, IDOK);
          }},
         {[] { return !shown<CInstrumentSettingsDialogCustom>()->IsEditing(); },
          [] {
              CInstrumentSettingsDialogCustom& d = *shown<CInstrumentSettingsDialogCustom>();
              // Row 38 is shown as 39, so the working name and the list entry below are the same
              // row.
              EXPECT_EQ(d.GetWorkingName(1, 38), CString("Clap"));
              EXPECT_EQ(entries(d, CInstrumentSettingsDialogCustom::kList)[38], "39\tClap");
              // Clear empties the row.
              static_cast<CListBox*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kList))->SetCurSel(40);
              // Works on the selected row without opening the editor.
              click(d, CInstrumentSettingsDialogCustom::kClear);
              EXPECT_EQ(d.GetWorkingName(1, 40), CString());
              // Nothing reaches the program's lists before OK.
              EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString("Acou Snare"));
              postClick(d, IDOK);
          }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The final OK copies the working names into the program's list, where "Acou Snare" stood
    // until then.
    EXPECT_EQ(GetDrumName(38, kNameSetCustomDrums), CString("Clap"));
    // A cleared name is stored as an empty string and gets no numbered text in its place.
    EXPECT_EQ(GetDrumName(40, kNameSetCustomDrums), CString());
    EXPECT_EQ(GetDrumName(82, kNameSetCustomDrums), CString(" - 83 - "));
    // The instrument tab was not edited, so its list comes through the same OK unchanged.
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Grand Piano"));
}

TEST_F(CustomNamesDialog, CancelInTheEditorDropsTheTextAndCancelDropsEverything)
{
    CInstrumentSettingsDialogCustom dialog;
    runSteps({{whenShown<CInstrumentSettingsDialogCustom>(),
               [] {
                   CInstrumentSettingsDialogCustom& d = *shown<CInstrumentSettingsDialogCustom>();
                   // Empties the working names first, so that the row has a known value to return
                   // to when the editor is cancelled.
                   click(d, CInstrumentSettingsDialogCustom::kClearAll);
                   EXPECT_EQ(d.GetWorkingName(0, 0), CString());
                   static_cast<CListBox*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kList))->SetCurSel(0);
                   click(d, CInstrumentSettingsDialogCustom::kEdit);
                   qobject_cast<QLineEdit*>(d.GetDlgItem(CInstrumentSettingsDialogCustom::kEditor)->widget())
                       ->setText("Kept?");
                   // The first Cancel is taken by the editor and the second, in the next step, by
                   // the dialog.
                   postClick(d, IDCANCEL);
               }},
              {[] { return !shown<CInstrumentSettingsDialogCustom>()->IsEditing(); },
               [] {
                   CInstrumentSettingsDialogCustom& d = *shown<CInstrumentSettingsDialogCustom>();
                   // Still empty: the typed text was dropped, while the clearing done before the
                   // editing stands.
                   EXPECT_EQ(d.GetWorkingName(0, 0), CString());
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // The clearing touched just the working copy, so the default name is still in the program's
    // list.
    EXPECT_EQ(GetInstrumentName(0, kNameSetCustomInstruments), CString("Grand Piano"));
}

} // namespace
