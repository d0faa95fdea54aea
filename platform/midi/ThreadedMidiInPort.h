#pragma once
// The common part of the input ports: a thread per run between start() and stop(). A stop ends its run
// even when a new start follows at once from inside a callback; stop() waits for the run to end unless
// called from inside it.

#include "platform/midi/MidiPorts.h"

#include <atomic>
#include <chrono>
#include <condition_variable>

namespace vl {

class ThreadedMidiInPort : public MidiInPort, public std::enable_shared_from_this<ThreadedMidiInPort>
{
public:
    ~ThreadedMidiInPort() override { stop(); }
    MMRESULT start(std::shared_ptr<MidiReceiver> receiver) final;
    void stop() final;

protected:
    // Runs on the port's thread and delivers to `receiver` until stopped().
    virtual void deliver(MidiReceiver& receiver) = 0;
    // Whether the calling run has been stopped.
    bool stopped() const;
    // Sleeps until `due`; true when the run was stopped meanwhile.
    bool sleepUntil(std::chrono::steady_clock::time_point due);
    std::chrono::steady_clock::time_point startTime() const { return m_start; }

private:
    static DWORD threadMain(LPVOID parameter);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<unsigned> m_run{0}; // changes at every stop
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    std::chrono::steady_clock::time_point m_start;
    std::shared_ptr<MidiReceiver> m_receiver;
};

} // namespace vl
