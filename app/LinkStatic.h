#pragma once
// CLinkStatic: a hyperlink in a dialog. It shows its text underlined in blue, takes the hand cursor, and a
// click opens its address through the desktop; without an address its text is opened, as a mail address
// when it holds an at sign.

#include "platform/dlg/Static.h"

class CDialog;

class CLinkStatic : public CStatic
{
public:
    static constexpr UINT kHandCursor = 219;

    CLinkStatic() = default;
    ~CLinkStatic() override;

    // Takes the place of the dialog's static nID, with its rectangle and text.
    BOOL SubclassDlgItem(UINT nID, CDialog* dialog);
    void SetAddress(const CString& address) { m_address = address; }
    // What a click opens: the address, else the text ("mailto:" put before a mail address).
    CString Target() const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CString m_address;
    bool m_pressed = false;
};
