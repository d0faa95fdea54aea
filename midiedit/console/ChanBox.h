#pragma once
// CChanBox: a box in an instrument's colour that shows its number (channel or voice, counted from 1), in
// black on light colours and white on dark ones. The box paints itself with its brush and text colour and
// reports a click to its parent.

#include "platform/dlg/Static.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObject.h"

class CChanBox : public CStatic
{
    DECLARE_DYNAMIC(CChanBox)
public:
    CChanBox() = default;
    ~CChanBox() override;

    BOOL Create(int channel, COLORREF color, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Negative: no number.
    void SetChannel(int channel);
    void SetColor(COLORREF color);

    int GetChannel() const { return m_channel; }
    COLORREF GetColor() const { return m_color; }
    COLORREF GetTextColor() const { return m_textColor; }
    CString GetText() const;
    // The number's font height in pixels (two thirds of the box's height).
    int GetFontHeight() const { return m_fontHeight; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brush;
    CFont m_font;
    int m_fontHeight = 0;
    int m_channel = -1;
    COLORREF m_color = RGB(0, 0, 0);
    COLORREF m_textColor = RGB(255, 255, 255);
};
