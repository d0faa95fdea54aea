/*
 * Runs the repeats of one held press at a time: StartRepeat takes a timer and the capture, the
 * owner passes its timer messages to OnRepeatTimer, which calls OnRepeat when due, and StopRepeat
 * gives both back.
 */
#include "midiedit/console/MCRepetition.h"

#include "platform/wnd/Wnd.h"

#include <algorithm>

CMCRepetition* CMCRepetition::s_active = nullptr;

CMCRepetition::~CMCRepetition()
{
    if (s_active == this)
        s_active = nullptr;
}

void CMCRepetition::StartRepeat(CWnd* owner)
{
    // The capture moves to this window: a repetition under way stops first, its release coming before.
    if (s_active)
        s_active->StopRepeat();
    s_active = this;
    m_ticks = m_repeats = m_sinceRepeat = 0;
    m_interval = kFirstInterval;
    m_inside = true;
    m_active = true;
    m_owner = owner;
    m_timer = 0;
    for (int k = 0; k < kTimerIds && !m_timer; ++k)
        m_timer = owner->SetTimer(kFirstTimerId + static_cast<UINT_PTR>(k), kTickMs);
    // Without a free timer the press still holds the capture; it just never repeats.
    owner->SetCapture();
}

void CMCRepetition::StopRepeat()
{
    if (!m_active)
        return;
    if (m_timer && m_owner && m_owner->GetSafeHwnd())
        m_owner->KillTimer(m_timer);
    // The state is cleared before the capture is released, so a nested call returns at once.
    m_timer = 0;
    m_active = false;
    if (s_active == this)
        s_active = nullptr;
    ReleaseCapture();
}

void CMCRepetition::StopRepeatWithin(const CWnd* window)
{
    if (!s_active || !window)
        return;
    for (const CWnd* w = s_active->m_owner; w; w = w->GetParent())
        if (w == window) {
            s_active->StopRepeat();
            return;
        }
}

bool CMCRepetition::OnRepeatTimer(UINT_PTR id)
{
    if (!m_active || id != m_timer)
        return false;
    // Outside the window a tick is swallowed uncounted, so the wait resumes where it stopped.
    if (!m_inside)
        return true;
    ++m_ticks;
    if (++m_sinceRepeat >= m_interval) {
        OnRepeat();
        ++m_repeats;
        m_sinceRepeat = 0;
        // The interval shrinks by half, rounded up: 7 - 4 = 3, 3 - 2 = 1, and 1 - 1 = 0 is held at
        // 1.
        m_interval = std::max(1, m_interval - (m_interval + 1) / 2);
    }
    return true;
}
