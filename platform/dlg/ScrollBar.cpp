/*
 * Presents a Qt scroll bar with Windows behaviour, where the parent decides the position. m_info
 * holds the range, page and position. User actions are reported to the parent as WM_HSCROLL or
 * WM_VSCROLL and, except during a drag, the bar is then put back to m_info.nPos, which moves only
 * if it was set in response. SetScrollPos and SetScrollRange go through SetScrollInfo, which
 * corrects the values and calls apply to copy them to the widget.
 */
#include "platform/dlg/ScrollBar.h"

#include "platform/dlg/ControlStyles.h"

#include <QScrollBar>

#include <algorithm>

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

QScrollBar* CScrollBar::bar() const
{
    return qobject_cast<QScrollBar*>(widget());
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* s = new QScrollBar((dwStyle & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    // Qt raises this after moving the slider position but before changing the value, so the
    // handler can still override the move.
    QObject::connect(s, &QScrollBar::actionTriggered, s, [this](int action) {
        QScrollBar* b = bar();
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            report(SB_LINEDOWN, 0);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            report(SB_LINEUP, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            report(SB_PAGEDOWN, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            report(SB_PAGEUP, 0);
            break;
        case QAbstractSlider::SliderToMinimum:
            report(SB_TOP, 0);
            break;
        case QAbstractSlider::SliderToMaximum:
            report(SB_BOTTOM, 0);
            break;
        case QAbstractSlider::SliderMove:
            // During a drag the thumb stays under the mouse; only nTrackPos follows it, and nPos
            // waits for the parent.
            m_info.nTrackPos = b->sliderPosition();
            report(SB_THUMBTRACK, m_info.nTrackPos);
            return;
        default:
            return;
        }
        // The bar shows what the parent decided, not where Qt would have moved it.
        b->setSliderPosition(m_info.nPos);
    });
    QObject::connect(s, &QScrollBar::sliderReleased, s, [this] {
        report(SB_THUMBPOSITION, m_info.nTrackPos);
        report(SB_ENDSCROLL, 0);
        // Returns the thumb to nPos if the parent did not take the dragged position.
        apply();
    });
    if (!createControl(s, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // Shows a range or position that was set before the widget existed.
    apply();
    return TRUE;
}

void CScrollBar::report(UINT code, int pos)
{
    // The message carries only 16 bits of the position; the full value in a long range is in
    // nTrackPos, through GetScrollInfo.
    if (CWnd* parent = GetParent())
        parent->SendMessage((GetStyle() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL,
                            MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(m_hWnd));
}

void CScrollBar::apply()
{
    QScrollBar* b = bar();
    if (!b)
        return;
    const QSignalBlocker quiet(b);
    // Qt's maximum is the last position itself, whereas nMax also counts the page, hence the
    // limit.
    b->setRange(m_info.nMin, GetScrollLimit());
    b->setPageStep(std::max(static_cast<int>(m_info.nPage), 1));
    b->setSliderPosition(m_info.nPos);
    b->setValue(m_info.nPos);
}

int CScrollBar::GetScrollLimit() const
{
    // The last page must still fit: 0 to 99 with a page of 10 ends at 90, with no page at 99, and
    // with a page of 100 at 0.
    const int page = static_cast<int>(std::min<UINT>(m_info.nPage, 0x7FFFFFFF));
    return std::max(m_info.nMin, m_info.nMax - std::max(page - 1, 0));
}

BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO si, BOOL)
{
    if (!si)
        return FALSE;
    // Order matters: the page is capped by the new range, and the position by both. Fields not in
    // fMask keep their values, yet the position is clamped each time: in 0 to 99 with a page of
    // 10, 95 becomes 90.
    if (si->fMask & SIF_RANGE) {
        m_info.nMin = si->nMin;
        m_info.nMax = std::max(si->nMin, si->nMax);
    }
    if (si->fMask & SIF_PAGE)
        m_info.nPage = std::min<UINT>(si->nPage, static_cast<UINT>(m_info.nMax - m_info.nMin + 1));
    if (si->fMask & SIF_POS)
        m_info.nPos = si->nPos;
    // Like the system's bars, the position always stays within the range the page leaves.
    m_info.nPos = std::clamp(m_info.nPos, m_info.nMin, GetScrollLimit());
    apply();
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO si, UINT nMask) const
{
    if (!si)
        return FALSE;
    // The fields are picked by nMask, not by si->fMask; the others are left untouched.
    if (nMask & SIF_RANGE) {
        si->nMin = m_info.nMin;
        si->nMax = m_info.nMax;
    }
    if (nMask & SIF_PAGE)
        si->nPage = m_info.nPage;
    if (nMask & SIF_POS)
        si->nPos = m_info.nPos;
    if (nMask & SIF_TRACKPOS)
        si->nTrackPos = m_info.nTrackPos;
    return TRUE;
}

int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw)
{
    const int old = m_info.nPos;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(&si, bRedraw);
    return old;
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(&si, bRedraw);
}

void CScrollBar::GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const
{
    if (lpMinPos)
        *lpMinPos = m_info.nMin;
    if (lpMaxPos)
        *lpMaxPos = m_info.nMax;
}

LRESULT CScrollBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SBM_SETPOS:
        return SetScrollPos(static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS:
        return GetScrollPos();
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        // Read first, since a new range can move the position.
        const int old = m_info.nPos;
        SetScrollRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return old;
    }
    case SBM_GETRANGE:
        GetScrollRange(reinterpret_cast<LPINT>(wParam), reinterpret_cast<LPINT>(lParam));
        return 0;
    case SBM_SETSCROLLINFO:
        SetScrollInfo(reinterpret_cast<LPSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
        return m_info.nPos;
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<LPSCROLLINFO>(lParam);
        return si ? GetScrollInfo(si, si->fMask) : FALSE;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
