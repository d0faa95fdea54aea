#pragma once
// Owner draw: an item of an owner-drawn control is painted by the program through a CDC over an image of
// the item, then copied to the control. The controls' DrawItem/MeasureItem send WM_DRAWITEM/WM_MEASUREITEM
// to the parent unless a derived control draws its items itself.

#include "platform/dlg/ControlMessages.h"
#include "platform/wnd/WindowMessageMap.h"

#include <functional>
#include <vector>

class CWnd;
class QPainter;
class QRect;

// clang-format off
#define ON_WM_DRAWITEM()                                                                                     \
    VL_WM_ENTRY(WM_DRAWITEM, VL_SELF(t)->OnDrawItem(static_cast<int>(c.wParam),                              \
                                                    reinterpret_cast<LPDRAWITEMSTRUCT>(c.lParam));           \
                return TRUE;)
#define ON_WM_MEASUREITEM()                                                                                  \
    VL_WM_ENTRY(WM_MEASUREITEM, VL_SELF(t)->OnMeasureItem(static_cast<int>(c.wParam),                        \
                                                          reinterpret_cast<LPMEASUREITEMSTRUCT>(c.lParam));  \
                return TRUE;)
// clang-format on

namespace vl {

// Paints one item: `dis` is filled in (hDC, rcItem = rect in the control's coordinates) and handed to
// `draw`, whose drawing lands in `rect` of the painter's device.
void paintOwnerDrawItem(QPainter& painter, const QRect& rect, DRAWITEMSTRUCT dis,
                        const std::function<void(LPDRAWITEMSTRUCT)>& draw);
// The parent's share: WM_DRAWITEM / WM_MEASUREITEM with the control's id.
void sendDrawItem(CWnd* control, LPDRAWITEMSTRUCT dis);
void sendMeasureItem(CWnd* control, LPMEASUREITEMSTRUCT mis);

} // namespace vl

class QAbstractItemDelegate;
class QAbstractItemView;

namespace vl {

// The item data of list and combo items (LB_SETITEMDATA) and the height of a variable owner-drawn item.
constexpr int kItemDataRole = 0x0100 + 1; // Qt::UserRole + 1
constexpr int kItemHeightRole = 0x0100 + 2;

// The delegate of list and combo box items. With `draw`, items are owner-drawn (`itemHeight` gives the
// height of a row, or 0 for the view's default); otherwise texts are drawn with the tab stops set by
// setTabStops (pixels).
struct ItemPainting
{
    UINT ctlType = ODT_LISTBOX;
    UINT ctlId = 0;
    HWND hwnd = nullptr;
    std::function<void(LPDRAWITEMSTRUCT)> draw;
    std::function<int(int row)> itemHeight;
};
QAbstractItemDelegate* makeItemDelegate(QAbstractItemView* view, ItemPainting painting);
void setTabStops(QAbstractItemDelegate* delegate, const std::vector<int>& pixels);

} // namespace vl
