#pragma once
// vl::JobEndSignal: whether a progress dialog's job has ended, and the dialog window to wake when it does.
// The job's thread posts the window one tick at its end, so the dialog closes at once rather than at its
// next timer tick; a job that ends before the window exists has the window tick itself as it opens.

#include "platform/core/Types.h"

#include <atomic>

namespace vl {

class JobEndSignal
{
public:
    // Dialog's thread, before the job starts: not ended, no window yet.
    void reset();
    // Job's thread, after it has stored its result.
    void signal();
    // Dialog's thread, as its window opens: the window that `tick` messages wake.
    void watch(HWND window, UINT_PTR tick);
    bool ended() const { return m_ended.load(); }

private:
    // Both sides store their half before reading the other's, so at least one of them posts the tick.
    std::atomic<bool> m_ended{false};
    std::atomic<HWND> m_window{nullptr};
    std::atomic<UINT_PTR> m_tick{0};
};

} // namespace vl
