/*
 * Declares a progress bar control whose range and position live in the Qt widget, with only the
 * step kept in the object, so without a widget the position calls do nothing and return 0.
 */
#pragma once
// CProgressCtrl on a QProgressBar.

#include "platform/dlg/ControlWnd.h"

class CProgressCtrl : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange32(int nLower, int nUpper);
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    int SetPos(int nPos);
    int GetPos() const;
    int OffsetPos(int nPos) { return SetPos(GetPos() + nPos); }
    int SetStep(int nStep);
    int StepIt();

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class QProgressBar* bar() const;
    int m_step = 10;
};
