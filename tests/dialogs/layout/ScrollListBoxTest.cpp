/*
 * Draws single rows of the tab-column list box into images and compares the coloured pixel columns
 * with the tab stops, then sends keys and mouse presses to a live list and reads what its parent
 * received. TableDialog is that parent and keeps the log; its open() has to succeed before the
 * table is used, because it creates the window the table attaches to. drawRow bypasses the list's
 * own painting with a hand-filled DRAWITEMSTRUCT, so the test chooses the row's state. columnsWith
 * turns the picture into ascending x positions, whose ends are the leftmost and rightmost hit.
 */
#include "dialogs/layout/ScrollListBox.h"

#include "platform/dlg/Dialog.h"
#include "platform/gdi/DC.h"
#include "platform/wnd/SystemMetrics.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

#include <string>
#include <vector>

using namespace vl::test;

namespace {

// Has to match the id in the template below, because open() finds the control by this number.
constexpr UINT IDC_LIST_TABLE = 1200;

// LBS_HASSTRINGS makes an owner-drawn list keep its row texts, which the GetText check relies on.
const char* const kListTemplate = R"({
  "caption": "Table",
  "font": {"face": "Sans Serif", "size": 8},
  "size": [300, 120],
  "styles": ["WS_CAPTION"],
  "controls": [
    {"id": 1200, "class": "listbox", "styles": ["LBS_NOTIFY", "LBS_OWNERDRAWVARIABLE", "LBS_HASSTRINGS", "WS_VSCROLL", "WS_BORDER"], "rect": [10, 10, 280, 60]}
  ]
})";

// Hosts the table and logs the messages it sends its parent.
class TableDialog : public CDialog
{
public:
    // Entries in order of arrival: "V code" for a vertical scroll from the table, "P x,y" for a
    // left press.
    std::vector<std::string> log;
    CScrollListBox table;

    // The template is parsed before the dialog is created from it, and the control exists only
    // after that, so the table is attached last. A failure at any of these steps gives false.
    bool open()
    {
        vl::DialogTemplate t;
        if (!vl::parseDialogTemplate(kListTemplate, "table", t, nullptr) || !CreateIndirect(t))
            return false;
        return table.SubclassDlgItem(IDC_LIST_TABLE, this) != FALSE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // For a scroll message lParam holds the control's handle, so scrolls that come from
        // elsewhere are not logged. Logged messages still go on to the base class.
        if (message == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == table.GetSafeHwnd())
            log.push_back("V " + std::to_string(LOWORD(wParam)));
        // The cast to short keeps the sign of a coordinate: a low word of 65531 is logged as -5.
        if (message == WM_LBUTTONDOWN)
            log.push_back("P " + std::to_string(static_cast<short>(LOWORD(lParam))) + "," +
                          std::to_string(static_cast<short>(HIWORD(lParam))));
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// One row drawn into a picture of its own, `state` as the list would give it.
QImage drawRow(CScrollListBox& table, int row, int width, UINT state)
{
    const int height = 16;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc;
    // The drawing lands directly in the local image, which is declared before the DC and so
    // outlives it.
    dc.attachImage(&image);
    // An HDC is passed here as the address of a CDC, hence the cast. The item rectangle covers the
    // whole image, so x in the picture equals x in the row.
    DRAWITEMSTRUCT dis{ODT_LISTBOX,
                       IDC_LIST_TABLE,
                       static_cast<UINT>(row),
                       ODA_DRAWENTIRE,
                       state,
                       table.GetSafeHwnd(),
                       reinterpret_cast<HDC>(&dc),
                       RECT{0, 0, width, height},
                       0};
    table.DrawItem(&dis);
    return image;
}

// The columns that hold a pixel of `color` (or, with `other`, of any colour but it).
std::vector<int> columnsWith(const QImage& image, COLORREF color, bool other = false)
{
    // The two colour types order their bytes differently: RGB(200, 0, 0) is 0x0000c8 as a COLORREF
    // but has c8 in the third byte as a QRgb. The alpha byte is masked off in the comparison.
    const QRgb want = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
    std::vector<int> xs;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (((image.pixel(x, y) & 0xffffff) == (want & 0xffffff)) != other) {
                // One hit is enough for a column; leaving the inner loop here keeps each x from
                // being listed twice.
                xs.push_back(x);
                break;
            }
    return xs;
}

} // namespace

TEST(ScrollListBox, ASevenTextRowFillsEightCellsAtTheTabStops)
{
    TableDialog dlg;
    ASSERT_TRUE(dlg.open());
    CScrollListBox& table = dlg.table;
    // Seven stops bound eight cells, the last one open to the right. Pictures are measured in
    // pixels, so the checks use GetTabStopPixels and not these numbers.
    int stops[] = {12, 66, 91, 149, 208, 266, 325};
    ASSERT_TRUE(table.SetTabStops(7, stops));
    ASSERT_EQ(table.GetTabStopPixels().size(), 7u);
    table.SetBackgroundColorIndex(COLOR_BTNFACE);
    table.SetStyleFlags(CScrollListBox::kItemColors | CScrollListBox::kNoDisabledSelection |
                        CScrollListBox::kEllipsis);
    EXPECT_EQ(table.SetColumnGap(6), 0);
    EXPECT_EQ(table.SetColumnGap(-1), -1);
    table.m_markColumn = 0;
    // Six tabs divide the row into seven texts, the first of them empty. The name therefore starts
    // at the first tab stop and the mark has the cell before it to itself.
    ASSERT_EQ(table.AddString("\tViolin\tVln.\t\t\t\t"), 0);
    ASSERT_EQ(table.AddString("\tVioloncello\tVc.\tPiano\tStrings\t\t"), 1);

    const std::vector<int>& px = table.GetTabStopPixels();
    // The 40 pixels past the last stop give the eighth cell some width, so stray ink there would
    // be caught.
    const int width = px.back() + 40;
    const QImage row = drawRow(table, 0, width, 0);
    row.save(QString::fromStdString(picturePath("scroll-list-row.png")));
    // Ink is whatever differs from the background colour. The image starts out white, so a stretch
    // the row background failed to cover would count as ink too.
    const std::vector<int> ink = columnsWith(row, GetSysColor(COLOR_BTNFACE), true);
    ASSERT_FALSE(ink.empty());
    // The circle in the first cell, the name in the second, the abbreviation in the third; nothing after.
    EXPECT_LT(ink.front(), px[0]);
    EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [&](int x) { return x >= px[0] && x < px[1]; }));
    EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [&](int x) { return x >= px[1] && x < px[2]; }));
    EXPECT_LT(ink.back(), px[2]);

    // Column records: a greyed column greys its cells only.
    EXPECT_EQ(table.SetColumnEnabled(3, FALSE), 3);
    // Columns run from 0 to 7 with seven stops, so 8 is the first index past the end. A valid call
    // answers with the column itself.
    EXPECT_EQ(table.SetColumnEnabled(8, FALSE), -1);
    EXPECT_EQ(table.SetColumnEnabled(-1, FALSE), -1);
    const QImage grey = drawRow(table, 1, width, 0);
    const std::vector<int> greyInk = columnsWith(grey, GetSysColor(COLOR_GRAYTEXT));
    ASSERT_FALSE(greyInk.empty());
    // Column 3 lies between the third and fourth stops, px[2] and px[3], and holds "Piano" in row
    // 1. Grey outside that span would mean a neighbouring cell was greyed as well.
    EXPECT_GE(greyInk.front(), px[2]);
    EXPECT_LT(greyInk.back(), px[3]);
    dlg.widget()->grab().save(QString::fromStdString(picturePath("scroll-list.png")));
    dlg.DestroyWindow();
}

TEST(ScrollListBox, LongTextsEndInDotsWithinTheCellAndWholeCharacters)
{
    // The pixels are not looked at; the image gives the DC a surface to measure text on.
    QImage image(200, 20, QImage::Format_RGB32);
    CDC dc;
    dc.attachImage(&image);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    const CRect cell(0, 0, 30, 16);
    // The second text is seven two-byte letters, 14 bytes, so a cut made by bytes could split one.
    for (const char* text :
         {"Contrabassoon", "\xc3\x84\xc3\x96\xc3\x9c\xc3\x84\xc3\x96\xc3\x9c\xc3\x84", "W", "WWWWWWWWWWWW"}) {
        SCOPED_TRACE(text);
        const CString fitted = CScrollListBox::FitTextToWidth(dc, cell, text, 0);
        // 30 is the width of the cell, and the gap passed is 0. A text that fits has to come back
        // without dots.
        if (dc.GetTextExtent(text).cx <= 30) {
            EXPECT_EQ(fitted, CString(text));
            continue;
        }
        const std::string f = fitted.str();
        ASSERT_GE(f.size(), 3u);
        EXPECT_EQ(f.substr(f.size() - 3), "...");
        // In UTF-8 a continuation byte has 10 as its top bits. If the prefix stopped after 3 bytes
        // of the second text, the next byte would be 0x96, and 0x96 & 0xc0 is 0x80, which the
        // boundary check below rejects.
        const std::string prefix = f.substr(0, f.size() - 3);
        EXPECT_EQ(std::string(text).compare(0, prefix.size(), prefix), 0);
        // Never half a character: the prefix ends on a character boundary of the text.
        EXPECT_TRUE(prefix.size() == std::string(text).size() ||
                    (static_cast<unsigned char>(text[prefix.size()]) & 0xc0) != 0x80);
        // The dots stay even where they are wider than the cell, so the width limit holds only
        // when some text is left before them.
        if (!prefix.empty()) {
            EXPECT_LE(dc.GetTextExtent(fitted).cx, 30);
        }
    }
    // A column gap takes from the width; an empty cell gives nothing.
    EXPECT_EQ(CScrollListBox::FitTextToWidth(dc, CRect(0, 0, 30, 16), "Vln.", 30), CString("..."));
    // A gap that uses up all 30 pixels still leaves the dots, while a cell with left and right
    // both at 5 yields not even those.
    EXPECT_EQ(CScrollListBox::FitTextToWidth(dc, CRect(5, 0, 5, 16), "Vln.", 0), CString());
}

TEST(ScrollListBox, ADisabledRowIsNeverDrawnSelectedAndReplacingTextKeepsColourAndSelection)
{
    TableDialog dlg;
    ASSERT_TRUE(dlg.open());
    CScrollListBox& table = dlg.table;
    int stops[] = {12, 66};
    table.SetTabStops(2, stops);
    table.SetStyleFlags(CScrollListBox::kItemColors | CScrollListBox::kNoDisabledSelection);
    table.AddString("\tFlute\tFl.");
    table.AddString("\tOboe\tOb.");
    table.SetCurSel(1);
    EXPECT_EQ(table.SetItemEnabled(1, FALSE), 1);
    EXPECT_EQ(table.IsItemEnabled(1), FALSE);
    // Outside the rows the answer is -1, which counts as true in a condition, so callers have to
    // compare it and not just test it.
    EXPECT_EQ(table.IsItemEnabled(-1), -1);
    EXPECT_EQ(table.IsItemEnabled(2), -1);
    // The selected state is forced here. With kNoDisabledSelection set, the disabled row has to
    // ignore it and appear in grey text without the highlight.
    const QImage disabled = drawRow(table, 1, 200, ODS_SELECTED);
    EXPECT_TRUE(columnsWith(disabled, GetSysColor(COLOR_HIGHLIGHT)).empty());
    EXPECT_FALSE(columnsWith(disabled, GetSysColor(COLOR_GRAYTEXT)).empty());
    // Without flag 4 the same row looks selected.
    table.SetStyleFlags(CScrollListBox::kItemColors);
    EXPECT_FALSE(columnsWith(drawRow(table, 1, 200, ODS_SELECTED), GetSysColor(COLOR_HIGHLIGHT)).empty());

    const COLORREF red = RGB(200, 0, 0);
    table.SetItemColor(1, red);
    // Replacing the text keeps the colour and the selection but not the disabled state: row 1 was
    // disabled above and is enabled again below. The count of 2 shows that no second copy of the
    // row stays behind.
    EXPECT_EQ(table.SetItemText(1, "\tOboe d'amore\tOb. d'am."), 1);
    CString text;
    table.GetText(1, text);
    EXPECT_EQ(text, CString("\tOboe d'amore\tOb. d'am."));
    EXPECT_EQ(table.GetCurSel(), 1);
    EXPECT_EQ(table.IsItemEnabled(1), TRUE);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_FALSE(columnsWith(drawRow(table, 1, 200, 0), red).empty());
    EXPECT_EQ(table.SetItemText(2, "x"), -1);
    EXPECT_EQ(table.SetItemText(-1, "x"), -1);
    // Deleting through the list box message frees the row's record with it.
    EXPECT_EQ(table.SendMessage(LB_DELETESTRING, 0), 1);
    EXPECT_EQ(table.IsItemEnabled(0), TRUE);
    EXPECT_EQ(table.SendMessage(LB_DELETESTRING, 5), LB_ERR);
    dlg.DestroyWindow();
}

TEST(ScrollListBox, KeysSelectionsAndPressesReachTheParent)
{
    // Return and 'A' stand for keys without a scroll code of their own. They give SB_LINEUP as
    // well, so that code alone does not prove that the up arrow was pressed.
    const struct
    {
        int key, code;
    } keys[] = {{VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN}, {VK_END, SB_BOTTOM},    {VK_HOME, SB_TOP},
                {VK_UP, SB_LINEUP},    {VK_DOWN, SB_LINEDOWN}, {VK_RETURN, SB_LINEUP}, {'A', SB_LINEUP}};
    for (const auto& k : keys)
        EXPECT_EQ(CScrollListBox::ScrollCodeForKey(k.key), k.code) << k.key;

    TableDialog dlg;
    ASSERT_TRUE(dlg.open());
    dlg.ShowWindow(SW_SHOW);
    CScrollListBox& table = dlg.table;
    for (int i = 0; i < 30; ++i)
        table.AddString(("\tStaff " + std::to_string(i)).c_str());
    auto* list = qobject_cast<QListWidget*>(table.widget());
    ASSERT_NE(list, nullptr);

    dlg.log.clear();
    table.SetFocus();
    // Starting at row 3 means End really has to move the selection, to row 29 of the 30.
    table.SetCurSel(3);
    fprintf(stderr, "log %zu\n", dlg.log.size());
    table.SendMessage(WM_KEYDOWN, VK_END);
    QApplication::processEvents();
    fprintf(stderr, "log %zu sel %d\n", dlg.log.size(), table.GetCurSel());
    // The same key goes in a second time as a Qt event, the way the widget gets real key presses.
    // Processing events afterwards delivers whatever was queued before the log is read.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(list, &end);
    QApplication::processEvents();
    // The list's own handling selects and scrolls first; the key's code comes last.
    ASSERT_FALSE(dlg.log.empty());
    EXPECT_EQ(dlg.log.back(), "V " + std::to_string(SB_BOTTOM));
    EXPECT_EQ(table.GetCurSel(), 29);
    // Just the presence of this code is checked; its place in the log and its number of entries
    // are left open.
    EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), "V " + std::to_string(SB_LINEUP)), dlg.log.end());

    dlg.log.clear();
    // End scrolled the list down, so row 2 has to be brought back into view before it can be
    // pressed.
    table.SetTopIndex(0);
    CRect item;
    ASSERT_EQ(table.GetItemRect(2, &item), 0);
    // GetItemRect counts from the list widget's corner and visualItemRect from the viewport's, so
    // the viewport's offset is taken off before the two are compared.
    EXPECT_EQ(QPoint(item.left, item.top) - list->viewport()->pos(),
              list->visualItemRect(list->item(2)).topLeft());
    const QPoint at = list->visualItemRect(list->item(2)).topLeft() + QPoint(5, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    QApplication::processEvents();
    // The parent receives the press in its own coordinates, so the viewport point is mapped to the
    // dialog. The last entry is compared because other messages may be logged before the press.
    const QPoint inDialog = list->viewport()->mapTo(dlg.widget(), at);
    ASSERT_FALSE(dlg.log.empty());
    EXPECT_EQ(dlg.log.back(), "P " + std::to_string(inDialog.x()) + "," + std::to_string(inDialog.y()));
    EXPECT_EQ(table.GetCurSel(), 2);
    dlg.DestroyWindow();
}
