#pragma once
// CSliderCtrl (track bar) on a QSlider. Moves report WM_HSCROLL or WM_VSCROLL (TBS_VERT) to the parent
// with TB_* codes and the control's handle; the program reads GetPos.

#include "platform/dlg/ControlWnd.h"

class CSliderCtrl : public vl::ControlWnd
{
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetPos() const;
    void SetPos(int nPos);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
    void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetTicFreq(int nFreq);
    int SetPageSize(int nSize);
    int SetLineSize(int nSize);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void report(int code);
    class QSlider* slider() const;
};
