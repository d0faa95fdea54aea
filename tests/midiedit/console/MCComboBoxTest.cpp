/*
 * Checks the console's drop-down combo at two levels: the arithmetic that places its unrolled
 * list, called with plain rectangles, and live combos driven by messages. The live tests move the
 * selection in the pop-up's list, end it by a click, Escape or a right click, and compare the
 * combo's selection and text with the commands its parent recorded. The last two cover taking over
 * a dialog's combo and passing a font on to the parts.
 */
#include "midiedit/console/MCComboBox.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Dialog.h"
#include "platform/gdi/Font.h"
#include "platform/wnd/WindowFont.h"
#include "tests/midiedit/console/ConsoleKitSupport.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <string>

namespace {

using Commands = std::vector<std::pair<UINT, UINT>>;
constexpr UINT kId = 21129;

struct Combo
{
    // The host comes before the combo because members are destroyed in reverse order: the combo
    // goes first, while its parent still exists.
    vl::test::KitRecorder host;
    CMCComboBox combo;
    explicit Combo(int items)
    {
        combo.Create(CBS_DROPDOWNLIST, CRect(20, 100, 120, 120), &host, kId);
        for (int i = 0; i < items; ++i) {
            CString text;
            text.Format("item %d", i);
            // The data goes to the index AddString returned, so it stays with its text; item 3
            // gets 103, which the click test reads back.
            combo.SetItemData(combo.AddString(text), static_cast<DWORD_PTR>(100 + i));
        }
    }
    CString fieldText()
    {
        CString text;
        combo.Field()->GetWindowText(text);
        return text;
    }
};

// The height of the dark text a self-drawn window shows: from its first to its last row with a dark pixel.
int inkHeight(CWnd& window)
{
    window.Invalidate(FALSE);
    window.UpdateWindow();
    const QImage* image = window.backingImage();
    if (!image)
        return 0;
    int first = -1, last = -1;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            if (qGray(image->pixel(x, y)) < 80) {
                // The first dark row is kept once set, while the last moves down with each dark
                // row; one dark pixel settles a row, hence the break. Dark rows 5 to 24 give 24 -
                // 5 + 1 = 20.
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

TEST(CMCPopUnrollWnd, LaysOutTheRowsAroundTheCurrentItem)
{
    const CRect work(0, 0, 1024, 768);
    const CRect combo(20, 100, 120, 120);
    struct Case
    {
        int count, selection;
        int top, height, topIndex, width;
        bool more;
    };
    const Case cases[] = {
        // 5 rows of 14 + 2: 72 high, then item 2's middle (35) on the combo's (110).
        {5, 2, 75, 72, 0, 100, false},
        // No selection: only centred on the combo.
        {5, -1, 74, 72, 0, 100, false},
        // 30 items, item 20: rows from 16, the selection's middle (4 x 14 + 7) on 110, a scroll bar.
        {30, 20, 47, 128, 16, 111, true},
    };
    for (const Case& c : cases) {
        const auto layout =
            CMCPopUnrollWnd::ComputeLayout(combo, c.count, c.selection, 14, false, true, work);
        EXPECT_EQ(layout.popup.top, c.top) << c.count << "/" << c.selection;
        EXPECT_EQ(layout.popup.Height(), c.height) << c.count << "/" << c.selection;
        EXPECT_EQ(layout.popup.Width(), c.width) << c.count << "/" << c.selection;
        EXPECT_EQ(layout.topIndex, c.topIndex) << c.count << "/" << c.selection;
        EXPECT_EQ(layout.more, c.more) << c.count << "/" << c.selection;
    }
    // Up and down buttons take 12 pixels each when there are more items.
    const auto buttons = CMCPopUnrollWnd::ComputeLayout(combo, 30, 20, 14, true, true, work);
    // Nine visible rows make 9 x 14 + 2 = 128; the list keeps that height and only starts 12
    // lower, under the upper button.
    EXPECT_EQ(buttons.popup.Height(), 128 + 24);
    EXPECT_EQ(buttons.list, CRect(0, 12, 100, 128 + 12));
}

TEST(CMCPopUnrollWnd, StaysInsideTheWorkArea)
{
    const CRect work(0, 30, 800, 600);
    // The combo's middle is 600 and item 8's is 8 x 14 + 7 = 119, so the pop-up would span 481 to
    // 609; it is moved up until its bottom lies on 600.
    const auto low = CMCPopUnrollWnd::ComputeLayout(CRect(0, 590, 80, 610), 9, 8, 14, false, true, work);
    EXPECT_EQ(low.popup.bottom, 600);
    // Here the middle is 30 and item 0's is 7, which would put the top at 23, above the work
    // area's 30.
    const auto high = CMCPopUnrollWnd::ComputeLayout(CRect(0, 20, 80, 40), 9, 0, 14, false, true, work);
    EXPECT_EQ(high.popup.top, 30);
}

TEST(CMCComboBox, ShowingThirtyItemsGivesTheScrollBarTheRangeOfHiddenRows)
{
    Combo c(30);
    c.combo.SetCurSel(20);
    c.combo.ShowPopUp();
    CMCPopUnrollWnd* popup = c.combo.PopUp();
    EXPECT_TRUE(popup->IsWindowVisible());
    EXPECT_EQ(popup->LastLayout().topIndex, 16);
    int lo = -1, hi = -1;
    popup->ScrollBar().GetRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    // Nine of the thirty rows show, so the first visible row can be 0 to 30 - 9 = 21.
    EXPECT_EQ(hi, 21);
    EXPECT_TRUE(popup->ScrollBar().IsWindowVisible());
    EXPECT_EQ(popup->GetSavedSelection(), 20);
    popup->Hide(true);
}

TEST(CMCComboBox, EscapeAfterHoveringBringsTheSelectionBackAndCancels)
{
    Combo c(5);
    c.combo.SetCurSel(1);
    c.combo.ShowPopUp();
    CMCPopUnrollWnd* popup = c.combo.PopUp();
    popup->List().SetCurSel(3); // the mouse over item 3
    popup->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(popup->IsWindowVisible());
    EXPECT_EQ(c.combo.GetCurSel(), 1);
    EXPECT_EQ(c.fieldText(), CString("item 1"));
    EXPECT_EQ(c.host.commands, (Commands{{kId, CMCComboBox::kSelEndCancel}}));
}

TEST(CMCComboBox, AClickChoosesWithoutMovingTheConsole)
{
    Combo c(5);
    c.combo.SetCurSel(1);
    c.combo.ShowPopUp();
    CMCPopUnrollWnd* popup = c.combo.PopUp();
    popup->List().SetCurSel(3);
    // The list reports to the pop-up from control 2 * kId + 4 = 42262, which still fits the 16-bit
    // low word. Its selection is set beforehand because the message carries no row.
    popup->SendMessage(WM_COMMAND, MAKEWPARAM(2 * kId + 4, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(popup->List().GetSafeHwnd()));
    EXPECT_FALSE(popup->IsWindowVisible());
    EXPECT_EQ(c.combo.GetCurSel(), 3);
    EXPECT_EQ(c.fieldText(), CString("item 3"));
    EXPECT_EQ(c.combo.GetItemData(3), 103u);
    // The order counts: the change first, then the end of the selection, with the recorder's
    // follow entries FALSE and TRUE in step.
    EXPECT_EQ(c.host.commands, (Commands{{kId, CMCComboBox::kSelChange}, {kId, CMCComboBox::kSelEndOk}}));
    EXPECT_EQ(c.host.follow, (std::vector<BOOL>{FALSE, TRUE}));
}

TEST(CMCComboBox, AClickOnTheFieldUnrollsAndARightClickCancels)
{
    Combo c(5);
    c.combo.SetCurSel(0);
    // The field shows the hand cursor of the program's pictures.
    ASSERT_NE(c.combo.GetHandCursor(), nullptr);
    // Qt reports BitmapCursor for a cursor made from a picture, so the shape tells it from the
    // standard ones.
    EXPECT_EQ(c.combo.Field()->widget()->cursor().shape(), Qt::BitmapCursor);
    c.combo.Field()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    EXPECT_TRUE(c.combo.PopUp()->IsWindowVisible());
    c.combo.PopUp()->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
    EXPECT_FALSE(c.combo.PopUp()->IsWindowVisible());
    EXPECT_EQ(c.host.commands, (Commands{{kId, CMCComboBox::kSelEndCancel}}));
}

TEST(CMCComboBox, TakingOverADialogsComboKeepsItsItemsAndSelection)
{
    CDialog dialog;
    ASSERT_TRUE(
        dialog.CreateIndirect(vl::test::oneControlDialog(20, "combobox", CBS_DROPDOWNLIST | WS_VISIBLE,
                                                         CRect(10, 10, 80, 60), {"A", "B", "C"}),
                              nullptr));
    auto* old = dynamic_cast<CComboBox*>(dialog.GetDlgItem(20));
    ASSERT_NE(old, nullptr);
    old->SetItemData(2, 77);
    old->SetCurSel(2);
    CMCComboBox combo;
    ASSERT_TRUE(combo.SubclassComboBox(20, &dialog));
    // The old combo stays alive but hidden and gives up its id: it moves to 20 / 2 = 10, and a
    // lookup of 20 now finds the replacement.
    EXPECT_EQ(dialog.GetDlgItem(10), old);
    EXPECT_FALSE(old->IsWindowVisible());
    EXPECT_EQ(dialog.GetDlgItem(20), &combo);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetItemData(2), 77u);
    CString text;
    combo.Field()->GetWindowText(text);
    EXPECT_EQ(text, CString("C"));
    // The dialog's font, in the field and the list.
    LOGFONT oldFont{};
    ASSERT_TRUE(GetWindowLogFont(old, &oldFont));
    for (CWnd* part : {static_cast<CWnd*>(&combo), static_cast<CWnd*>(combo.Field()),
                       static_cast<CWnd*>(&combo.PopUp()->List())}) {
        LOGFONT font{};
        ASSERT_TRUE(GetWindowLogFont(part, &font));
        EXPECT_EQ(font.lfHeight, oldFont.lfHeight);
        EXPECT_EQ(std::string(font.lfFaceName), std::string(oldFont.lfFaceName));
    }
    combo.DestroyWindow();
    dialog.DestroyWindow();
}

// A font given to the combo reaches its edit or field and its list: the field draws its text in it and the
// list's rows are as high as its lines.
TEST(CMCComboBox, AGivenFontReachesTheFieldOrEditAndTheList)
{
    CFont large;
    // A negative height asks for the character height without internal leading, which is what Qt's
    // pixel size of 24 measures too.
    ASSERT_TRUE(large.CreateFont(-24, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                                 "Liberation Sans"));
    for (const DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
        SCOPED_TRACE(kind);
        vl::test::KitRecorder host;
        CMCComboBox combo;
        ASSERT_TRUE(combo.Create(kind, CRect(0, 0, 200, 40), &host, kId));
        // H rises above the baseline and g drops below it, so the ink spans most of the face's
        // height.
        combo.AddString("Hg");
        combo.SetCurSel(0);
        // A CBS_DROPDOWN combo shows its text in an edit and the other kind in the field, so
        // either pointer may be null.
        CWnd* shown = combo.Edit() ? static_cast<CWnd*>(combo.Edit()) : combo.Field();
        const int inkBefore = combo.Field() ? inkHeight(*combo.Field()) : 0;
        SetWindowFont(&combo, large);
        EXPECT_EQ(QFontInfo(shown->widget()->font()).pixelSize(), 24);
        EXPECT_EQ(QFontInfo(combo.PopUp()->List().widget()->font()).pixelSize(), 24);
        QFont expected("Liberation Sans");
        expected.setPixelSize(24);
        EXPECT_EQ(combo.PopUp()->List().GetItemHeight(0), QFontMetrics(expected).height());
        if (combo.Field()) {
            // Drawn in the 24-pixel face: taller letters than the drawing context's own font gave.
            EXPECT_GT(inkHeight(*combo.Field()), inkBefore);
            EXPECT_GE(inkHeight(*combo.Field()), 20);
        }
    }
}
