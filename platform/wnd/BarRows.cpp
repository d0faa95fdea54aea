/*
 * Repacks the dock widgets at the top of a QMainWindow into rows no wider than a limit. It reads
 * the present rows from the docks' positions, stops if they already fit, and otherwise removes the
 * docks and adds them again in reading order.
 */
#include "platform/wnd/BarRows.h"

#include "platform/wnd/Wnd.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QStyle>

#include <algorithm>
#include <map>
#include <vector>

namespace vl {

void fitTopBarRows(CWnd* frame, int width, bool always)
{
    auto* window = frame ? qobject_cast<QMainWindow*>(frame->widget()) : nullptr;
    if (!window)
        return;
    // Pending layout work is done first, since the rows are worked out from the docks' current
    // positions.
    if (QLayout* layout = window->layout())
        layout->activate();
    std::vector<QDockWidget*> docks;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (!dock->isFloating() && dock->isVisibleTo(window) &&
            window->dockWidgetArea(dock) == Qt::TopDockWidgetArea)
            docks.push_back(dock);
    std::sort(docks.begin(), docks.end(), [](const QDockWidget* a, const QDockWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    const int gap = window->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, window);
    const auto rowWidth = [gap](int used, const QDockWidget* dock) {
        return used + (used > 0 ? gap : 0) + dock->minimumSizeHint().width();
    };
    std::map<int, int> rows; // top -> width
    // Docks with the same top edge form one row; its width is the sum of their minimum widths plus
    // a separator between neighbours.
    for (const QDockWidget* dock : docks)
        rows[dock->y()] = rowWidth(rows[dock->y()], dock);
    if (!always &&
        std::all_of(rows.begin(), rows.end(), [width](const auto& row) { return row.second <= width; }))
        return;
    // Each row is put below the others, its bars beside its first one.
    for (QDockWidget* dock : docks)
        window->removeDockWidget(dock);
    int used = 0;
    QDockWidget* previous = nullptr;
    for (QDockWidget* dock : docks) {
        // With width 300 and gap 4, bars of 100, 150 and 120 reach 100, 254 and 378, so the third
        // starts a new row at 120. A bar wider than the limit gets a row of its own.
        const int wider = rowWidth(used, dock);
        if (previous && wider <= width) {
            window->splitDockWidget(previous, dock, Qt::Horizontal);
            used = wider;
        } else {
            window->addDockWidget(Qt::TopDockWidgetArea, dock, Qt::Vertical);
            used = dock->minimumSizeHint().width();
        }
        previous = dock;
    }
    // removeDockWidget hides a dock, so each must be shown again.
    for (QDockWidget* dock : docks)
        dock->show();
}

} // namespace vl
