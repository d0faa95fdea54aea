/*
 * Maps the Windows progress bar calls and messages onto a QProgressBar. Range and position are
 * read from and written to the widget, while the step lives in the object. Moves go through
 * SetPos, which keeps them in range, and DefWindowProc sends the PBM_ messages to the same
 * methods.
 */
#include "platform/dlg/ProgressCtrl.h"

#include <QProgressBar>

#include <algorithm>

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

QProgressBar* CProgressCtrl::bar() const
{
    return qobject_cast<QProgressBar*>(widget());
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* b = new QProgressBar;
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return createControl(b, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    if (QProgressBar* b = bar())
        b->setRange(nLower, std::max(nLower, nUpper));
}

int CProgressCtrl::SetPos(int nPos)
{
    QProgressBar* b = bar();
    if (!b)
        return 0;
    const int old = GetPos();
    // Clamped first because Qt ignores a value outside the range instead of moving to its end.
    b->setValue(std::clamp(nPos, b->minimum(), b->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const
{
    QProgressBar* b = bar();
    // Qt marks a reset bar with a value just below the minimum, which is reported as the minimum.
    return b ? std::max(b->value(), b->minimum()) : 0;
}

int CProgressCtrl::SetStep(int nStep)
{
    const int old = m_step;
    m_step = nStep;
    return old;
}

int CProgressCtrl::StepIt()
{
    // Stepping past the end starts again from the beginning.
    QProgressBar* b = bar();
    if (!b)
        return 0;
    int next = GetPos() + m_step;
    // With 0 to 100 and a step of 10, 95 goes to 105 and wraps to 5, while exactly 100 stays.
    if (next > b->maximum())
        next = b->minimum() + (next - b->maximum());
    return SetPos(next);
}

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PBM_SETRANGE:
        SetRange32(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case PBM_SETRANGE32:
        SetRange32(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case PBM_SETPOS:
        return SetPos(static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return OffsetPos(static_cast<int>(wParam));
    case PBM_SETSTEP:
        return SetStep(static_cast<int>(wParam));
    case PBM_STEPIT:
        return StepIt();
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
