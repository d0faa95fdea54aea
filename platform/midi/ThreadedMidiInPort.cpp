/*
 * Gives each run of an input port its own thread and number. stop() raises m_run, and a run sees
 * that it is over when its t_run no longer matches, even if a newer run has already begun.
 */
#include "platform/midi/ThreadedMidiInPort.h"

#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"

namespace vl {
namespace {

thread_local unsigned t_run = 0;

struct RunStart
{
    std::shared_ptr<ThreadedMidiInPort> port;
    std::shared_ptr<MidiReceiver> receiver;
    unsigned run;
};

} // namespace

MMRESULT ThreadedMidiInPort::start(std::shared_ptr<MidiReceiver> receiver)
{
    stop();
    std::lock_guard lock(m_mutex);
    m_receiver = receiver;
    m_start = std::chrono::steady_clock::now();
    // The run holds its own references, so port and receiver outlive deliver() even if everyone
    // else lets go.
    auto* run = new RunStart{shared_from_this(), std::move(receiver), m_run};
    m_thread = CreateThread(nullptr, 0, threadMain, run, CREATE_SUSPENDED, &m_threadId);
    if (!m_thread) {
        delete run;
        m_receiver.reset();
        return MMSYSERR_NOMEM;
    }
    ResumeThread(m_thread);
    return MMSYSERR_NOERROR;
}

void ThreadedMidiInPort::stop()
{
    HANDLE thread;
    DWORD threadId;
    {
        std::lock_guard lock(m_mutex);
        ++m_run;
        m_receiver.reset(); // the run keeps its own reference until it ends
        thread = m_thread;
        threadId = m_threadId;
        m_thread = nullptr;
    }
    m_wake.notify_all();
    if (!thread)
        return;
    // A receiver may call stop() from its callback; waiting there would make the thread wait for
    // itself.
    if (GetCurrentThreadId() != threadId)
        WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

bool ThreadedMidiInPort::stopped() const
{
    return m_run != t_run;
}

bool ThreadedMidiInPort::sleepUntil(std::chrono::steady_clock::time_point due)
{
    std::unique_lock lock(m_mutex);
    // Testing the run number keeps a spurious wake-up from ending the sleep early.
    return m_wake.wait_until(lock, due, [&] { return stopped(); });
}

DWORD ThreadedMidiInPort::threadMain(LPVOID parameter)
{
    std::unique_ptr<RunStart> run(static_cast<RunStart*>(parameter));
    t_run = run->run;
    run->port->deliver(*run->receiver);
    return 0;
}

} // namespace vl
