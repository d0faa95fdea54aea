#pragma once
// CBtnBmpStatic: one bitmap with rectangular hot areas that act as buttons (the step-recording keypad).
// A click on an area sends the parent WM_NOTIFY with the area's command code; keys can press areas too.
// The first 13 areas latch: the last one pressed stays drawn pressed. The control draws itself (it is made
// with its own Create, not from a dialog template's static).

#include "platform/dlg/Static.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

#include <QImage>

#include <vector>

struct CBtnData
{
    RECT rect; // bitmap pixels
    DWORD command;
    DWORD key; // virtual-key code
    DWORD ctrl;
};

class CBtnBmpStatic : public CStatic
{
    DECLARE_DYNAMIC(CBtnBmpStatic)
public:
    static constexpr int kLatchingAreas = 13;

    CBtnBmpStatic() = default;
    // Destroys the window while this class can still release the capture and its drawing buffer.
    ~CBtnBmpStatic() override;

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    // A missing bitmap leaves the keypad blank.
    void LoadBitmap(UINT nIDResource);
    void AddButton(int left, int top, int right, int bottom, DWORD command, DWORD key, DWORD ctrl);
    int HitTest(CPoint point) const;
    int FindByKey(DWORD key, DWORD ctrl) const;
    void PressByKey(DWORD key, DWORD ctrl, BOOL down);

    // The picture's size in pixels; empty without one.
    CSize GetBitmapSize() const { return CSize(m_nWidth, m_nHeight); }
    int GetSelected() const { return m_nSelected; }
    int GetHot() const { return m_nHot; }
    int GetPressed() const { return m_nPressed; }
    BOOL IsPressedShown() const { return m_bPressedShown; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void draw(CDC& dc);
    static void drawFrame(CDC& dc, const RECT& r, bool pressed);
    void setCapture(bool on);

    std::vector<CBtnData> m_buttons;
    QImage m_background;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nPressed = -1;
    BOOL m_bPressedShown = FALSE;
    int m_nHot = -1;
    int m_nKeyPressed = -1;
    int m_nSelected = 10;
    bool m_bCaptured = false;
    CDC m_memDC;
    CBitmap m_memBitmap;
    bool m_bMemReady = false;
};
