/*
 * Plays the user in the file, colour and font dialogs, so that DoModal can be tested with nobody
 * at the screen. A hook receives the Qt dialog behind the MFC-style class, makes choices in it,
 * and returns true to accept or false to cancel; the getters must then report those choices in
 * Windows terms. An installed hook serves later dialogs too, so the tests that set one end by
 * setting it to null.
 */
#include "platform/dlg/CommonDialogs.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

TEST(CommonDialogs, FilterListsBecomeQtNameFilters)
{
    // A description that already shows its pattern is kept as it is, while "Pictures" gets its
    // patterns appended, with the semicolon turned into the space Qt expects.
    EXPECT_EQ(vl::qtNameFilters("Scores (*.vel)|*.vel|Pictures|*.tif;*.png|All Files (*.*)|*.*||"),
              (std::vector<std::string>{"Scores (*.vel)", "Pictures (*.tif *.png)", "All Files (*.*)"}));
    EXPECT_TRUE(vl::qtNameFilters("").empty());
    // A description with no pattern after it yields no filter at all.
    EXPECT_TRUE(vl::qtNameFilters("Dangling|").empty());
}

TEST(CommonDialogs, SaveAddsTheDefaultExtensionAndReportsTheFilter)
{
    vl::test::TempDir dir;
    const std::string target = dir.path() + "/Sonata";
    QStringList shownFilters;
    // The hook writes to locals of this test, so it must be replaced before they go out of scope.
    vl::setCommonDialogHook([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        shownFilters = files.nameFilters();
        files.selectNameFilter(shownFilters.value(1));
        files.selectFile(QString::fromStdString(target));
        return true;
    });
    CFileDialog save(FALSE, "vel", "Untitled", OFN_OVERWRITEPROMPT,
                     "Scores (*.vel)|*.vel|Old scores|*.mus||");
    EXPECT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(shownFilters.size(), 2);
    EXPECT_EQ(save.GetPathName(), CString(target + ".vel"));
    EXPECT_EQ(save.GetFileTitle(), CString("Sonata"));
    EXPECT_EQ(save.GetFileExt(), CString("vel"));
    // The index counts from 1, so the filter at position 1 of the Qt list is reported as 2.
    EXPECT_EQ(save.m_ofn.nFilterIndex, 2u);

    vl::setCommonDialogHook([](QDialog&) { return false; });
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "All Files (*.*)|*.*||");
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_TRUE(open.GetPathName().IsEmpty());
    vl::setCommonDialogHook(nullptr);
}

TEST(CommonDialogs, ColourDialogKeepsTheCallersCustomColours)
{
    COLORREF custom[16] = {};
    custom[3] = RGB(10, 20, 30);
    vl::setCommonDialogHook([](QDialog& d) {
        auto& colours = static_cast<QColorDialog&>(d);
        EXPECT_EQ(colours.currentColor(), QColor(200, 100, 50));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(10, 20, 30));
        QColorDialog::setCustomColor(4, QColor(1, 2, 3));
        colours.setCurrentColor(QColor(0, 128, 255));
        return true;
    });
    CColorDialog dlg(RGB(200, 100, 50), CC_RGBINIT | CC_FULLOPEN);
    // The array stays the caller's: slot 3 is shown in the dialog, and slot 4, set there, is
    // written back.
    dlg.m_cc.lpCustColors = custom;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    vl::setCommonDialogHook(nullptr);
    EXPECT_EQ(dlg.GetColor(), RGB(0, 128, 255));
    EXPECT_EQ(custom[4], RGB(1, 2, 3));
    EXPECT_EQ(custom[3], RGB(10, 20, 30));
}

TEST(CommonDialogs, FontDialogStartsFromTheLogFontAndReturnsANegativeEmHeight)
{
    LOGFONT initial{};
    initial.lfHeight = -20; // 15 points on the screen
    initial.lfWeight = FW_NORMAL;
    std::strcpy(initial.lfFaceName, "Arial");
    vl::setCommonDialogHook([](QDialog& d) {
        auto& fonts = static_cast<QFontDialog&>(d);
        EXPECT_EQ(fonts.currentFont().family(), QString("Liberation Sans"));
        // 20 pixels at 96 to the inch are 20 * 72 / 96 = 15 points.
        EXPECT_DOUBLE_EQ(fonts.currentFont().pointSizeF(), 15.0);
        QFont chosen("Liberation Serif");
        chosen.setPointSizeF(12);
        chosen.setBold(true);
        chosen.setItalic(true);
        chosen.setUnderline(true);
        fonts.setCurrentFont(chosen);
        return true;
    });
    CFontDialog dlg(&initial);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    LOGFONT lf{};
    dlg.GetCurrentFont(&lf);
    // 12 points are 12 * 96 / 72 = 16 pixels, negative for an em height; GetSize counts tenths of
    // a point, hence 120.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(dlg.GetSize(), 120);
    EXPECT_EQ(dlg.GetFaceName(), CString("Liberation Serif"));
    EXPECT_TRUE(dlg.IsBold());
    EXPECT_TRUE(dlg.IsItalic());
    EXPECT_TRUE(dlg.IsUnderline());

    // Without effects the dialog cannot turn on underlining; a cancel leaves the font alone.
    CFontDialog plain(&initial, CF_SCREENFONTS);
    // The hook from above is still installed and asks for underlining again.
    EXPECT_EQ(plain.DoModal(), IDOK);
    EXPECT_FALSE(plain.IsUnderline());
    vl::setCommonDialogHook([](QDialog&) { return false; });
    CFontDialog cancelled(&initial);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // lf still holds the first dialog's answer, so the old height and face show that it was
    // refilled.
    cancelled.GetCurrentFont(&lf);
    EXPECT_EQ(lf.lfHeight, -20);
    EXPECT_EQ(CString(lf.lfFaceName), CString("Arial"));
    vl::setCommonDialogHook(nullptr);
}
