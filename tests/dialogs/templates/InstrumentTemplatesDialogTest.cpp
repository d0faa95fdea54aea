// The instrument templates dialog driven as a user would: presses on the list's cells open their editors,
// OK in an editor stores its value, swatches change colours that only the dialog's OK keeps, the buttons
// take the program's or the user's template file.

#include "dialogs/templates/InstrumentTemplatesDialog.h"

#include "dialogs/commands/VLColorDlg.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Static.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QColorDialog>
#include <QImage>
#include <QLineEdit>

#include <filesystem>
#include <utility>

using namespace vl::test;

namespace {

CInstrumentTemplateTable tableOf(int count)
{
    CInstrumentTemplateTable table;
    for (int i = 0; i < count; ++i)
        table.AddNew();
    return table;
}

// A press in the middle of a row, in the column starting that many dialog units from the list's left.
void press(CInstrumentTemplatesDialog& d, int row, int columnUnits)
{
    CRect x(columnUnits + 4, 0, 0, 0);
    d.MapDialogRect(&x);
    const CRect rect = d.GetList().RowRect(row);
    d.PressInList(CPoint(x.left, (rect.top + rect.bottom) / 2));
}

constexpr int kNameUnits = 0, kInstrumentUnits = 125, kTranspositionUnits = 203;

class InstrumentTemplatesDialogTest : public PageDialogs
{
protected:
    void TearDown() override
    {
        vl::setCommonDialogHook({});
        PageDialogs::TearDown();
    }
};

TEST_F(InstrumentTemplatesDialogTest, CellEditorsStoreTheirValues)
{
    CInstrumentTemplatesDialog dialog;
    dialog.m_table = tableOf(3);
    dialog.m_table.GetAt(1).percussion = 1;
    dialog.m_table.GetAt(1).program = 200; // from a damaged file: shown, never indexing the names
    dialog.m_table.GetAt(2).transposition = 40;
    dialog.m_table.SetName(2, "Violin");
    dialog.m_initialSelection = 2;
    runSteps({{whenShown<CInstrumentTemplatesDialog>(),
               [] {
                   CInstrumentTemplatesDialog& d = *shown<CInstrumentTemplatesDialog>();
                   EXPECT_EQ(d.GetList().GetCount(), 3);
                   EXPECT_EQ(d.GetList().GetCurSel(), 2);
                   d.widget()->grab().save(
                       QString::fromStdString(picturePath("instrument-templates-dialog.png")));
                   // The percussion row has no transposition editor.
                   press(d, 1, kTranspositionUnits);
                   EXPECT_EQ(d.GetEditColumn(), CInstrumentTemplatesDialog::kNone);
                   EXPECT_EQ(d.GetList().GetCurSel(), 1);
                   // The transposition editor opens on the stored value, clamped; -3 is stored as -3.
                   press(d, 2, kTranspositionUnits);
                   ASSERT_EQ(d.GetEditColumn(), CInstrumentTemplatesDialog::kTransposition);
                   EXPECT_EQ(selected(d, CInstrumentTemplatesDialog::kTranspositions), "24");
                   EXPECT_FALSE(d.GetDlgItem(CInstrumentTemplatesDialog::kAdd)->IsWindowEnabled());
                   EXPECT_TRUE(choose(d, CInstrumentTemplatesDialog::kTranspositions, "-3"));
                   postClick(d, IDOK);
               }},
              {[] {
                   return shown<CInstrumentTemplatesDialog>()->GetEditColumn() ==
                          CInstrumentTemplatesDialog::kNone;
               },
               [] {
                   CInstrumentTemplatesDialog& d = *shown<CInstrumentTemplatesDialog>();
                   EXPECT_TRUE(d.GetDlgItem(CInstrumentTemplatesDialog::kAdd)->IsWindowEnabled());
                   // The name editor, and a click elsewhere in the list, which stores it.
                   press(d, 0, kNameUnits);
                   ASSERT_EQ(d.GetEditColumn(), CInstrumentTemplatesDialog::kName);
                   qobject_cast<QLineEdit*>(d.GetDlgItem(CInstrumentTemplatesDialog::kEdit)->widget())
                       ->setText("Flute");
                   press(d, 1, kInstrumentUnits);
                   EXPECT_EQ(d.GetEditColumn(), CInstrumentTemplatesDialog::kInstrument);
                   // A drum kit's editor is the drum names' list, and Cancel in it drops the edit.
                   EXPECT_TRUE(d.GetDlgItem(CInstrumentTemplatesDialog::kDrumKits)->IsWindowVisible());
                   EXPECT_EQ(selected(d, CInstrumentTemplatesDialog::kDrumKits),
                             " - 128 - "); // clamped to 127, no drum names
                   postClick(d, IDCANCEL);
               }},
              {[] {
                   return shown<CInstrumentTemplatesDialog>()->GetEditColumn() ==
                          CInstrumentTemplatesDialog::kNone;
               },
               [] { postClick(*shown<CInstrumentTemplatesDialog>(), IDOK); }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_table.GetAt(2).transposition, -3);
    EXPECT_EQ(dialog.m_table.GetName(0), CString("Flute"));
    EXPECT_EQ(dialog.m_table.GetAt(1).program, 200);
    EXPECT_TRUE(dialog.m_hasSelection);
    EXPECT_EQ(dialog.m_selectedName, CString("Piano"));
}

// How many of the label's pixels are strongly red, and how many are dark (black text).
std::pair<int, int> redAndDark(CWnd& label)
{
    const QImage image = label.widget()->grab().toImage();
    int red = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 160 && c.green() < 90 && c.blue() < 90;
            dark += c.red() < 90 && c.green() < 90 && c.blue() < 90;
        }
    return {red, dark};
}

TEST_F(InstrumentTemplatesDialogTest, TheDrumSetLegendIsDrawnInRed)
{
    CInstrumentTemplatesDialog dialog;
    dialog.m_table = tableOf(2);
    dialog.m_table.GetAt(1).percussion = 1;
    runSteps({{whenShown<CInstrumentTemplatesDialog>(), [] {
                   CInstrumentTemplatesDialog& d = *shown<CInstrumentTemplatesDialog>();
                   const auto [red, dark] =
                       redAndDark(*d.GetDlgItem(CInstrumentTemplatesDialog::kDrumSetLegend));
                   EXPECT_GT(red, 20);
                   EXPECT_EQ(dark, 0);
                   // The dialog's other labels keep the usual ink.
                   CWnd* other = d.GetDlgItem(CInstrumentTemplatesDialog::kHeaders[2]);
                   ASSERT_NE(dynamic_cast<CStatic*>(other), nullptr);
                   EXPECT_EQ(redAndDark(*other).first, 0);
                   EXPECT_GT(redAndDark(*other).second, 0);
                   d.widget()->grab().save(
                       QString::fromStdString(picturePath("instrument-templates-legend.png")));
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(InstrumentTemplatesDialogTest, TwoHundredFiftySixTemplatesLeaveNoRoomToAdd)
{
    CInstrumentTemplatesDialog dialog;
    dialog.m_table = tableOf(CInstrumentTemplateTable::kMaxTemplates - 1);
    dialog.m_addOnOpen = true;
    runSteps({{[] {
                   return shown<CInstrumentTemplatesDialog>() &&
                          shown<CInstrumentTemplatesDialog>()->GetEditColumn() ==
                              CInstrumentTemplatesDialog::kName;
               },
               [] {
                   CInstrumentTemplatesDialog& d = *shown<CInstrumentTemplatesDialog>();
                   // The automatic Add made the 256th template and edits its name.
                   EXPECT_EQ(d.GetList().GetCount(), 256);
                   EXPECT_EQ(d.GetList().GetCurSel(), 255);
                   postClick(d, IDOK);
               }},
              {[] {
                   return shown<CInstrumentTemplatesDialog>()->GetEditColumn() ==
                          CInstrumentTemplatesDialog::kNone;
               },
               [] {
                   CInstrumentTemplatesDialog& d = *shown<CInstrumentTemplatesDialog>();
                   EXPECT_FALSE(d.GetDlgItem(CInstrumentTemplatesDialog::kAdd)->IsWindowEnabled());
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_table.GetCount(), 256);
    EXPECT_EQ(dialog.m_table.GetAbbreviation(255), CString("Pia"));
}

TEST_F(InstrumentTemplatesDialogTest, ColoursReachTheTableOnlyOnOk)
{
    vl::setCommonDialogHook([](QDialog& dialog) {
        if (auto* colours = qobject_cast<QColorDialog*>(&dialog))
            colours->setCurrentColor(QColor(0, 128, 255));
        return true;
    });
    for (const int button : {IDCANCEL, IDOK}) {
        CInstrumentTemplatesDialog dialog;
        dialog.m_table = tableOf(2);
        runSteps({{whenShown<CInstrumentTemplatesDialog>(), [button] {
                       CInstrumentTemplatesDialog& d = *shown<CInstrumentTemplatesDialog>();
                       d.PickColor(1);
                       EXPECT_EQ(d.GetList().GetItemData(1), RGB(0, 128, 255));
                       if (button == IDOK)
                           d.widget()->grab().save(QString::fromStdString(picturePath("voice-colours.png")));
                       postClick(d, button);
                   }}});
        ASSERT_EQ(dialog.DoModal(), button);
        EXPECT_EQ(dialog.m_table.GetAt(1).colour, button == IDOK ? RGB(0, 128, 255) : 0u) << button;
    }
}

TEST_F(InstrumentTemplatesDialogTest, ResetDefaultMakesTheProgramsTemplatesTheUsersFile)
{
    std::filesystem::create_directories(m_data.path() + "/Velmora");
    ASSERT_TRUE(tableOf(3).WriteText(CInstrumentTemplateTable::GetUserFilePath()));
    CInstrumentTemplatesDialog dialog;
    dialog.m_table = tableOf(1);
    runSteps(
        {{whenShown<CInstrumentTemplatesDialog>(),
          [] {
              CInstrumentTemplatesDialog& d = *shown<CInstrumentTemplatesDialog>();
              postClick(d, CInstrumentTemplatesDialog::kDefault);
          }},
         {[] { return shown<CInstrumentTemplatesDialog>()->GetList().GetCount() == 3; },
          [] { postClick(*shown<CInstrumentTemplatesDialog>(), CInstrumentTemplatesDialog::kResetDefault); }},
         {[] { return shown<CInstrumentTemplatesDialog>()->GetList().GetCount() > 3; },
          [] { postClick(*shown<CInstrumentTemplatesDialog>(), IDOK); }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    CInstrumentTemplateTable program;
    ASSERT_TRUE(program.LoadProgramFile());
    EXPECT_EQ(dialog.m_table.GetCount(), program.GetCount());
    CInstrumentTemplateTable user;
    ASSERT_TRUE(user.LoadUserFile());
    EXPECT_EQ(user, program);
}

} // namespace
