// The drum set editor driven with the mouse as a user would: dragging links a key to a position (and takes
// it from where it stood), drops on a field of the same kind make no link, the right button removes a
// link, tabs switch line counts and keep each row's edits until OK.

#include "dialogs/drums/DrumSetDlg.h"

#include "platform/dlg/TabCtrl.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QTabBar>

using namespace vl::test;

namespace {

// The middle of a field.
CPoint centreOf(const CDrumField& field)
{
    return CPoint((field.rect.left + field.rect.right) / 2, (field.rect.top + field.rect.bottom) / 2);
}

CPoint keyPoint(CDrumStatic& drums, int key)
{
    return centreOf(drums.GetKeyFields()[static_cast<size_t>(key - CDrumStatic::kFirstKey)]);
}

CPoint positionPoint(CDrumStatic& drums, int position)
{
    return centreOf(drums.GetPositionFields()[static_cast<size_t>(position)]);
}

void mouse(CDrumStatic& drums, UINT message, CPoint at, UINT flags = 0)
{
    drums.SendMessage(message, flags, MAKELPARAM(at.x, at.y));
}

void drag(CDrumStatic& drums, CPoint from, CPoint to)
{
    mouse(drums, WM_LBUTTONDOWN, from, MK_LBUTTON);
    mouse(drums, WM_MOUSEMOVE, to, MK_LBUTTON);
    mouse(drums, WM_LBUTTONUP, to);
}

void chooseEntry(CDrumSetDlg& d, int tab)
{
    qobject_cast<QTabBar*>(d.GetDlgItem(CDrumSetDlg::kTabs)->widget())->setCurrentIndex(tab);
}

using DrumSetDlgTest = PageDialogs;

TEST_F(DrumSetDlgTest, DraggingRelinksKeysAndPositions)
{
    CDrumSetDlg dialog;
    dialog.m_lineCount = 5;
    CDrumSetMap::Row& row = dialog.m_map.GetRow(5);
    row.fill(0);
    row[10] = 38;
    row[3] = 200; // outside the drum keys: kept, no link drawn
    runSteps({{whenShown<CDrumSetDlg>(), [] {
                   CDrumSetDlg& d = *shown<CDrumSetDlg>();
                   CDrumStatic& drums = d.GetDrumStatic();
                   auto* tabs = dynamic_cast<CTabCtrl*>(d.GetDlgItem(CDrumSetDlg::kTabs));
                   ASSERT_EQ(tabs->GetItemCount(), 5);
                   EXPECT_EQ(tabs->GetCurSel(), 4);
                   // Key 38 dragged from its place onto position 14.
                   drag(drums, keyPoint(drums, 38), positionPoint(drums, 14));
                   EXPECT_EQ(drums.GetRow()[10], 0);
                   EXPECT_EQ(drums.GetRow()[14], 38);
                   // A position dragged onto a key links them the other way round.
                   drag(drums, positionPoint(drums, 6), keyPoint(drums, 42));
                   EXPECT_EQ(drums.GetRow()[6], 42);
                   // Key onto key, position onto position: no link.
                   const CDrumSetMap::Row before = drums.GetRow();
                   drag(drums, keyPoint(drums, 36), keyPoint(drums, 70));
                   drag(drums, positionPoint(drums, 2), positionPoint(drums, 20));
                   EXPECT_EQ(drums.GetRow(), before);
                   // The right button on a key does nothing, on a position removes its link.
                   mouse(drums, WM_RBUTTONDOWN, keyPoint(drums, 42));
                   EXPECT_EQ(drums.GetRow()[6], 42);
                   mouse(drums, WM_RBUTTONDOWN, positionPoint(drums, 6));
                   EXPECT_EQ(drums.GetRow()[6], 0);
                   EXPECT_EQ(drums.GetRow()[3], 200);
                   d.widget()->grab().save(QString::fromStdString(picturePath("drum-set-5-lines.png")));
                   // Another line count, edited, and back: both rows keep their edits.
                   chooseEntry(d, 2);
                   EXPECT_EQ(drums.GetLineCount(), 3);
                   d.widget()->grab().save(QString::fromStdString(picturePath("drum-set-3-lines.png")));
                   drag(drums, keyPoint(drums, 49), positionPoint(drums, 24));
                   chooseEntry(d, 4);
                   EXPECT_EQ(drums.GetRow()[14], 38);
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_map.GetRow(5)[14], 38);
    EXPECT_EQ(dialog.m_map.GetRow(5)[10], 0);
    EXPECT_EQ(dialog.m_map.GetRow(3)[24], 49);
}

TEST_F(DrumSetDlgTest, StaffLayoutsAndDefaults)
{
    CDrumSetDlg dialog;
    dialog.m_lineCount = 2;
    dialog.m_map.GetRow(2).fill(0);
    const CDrumSetMap untouched = dialog.m_map;
    runSteps({{whenShown<CDrumSetDlg>(), [] {
                   CDrumSetDlg& d = *shown<CDrumSetDlg>();
                   CDrumStatic& drums = d.GetDrumStatic();
                   // A two-line staff uses the positions of three lines: ten below, five on, ten above.
                   std::vector<int> onStaff;
                   for (const CDrumField& field : drums.GetPositionFields())
                       if (field.rect.left == 168)
                           onStaff.push_back(field.index);
                   EXPECT_EQ(onStaff, (std::vector<int>{10, 11, 12, 13, 14}));
                   EXPECT_EQ(drums.GetKeyFields().size(), 47u);
                   // The first key field of each side, as the layout places them.
                   EXPECT_EQ(drums.GetKeyFields()[0].rect, CRect(358, 373, 458, 386));
                   EXPECT_EQ(drums.GetKeyFields()[25].rect, CRect(2, 351, 102, 364));
                   QImage picture = drums.widget()->grab().toImage();
                   picture.save(QString::fromStdString(picturePath("drum-set-2-lines.png")));
                   // Two lines drawn across the staff, at positions 10 and 14, none at 12.
                   const auto inkAt = [&picture](int y) { return (picture.pixel(230, y) & 0xffffff) == 0; };
                   EXPECT_TRUE(inkAt(230));
                   EXPECT_FALSE(inkAt(200));
                   EXPECT_TRUE(inkAt(170));
                   d.SendMessage(WM_COMMAND, MAKEWPARAM(CDrumSetDlg::kDefault, BN_CLICKED),
                                 LPARAM(d.GetDlgItem(CDrumSetDlg::kDefault)->GetSafeHwnd()));
                   CDrumSetMap::Row expected{};
                   CDrumSetMap::FillDefaultRow(2, expected);
                   EXPECT_EQ(drums.GetRow(), expected);
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // The opener's map is its own after Cancel: only OK stores the picture's row.
    EXPECT_EQ(dialog.m_map, untouched);
}

} // namespace
