#pragma once
// CMCRepetition: auto-repeat while a mouse button is held. A 50 ms timer counts ticks; the first repeat
// comes after 7 ticks, then after 3, then every tick (350 ms, 150 ms, then every 50 ms), and only while the
// pointer stays inside the window. The window holds the capture meanwhile, so at most one repeats at a time.

#include "platform/core/Types.h"

class CWnd;

class CMCRepetition
{
public:
    static constexpr UINT_PTR kFirstTimerId = 1753;
    static constexpr int kTimerIds = 20;
    static constexpr UINT kTickMs = 50;
    static constexpr int kFirstInterval = 7;

    virtual ~CMCRepetition();

    void StartRepeat(CWnd* owner);
    void StopRepeat();
    // Stops the repetition under way when its window lies in `window`, a top-level window that lost the
    // activation: the windows inside it hear nothing of that themselves.
    static void StopRepeatWithin(const CWnd* window);
    void SetInside(bool inside) { m_inside = inside; }
    // A timer message of the owner; true when it was the repeat timer.
    bool OnRepeatTimer(UINT_PTR id);

    bool IsRepeating() const { return m_active; }
    UINT_PTR GetRepeatTimer() const { return m_timer; }
    int GetRepeatCount() const { return m_repeats; }
    int GetRepeatInterval() const { return m_interval; }

protected:
    virtual void OnRepeat() = 0;

private:
    static CMCRepetition* s_active;

    int m_ticks = 0;
    int m_repeats = 0;
    int m_sinceRepeat = 0;
    int m_interval = kFirstInterval;
    bool m_inside = false;
    bool m_active = false;
    UINT_PTR m_timer = 0;
    CWnd* m_owner = nullptr;
};
