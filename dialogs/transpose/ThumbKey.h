#pragma once
// CThumbKey: the small staff of the transpose sheet's "Type" page: the clef and key signature being
// chosen, in the music font; the one not being chosen is greyed. Empty in pitch mode.

#include "platform/dlg/Static.h"

class CDC;

class CThumbKey : public CStatic
{
    DECLARE_DYNAMIC(CThumbKey)
public:
    enum Mode { kClef = 0, kKey = 1, kPitch = 2 };

    ~CThumbKey() override;
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    void Show(int mode, int clef, int key);
    void Draw(CDC& dc, const CRect& area) const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    int m_mode = kKey;
    int m_clef = 1;
    int m_key = 0;
};
