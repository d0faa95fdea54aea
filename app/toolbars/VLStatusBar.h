#pragma once
// CVLStatusBar: the main frame's status line. Besides the message pane it has three text panes that the
// score view fills (page, mouse position, recognized page size), five icon panes that act as buttons (add a
// page, the four page layouts) and a zoom pane; clicks on panes become commands for the frame and the view.

#include "platform/wnd/StatusBar.h"

#include <QImage>

#include <array>

class CVLStatusBar : public CStatusBar
{
    DECLARE_DYNAMIC(CVLStatusBar)
public:
    static constexpr int kIconPanes = 5;
    static constexpr int kFirstIconPane = 4;
    // Icon states: the icon of pane k in state s is resource 40900 + 4k + s.
    enum IconState { kNormal = 0, kMouseOver = 1, kCurrentLayout = 2, kDisabled = 3 };
    static constexpr int kNoLayout = 5;

    CVLStatusBar();

    // Creates the bar at the bottom of the frame with its ten panes.
    BOOL CreateBar(CWnd* frame);
    void Setup();
    // The score view's page layout buttons: true enables.
    void SetPaneEnables(bool addPage, bool horizontal, bool vertical, bool facing, bool longView);
    void UpdateButtonStates();

    // 0 horizontal, 1 vertical, 2 facing pages, 3 long view, 5 none; the score view sets it before
    // UpdateButtonStates.
    int m_currentLayout = kNoLayout;

    int GetIconState(int iconPane) const { return m_state[static_cast<size_t>(iconPane)]; }
    bool IsIconDisabled(int iconPane) const { return m_disabled[static_cast<size_t>(iconPane)]; }

protected:
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void trackHover(CPoint point);
    bool hit(int index, CPoint point) const;
    void showZoomMenu(CPoint point);

    std::array<std::array<QImage, 4>, kIconPanes> m_icons;
    std::array<int, kIconPanes> m_state{kDisabled, kDisabled, kDisabled, kDisabled, kDisabled};
    std::array<bool, kIconPanes> m_disabled{true, true, true, true, true};
};
