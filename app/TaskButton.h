#pragma once
// CTaskButton: one large picture button of the task window. It draws the picture of its state (normal,
// pressed, mouse over) over the button face, tells its parent when the mouse enters or leaves it
// (message kHoverMessage: wParam 0 enter, 1 leave; lParam the button id) and posts its id as a command
// to the parent when clicked.

#include "platform/gdi/Bitmap.h"
#include "platform/wnd/Wnd.h"

#include <array>

class CTaskButton : public CWnd
{
public:
    static constexpr UINT kHoverMessage = 0x401;
    static constexpr int kSize = 60;
    enum State
    {
        kNormal = 0,
        kPressed = 1,
        kHot = 2
    };

    CTaskButton() = default;
    ~CTaskButton() override;

    // bitmaps: the pictures of the three states.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, const std::array<UINT, 3>& bitmaps);
    int GetState() const { return m_state; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnMouseLeave();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void setState(int state);

    int m_state = kNormal;
    std::array<CBitmap, 3> m_bitmaps;
    std::array<bool, 3> m_loaded{};
};
