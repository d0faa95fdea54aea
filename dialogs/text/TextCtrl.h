#pragma once
// CTextCtrl: the text style dialog's example, a static control that writes a text (or, when it is empty,
// the style's name) in one style of a set: its font and colour on white.

#include "platform/core/String.h"
#include "platform/dlg/Static.h"

class CDC;
class CETextStyleMgr;

class CTextCtrl : public CStatic
{
    DECLARE_DYNAMIC(CTextCtrl)
public:
    CTextCtrl() = default;
    ~CTextCtrl() override;

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The set is not owned and must outlive the control; null paints nothing.
    void SetStyles(const CETextStyleMgr* styles) { m_styles = styles; }
    void SetStyle(int index);
    void SetText(const CString& text) { m_text = text; }
    int GetStyle() const { return m_style; }

    void Draw(CDC& dc, const CRect& area) const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    const CETextStyleMgr* m_styles = nullptr;
    int m_style = 0;
    CString m_text;
};
