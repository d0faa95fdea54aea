#pragma once
// The render engine of the native sound player: in blocks of 20 ms it hands the MIDI messages that
// arrived since the last block to the plug-in chain, runs the chain, mixes the last plug-in's output and
// writes the block to wave-out. A multimedia timer paces the blocks and signals a render thread of its
// own; the timer never renders, and a signal that finds the previous block still rendering is dropped.

#include "platform/core/Types.h"
#include "platform/vst/VstAbi.h"
#include "playback/native/VstOutWaveDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CPlayerEngine;
class CVstEffect;
class CVstHost;

class CPlayerEngineTimer
{
public:
    CPlayerEngineTimer() = default;
    virtual ~CPlayerEngineTimer();
    CPlayerEngineTimer(const CPlayerEngineTimer&) = delete;
    CPlayerEngineTimer& operator=(const CPlayerEngineTimer&) = delete;

    // Remembers the engine and reads the timer device's period range; false when it cannot be read.
    bool Init(CPlayerEngine* engine);
    // Paces renders for `bufferCount` wave buffers (200 ms shared among them); false when the timer
    // period or the timer cannot be had.
    bool Start(int bufferCount);
    bool Stop();
    bool IsRunning() const { return m_timerId != 0; }

    // The render period, the timer period and the frames one render produces.
    UINT GetResolution() const { return m_resolution; }
    UINT GetPeriod() const { return m_period; }
    int GetFrames() const { return static_cast<int>(m_resolution * 0.001 * 44100.0); }
    // Sets the render period without a timer, as of `now` (tests drive ticks by hand).
    void SetUp(UINT resolution, DWORD now);

    virtual void Tick();
    // One tick at `now` ms: true when it signalled a render.
    bool TickAt(DWORD now);
    UINT GetRemainder() const { return m_remainder; }

private:
    static void timerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    CPlayerEngine* m_engine = nullptr;
    UINT m_timerId = 0;
    UINT m_minPeriod = 1;
    UINT m_maxPeriod = 1000000;
    UINT m_resolution = 20;
    UINT m_remainder = 0;
    DWORD m_clockBase = 0;
    DWORD m_lastSignal = 0;
    UINT m_period = 2;
    bool m_periodBegun = false;
};

class CPlayerEngineThread
{
public:
    CPlayerEngineThread() = default;
    ~CPlayerEngineThread();
    CPlayerEngineThread(const CPlayerEngineThread&) = delete;
    CPlayerEngineThread& operator=(const CPlayerEngineThread&) = delete;

    bool Start(CPlayerEngine* engine);
    // Stops the thread and waits for it to end; false when it could not be woken.
    bool Stop();
    // Asks for one block; false (the block is skipped) while the previous one still renders.
    bool Signal(int frames, int channels, DWORD blockTime);
    bool IsRunning() const { return m_thread != nullptr; }

private:
    static DWORD threadMain(LPVOID self);
    void run();

    CPlayerEngine* m_engine = nullptr;
    HANDLE m_event = nullptr;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::timed_mutex m_lock;
    bool m_busy = false;
    int m_frames = 0;
    int m_channels = 0;
    DWORD m_blockTime = 0;
};

class CPlayerEngine
{
public:
    static constexpr int kMaxPendingPairs = 1000;
    static constexpr int kInputSamples = 44100;
    static constexpr int kOutputSamples = 32000;
    static constexpr int kFramesPerMs = 44;

    CPlayerEngine() = default;
    ~CPlayerEngine();
    CPlayerEngine(const CPlayerEngine&) = delete;
    CPlayerEngine& operator=(const CPlayerEngine&) = delete;

    // Builds the effect chain from the host's plug-ins, the buffers and the wave output, and starts the
    // render thread; on failure everything is stopped again.
    bool Start(CVstHost* host);
    // Stops the render thread, returns the wave buffers, closes the wave output and frees everything;
    // true when every step succeeded.
    bool Stop();
    bool StartTimer();
    bool StopTimer();
    bool IsStarted() const { return m_started; }
    bool IsRunning() const { return m_running.load(); }

    // Appends (message, arrival ms); false when 1000 pairs are pending.
    bool QueueEvent(DWORD message);
    bool QueueEventAt(DWORD message, DWORD arrival);
    int GetPendingCount() const;
    vl::vst::TimeInfo* GetTimeInfo() { return &m_timeInfo; }

    // Renders one block of `frames` (at most the host's block size) for the block time in ms. Runs on the
    // render thread; tests call it directly with the timer stopped.
    void RenderBlock(int frames, DWORD blockTime);
    // Marks the engine running without a timer (tests that render by hand).
    void SetRunningForTest(bool running) { m_running = running; }
    const float* GetOutput(int channel) const { return m_outputs[channel].data(); }
    CVstOutWaveDevice& GetWaveOutput() { return m_wave; }
    CPlayerEngineTimer& GetTimer() { return m_timer; }

    // MIDI events for the pairs (message, arrival) in queue order: early arrivals play at frame 0, later
    // ones 44 frames per ms after the block time, never past the last frame and never before the event
    // in front of them.
    static void BuildMidiEvents(const std::uint32_t* pairs, int pairCount, DWORD blockTime, int frames,
                                std::vector<vl::vst::MidiEvent>& events);

    // Counters for the benchmark: blocks rendered, render signals dropped, blocks the wave output cut,
    // the render time of all blocks and the longest in microseconds.
    struct Stats
    {
        std::uint64_t rendered = 0;
        std::uint64_t droppedSignals = 0;
        std::uint64_t droppedWrites = 0;
        std::uint64_t renderMicros = 0;
        std::uint64_t maxRenderMicros = 0;
    };
    Stats GetStats() const;
    // From the timer: asks the render thread for a block; a busy thread drops it (counted).
    bool SignalRender(int frames, int channels, DWORD blockTime);

private:
    void processEffect(CVstEffect& effect, float* const* inputs, int inputCount, int frames);

    CVstHost* m_host = nullptr;
    std::vector<CVstEffect*> m_effects;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    CPlayerEngineThread m_thread;
    mutable std::mutex m_eventLock;
    CPlayerEngineTimer m_timer;
    vl::vst::TimeInfo m_timeInfo{};
    std::vector<std::uint32_t> m_pending;
    std::vector<float> m_inputs[2];
    std::vector<float> m_outputs[2];
    CVstOutWaveDevice m_wave;

    // Render-thread scratch, allocated at start: the pairs taken, the MIDI events, the events block.
    std::vector<std::uint32_t> m_taken;
    std::vector<vl::vst::MidiEvent> m_midiEvents;
    std::vector<vl::vst::MidiEvent> m_effectEvents;
    std::unique_ptr<vl::vst::EventsOf<kMaxPendingPairs>> m_eventsBlock;
    std::vector<float*> m_effectInputs;

    std::atomic<std::uint64_t> m_rendered{0};
    std::atomic<std::uint64_t> m_droppedSignals{0};
    std::atomic<std::uint64_t> m_droppedWrites{0};
    std::atomic<std::uint64_t> m_renderMicros{0};
    std::atomic<std::uint64_t> m_maxRenderMicros{0};
};
