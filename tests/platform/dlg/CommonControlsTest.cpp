/*
 * Creates a dialog with a scroll bar, a tab control and a list from a JSON template, and checks
 * the controls from both sides. The tests call the Windows-style members and messages, and also
 * drive the Qt widgets underneath as a user would. The dialog's window procedure turns each scroll
 * message and notification into a line of text, so one comparison covers which messages came, in
 * what order and with what values. Tests clear that log before a step whose messages they want to
 * see alone. Tooltips are checked by the text they put on the Qt widgets.
 */
#include "platform/dlg/Dialog.h"
#include "platform/dlg/ListCtrl.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/dlg/TabCtrl.h"
#include "platform/dlg/ToolTipCtrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// These values must match the numeric ids in the template below, which cannot use the names.
enum : UINT {
    IDC_BAR = 1101,
    IDC_TABS = 1102,
    IDC_LIST = 1103,
};

const char* const kTemplate = R"({
  "caption": "Controls",
  "font": {"face": "Sans Serif", "size": 8},
  "size": [240, 160],
  "styles": ["WS_CAPTION"],
  "controls": [
    {"id": 1101, "class": "scrollbar", "styles": ["SBS_VERT"], "rect": [220, 5, 10, 100]},
    {"id": 1102, "class": "SysTabControl32", "rect": [5, 5, 200, 14]},
    {"id": 1103, "class": "SysListView32", "styles": ["LVS_REPORT", "LVS_SHOWSELALWAYS"], "rect": [5, 25, 200, 100]}
  ]
})";

// Logs what the controls send and answers WM_NOTIFY with `notifyAnswer`.
class ControlsDialog : public CDialog
{
public:
    // One entry for each scroll message or notification, in order of arrival.
    std::vector<std::string> log;
    // The tab control takes a nonzero answer to its "changing" notification as a refusal.
    LRESULT notifyAnswer = 0;

protected:
    // Scroll entries read "V code position", with "bar" added when the message came from the
    // template's scroll bar. Notifications read "N id code" and then the details of that kind.
    // Everything else goes to the dialog's normal handling.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL || message == WM_VSCROLL) {
            // A scroll message carries the handle of the control that sent it in lParam.
            const bool fromBar = reinterpret_cast<HWND>(lParam) == GetDlgItem(IDC_BAR)->GetSafeHwnd();
            log.push_back(std::string(message == WM_VSCROLL ? "V " : "H ") + std::to_string(LOWORD(wParam)) +
                          " " + std::to_string(HIWORD(wParam)) + (fromBar ? " bar" : ""));
            return 0;
        }
        if (message == WM_NOTIFY) {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            // Notification codes are negative numbers kept in an unsigned field; the cast prints
            // -101 instead of a value above four billion.
            std::string entry =
                "N " + std::to_string(hdr->idFrom) + " " + std::to_string(static_cast<int>(hdr->code));
            if (hdr->code == LVN_ITEMCHANGED) {
                const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
                // The states are bit sets: focused is 1 and selected is 2, so "0>3" means the row
                // gained both.
                entry += " " + std::to_string(nm->iItem) + " " + std::to_string(nm->uOldState) + ">" +
                         std::to_string(nm->uNewState) + " data " + std::to_string(nm->lParam);
            }
            if (hdr->code == LVN_COLUMNCLICK)
                entry += " column " + std::to_string(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
            if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK) {
                const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
                entry += " " + std::to_string(nm->iItem) + " " + std::to_string(nm->iSubItem);
            }
            // Asking for the selection while the notification runs shows whether the control had
            // already changed tabs when it sent it.
            if (hdr->idFrom == IDC_TABS)
                entry += " sel " + std::to_string(static_cast<CTabCtrl*>(GetDlgItem(IDC_TABS))->GetCurSel());
            log.push_back(entry);
            return notifyAnswer;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

vl::DialogTemplate controlsTemplate()
{
    vl::DialogTemplate t;
    // This function returns a value, so it cannot use ASSERT; a parse failure is recorded and the
    // first error printed.
    std::vector<std::string> errors;
    EXPECT_TRUE(vl::parseDialogTemplate(kTemplate, "controls", t, &errors))
        << (errors.empty() ? "" : errors[0]);
    return t;
}

} // namespace

TEST(CommonControls, ScrollBarReportsToItsParentAndMovesOnlyWhenTold)
{
    ControlsDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(controlsTemplate()));
    auto* bar = dynamic_cast<CScrollBar*>(dlg.GetDlgItem(IDC_BAR));
    ASSERT_NE(bar, nullptr);
    // Range 0 to 99, page 10, position 50; the last field, the track position, is only read back,
    // never set.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 50, 0};
    bar->SetScrollInfo(&si);
    auto* q = qobject_cast<QScrollBar*>(bar->widget());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->orientation(), Qt::Vertical);
    // 99 - 10 + 1 = 90 is the highest position at which a whole page still fits.
    EXPECT_EQ(q->maximum(), 90); // the page leaves the last 9 positions out

    q->triggerAction(QAbstractSlider::SliderPageStepAdd);
    q->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // A page step down is code 3 and a line step up is code 0. Both carry position 0, since only
    // thumb messages report one.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"V 3 0 bar", "V 0 0 bar"}));
    // The dialog only logged the requests and set nothing, so the bar and the Qt slider must both
    // still stand at 50.
    EXPECT_EQ(bar->GetScrollPos(), 50);
    EXPECT_EQ(q->sliderPosition(), 50);

    // Positions stay inside what the range and page allow, through the members and the messages.
    EXPECT_EQ(bar->SetScrollPos(500), 50);
    EXPECT_EQ(bar->GetScrollPos(), 90);
    EXPECT_EQ(bar->GetScrollLimit(), 90);
    // A negative position passes through the unsigned WPARAM and must come out negative again, to
    // be cut to the range's minimum of 0.
    bar->SendMessage(SBM_SETPOS, static_cast<WPARAM>(-4));
    EXPECT_EQ(bar->SendMessage(SBM_GETPOS), 0);
    bar->SendMessage(SBM_SETRANGE, 10, 20);
    int lo = 0, hi = 0;
    bar->SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    SCROLLINFO out{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(bar->SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&out)));
    EXPECT_EQ(out.nPage, 10u);
    // The position was 0, below the new range of 10 to 20, so setting the range moved it up to 10.
    EXPECT_EQ(out.nPos, 10);
    // A page larger than the range is cut to it.
    si = {sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 1000, 0, 0};
    bar->SetScrollInfo(&si);
    bar->GetScrollInfo(&out, SIF_PAGE);
    // The range 10 to 20 holds 11 positions, and so the page of 1000 becomes 11.
    EXPECT_EQ(out.nPage, 11u);

    si = {sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 10, 0};
    bar->SetScrollInfo(&si);
    dlg.log.clear();
    // Pressing, moving and releasing the slider stands for a mouse drag.
    q->setSliderDown(true);
    q->setSliderPosition(15);
    q->setSliderDown(false);
    // The drag gives a thumb track (5) and a thumb position (4), both with 15, then the end of
    // scrolling (8) without a position.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"V 5 15 bar", "V 4 15 bar", "V 8 0 bar"}));
    // As with the steps, the drag moves nothing by itself: the slider springs back to 10 because
    // the dialog never set 15.
    EXPECT_EQ(bar->GetScrollPos(), 10);
    EXPECT_EQ(q->sliderPosition(), 10);
    bar->GetScrollInfo(&out, SIF_TRACKPOS);
    // The dragged position stays readable after the release, apart from the real position.
    EXPECT_EQ(out.nTrackPos, 15);
    dlg.DestroyWindow();
}

TEST(CommonControls, TabControlAsksBeforeChangingAndReportsAfter)
{
    ControlsDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(controlsTemplate()));
    auto* tabs = dynamic_cast<CTabCtrl*>(dlg.GetDlgItem(IDC_TABS));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetCurSel(), -1);
    EXPECT_EQ(tabs->InsertItem(0, "Page"), 0);
    EXPECT_EQ(tabs->InsertItem(5, "Staff"), 1); // past the end appends
    // Inserted at index 1, this tab pushes "Staff" to 2. The text length of 0 does not matter when
    // setting, as the text ends at its terminator.
    TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, const_cast<LPSTR>("Score"), 0, -1, 77};
    EXPECT_EQ(tabs->SendMessage(TCM_INSERTITEM, 1, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(tabs->GetItemCount(), 3);
    // The first tab inserted became the current one without any notification, as the empty log
    // below confirms.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    char text[4] = {};
    TCITEM read{TCIF_TEXT | TCIF_PARAM, 0, 0, text, sizeof text, -1, 0};
    EXPECT_TRUE(tabs->GetItem(1, &read));
    EXPECT_STREQ(text, "Sco"); // cut to the caller's buffer
    EXPECT_EQ(read.lParam, 77);
    EXPECT_FALSE(tabs->GetItem(3, &read));
    EXPECT_TRUE(dlg.log.empty());

    auto* q = qobject_cast<QTabBar*>(tabs->widget());
    q->setCurrentIndex(2); // as a click does
    // Code -552 comes before the change, while tab 0 is still current; -551 comes after it, when
    // tab 2 is.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"N 1102 -552 sel 0", "N 1102 -551 sel 2"}));
    EXPECT_EQ(tabs->GetCurSel(), 2);

    // A parent that refuses keeps the old tab, on screen too.
    dlg.log.clear();
    dlg.notifyAnswer = 1;
    q->setCurrentIndex(0);
    // No -551 follows a refusal, since nothing changed.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"N 1102 -552 sel 2"}));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    // Qt had already moved to tab 0 when the parent was asked, so the control has to put the
    // widget back.
    EXPECT_EQ(q->currentIndex(), 2);

    // The program's own changes report nothing.
    dlg.log.clear();
    // SetCurSel returns the tab that was current before, 2.
    EXPECT_EQ(tabs->SetCurSel(1), 2);
    EXPECT_EQ(tabs->SendMessage(TCM_GETCURSEL), 1);
    // An index past the end gives -1, and the deletion that follows still finds three tabs.
    EXPECT_EQ(tabs->SetCurSel(9), -1);
    EXPECT_TRUE(tabs->DeleteItem(1));
    EXPECT_EQ(tabs->GetItemCount(), 2);
    EXPECT_TRUE(tabs->DeleteAllItems());
    EXPECT_EQ(tabs->GetCurSel(), -1);
    EXPECT_TRUE(dlg.log.empty());
    dlg.DestroyWindow();
}

TEST(CommonControls, ListInReportModeKeepsRowsAndReportsStateChangesAndClicks)
{
    ControlsDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(controlsTemplate()));
    auto* list = dynamic_cast<CListCtrl*>(dlg.GetDlgItem(IDC_LIST));
    ASSERT_NE(list, nullptr);
    auto* q = qobject_cast<QTreeWidget*>(list->widget());
    EXPECT_EQ(list->InsertColumn(0, "Part", LVCFMT_LEFT, 90), 0);
    EXPECT_EQ(list->InsertColumn(1, "Staves", LVCFMT_RIGHT, 40), 1);
    // Refused with -1, so the next insertion gets index 2 and the count ends at 3.
    EXPECT_EQ(list->InsertColumn(0, "Front"), -1); // columns are only added at the end
    EXPECT_EQ(list->InsertColumn(5, "Notes"), 2);  // past the end appends
    EXPECT_EQ(q->columnCount(), 3);
    EXPECT_EQ(q->headerItem()->text(1), QString("Staves"));
    EXPECT_EQ(q->columnWidth(0), 90);

    EXPECT_EQ(list->InsertItem(0, "Violin"), 0);
    // Inserting at 0 pushes "Violin" down, so the rows end as Flute, Violin, Cello.
    EXPECT_EQ(list->InsertItem(0, "Flute"), 0);
    EXPECT_EQ(list->InsertItem(9, "Cello"), 2);
    EXPECT_TRUE(list->SetItemText(1, 1, "2"));
    EXPECT_FALSE(list->SetItemText(1, 3, "no such column"));
    EXPECT_FALSE(list->SetItemText(3, 0, "no such row"));
    EXPECT_TRUE(list->SetItemData(2, 300));
    EXPECT_EQ(list->GetItemText(0, 0), CString("Flute"));
    EXPECT_EQ(list->GetItemText(1, 1), CString("2"));
    EXPECT_EQ(list->GetItemData(2), 300u);
    char text[5] = {};
    LVITEM item{LVIF_TEXT, 0, 0, 0, 0, text, sizeof text, 0, 0};
    // The message returns the number of characters copied, 4 of "Violin", leaving the fifth byte
    // for the terminator.
    EXPECT_EQ(list->SendMessage(LVM_GETITEMTEXT, 1, reinterpret_cast<LPARAM>(&item)), 4);
    EXPECT_STREQ(text, "Viol");
    EXPECT_TRUE(dlg.log.empty());

    // The program's own selection reports too, with the row's data.
    EXPECT_TRUE(list->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"N 1103 -101 2 0>3 data 300"}));
    EXPECT_EQ(list->GetSelectedCount(), 1u);
    // The search starts after the given row, so -1 covers the whole list and 2 leaves nothing to
    // search.
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 2);
    EXPECT_EQ(list->GetNextItem(2, LVNI_SELECTED), -1);

    // A user's click: the old row loses both states, the new one gains them, then the click.
    dlg.log.clear();
    q->setCurrentItem(q->topLevelItem(0));
    // Setting the current item in code emits no click signals, so the test emits them itself, on
    // column 1.
    Q_EMIT q->itemClicked(q->topLevelItem(0), 1);
    Q_EMIT q->itemDoubleClicked(q->topLevelItem(0), 1);
    // Both state changes reach the log before the click (-2) and the double click (-3). Row 0
    // shows data 0 because none was set for it.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"N 1103 -101 0 0>3 data 0", "N 1103 -101 2 3>0 data 300",
                                                 "N 1103 -2 0 1", "N 1103 -3 0 1"}))
        << ::testing::PrintToString(dlg.log);
    EXPECT_EQ(list->GetItemState(0, LVIS_SELECTED), UINT(LVIS_SELECTED));

    // Deleting a row moves the rest up without reporting rows that did not change.
    dlg.log.clear();
    // "Violin" goes and "Cello" moves from row 2 to row 1 with its data of 300.
    EXPECT_TRUE(list->DeleteItem(1));
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemData(1), 300u);
    EXPECT_TRUE(dlg.log.empty()) << ::testing::PrintToString(dlg.log);
    EXPECT_TRUE(list->DeleteAllItems());
    EXPECT_EQ(list->GetSelectedCount(), 0u);
    // With every row gone, even a search without a state condition finds nothing.
    EXPECT_EQ(list->GetNextItem(-1, LVNI_ALL), -1);
    dlg.DestroyWindow();
}

// Rows by their second column's number, as the program's sort orders get them: the two rows' indexes.
int byNumber(LPARAM first, LPARAM second, LPARAM data)
{
    // The caller passes the list itself as the sort data, so the rows' texts can be looked up by
    // index.
    const auto* list = reinterpret_cast<const CListCtrl*>(data);
    return std::atoi(list->GetItemText(int(first), 1).c_str()) -
           std::atoi(list->GetItemText(int(second), 1).c_str());
}

TEST(CommonControls, ListHeaderClicksReportTheColumnAndSortingKeepsRowStates)
{
    ControlsDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(controlsTemplate()));
    auto* list = dynamic_cast<CListCtrl*>(dlg.GetDlgItem(IDC_LIST));
    ASSERT_NE(list, nullptr);
    auto* q = qobject_cast<QTreeWidget*>(list->widget());
    list->InsertColumn(0, "Part");
    list->InsertColumn(1, "Staves");
    const char* rows[][2] = {{"Violin", "2"}, {"Flute", "1"}, {"Organ", "3"}, {"Oboe", "1"}};
    for (int i = 0; i < 4; ++i) {
        list->InsertItem(i, rows[i][0]);
        list->SetItemText(i, 1, rows[i][1]);
        // Data 100 to 103 marks each row's original place, so a row can be recognised after the
        // sort.
        list->SetItemData(i, DWORD_PTR(100 + i));
    }
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    dlg.log.clear();
    // Emitting the header's signal stands for a user's click on the second column.
    Q_EMIT q->header()->sectionClicked(1);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"N 1103 -108 column 1"}));

    // Equal rows keep their order; the selected, focused row moves with its state and nothing reports.
    dlg.log.clear();
    ASSERT_TRUE(list->SortItemsEx(byNumber, DWORD_PTR(list)));
    std::vector<std::string> order;
    for (int i = 0; i < list->GetItemCount(); ++i)
        order.push_back(list->GetItemText(i, 0).str());
    // Flute and Oboe both have 1 stave and keep their first order; Violin with 2 moves from row 0
    // to row 2.
    EXPECT_EQ(order, (std::vector<std::string>{"Flute", "Oboe", "Violin", "Organ"}));
    EXPECT_EQ(list->GetItemData(2), 100u);
    EXPECT_EQ(list->GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(list->GetSelectedCount(), 1u);
    EXPECT_TRUE(dlg.log.empty()) << ::testing::PrintToString(dlg.log);
    // A later click reports the rows at their new places.
    q->setCurrentItem(q->topLevelItem(0));
    // Row 0 now holds Flute with data 101, and Violin, which carried the selection to row 2, loses
    // it there with data 100.
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"N 1103 -101 0 0>3 data 101", "N 1103 -101 2 3>0 data 100"}))
        << ::testing::PrintToString(dlg.log);
    dlg.DestroyWindow();
}

TEST(CommonControls, ToolTipsGoOnTheirControlsAndActivateTogether)
{
    ControlsDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(controlsTemplate()));
    CToolTipCtrl tips;
    // Tools can be added only once the tooltip control has been created.
    EXPECT_FALSE(tips.AddTool(dlg.GetDlgItem(IDC_TABS), "Not created yet"));
    ASSERT_TRUE(tips.Create(&dlg));
    // The control's own window stays hidden; the tips appear as the Qt tooltip texts of the tools'
    // widgets.
    EXPECT_FALSE(tips.widget()->isVisible());
    QWidget* tabs = dlg.GetDlgItem(IDC_TABS)->widget();
    QWidget* bar = dlg.GetDlgItem(IDC_BAR)->widget();
    EXPECT_TRUE(tips.AddTool(dlg.GetDlgItem(IDC_TABS), "Pages of the score"));
    // With TTF_IDISHWND the id field holds the tool's window handle instead of a number, which is
    // how the message finds the scroll bar's widget.
    TOOLINFO ti{sizeof(TOOLINFO),
                TTF_IDISHWND | TTF_SUBCLASS,
                dlg.GetSafeHwnd(),
                reinterpret_cast<UINT_PTR>(dlg.GetDlgItem(IDC_BAR)->GetSafeHwnd()),
                {},
                nullptr,
                const_cast<LPSTR>("Scroll"),
                0};
    EXPECT_TRUE(tips.SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(tips.SendMessage(TTM_GETTOOLCOUNT), 2);
    EXPECT_EQ(tabs->toolTip(), QString("Pages of the score"));
    EXPECT_EQ(bar->toolTip(), QString("Scroll"));

    tips.Activate(FALSE);
    // Deactivating takes the texts off the widgets, but the control must keep its own copies to
    // put them back later.
    EXPECT_TRUE(tabs->toolTip().isEmpty());
    tips.UpdateTipText("Pages", dlg.GetDlgItem(IDC_TABS));
    EXPECT_TRUE(tabs->toolTip().isEmpty()); // still inactive
    tips.SendMessage(TTM_ACTIVATE, TRUE);
    // Activating brings back the text set while inactive, not the one shown before.
    EXPECT_EQ(tabs->toolTip(), QString("Pages"));
    EXPECT_EQ(bar->toolTip(), QString("Scroll"));

    tips.DelTool(dlg.GetDlgItem(IDC_BAR));
    // Removing a tool also clears the text on its widget, which would otherwise keep showing the
    // tip.
    EXPECT_TRUE(bar->toolTip().isEmpty());
    EXPECT_EQ(tips.GetToolCount(), 1);
    // A tool destroyed first leaves the tips working.
    dlg.GetDlgItem(IDC_TABS)->DestroyWindow();
    // Deactivating goes over the tools that remain, and must cope with one whose window is already
    // gone.
    tips.Activate(FALSE);
    tips.DestroyWindow();
    dlg.DestroyWindow();
}
