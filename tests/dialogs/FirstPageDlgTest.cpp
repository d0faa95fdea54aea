/*
 * Drives the first-page dialog through typing, ticking and font choice, then checks the values its
 * members hold after OK or Cancel. A test fills a dialog object, hands runSteps a step that waits
 * for the dialog to be shown, and then calls DoModal, so the step's code runs inside that call.
 * What the step sees goes into locals captured by reference and is compared after DoModal returns.
 * The font tests also install a common-dialog hook beforehand, which plays the user in the nested
 * font dialog.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "dialogs/FirstPageDlg.h"
#include "platform/dlg/CommonDialogs.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QComboBox>
#include <QFontDialog>
#include <QWidget>

#include <cstring>

using namespace vl::test;

namespace {

// These have to agree with the ids of the dialog's own controls, since the steps reach the
// controls by number.
constexpr int IDC_SHOW_TITLE = 1001, IDC_TITLE = 1002, IDC_TITLE_FONT = 1003, IDC_SHOW_COMPOSER = 1004,
              IDC_COMPOSER = 1005, IDC_SHOW_PART_NAME = 1007, IDC_PART_NAME = 1008;

LOGFONT fontOf(const char* face, LONG height)
{
    LOGFONT lf{};
    // A negative height asks for the character height without internal leading, in pixels on a
    // screen; the size checks below rely on that sign.
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    std::strcpy(lf.lfFaceName, face);
    return lf;
}

// Leaves m_title, m_showTitle and m_showPartName as the constructor set them; the tests count on
// the title starting empty and its box unticked.
void fill(CFirstPageDlg& dlg)
{
    dlg.m_composer = "J. S. B.";
    dlg.m_partName = "Violin";
    dlg.m_showComposer = TRUE;
    dlg.m_titleFont = fontOf("Liberation Serif", -32);
    dlg.m_titleColor = RGB(0, 0, 128);
    dlg.m_composerFont = fontOf("Liberation Sans", -16);
}

} // namespace

TEST(FirstPageDlg, TheFirstCharacterTypedTicksItsBoxAndClearingLeavesIt)
{
    CFirstPageDlg dlg;
    fill(dlg);
    std::vector<UINT> title;
    // Starts at the failing value, so the check after DoModal also proves that the step ran.
    bool partNameBoxShown = true;
    runSteps({{whenShown<CFirstPageDlg>(), [&] {
                   CFirstPageDlg& d = *shown<CFirstPageDlg>();
                   // isHidden tells whether the box itself was hidden, whatever the state of its
                   // parents.
                   partNameBoxShown = !d.GetDlgItem(IDC_SHOW_PART_NAME)->widget()->isHidden();
                   title.push_back(d.IsDlgButtonChecked(IDC_SHOW_TITLE));
                   d.SetDlgItemText(IDC_TITLE, "S");
                   title.push_back(d.IsDlgButtonChecked(IDC_SHOW_TITLE));
                   d.SetDlgItemText(IDC_TITLE, "");
                   title.push_back(d.IsDlgButtonChecked(IDC_SHOW_TITLE));
                   // Composer: unticked by hand, then a longer text pasted in does not tick it.
                   d.CheckDlgButton(IDC_SHOW_COMPOSER, BST_UNCHECKED);
                   d.SetDlgItemText(IDC_COMPOSER, "Bach");
                   title.push_back(d.IsDlgButtonChecked(IDC_SHOW_COMPOSER));
                   // One character, though two bytes in UTF-8, so the length has to be counted in
                   // characters. It replaces "Bach", which shows that the box need not have been
                   // empty before.
                   d.SetDlgItemText(IDC_COMPOSER, "é");
                   title.push_back(d.IsDlgButtonChecked(IDC_SHOW_COMPOSER));
                   d.SetDlgItemText(IDC_TITLE, "Sonate für Flöte");
                   d.widget()->grab().save(QString::fromStdString(picturePath("header.png")));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(partNameBoxShown);
    // In order: untouched, "S", cleared, "Bach", "é".
    EXPECT_EQ(title,
              (std::vector<UINT>{BST_UNCHECKED, BST_CHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED}));
    EXPECT_EQ(dlg.m_title, CString("Sonate für Flöte"));
    EXPECT_EQ(dlg.m_composer, CString("é"));
    EXPECT_EQ(dlg.m_showTitle, TRUE);
    EXPECT_EQ(dlg.m_showComposer, TRUE);
    // fill does not set this flag, and with its box hidden the user cannot change it, yet it comes
    // back TRUE.
    EXPECT_EQ(dlg.m_showPartName, TRUE);
    EXPECT_EQ(dlg.m_partName, CString("Violin"));
}

TEST(FirstPageDlg, SetFontHandsBackFaceHeightAndColour)
{
    bool scalableOnly = false;
    QString startFace;
    COLORREF startColour = 0;
    // Runs while the font dialog is open: it reads the starting state before changing anything,
    // and its true result lets the new choice be taken over.
    vl::setCommonDialogHook([&](QDialog& dialog) {
        auto& fonts = static_cast<QFontDialog&>(dialog);
        scalableOnly = fonts.testOption(QFontDialog::ScalableFonts);
        startFace = fonts.currentFont().family();
        auto* colours = fonts.findChild<QComboBox*>(QStringLiteral("fontColor"));
        // Without the colour box startColour stays 0 and the comparison with the dark blue fails
        // below.
        if (!colours)
            return false;
        startColour = static_cast<COLORREF>(colours->currentData().toUInt());
        colours->setCurrentIndex(colours->findText(QStringLiteral("Red")));
        QFont chosen(QStringLiteral("Liberation Sans"));
        chosen.setPointSizeF(18);
        fonts.setCurrentFont(chosen);
        return true;
    });
    CFirstPageDlg dlg;
    fill(dlg);
    runSteps({{whenShown<CFirstPageDlg>(), [&] {
                   CFirstPageDlg& d = *shown<CFirstPageDlg>();
                   // Sent, so the font dialog has come and gone before OK is clicked.
                   d.SendDlgItemMessage(IDC_TITLE_FONT, BM_CLICK);
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The hook refers to locals of this test and must not outlive them.
    vl::setCommonDialogHook(nullptr);
    EXPECT_TRUE(scalableOnly);
    EXPECT_EQ(startFace, QStringLiteral("Liberation Serif"));
    // The colour box starts on the title's colour.
    EXPECT_EQ(startColour, RGB(0, 0, 128));
    EXPECT_EQ(CString(dlg.m_titleFont.lfFaceName), CString("Liberation Sans"));
    // 18 points at 96 dots per inch are 18 * 96 / 72 = 24 pixels, negative as a character height.
    EXPECT_EQ(dlg.m_titleFont.lfHeight, -24);
    EXPECT_EQ(dlg.m_titleColor, RGB(255, 0, 0));
    // The composer's font is untouched.
    EXPECT_EQ(CString(dlg.m_composerFont.lfFaceName), CString("Liberation Sans"));
    EXPECT_EQ(dlg.m_composerFont.lfHeight, -16);
}

TEST(FirstPageDlg, CancelHandsBackWhatItWasGiven)
{
    // The font dialog itself is accepted here; it is the outer Cancel that has to drop the new
    // face.
    vl::setCommonDialogHook([](QDialog& dialog) {
        static_cast<QFontDialog&>(dialog).setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
        return true;
    });
    CFirstPageDlg dlg;
    fill(dlg);
    runSteps({{whenShown<CFirstPageDlg>(), [&] {
                   CFirstPageDlg& d = *shown<CFirstPageDlg>();
                   // A single character also ticks the title box, so Cancel has both a text and a
                   // flag to discard.
                   d.SetDlgItemText(IDC_TITLE, "X");
                   d.SetDlgItemText(IDC_PART_NAME, "");
                   d.SendDlgItemMessage(IDC_TITLE_FONT, BM_CLICK);
                   d.CheckDlgButton(IDC_SHOW_COMPOSER, BST_UNCHECKED);
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    vl::setCommonDialogHook(nullptr);
    EXPECT_EQ(dlg.m_title, CString());
    EXPECT_EQ(dlg.m_showTitle, FALSE);
    EXPECT_EQ(dlg.m_showComposer, TRUE);
    EXPECT_EQ(dlg.m_partName, CString("Violin"));
    EXPECT_EQ(CString(dlg.m_titleFont.lfFaceName), CString("Liberation Serif"));
    EXPECT_EQ(dlg.m_titleColor, RGB(0, 0, 128));
}
