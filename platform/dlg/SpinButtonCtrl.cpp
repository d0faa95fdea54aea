/*
 * Runs an up-down control as two Qt buttons, with range, position and buddy kept in the object's
 * own fields. A click enters at step, which reads the buddy, asks the parent, moves through
 * SetPos32 and then reports the scroll. Program calls and UDM_* messages go to the setters, which
 * send the parent no notification. The lower end may be the larger number, so code that compares
 * positions must work for both orders.
 */
#include "platform/dlg/SpinButtonCtrl.h"

#include <QBoxLayout>
#include <QToolButton>

#include <algorithm>

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* w = new QWidget;
    const bool horz = dwStyle & UDS_HORZ;
    // The up button is added first, so RightToLeft puts it on the right and the down button on the
    // left.
    auto* layout = new QBoxLayout(horz ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom, w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(w);
    auto* down = new QToolButton(w);
    up->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
    down->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        // A held button emits clicked repeatedly, and each one is a full step that the parent can
        // refuse.
        b->setAutoRepeat(true);
        // Without focus on the arrows, the keyboard stays with the control being edited, usually
        // the buddy.
        b->setFocusPolicy(Qt::NoFocus);
        // Ignored size hints let the buttons share even a rectangle smaller than their natural
        // size.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(b);
    }
    QObject::connect(up, &QToolButton::clicked, w, [this] { step(+1); });
    QObject::connect(down, &QToolButton::clicked, w, [this] { step(-1); });
    if (!createControl(w, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // UDS_AUTOBUDDY takes the control created just before this one.
    if ((dwStyle & UDS_AUTOBUDDY) && pParentWnd) {
        // The search needs this control in the parent's list, so it follows createControl. A first
        // child has nothing before it and gets no buddy.
        const auto& siblings = pParentWnd->children();
        auto self = std::find(siblings.begin(), siblings.end(), static_cast<CWnd*>(this));
        if (self != siblings.begin() && self != siblings.end())
            SetBuddy(*(self - 1));
    }
    return TRUE;
}

int CSpinButtonCtrl::clampPos(int pos) const
{
    // std::clamp requires its bounds in ascending order; with the default 100 to 0, a position of
    // 130 becomes 100.
    return std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper)
{
    m_lower = nLower;
    m_upper = nUpper;
    m_pos = clampPos(m_pos);
}

void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const
{
    nLower = m_lower;
    nUpper = m_upper;
}

int CSpinButtonCtrl::SetPos32(int nPos)
{
    const int old = m_pos;
    m_pos = clampPos(nPos);
    if (m_pBuddy && (GetStyle() & UDS_SETBUDDYINT))
        m_pBuddy->SetWindowText(std::to_string(m_pos).c_str());
    return old;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    CWnd* old = m_pBuddy;
    m_pBuddy = pWndBuddy;
    return old;
}

void CSpinButtonCtrl::step(int direction)
{
    // The buddy's number may have been typed since: it is the position to step from.
    if (m_pBuddy && (GetStyle() & UDS_SETBUDDYINT)) {
        CString text;
        m_pBuddy->GetWindowText(text);
        bool ok = false;
        // Empty or non-numeric text leaves ok false, and the step starts from the last position.
        const int typed = QString::fromUtf8(text.c_str()).trimmed().toInt(&ok);
        if (ok)
            m_pos = clampPos(typed);
    }
    // The up arrow moves toward m_upper: from 5 it goes to 6 in a range 0 to 10, but to 4 in a
    // range 10 to 0.
    const int delta = (m_upper >= m_lower ? 1 : -1) * direction;
    int target = m_pos + delta;
    if (target != clampPos(target)) {
        if (!(GetStyle() & UDS_WRAP))
            return;
        // Wrapping continues at the numerically opposite end: in 0 to 10, a step up from 10
        // targets 0 and the parent sees an iDelta of -10.
        target = delta > 0 ? std::min(m_lower, m_upper) : std::max(m_lower, m_upper);
    }
    NMUPDOWN nm{{nullptr, 0, UDN_DELTAPOS}, m_pos, target - m_pos};
    if (sendNotify(&nm.hdr) != 0)
        return;
    // iDelta is read again after the notification, so a handler that changes it changes the step;
    // SetPos32 clamps the result.
    SetPos32(m_pos + nm.iDelta);
    if (CWnd* parent = GetParent())
        parent->SendMessage((GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                            MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(m_pos)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CSpinButtonCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case UDM_SETRANGE:
        // This message packs the upper end in the low word and the lower end in the high word;
        // UDM_GETRANGE answers in the same layout.
        SetRange32(static_cast<SHORT>(HIWORD(lParam)), static_cast<SHORT>(LOWORD(lParam)));
        return 0;
    case UDM_SETRANGE32:
        SetRange32(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(static_cast<WORD>(m_upper), static_cast<WORD>(m_lower));
    case UDM_GETRANGE32:
        if (wParam)
            *reinterpret_cast<int*>(wParam) = m_lower;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = m_upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32:
        return SetPos32(static_cast<int>(lParam));
    case UDM_GETPOS:
        return GetPos();
    case UDM_GETPOS32:
        return GetPos32();
    case UDM_SETBUDDY: {
        CWnd* old = SetBuddy(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return reinterpret_cast<LRESULT>(old ? old->GetSafeHwnd() : nullptr);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(m_pBuddy ? m_pBuddy->GetSafeHwnd() : nullptr);
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
