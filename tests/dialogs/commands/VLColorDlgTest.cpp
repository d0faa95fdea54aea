/*
 * Checks how a shared list of sixteen custom colours takes in new ones, by direct calls and
 * through the colour dialog. The list outlives a single test, so the fixture copies it beforehand
 * and puts it back afterwards. Both tests rely on the starting state, in which place 7 is the
 * first free one.
 */
#include "dialogs/commands/VLColorDlg.h"

#include "tests/app/ModalTestSupport.h"

#include <QColorDialog>
#include <gtest/gtest.h>

namespace {

// Each test starts from the start-up list.
class CustomColours : public ::testing::Test
{
protected:
    void SetUp() override { saved = CustomColors(); }
    void TearDown() override
    {
        CustomColors() = saved;
        vl::setCommonDialogHook({});
    }
    std::array<COLORREF, 16> saved;
};

} // namespace

TEST_F(CustomColours, NewColoursFillTheFreePlacesThenPlaceZero)
{
    EXPECT_TRUE(RememberCustomColor(RGB(240, 255, 240))); // one of the light colours
    EXPECT_FALSE(RememberCustomColor(RGB(1, 2, 3)));
    EXPECT_EQ(CustomColors()[7], RGB(1, 2, 3));
    EXPECT_TRUE(RememberCustomColor(RGB(1, 2, 3) | 0xFF000000)); // the top byte does not count
    // Eight more colours fill places 8 to 15, the last being RGB(80, 0, 0).
    for (int i = 1; i < 9; ++i)
        EXPECT_FALSE(RememberCustomColor(RGB(10 * i, 0, 0)));
    EXPECT_EQ(CustomColors()[15], RGB(80, 0, 0));
    // White is no free place.
    EXPECT_FALSE(RememberCustomColor(RGB(255, 255, 255)));
    EXPECT_EQ(CustomColors()[0], RGB(255, 255, 255));
    EXPECT_FALSE(RememberCustomColor(RGB(0, 0, 1)));
    // With the list full, a new colour replaces place 0 again and place 1 stays untouched.
    EXPECT_EQ(CustomColors()[0], RGB(0, 0, 1));
    EXPECT_EQ(CustomColors()[1], RGB(240, 240, 255));
}

TEST_F(CustomColours, TheDialogRemembersItsStartAndTheConfirmedColour)
{
    vl::setCommonDialogHook([](QDialog& dialog) {
        if (auto* colours = qobject_cast<QColorDialog*>(&dialog))
            colours->setCurrentColor(QColor(12, 34, 56));
        return true;
    });
    CVLColorDlg dialog(RGB(200, 100, 50));
    // The constructor already stores the starting colour, before the dialog is run.
    EXPECT_EQ(CustomColors()[7], RGB(200, 100, 50));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColor(), RGB(12, 34, 56));
    EXPECT_EQ(CustomColors()[8], RGB(12, 34, 56));
}
