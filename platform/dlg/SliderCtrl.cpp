/*
 * Puts the track bar interface on a Qt slider. What the user does arrives as Qt signals, is
 * translated to TB_* codes and goes through report to the parent as a scroll message. What the
 * program asks for, by method or by TBM_* message, ends in the same methods, since DefWindowProc
 * only unpacks parameters. Position, range and step sizes live in the QSlider alone; without one,
 * the getters give 0 and the setters do nothing.
 */
#include "platform/dlg/SliderCtrl.h"

#include <QSlider>

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

QSlider* CSliderCtrl::slider() const
{
    return qobject_cast<QSlider*>(widget());
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* s = new QSlider((dwStyle & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    s->setRange(0, 100);
    s->setTickPosition((dwStyle & TBS_NOTICKS) ? QSlider::NoTicks : QSlider::TicksBelow);
    // An interval of 0 lets Qt choose the tick distance from the step sizes.
    s->setTickInterval((dwStyle & TBS_AUTOTICKS) ? 1 : 0);
    // Dragging triggers SliderMove, which falls to the default case: sliderMoved below reports it,
    // so it is not sent twice.
    QObject::connect(s, &QSlider::actionTriggered, s, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            report(TB_LINEDOWN);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            report(TB_LINEUP);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            report(TB_PAGEDOWN);
            break;
        case QAbstractSlider::SliderPageStepSub:
            report(TB_PAGEUP);
            break;
        case QAbstractSlider::SliderToMinimum:
            report(TB_TOP);
            break;
        case QAbstractSlider::SliderToMaximum:
            report(TB_BOTTOM);
            break;
        default:
            break;
        }
    });
    QObject::connect(s, &QSlider::sliderMoved, s, [this] { report(TB_THUMBTRACK); });
    // A release sends two messages in this order: the final position, then the end of the
    // tracking.
    QObject::connect(s, &QSlider::sliderReleased, s, [this] {
        report(TB_THUMBPOSITION);
        report(TB_ENDTRACK);
    });
    return createControl(s, dwStyle, rect, pParentWnd, nID);
}

// The position travels in the high 16 bits of wParam, so 70000 arrives as 4464; GetPos gives it
// whole.
void CSliderCtrl::report(int code)
{
    // Qt applies a triggered action after the signal; report the position it will have.
    QSlider* s = slider();
    if (CWnd* parent = GetParent())
        parent->SendMessage((GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
                            MAKEWPARAM(code, static_cast<WORD>(s->sliderPosition())),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

int CSliderCtrl::GetPos() const
{
    // During actionTriggered value() is still the old one, so a parent calling GetPos from its
    // scroll handler needs sliderPosition().
    return slider() ? slider()->sliderPosition() : 0;
}
void CSliderCtrl::SetPos(int nPos)
{
    if (QSlider* s = slider()) {
        // Setting the value during a drag would emit sliderMoved and look like a user's move to
        // the parent.
        const QSignalBlocker quiet(s);
        s->setValue(nPos);
    }
}
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL)
{
    // A maximum below the minimum is raised to it: SetRange(10, 5) gives 10 to 10.
    if (QSlider* s = slider())
        s->setRange(nMin, std::max(nMin, nMax));
}
void CSliderCtrl::SetRangeMin(int nMin, BOOL)
{
    // The other end is kept unless it would fall below: with a maximum of 100, SetRangeMin(150)
    // gives 150 to 150.
    SetRange(nMin, GetRangeMax());
}
void CSliderCtrl::SetRangeMax(int nMax, BOOL)
{
    SetRange(GetRangeMin(), nMax);
}
int CSliderCtrl::GetRangeMin() const
{
    return slider() ? slider()->minimum() : 0;
}
int CSliderCtrl::GetRangeMax() const
{
    return slider() ? slider()->maximum() : 0;
}
void CSliderCtrl::SetTicFreq(int nFreq)
{
    if (QSlider* s = slider())
        s->setTickInterval(nFreq);
}
int CSliderCtrl::SetPageSize(int nSize)
{
    QSlider* s = slider();
    const int old = s ? s->pageStep() : 0;
    if (s)
        s->setPageStep(nSize);
    return old;
}
int CSliderCtrl::SetLineSize(int nSize)
{
    QSlider* s = slider();
    const int old = s ? s->singleStep() : 0;
    if (s)
        s->setSingleStep(nSize);
    return old;
}

LRESULT CSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TBM_GETPOS:
        return GetPos();
    case TBM_SETPOS:
        SetPos(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
        // The minimum is in the low word, and the SHORT cast keeps its sign: 0xFFF6 is -10.
        SetRange(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        return 0;
    case TBM_SETRANGEMIN:
        SetRangeMin(static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGEMAX:
        SetRangeMax(static_cast<int>(lParam));
        return 0;
    case TBM_GETRANGEMIN:
        return GetRangeMin();
    case TBM_GETRANGEMAX:
        return GetRangeMax();
    case TBM_SETTICFREQ:
        SetTicFreq(static_cast<int>(wParam));
        return 0;
    case TBM_SETPAGESIZE:
        return SetPageSize(static_cast<int>(lParam));
    case TBM_SETLINESIZE:
        return SetLineSize(static_cast<int>(lParam));
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
