#pragma once
// CPreferencesSwatch: a filled rectangle of the preferences dialog: a colour swatch, the edit colour of a
// colour setting inside a black outline, or the caption strip of the page shown (navy inside a black
// outline, the caption in white). Dialog windows are not painted by the program, so these children are.

#include "platform/core/Color.h"
#include "platform/wnd/Wnd.h"

class CPreferencesSwatch : public CWnd
{
public:
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetColour(COLORREF colour, bool outline);
    // Drawn in white at (9, 8).
    void SetCaption(const CString& caption);
    COLORREF GetColour() const { return m_colour; }

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_colour = 0;
    bool m_outline = false;
    CString m_caption;
};
