/*
 * Presents a Qt list widget through the Win32 list box interface, including item data, owner
 * drawing and variable item heights. Create sets up the widget, a delegate that calls back for
 * heights and drawing, and the signals that become LBN_ notifications. Text, data and individual
 * heights live in the list items themselves, so they stay with their item when rows above are
 * inserted or deleted. LB_ messages arrive in DefWindowProc and end in the methods that direct
 * callers use. Those that change items or selection set m_quiet meanwhile, so the parent is not
 * told of the program's own selection changes.
 */
#include "platform/dlg/ListBox.h"

#include "platform/dlg/OwnerDraw.h"
#include "platform/dlg/QtText.h"

#include <QFontMetrics>
#include <QListWidget>

#include <cstring>

IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace {
// Restores a flag on leaving a scope.
struct Quiet
{
    explicit Quiet(bool& flag) : m_flag(flag), m_old(flag) { flag = true; }
    // Puts back the earlier value rather than false, so when one quiet method calls another the
    // flag stays set until the outer one returns.
    ~Quiet() { m_flag = m_old; }
    bool& m_flag;
    bool m_old;
};
} // namespace

// Null before Create. GetCount is then 0, so an index checked against both ends of the range is
// refused before the widget is used.
QListWidget* CListBox::list() const
{
    return qobject_cast<QListWidget*>(widget());
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* view = new QListWidget;
    // LBS_EXTENDEDSEL wins when both multiple-selection styles are given.
    view->setSelectionMode((dwStyle & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                           : (dwStyle & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                         : QAbstractItemView::SingleSelection);
    // Sorting is done by AddString alone; with Qt's sorting on, InsertString could not keep an
    // item at the index asked for.
    view->setSortingEnabled(false);
    // Uniform sizes let Qt measure one item for all, which would be wrong when each item has its
    // own height.
    view->setUniformItemSizes(!(dwStyle & LBS_OWNERDRAWVARIABLE));
    if (!(dwStyle & WS_VSCROLL))
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!createControl(view, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    vl::ItemPainting painting;
    painting.ctlType = ODT_LISTBOX;
    painting.ctlId = nID;
    // Read after createControl, which makes the handle.
    painting.hwnd = m_hWnd;
    if (ownerDraw())
        painting.draw = [this](LPDRAWITEMSTRUCT dis) { DrawItem(dis); };
    // The delegate asks GetItemHeight for each row, so a height changed later takes effect at the
    // next layout.
    painting.itemHeight = [this](int row) { return GetItemHeight(row); };
    view->setItemDelegate(vl::makeItemDelegate(view, std::move(painting)));
    // The style is read when the signal arrives, not when the list is made.
    QObject::connect(view, &QListWidget::itemSelectionChanged, view, [this] {
        if (!m_quiet && (GetStyle() & LBS_NOTIFY))
            notifyParent(LBN_SELCHANGE);
    });
    QObject::connect(view, &QListWidget::itemDoubleClicked, view, [this] {
        if (GetStyle() & LBS_NOTIFY)
            notifyParent(LBN_DBLCLK);
    });
    return TRUE;
}

int CListBox::GetCount() const
{
    return list() ? list()->count() : 0;
}

int CListBox::AddString(LPCTSTR lpszItem)
{
    int index = GetCount();
    // Finds the first item that sorts after the new text. Equal texts are passed over, so adding
    // "b" to a, b, c gives index 2. This presumes the items are already in order, which
    // InsertString does not ensure. Items without strings have nothing to compare and go to the
    // end.
    if ((GetStyle() & LBS_SORT) && hasStrings()) {
        const QString text = vl::toQt(lpszItem);
        index = 0;
        while (index < GetCount() && QString::localeAwareCompare(list()->item(index)->text(), text) <= 0)
            ++index;
    }
    return InsertString(index, lpszItem);
}

// A negative index appends, and an index equal to the count is valid and does the same; a larger
// one fails.
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem)
{
    QListWidget* view = list();
    if (!view || nIndex > GetCount())
        return LB_ERR;
    if (nIndex < 0)
        nIndex = GetCount();
    Quiet quiet(m_quiet);
    auto* item = new QListWidgetItem;
    // In a list without strings lpszItem is not text but the caller's own value. It becomes the
    // item data, which GetItemData returns and measuring passes on.
    if (hasStrings())
        item->setText(vl::toQt(lpszItem));
    else
        item->setData(vl::kItemDataRole,
                      QVariant::fromValue<qulonglong>(reinterpret_cast<ULONG_PTR>(lpszItem)));
    view->insertItem(nIndex, item);
    // Measured only after the insertion, because measure reads the item data from the row.
    if (GetStyle() & LBS_OWNERDRAWVARIABLE)
        item->setData(vl::kItemHeightRole, measure(nIndex));
    return nIndex;
}

int CListBox::DeleteString(UINT nIndex)
{
    if (static_cast<int>(nIndex) >= GetCount())
        return LB_ERR;
    Quiet quiet(m_quiet);
    // takeItem removes the item from the widget and hands over its ownership, so it must be
    // deleted here.
    delete list()->takeItem(static_cast<int>(nIndex));
    return GetCount();
}

void CListBox::ResetContent()
{
    Quiet quiet(m_quiet);
    if (list())
        list()->clear();
}

int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (nIndex < 0 || nIndex >= GetCount() || !lpRect)
        return LB_ERR;
    QListWidget* view = list();
    // visualItemRect is relative to the viewport; adding the viewport's position makes it relative
    // to the control. Right and bottom are computed because a RECT excludes them: left 2 and width
    // 100 give 102, whereas QRect::right() would say 101.
    const QRect r = view->visualItemRect(view->item(nIndex)).translated(view->viewport()->pos());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return 0;
}

int CListBox::GetText(int nIndex, CString& rString) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return LB_ERR;
    rString = vl::fromQt(list()->item(nIndex)->text());
    return rString.GetLength();
}

// Counts the converted text, so the length matches what GetText delivers.
int CListBox::GetTextLen(int nIndex) const
{
    CString text;
    return GetText(nIndex, text);
}

int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const
{
    const QString prefix = vl::toQt(lpszItem);
    const int count = GetCount();
    // Starts after nStartAfter, wraps round and looks at that row last: with four items and a
    // start of 2 the order is 3, 0, 1, 2. A start of -1 begins at row 0. An empty list never
    // enters the loop, so there is no division by zero.
    for (int i = 1; i <= count; ++i) {
        const int row = ((nStartAfter < 0 ? -1 : nStartAfter) + i) % count;
        if (list()->item(row)->text().startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return LB_ERR;
}

int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    const QString text = vl::toQt(lpszFind);
    const int count = GetCount();
    // Same wrapping order as FindString, but the whole text must match, ignoring case.
    for (int i = 1; i <= count; ++i) {
        const int row = ((nIndexStart < 0 ? -1 : nIndexStart) + i) % count;
        if (list()->item(row)->text().compare(text, Qt::CaseInsensitive) == 0)
            return row;
    }
    return LB_ERR;
}

int CListBox::GetCurSel() const
{
    QListWidget* view = list();
    if (!view)
        return LB_ERR;
    // With multiple selection this is the row that has the focus, selected or not. With single
    // selection the selection itself decides, since Qt can have a current row that is not
    // selected.
    if (view->selectionMode() != QAbstractItemView::SingleSelection)
        return view->currentRow() < 0 ? LB_ERR : view->currentRow();
    const auto selected = view->selectedItems();
    return selected.isEmpty() ? LB_ERR : view->row(selected.front());
}

int CListBox::SetCurSel(int nSelect)
{
    QListWidget* view = list();
    if (!view)
        return LB_ERR;
    Quiet quiet(m_quiet);
    // Any index out of range clears the selection, but only -1, the usual way to ask for that,
    // counts as success.
    if (nSelect < 0 || nSelect >= GetCount()) {
        view->clearSelection();
        view->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return nSelect == -1 ? 0 : LB_ERR;
    }
    view->setCurrentRow(nSelect, QItemSelectionModel::ClearAndSelect);
    view->scrollToItem(view->item(nSelect));
    return nSelect;
}

int CListBox::GetSel(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return LB_ERR;
    return list()->item(nIndex)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int nIndex, BOOL bSelect)
{
    Quiet quiet(m_quiet);
    // Index -1 means every item.
    if (nIndex == -1) {
        for (int i = 0; i < GetCount(); ++i)
            list()->item(i)->setSelected(bSelect);
        return 0;
    }
    if (nIndex < 0 || nIndex >= GetCount())
        return LB_ERR;
    list()->item(nIndex)->setSelected(bSelect);
    return 0;
}

int CListBox::GetSelCount() const
{
    return list() ? static_cast<int>(list()->selectedItems().size()) : LB_ERR;
}

// Writes ascending indices, and rgIndex must have room for nMaxItems. With rows 1, 4 and 6
// selected and a maximum of 2 it stores 1 and 4 and returns 2.
int CListBox::GetSelItems(int nMaxItems, LPINT rgIndex) const
{
    int n = 0;
    for (int i = 0; i < GetCount() && n < nMaxItems; ++i)
        if (list()->item(i)->isSelected())
            rgIndex[n++] = i;
    return n;
}

int CListBox::SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem)
{
    if (nFirstItem > nLastItem)
        std::swap(nFirstItem, nLastItem);
    Quiet quiet(m_quiet);
    // The range is cut to the existing rows, so -3 to 100 in a list of five covers 0 to 4.
    for (int i = std::max(nFirstItem, 0); i <= nLastItem && i < GetCount(); ++i)
        list()->item(i)->setSelected(bSelect);
    return 0;
}

int CListBox::GetTopIndex() const
{
    const QModelIndex top = list() ? list()->indexAt(QPoint(1, 1)) : QModelIndex();
    return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return LB_ERR;
    // The list scrolls no further than its end, so a row among the last ones may not reach the
    // top.
    list()->scrollToItem(list()->item(nIndex), QAbstractItemView::PositionAtTop);
    return 0;
}

DWORD_PTR CListBox::GetItemData(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return static_cast<DWORD_PTR>(LB_ERR);
    // An item that was never given data yields 0.
    return static_cast<DWORD_PTR>(list()->item(nIndex)->data(vl::kItemDataRole).toULongLong());
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return LB_ERR;
    list()->item(nIndex)->setData(vl::kItemDataRole, QVariant::fromValue<qulonglong>(dwItemData));
    return 0;
}

// Gets a row's height through MeasureItem, with the font height as the value that stands if it is
// not changed. A fixed-height list may ask for row 0 while still empty; itemData is then 0. The
// result is capped at 255, the limit SetItemHeight also keeps.
int CListBox::measure(int row)
{
    MEASUREITEMSTRUCT mis{ODT_LISTBOX,
                          static_cast<UINT>(GetDlgCtrlID()),
                          static_cast<UINT>(row),
                          0,
                          static_cast<UINT>(QFontMetrics(widget()->font()).height()),
                          0};
    if (row < GetCount())
        mis.itemData = GetItemData(row);
    MeasureItem(&mis);
    return static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
}

int CListBox::GetItemHeight(int nIndex) const
{
    if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
        if (nIndex < 0 || nIndex >= GetCount())
            return LB_ERR;
        return list()->item(nIndex)->data(vl::kItemHeightRole).toInt();
    }
    // Zero means not yet known. The height is worked out at the first request and kept, which is
    // why this const method has to write to the object.
    if (!m_fixedHeight) {
        // Fixed owner-drawn lists ask their owner once.
        auto* self = const_cast<CListBox*>(this);
        self->m_fixedHeight = ownerDraw() ? self->measure(0) : QFontMetrics(widget()->font()).height();
    }
    return m_fixedHeight;
}

int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight)
{
    if (cyItemHeight > 255)
        return LB_ERR;
    if (GetStyle() & LBS_OWNERDRAWVARIABLE) {
        if (nIndex < 0 || nIndex >= GetCount())
            return LB_ERR;
        list()->item(nIndex)->setData(vl::kItemHeightRole, static_cast<int>(cyItemHeight));
    } else {
        m_fixedHeight = static_cast<int>(cyItemHeight);
    }
    // The rows keep their old positions until the layout is done again.
    list()->doItemsLayout();
    return 0;
}

BOOL CListBox::SetTabStops(int nTabStops, LPINT rgTabStops)
{
    // Dialog units of width are a quarter of the average character width.
    const int average = QFontMetrics(widget()->font()).averageCharWidth();
    std::vector<int> pixels;
    if (nTabStops <= 0 || !rgTabStops) {
        // Default stops lie 32 dialog units apart: with an average width of 8 pixels, 32 * 8 / 4 =
        // 64, 128 and so on, 32 stops in all.
        for (int i = 1; i <= 32; ++i)
            pixels.push_back(i * 32 * average / 4);
    } else {
        // Multiplying before dividing keeps the precision: 7 units at a width of 6 give 42 / 4 =
        // 10, while 6 / 4 first would give 7.
        for (int i = 0; i < nTabStops; ++i)
            pixels.push_back(rgTabStops[i] * average / 4);
    }
    vl::setTabStops(list()->itemDelegate(), pixels);
    // The delegate holds the stops and the heights do not depend on them, so a repaint is enough.
    list()->viewport()->update();
    return TRUE;
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    vl::sendDrawItem(this, lpDrawItemStruct);
}

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    vl::sendMeasureItem(this, lpMeasureItemStruct);
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LB_ADDSTRING:
        return AddString(reinterpret_cast<LPCTSTR>(lParam));
    case LB_INSERTSTRING:
        return InsertString(index, reinterpret_cast<LPCTSTR>(lParam));
    case LB_DELETESTRING:
        return DeleteString(static_cast<UINT>(wParam));
    case LB_RESETCONTENT:
        ResetContent();
        return 0;
    case LB_GETCOUNT:
        return GetCount();
    case LB_GETCURSEL:
        return GetCurSel();
    case LB_SETCURSEL:
        return SetCurSel(index);
    case LB_GETSEL:
        return GetSel(index);
    case LB_SETSEL:
        // This message carries the flag in wParam and the index in lParam, the reverse of most
        // others here.
        return SetSel(static_cast<int>(lParam), static_cast<BOOL>(wParam));
    case LB_GETSELCOUNT:
        return GetSelCount();
    case LB_GETSELITEMS:
        return GetSelItems(index, reinterpret_cast<LPINT>(lParam));
    case LB_SELITEMRANGE:
        // Both ends are packed in one parameter, 16 bits each; LB_SELITEMRANGEEX passes them as
        // full integers.
        return SelItemRange(static_cast<BOOL>(wParam), LOWORD(lParam), HIWORD(lParam));
    case LB_SELITEMRANGEEX: {
        // Selects first..last, or deselects last..first when last < first.
        const int first = index, last = static_cast<int>(lParam);
        return last >= first ? SelItemRange(TRUE, first, last) : SelItemRange(FALSE, last, first);
    }
    case LB_GETTEXT: {
        CString text;
        const int n = GetText(index, text);
        // The buffer needs room for the text and its zero, n + 1 characters; LB_GETTEXTLEN gives n
        // beforehand.
        if (n != LB_ERR && lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), static_cast<size_t>(n) + 1);
        return n;
    }
    case LB_GETTEXTLEN:
        return GetTextLen(index);
    case LB_FINDSTRING:
        return FindString(index, reinterpret_cast<LPCTSTR>(lParam));
    case LB_FINDSTRINGEXACT:
        return FindStringExact(index, reinterpret_cast<LPCTSTR>(lParam));
    case LB_GETITEMDATA:
        return static_cast<LRESULT>(GetItemData(index));
    case LB_SETITEMDATA:
        return SetItemData(index, static_cast<DWORD_PTR>(lParam));
    case LB_GETITEMHEIGHT:
        return GetItemHeight(index);
    case LB_SETITEMHEIGHT:
        return SetItemHeight(index, LOWORD(lParam));
    case LB_SETTABSTOPS:
        return SetTabStops(index, reinterpret_cast<LPINT>(lParam));
    case WM_SETFONT:
        // A list of plain texts takes the new font's line height for its items.
        if (!ownerDraw()) {
            // Zero makes GetItemHeight read the new font during the layout that follows.
            m_fixedHeight = 0;
            list()->doItemsLayout();
        }
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
