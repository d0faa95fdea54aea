/*
 * Shows a row of tabs and keeps its own record of the selection, m_current, beside that of the
 * QTabBar. A user's click arrives as currentChanged and passes through userChanged, where the
 * parent may refuse it. Changes by the program block the bar's signals and then bring m_current
 * into line, so the parent hears nothing of them. The program's value for each tab is stored as
 * tab data in the bar.
 */
#include "platform/dlg/TabCtrl.h"

#include "platform/dlg/QtText.h"

#include <QTabBar>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

QTabBar* CTabCtrl::bar() const
{
    return qobject_cast<QTabBar*>(widget());
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* t = new QTabBar;
    t->setDrawBase(true);
    t->setExpanding(false);
    // Qt also emits this when inserting or removing a tab changes the current index, which is why
    // those methods block signals.
    QObject::connect(t, &QTabBar::currentChanged, t, [this](int index) { userChanged(index); });
    return createControl(t, dwStyle, rect, pParentWnd, nID);
}

// Qt has already switched when this runs, so the switch is undone, offered and redone. With tab 0
// selected and tab 2 clicked, the bar returns to 0, TCN_SELCHANGING goes out, and on a zero answer
// the bar moves to 2.
void CTabCtrl::userChanged(int index)
{
    QTabBar* t = bar();
    const int wanted = index;
    {
        // The parent decides while the old tab is still the current one.
        const QSignalBlocker quiet(t);
        t->setCurrentIndex(m_current);
    }
    NMHDR changing{nullptr, 0, TCN_SELCHANGING};
    if (sendNotify(&changing) != 0)
        return;
    // The parent's handler may have removed tabs, so the wanted index is checked again.
    if (!bar() || wanted >= bar()->count())
        return;
    {
        const QSignalBlocker quiet(t);
        t->setCurrentIndex(wanted);
    }
    // Set before TCN_SELCHANGE, so that a handler calling GetCurSel gets the new tab.
    m_current = wanted;
    NMHDR changed{nullptr, 0, TCN_SELCHANGE};
    sendNotify(&changed);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    // The cast is needed only because the field is not const; the insertion just reads the text.
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPSTR>(lpszItem), 0, -1, 0};
    return InsertItem(nItem, &item);
}

LONG CTabCtrl::InsertItem(int nItem, TCITEM* item)
{
    QTabBar* t = bar();
    if (!t || !item || nItem < 0)
        return -1;
    // An index past the end appends: 9 with three tabs gives 3. Inserting at or before the
    // selected tab moves its index up by one, so m_current is read back from the bar.
    const QSignalBlocker quiet(t);
    const int index =
        t->insertTab(std::min(nItem, t->count()),
                     (item->mask & TCIF_TEXT) && item->pszText ? vl::toQt(item->pszText) : QString());
    t->setTabData(index, QVariant::fromValue<qlonglong>((item->mask & TCIF_PARAM) ? item->lParam : 0));
    // The first tab becomes the selection; later ones leave it where it was.
    m_current = t->currentIndex();
    return index;
}

BOOL CTabCtrl::GetItem(int nItem, TCITEM* item) const
{
    QTabBar* t = bar();
    if (!t || !item || nItem < 0 || nItem >= t->count())
        return FALSE;
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        const std::string text = t->tabText(nItem).toStdString();
        // One byte is kept for the terminator: with cchTextMax 5, "Options" is returned as "Opti".
        const size_t n = std::min(text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::memcpy(item->pszText, text.data(), n);
        item->pszText[n] = '\0';
    }
    if (item->mask & TCIF_PARAM)
        item->lParam = static_cast<LPARAM>(t->tabData(nItem).toLongLong());
    return TRUE;
}

BOOL CTabCtrl::SetItem(int nItem, TCITEM* item)
{
    QTabBar* t = bar();
    if (!t || !item || nItem < 0 || nItem >= t->count())
        return FALSE;
    // Parts not named in the mask keep their old value.
    if ((item->mask & TCIF_TEXT) && item->pszText)
        t->setTabText(nItem, vl::toQt(item->pszText));
    if (item->mask & TCIF_PARAM)
        t->setTabData(nItem, QVariant::fromValue<qlonglong>(item->lParam));
    return TRUE;
}

BOOL CTabCtrl::DeleteItem(int nItem)
{
    QTabBar* t = bar();
    if (!t || nItem < 0 || nItem >= t->count())
        return FALSE;
    const QSignalBlocker quiet(t);
    t->removeTab(nItem);
    // Removing the selected tab makes Qt choose another, and removing the last one gives -1.
    m_current = t->currentIndex();
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems()
{
    QTabBar* t = bar();
    if (!t)
        return FALSE;
    const QSignalBlocker quiet(t);
    while (t->count() > 0)
        t->removeTab(0);
    m_current = -1;
    return TRUE;
}

int CTabCtrl::GetItemCount() const
{
    return bar() ? bar()->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
    return m_current;
}

int CTabCtrl::SetCurSel(int nItem)
{
    QTabBar* t = bar();
    if (!t || nItem < 0 || nItem >= t->count())
        return -1;
    // A bad index has already returned -1 with the selection unchanged; -1 here means that nothing
    // was selected before.
    const int old = m_current;
    const QSignalBlocker quiet(t);
    t->setCurrentIndex(nItem);
    m_current = nItem;
    return old;
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TCM_GETITEMCOUNT:
        return GetItemCount();
    case TCM_GETITEM:
        return GetItem(static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
    case TCM_SETITEM:
        return SetItem(static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
    case TCM_INSERTITEM:
        return InsertItem(static_cast<int>(wParam), reinterpret_cast<TCITEM*>(lParam));
    case TCM_DELETEITEM:
        return DeleteItem(static_cast<int>(wParam));
    case TCM_DELETEALLITEMS:
        return DeleteAllItems();
    case TCM_GETCURSEL:
        return GetCurSel();
    case TCM_SETCURSEL:
        return SetCurSel(static_cast<int>(wParam));
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
