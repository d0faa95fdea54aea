/*
 * Keeps a report-style list on a QTreeWidget and tells the parent about state changes by comparing
 * rather than by trusting Qt's signals. m_states holds, per row, the state last reported, and
 * reportStates() compares it with what the tree shows now. Code that inserts, removes or reorders
 * rows blocks the tree's signals, brings m_states into line with the new rows, and then, where
 * states may have changed, calls reportStates() itself. Row lookups go through row(), which turns
 * a bad index into null. LVM_ messages reach the same methods through DefWindowProc, so both
 * routes behave alike.
 */
#include "platform/dlg/ListCtrl.h"

#include "platform/dlg/QtText.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <numeric>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

QTreeWidget* CListCtrl::tree() const
{
    // Null while there is no widget or when the widget is of another type, so callers test the
    // result before using it.
    return qobject_cast<QTreeWidget*>(widget());
}

// This is the shared range check: a missing tree, a negative index or one past the last row all
// give null. Methods that get a row from here need no bounds test of their own.
QTreeWidgetItem* CListCtrl::row(int nItem) const
{
    QTreeWidget* t = tree();
    return t && nItem >= 0 && nItem < t->topLevelItemCount() ? t->topLevelItem(nItem) : nullptr;
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* t = new QTreeWidget;
    t->setRootIsDecorated(false);
    t->setItemsExpandable(false);
    t->setUniformRowHeights(true);
    // A new QTreeWidget starts with one column. InsertColumn() takes the column count as the next
    // index, so it has to start at 0.
    t->setColumnCount(0);
    t->setHeaderHidden((dwStyle & LVS_NOCOLUMNHEADER) != 0);
    t->header()->setSectionsClickable(!(dwStyle & LVS_NOSORTHEADER));
    t->header()->setStretchLastSection(false);
    t->setSelectionMode((dwStyle & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Qt keeps selection and current row apart, so a single click can raise both signals. Both end
    // in reportStates(), and whichever runs second finds nothing new for the rows already
    // reported. The tree is the connections' context, so they end with it.
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this] { reportStates(); });
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [this] { reportStates(); });
    QObject::connect(t, &QTreeWidget::itemClicked, t,
                     [this](QTreeWidgetItem* item, int column) { reportClick(NM_CLICK, item, column); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t,
                     [this](QTreeWidgetItem* item, int column) { reportClick(NM_DBLCLK, item, column); });
    QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [this](int column) {
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_COLUMNCLICK;
        // A header click belongs to no row, hence -1; the column travels in iSubItem.
        nm.iItem = -1;
        nm.iSubItem = column;
        sendNotify(&nm.hdr);
    });
    return createControl(t, dwStyle, rect, pParentWnd, nID);
}

// Reads the state from the tree itself, not from m_states, so it is right even between a change
// and its report. A bad index gives 0.
UINT CListCtrl::actualState(int nItem) const
{
    QTreeWidgetItem* item = row(nItem);
    if (!item)
        return 0;
    UINT state = item->isSelected() ? LVIS_SELECTED : 0;
    if (tree()->currentItem() == item)
        state |= LVIS_FOCUSED;
    return state;
}

void CListCtrl::reportStates()
{
    for (int i = 0; i < static_cast<int>(m_states.size()); ++i) {
        const UINT now = actualState(i);
        const UINT before = m_states[static_cast<size_t>(i)];
        if (now == before)
            continue;
        // The new state is stored before the parent is told. If the handler changes a state and so
        // re-enters this method, this row already counts as reported and is not sent twice.
        m_states[static_cast<size_t>(i)] = now;
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = i;
        nm.uNewState = now;
        nm.uOldState = before;
        nm.uChanged = LVIF_STATE;
        nm.lParam = static_cast<LPARAM>(GetItemData(i));
        sendNotify(&nm.hdr);
        // The parent may have changed the rows while it was told.
        if (!tree())
            return;
    }
}

void CListCtrl::reportClick(UINT code, QTreeWidgetItem* item, int column)
{
    QTreeWidget* t = tree();
    NMITEMACTIVATE nm{};
    nm.hdr.code = code;
    nm.iItem = t->indexOfTopLevelItem(item);
    nm.iSubItem = column;
    // The click signals carry no mouse position, so the top left corner of the clicked cell's row
    // stands for it.
    const QPoint at = t->visualItemRect(item).topLeft();
    nm.ptAction = {at.x(), at.y()};
    sendNotify(&nm.hdr);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR heading, int nFormat, int nWidth, int nSubItem)
{
    // With the default width of -1 the LVCF_WIDTH flag stays off, and the column keeps the
    // header's default width.
    LVCOLUMN column{LVCF_TEXT | LVCF_FMT, nFormat, nWidth, const_cast<LPSTR>(heading), 0, nSubItem};
    if (nWidth >= 0)
        column.mask |= LVCF_WIDTH;
    return InsertColumn(nCol, &column);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* column)
{
    QTreeWidget* t = tree();
    if (!t || !column || nCol < 0)
        return -1;
    // Columns are added at the end (an index past it appends); one in front of existing columns would
    // need every row's texts moved, which the program never asks for.
    const int index = t->columnCount();
    // With three columns, nCol 1 is refused with -1, while 3 and 7 both append a column with index
    // 3. Callers should use the returned index, not the one they passed.
    if (nCol < index)
        return -1;
    t->setColumnCount(index + 1);
    QTreeWidgetItem* header = t->headerItem();
    header->setText(index,
                    (column->mask & LVCF_TEXT) && column->pszText ? vl::toQt(column->pszText) : QString());
    // The low two bits of fmt hold the alignment; masking drops other format flags that would
    // spoil the comparisons below.
    const int fmt = (column->mask & LVCF_FMT) ? column->fmt & 3 : LVCFMT_LEFT;
    const Qt::Alignment align = fmt == LVCFMT_RIGHT    ? Qt::AlignRight
                                : fmt == LVCFMT_CENTER ? Qt::AlignHCenter
                                                       : Qt::AlignLeft;
    header->setTextAlignment(index, align | Qt::AlignVCenter);
    if ((column->mask & LVCF_WIDTH) && column->cx >= 0)
        t->setColumnWidth(index, column->cx);
    return index;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR text)
{
    LVITEM item{LVIF_TEXT, nItem, 0, 0, 0, const_cast<LPSTR>(text), 0, 0, 0};
    return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEM* item)
{
    QTreeWidget* t = tree();
    if (!t || !item || item->iItem < 0 || item->iSubItem != 0)
        return -1;
    // An index past the end appends: asking for 10 in a list of 4 rows gives row 4.
    const int index = std::min(item->iItem, t->topLevelItemCount());
    auto* r = new QTreeWidgetItem;
    {
        // m_states has no entry for the new row yet, so a signal handled here would compare rows
        // with the wrong entries. The blocker covers the insertion, and the entry follows right
        // after it.
        const QSignalBlocker quiet(t);
        t->insertTopLevelItem(index, r);
    }
    m_states.insert(m_states.begin() + index, 0);
    if (item->mask & LVIF_TEXT)
        r->setText(0, item->pszText ? vl::toQt(item->pszText) : QString());
    // A value is stored even when none was given, so GetItemData() reads 0 for such a row.
    r->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>((item->mask & LVIF_PARAM) ? item->lParam : 0));
    if (item->mask & LVIF_STATE)
        SetItemState(index, item->state, item->stateMask);
    return index;
}

BOOL CListCtrl::SetItem(const LVITEM* item)
{
    if (!item || !row(item->iItem))
        return FALSE;
    // Text goes first because it is the part that can fail, on a bad column. On failure the data
    // and state are still untouched.
    if ((item->mask & LVIF_TEXT) && !SetItemText(item->iItem, item->iSubItem, item->pszText))
        return FALSE;
    if (item->mask & LVIF_PARAM)
        SetItemData(item->iItem, static_cast<DWORD_PTR>(item->lParam));
    if (item->mask & LVIF_STATE)
        SetItemState(item->iItem, item->state, item->stateMask);
    return TRUE;
}

BOOL CListCtrl::GetItem(LVITEM* item) const
{
    if (!item || !row(item->iItem))
        return FALSE;
    if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const CString text = GetItemText(item->iItem, item->iSubItem);
        // One place in the buffer is kept for the terminator. With cchTextMax 5, "Report" is cut
        // to 4 characters and arrives as "Repo".
        const size_t n =
            std::min(static_cast<size_t>(text.GetLength()), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, text.c_str(), n);
        item->pszText[n] = '\0';
    }
    if (item->mask & LVIF_PARAM)
        item->lParam = static_cast<LPARAM>(GetItemData(item->iItem));
    if (item->mask & LVIF_STATE)
        item->state = GetItemState(item->iItem, item->stateMask);
    return TRUE;
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    QTreeWidget* t = tree();
    if (!row(nItem))
        return FALSE;
    {
        // Deleting the current or selected row makes Qt change its state at once, while m_states
        // still has the old row's entry. The signals stay blocked until that entry is erased
        // below.
        const QSignalBlocker quiet(t);
        delete t->takeTopLevelItem(nItem);
    }
    m_states.erase(m_states.begin() + nItem);
    // Rows after it moved up: their last reported states move with them, so only real changes report.
    reportStates();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    QTreeWidget* t = tree();
    if (!t)
        return FALSE;
    {
        // Rows removed this way report no state change: the signals are blocked and m_states is
        // emptied without a call to reportStates().
        const QSignalBlocker quiet(t);
        t->clear();
    }
    m_states.clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    return tree() ? tree()->topLevelItemCount() : 0;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR text)
{
    QTreeWidgetItem* r = row(nItem);
    // Column 0 is accepted even before the first InsertColumn(), as InsertItem() also writes
    // there.
    if (!r || nSubItem < 0 || nSubItem >= std::max(tree()->columnCount(), 1))
        return FALSE;
    r->setText(nSubItem, text ? vl::toQt(text) : QString());
    return TRUE;
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    QTreeWidgetItem* r = row(nItem);
    return r && nSubItem >= 0 ? vl::fromQt(r->text(nSubItem)) : CString();
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    QTreeWidgetItem* r = row(nItem);
    if (!r)
        return FALSE;
    // The value sits in column 0 under Qt::UserRole, the same place InsertItem() uses. The cast to
    // signed and back in GetItemData() keeps all bits.
    r->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(static_cast<qlonglong>(dwData)));
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    QTreeWidgetItem* r = row(nItem);
    return r ? static_cast<DWORD_PTR>(r->data(0, Qt::UserRole).toLongLong()) : 0;
}

// Changes just the bits named in nMask: state 0 with mask LVIS_SELECTED unselects the row and
// leaves the focus alone. The signals are blocked over the whole loop, so the parent hears of the
// final states and not of steps in between. Moving a single selection from row 1 to row 4 gives
// two reports, one for each row.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    QTreeWidget* t = tree();
    // Row -1 means every row.
    if (!t || (nItem != -1 && !row(nItem)))
        return FALSE;
    {
        const QSignalBlocker quiet(t);
        const int first = nItem == -1 ? 0 : nItem;
        const int last = nItem == -1 ? t->topLevelItemCount() - 1 : nItem;
        for (int i = first; i <= last; ++i) {
            QTreeWidgetItem* r = t->topLevelItem(i);
            // NoUpdate moves the focus without touching the selection, which Qt would otherwise
            // change along with it. Clearing the focus acts just on the row that holds it, so
            // another row's focus survives.
            if (nMask & LVIS_FOCUSED) {
                if (nState & LVIS_FOCUSED)
                    t->setCurrentItem(r, 0, QItemSelectionModel::NoUpdate);
                else if (t->currentItem() == r)
                    t->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
            }
            if (nMask & LVIS_SELECTED) {
                // Selecting a row from the program adds to the selection even in single selection
                // mode, so the old one must be cleared first. With row -1 this leaves the last row
                // selected.
                if ((nState & LVIS_SELECTED) && t->selectionMode() == QAbstractItemView::SingleSelection)
                    t->clearSelection();
                r->setSelected((nState & LVIS_SELECTED) != 0);
            }
        }
    }
    reportStates();
    return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return actualState(nItem) & nMask;
}

UINT CListCtrl::GetSelectedCount() const
{
    QTreeWidget* t = tree();
    return t ? static_cast<UINT>(t->selectedItems().size()) : 0;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    // With both flags a row must be selected and focused. With neither, wanted is 0 and each row
    // matches, so the call simply steps to the next row: 2 gives 3, or -1 if row 2 was the last.
    const UINT wanted =
        ((nFlags & LVNI_SELECTED) ? LVIS_SELECTED : 0) | ((nFlags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0);
    for (int i = std::max(nItem + 1, 0); i < GetItemCount(); ++i)
        if ((actualState(i) & wanted) == wanted)
            return i;
    return -1;
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LVM_GETITEMCOUNT:
        return GetItemCount();
    case LVM_GETITEM:
        return GetItem(reinterpret_cast<LVITEM*>(lParam));
    case LVM_SETITEM:
        return SetItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_INSERTITEM:
        return InsertItem(reinterpret_cast<const LVITEM*>(lParam));
    case LVM_DELETEITEM:
        return DeleteItem(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        return DeleteAllItems();
    case LVM_GETNEXTITEM:
        return GetNextItem(static_cast<int>(wParam), static_cast<int>(LOWORD(lParam)));
    case LVM_INSERTCOLUMN:
        return InsertColumn(static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        return item ? SetItemState(static_cast<int>(wParam), item->state, item->stateMask) : FALSE;
    }
    case LVM_GETITEMSTATE:
        return GetItemState(static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (!item)
            return 0;
        // Works on a copy so that the caller's mask and iItem stay as they were. The copy shares
        // the caller's text buffer, so the text still lands there, and the returned length is that
        // of the text after any cut.
        LVITEM copy = *item;
        copy.mask = LVIF_TEXT;
        copy.iItem = static_cast<int>(wParam);
        return GetItem(&copy) && copy.pszText ? static_cast<LRESULT>(std::strlen(copy.pszText)) : 0;
    }
    case LVM_SETITEMTEXT: {
        const auto* item = reinterpret_cast<const LVITEM*>(lParam);
        return item ? SetItemText(static_cast<int>(wParam), item->iSubItem, item->pszText) : FALSE;
    }
    case LVM_GETSELECTEDCOUNT:
        return GetSelectedCount();
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data)
{
    QTreeWidget* t = tree();
    if (!t || !compare)
        return FALSE;
    const int count = t->topLevelItemCount();
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Only the index list is sorted here; the rows stay where they are until it is done. The
    // compare function can therefore look up row texts or data by the indexes it gets.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(static_cast<LPARAM>(a), static_cast<LPARAM>(b), static_cast<LPARAM>(data)) < 0;
    });
    std::vector<QTreeWidgetItem*> items;
    std::vector<UINT> states;
    // Focus and selection are noted before the rows come out, since a row outside the tree has
    // neither.
    QTreeWidgetItem* current = t->currentItem();
    for (const int i : order) {
        items.push_back(t->topLevelItem(i));
        states.push_back(actualState(i));
    }
    {
        // Taking the rows out would report them unselected; they are put back as they were.
        const QSignalBlocker quiet(t);
        // Going from the last row to the first keeps the remaining indexes valid. Each taken row
        // belongs to this code until addTopLevelItem() hands it back to the tree.
        for (int i = count - 1; i >= 0; --i)
            t->takeTopLevelItem(i);
        for (QTreeWidgetItem* item : items)
            t->addTopLevelItem(item);
        // Selection can be restored only after the rows are back in the tree, because it is kept
        // by the view's selection model.
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->setSelected(states[i] & LVIS_SELECTED);
        if (current)
            t->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    // The rows' last reported states move with them, so only real changes are reported.
    std::vector<UINT> reported;
    // If order is 2, 0, 1 and old row 0 was last reported as selected, the entry moves to new row
    // 1, where that row now stands. reportStates() then finds it unchanged and stays silent.
    for (const int i : order)
        reported.push_back(m_states[static_cast<size_t>(i)]);
    m_states = std::move(reported);
    reportStates();
    return TRUE;
}
