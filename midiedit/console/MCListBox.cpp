/*
 * Creates the list with the platform's own notification switched off and wires the Qt list behind
 * it instead, so that entering an item selects it and a click sends LBN_SELCHANGE.
 */
#include "midiedit/console/MCListBox.h"

#include <QListWidget>

IMPLEMENT_DYNAMIC(CMCListBox, CListBox)

BOOL CMCListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    m_id = nID;
    // The list reports clicks itself: a selection change alone misses a click on the hovered item.
    if (!CListBox::Create(dwStyle & ~LBS_NOTIFY, rect, pParentWnd, nID))
        return FALSE;
    auto* list = qobject_cast<QListWidget*>(widget());
    if (!list)
        return TRUE;
    // Without tracking, itemEntered comes only while a mouse button is held.
    list->setMouseTracking(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(list, &QListWidget::itemEntered, list,
                     [this, list](QListWidgetItem* item) { SetCurSel(list->row(item)); });
    QObject::connect(list, &QListWidget::itemClicked, list, [this] { notifyParent(LBN_SELCHANGE); });
    return TRUE;
}
