/*
 * Puts each control bar inside a QDockWidget of the frame's QMainWindow and translates between
 * CBRS_ styles, dock bar ids and Qt's dock areas. Create() builds the window and its dock; after
 * that, a change of side or floating state leads to relayout(), which asks CalcDynamicLayout for a
 * size and fixes the widget to it. The functions in vl dock, float and show bars from outside, and
 * save or restore the whole arrangement as one Qt state blob in the profile.
 */
#include "platform/wnd/ControlBar.h"

#include "platform/settings/ProfileStore.h"

#include <QDockWidget>
#include <QMainWindow>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

namespace {

QMainWindow* mainWindowOf(CWnd* frame)
{
    return frame ? qobject_cast<QMainWindow*>(frame->widget()) : nullptr;
}

// The style bits combine, so CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT allows both sides but not top or
// bottom.
Qt::DockWidgetAreas areasFor(DWORD style)
{
    Qt::DockWidgetAreas areas;
    if (style & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftDockWidgetArea;
    if (style & CBRS_ALIGN_TOP)
        areas |= Qt::TopDockWidgetArea;
    if (style & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightDockWidgetArea;
    if (style & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomDockWidgetArea;
    return areas;
}

// Any id other than left, right or bottom means the top, matching the fallback in Create() and
// dockedSide().
Qt::DockWidgetArea areaForId(UINT nDockBarID)
{
    switch (nDockBarID) {
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftDockWidgetArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightDockWidgetArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomDockWidgetArea;
    default:
        return Qt::TopDockWidgetArea;
    }
}

} // namespace

BOOL CControlBar::Create(LPCTSTR lpszTitle, CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    QMainWindow* window = mainWindowOf(pParentWnd);
    if (!window || m_hWnd)
        return FALSE;
    // WS_VISIBLE is held back because the dock decides visibility: the inner widget is always
    // shown within it, and the requested state is applied to the dock at the end. A bar that
    // already has a window is refused above.
    if (!CWnd::Create(nullptr, lpszTitle, (dwStyle | WS_CHILD) & ~static_cast<DWORD>(WS_VISIBLE),
                      CRect(0, 0, 32, 32), pParentWnd, nID))
        return FALSE;
    m_pDock = new QDockWidget(QString::fromUtf8(lpszTitle ? lpszTitle : ""), window);
    // The saved layout finds bars by this name.
    m_pDock->setObjectName(QStringLiteral("bar-%1").arg(nID));
    m_pDock->setWidget(widget());
    widget()->show();
    m_pDock->setAllowedAreas(Qt::AllDockWidgetAreas);
    // If several sides are given, the first match in the order left, right, bottom wins; none of
    // these means top.
    const DWORD side = dwStyle & CBRS_ALIGN_ANY;
    window->addDockWidget(side & CBRS_ALIGN_LEFT     ? Qt::LeftDockWidgetArea
                          : side & CBRS_ALIGN_RIGHT  ? Qt::RightDockWidgetArea
                          : side & CBRS_ALIGN_BOTTOM ? Qt::BottomDockWidgetArea
                                                     : Qt::TopDockWidgetArea,
                          m_pDock);
    // The dock is also the context object, so both connections end when it is destroyed.
    QObject::connect(m_pDock, &QDockWidget::dockLocationChanged, m_pDock, [this] { relayout(); });
    QObject::connect(m_pDock, &QDockWidget::topLevelChanged, m_pDock, [this] { relayout(); });
    m_pDock->setVisible(dwStyle & WS_VISIBLE);
    relayout();
    return TRUE;
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    if (!m_pDock)
        return;
    // Replaces the permission for all areas that Create() gave.
    m_pDock->setAllowedAreas(areasFor(dwDockStyle));
    m_pDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                         QDockWidget::DockWidgetClosable);
}

BOOL CControlBar::IsFloating() const
{
    return m_pDock && m_pDock->isFloating();
}

// Returns 0 for a floating bar or one without a dock, which relayout() takes as the floating case.
DWORD CControlBar::dockedSide() const
{
    auto* window = m_pDock ? qobject_cast<QMainWindow*>(m_pDock->parentWidget()) : nullptr;
    if (!window || m_pDock->isFloating())
        return 0;
    switch (window->dockWidgetArea(m_pDock)) {
    case Qt::LeftDockWidgetArea:
        return CBRS_ALIGN_LEFT;
    case Qt::RightDockWidgetArea:
        return CBRS_ALIGN_RIGHT;
    case Qt::BottomDockWidgetArea:
        return CBRS_ALIGN_BOTTOM;
    default:
        return CBRS_ALIGN_TOP;
    }
}

CSize CControlBar::CalcDynamicLayout(int, DWORD dwMode)
{
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

// Answers with the widget's present size, so with this default relayout() just fixes the bar at
// the size it has.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(widget() ? widget()->width() : 0, widget() ? widget()->height() : 0);
}

LRESULT CControlBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing a floating bar only hides its dock; the window is kept and can be shown again.
    if (message == WM_CLOSE && IsFloating()) {
        vl::showControlBar(this, FALSE);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CControlBar::relayout()
{
    if (!m_pDock || !widget())
        return;
    const DWORD side = dockedSide();
    // A bar at the top asks for LM_COMMIT | LM_HORZ | LM_HORZDOCK, one at the left for LM_COMMIT |
    // LM_VERTDOCK, and a floating one for LM_COMMIT | LM_HORZ | LM_MRUWIDTH.
    DWORD mode = LM_COMMIT;
    if (side == CBRS_ALIGN_TOP || side == CBRS_ALIGN_BOTTOM)
        mode |= LM_HORZ | LM_HORZDOCK;
    else if (side != 0)
        mode |= LM_VERTDOCK;
    else
        mode |= LM_HORZ | LM_MRUWIDTH;
    const CSize size = CalcDynamicLayout(-1, mode);
    // An empty size is ignored, so the bar keeps its former one instead of collapsing.
    if (size.cx > 0 && size.cy > 0)
        widget()->setFixedSize(size.cx, size.cy);
}

namespace vl {

void dockControlBar(CWnd* frame, CControlBar* bar, UINT nDockBarID)
{
    QMainWindow* window = mainWindowOf(frame);
    if (!window || !bar || !bar->dockWidget())
        return;
    // Floating is ended before the dock is placed, so that relayout() sees the new side and not a
    // floating bar.
    bar->dockWidget()->setFloating(false);
    window->addDockWidget(areaForId(nDockBarID), bar->dockWidget());
    bar->relayout();
}

void floatControlBar(CWnd* frame, CControlBar* bar, CPoint point)
{
    if (!mainWindowOf(frame) || !bar || !bar->dockWidget())
        return;
    bar->dockWidget()->setFloating(true);
    // The dock is a top-level window by now, so the point is taken in screen coordinates.
    bar->dockWidget()->move(point.x, point.y);
    bar->relayout();
}

void showControlBar(CControlBar* bar, BOOL bShow)
{
    if (bar && bar->dockWidget())
        bar->dockWidget()->setVisible(bShow);
}

void saveBarState(CWnd* frame, LPCTSTR profileName)
{
    QMainWindow* window = mainWindowOf(frame);
    if (!window || !profileName)
        return;
    const QByteArray state = window->saveState();
    vl::ProfileStore::application().WriteProfileBinary(profileName, "BarState",
                                                       reinterpret_cast<const BYTE*>(state.constData()),
                                                       static_cast<UINT>(state.size()));
}

// Bars are matched by the object name set in Create(), so they must exist with the same ids as
// when saveBarState ran. Returns FALSE when nothing is stored or Qt refuses the data.
BOOL loadBarState(CWnd* frame, LPCTSTR profileName)
{
    QMainWindow* window = mainWindowOf(frame);
    if (!window || !profileName)
        return FALSE;
    LPBYTE data = nullptr;
    UINT bytes = 0;
    if (!vl::ProfileStore::application().GetProfileBinary(profileName, "BarState", &data, &bytes) || !data)
        return FALSE;
    // A damaged value is refused by Qt and leaves the bars where they are.
    const bool ok =
        window->restoreState(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(bytes)));
    // The buffer from GetProfileBinary is ours to free; QByteArray made its own copy of the bytes.
    delete[] data;
    return ok;
}

} // namespace vl
