/*
 * Turns queued MIDI messages into audio, one block at a time, across several threads. Senders
 * append messages with their arrival time under the event lock; the multimedia timer measures
 * elapsed time and signals when a block is due; the render thread takes the queue, runs the
 * effects in order, mixes the last one's output and writes it to wave-out. Start builds all of
 * this except the running timer, which StartTimer adds afterwards. A block is rendered only while
 * the engine is both started and running. Stop takes things down timer first, then thread, then
 * device, and also cleans up after a Start that failed halfway.
 */
#include "playback/native/PlayerEngine.h"

#include "platform/mmtimer/MmTimer.h"
#include "platform/thread/Clock.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"
#include "playback/native/VstHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Stereo throughout: the mix buffers, the wave format and the channel pair passed from stage to
// stage rely on it.
constexpr int kChannels = 2;
// The block size plug-ins are told before the real one, as some size their buffers by the first.
constexpr std::intptr_t kFirstBlockSize = 11025;

} // namespace

// ---------------------------------------------------------------------------------------------------
// Timer

CPlayerEngineTimer::~CPlayerEngineTimer()
{
    Stop();
}

bool CPlayerEngineTimer::Init(CPlayerEngine* engine)
{
    m_engine = engine;
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR)
        return false;
    m_minPeriod = caps.wPeriodMin;
    m_maxPeriod = caps.wPeriodMax;
    return true;
}

void CPlayerEngineTimer::SetUp(UINT resolution, DWORD now)
{
    // Both periods are raised to the device minimum. With 10 wave buffers the render period is 200
    // / 10 = 20 ms and the timer ticks every 2 ms, so a due block is noticed within about one
    // tick.
    m_resolution = std::max(resolution, m_minPeriod);
    m_period = std::max(m_resolution / 10, m_minPeriod);
    m_lastSignal = now;
    m_remainder = 0;
}

bool CPlayerEngineTimer::Start(int bufferCount)
{
    if (m_timerId)
        return true;
    // The clock is set before the timer exists, so the first tick measures from here. Without a
    // buffer count the render period is 10 ms; more than 200 buffers divide to 0, which SetUp
    // raises to the device minimum.
    SetUp(bufferCount > 0 ? 200u / static_cast<UINT>(bufferCount) : 10u, timeGetTime());
    if (timeBeginPeriod(m_resolution) != TIMERR_NOERROR)
        return false;
    // A successful timeBeginPeriod must be matched by one timeEndPeriod with the same value; this
    // flag tells Stop that one is owed.
    m_periodBegun = true;
    // Half the tick period, but 1 for a 1 ms tick, where the division would give 0.
    const UINT timerResolution = m_period < 2 ? 1 : m_period / 2;
    m_timerId = timeSetEvent(m_period, timerResolution, &CPlayerEngineTimer::timerProc,
                             reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (!m_timerId) {
        timeEndPeriod(m_resolution);
        m_periodBegun = false;
        return false;
    }
    return true;
}

// May be called repeatedly: the timer id and the period flag each guard their own release, and a
// failure of the first does not skip the second.
bool CPlayerEngineTimer::Stop()
{
    bool ok = true;
    if (m_timerId) {
        ok = timeKillEvent(m_timerId) == TIMERR_NOERROR;
        m_timerId = 0;
    }
    if (m_periodBegun) {
        ok = timeEndPeriod(m_resolution) == TIMERR_NOERROR && ok;
        m_periodBegun = false;
    }
    return ok;
}

void CPlayerEngineTimer::timerProc(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    reinterpret_cast<CPlayerEngineTimer*>(user)->Tick();
}

void CPlayerEngineTimer::Tick()
{
    TickAt(timeGetTime());
}

// Carries the overshoot of one block into the next, so that late ticks do not slow the average
// pace. With a 20 ms period and 2 ms ticks from time 0, the tick at 20 does not fire, as the sum
// must exceed the period; the one at 22 fires and leaves a remainder of 2, and the next fires at
// 42, since 20 + 2 exceeds 20.
bool CPlayerEngineTimer::TickAt(DWORD now)
{
    DWORD elapsed = now - m_lastSignal;
    if (elapsed > now) { // the clock passed its wrap since the last signal
        m_lastSignal = 0;
        elapsed = now;
    }
    if (elapsed + m_remainder <= m_resolution)
        return false;
    m_remainder = elapsed + m_remainder - m_resolution;
    m_lastSignal = now;
    // The outcome is not looked at: a refused block is not made up later, because the clock has
    // already moved on.
    if (m_engine)
        m_engine->SignalRender(GetFrames(), kChannels, now - m_clockBase);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Render thread

CPlayerEngineThread::~CPlayerEngineThread()
{
    Stop();
}

bool CPlayerEngineThread::Start(CPlayerEngine* engine)
{
    if (m_thread)
        return true;
    m_engine = engine;
    // State from an earlier run is cleared before the new thread exists. A stop can leave m_busy
    // set, and Signal would then refuse every block.
    m_stop = false;
    m_busy = false;
    m_frames = m_channels = 0;
    m_blockTime = 0;
    // Auto-reset and initially unset: a wake-up consumes the signal, so the thread goes back to
    // waiting without resetting anything.
    m_event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_event)
        return false;
    // Created suspended so that the priority is requested before the thread begins to run.
    m_thread = CreateThread(nullptr, 0, &CPlayerEngineThread::threadMain, this, CREATE_SUSPENDED, nullptr);
    if (!m_thread) {
        CloseHandle(m_event);
        m_event = nullptr;
        return false;
    }
    SetThreadPriority(m_thread, THREAD_PRIORITY_HIGHEST); // best effort: keeps blocks on time
    ResumeThread(m_thread);
    return true;
}

bool CPlayerEngineThread::Stop()
{
    if (!m_thread)
        return true;
    // The flag must be set before the event. In the other order the thread could wake, see no
    // stop, go back to waiting and leave the wait below hanging forever.
    m_stop = true;
    const bool woken = SetEvent(m_event);
    // The thread only ever waits for this event and renders, so it ends once the block in hand is done.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_event);
    m_thread = m_event = nullptr;
    m_stop = false;
    return woken;
}

// Passes one request to the render thread through the members. The lock covers just the copying on
// either side; m_busy, not the lock, marks a block as outstanding, from here until RenderBlock has
// returned.
bool CPlayerEngineThread::Signal(int frames, int channels, DWORD blockTime)
{
    if (!m_thread || !m_lock.try_lock_for(std::chrono::milliseconds(1000)))
        return false;
    if (m_busy) {
        m_lock.unlock();
        return false;
    }
    m_busy = true;
    m_frames = frames;
    m_channels = channels;
    m_blockTime = blockTime;
    m_lock.unlock();
    // Set after the request is stored, so the woken thread reads this one and not its predecessor.
    SetEvent(m_event);
    return true;
}

DWORD CPlayerEngineThread::threadMain(LPVOID self)
{
    static_cast<CPlayerEngineThread*>(self)->run();
    return 0;
}

void CPlayerEngineThread::run()
{
    for (;;) {
        if (WaitForSingleObject(m_event, INFINITE) != WAIT_OBJECT_0 || m_stop.load() || !m_engine)
            break;
        int frames;
        DWORD blockTime;
        {
            std::lock_guard lock(m_lock);
            frames = m_frames;
            blockTime = m_blockTime;
        }
        // Rendered without the lock, so that a tick arriving meanwhile is refused at once instead
        // of waiting out the block.
        m_engine->RenderBlock(frames, blockTime);
        std::lock_guard lock(m_lock);
        m_busy = false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Engine

CPlayerEngine::~CPlayerEngine()
{
    Stop();
}

// Needs a host whose plug-ins all have their effects. An engine already started is stopped first,
// and the thread comes last because it uses everything built before it. The timer is merely
// initialised here.
bool CPlayerEngine::Start(CVstHost* host)
{
    if (!host)
        return false;
    if (m_started)
        Stop();
    m_host = host;
    for (const auto& plugin : host->GetPlugins()) {
        if (!plugin || !plugin->GetEffect()) {
            Stop();
            return false;
        }
        // Borrowed pointers: the plug-ins own the effects, so the engine must be stopped before
        // they are released, as CVstHost::Shutdown does.
        m_effects.push_back(plugin->GetEffect());
    }
    // The base host answers 0 here, so a derived host has to supply the rate: it goes into the
    // wave format, and RenderBlock divides by it.
    const double sampleRate = static_cast<double>(host->GetSampleRate(nullptr));
    m_timeInfo = vl::vst::TimeInfo{};
    m_timeInfo.sampleRate = sampleRate;
    m_timeInfo.tempo = 120.0;
    m_timeInfo.timeSigNumerator = 4;
    m_timeInfo.timeSigDenominator = 4;
    m_timeInfo.smpteFrameRate = 1; // 25 frames per second
    if (!m_timer.Init(this)) {
        Stop();
        return false;
    }
    try {
        // Room for a full queue, 1000 pairs or 2000 words, is reserved now, so that the render
        // thread can fill these vectors without allocating.
        m_pending.clear();
        m_pending.reserve(2 * kMaxPendingPairs);
        m_taken.reserve(2 * kMaxPendingPairs);
        m_midiEvents.reserve(kMaxPendingPairs);
        m_effectEvents.reserve(kMaxPendingPairs);
        m_eventsBlock = std::make_unique<vl::vst::EventsOf<kMaxPendingPairs>>();
        m_effectInputs.reserve(64);
        for (int c = 0; c < kChannels; ++c) {
            m_inputs[c].assign(kInputSamples, 0.0f);
            m_outputs[c].assign(kOutputSamples, 0.0f);
        }
    } catch (const std::bad_alloc&) {
        Stop();
        return false;
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = kChannels;
    format.nSamplesPerSec = static_cast<DWORD>(sampleRate);
    // A frame is two channels of 2 bytes each, so 4 bytes; 44100 Hz gives 176400 bytes per second.
    format.nAvgBytesPerSec = format.nSamplesPerSec * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    if (m_wave.GetNumDevs() < 1 || !m_wave.Open(format, WAVE_MAPPER, 0, 0, CALLBACK_FUNCTION)) {
        Stop();
        return false;
    }
    // Set before the thread is created, because RenderBlock reads this plain bool on that thread.
    m_started = true;
    if (!m_thread.Start(this)) {
        Stop();
        return false;
    }
    return true;
}

bool CPlayerEngine::Stop()
{
    // The timer first, so that no tick signals a thread that is going away.
    bool ok = StopTimer();
    ok = m_thread.Stop() && ok;
    // The device plays out what it holds, a second at most; whatever it still holds then is handed back
    // by the close's reset.
    for (int wait = 0; wait < 20 && m_wave.GetBuffersInUse() > 0; ++wait)
        Sleep(50);
    if (m_wave.IsOpen())
        ok = m_wave.Close() && ok;
    {
        std::lock_guard lock(m_eventLock);
        m_pending = {};
    }
    m_taken = {};
    m_midiEvents = {};
    m_effectEvents = {};
    m_eventsBlock.reset();
    m_effectInputs = {};
    for (int c = 0; c < kChannels; ++c) {
        m_inputs[c] = {};
        m_outputs[c] = {};
    }
    m_effects.clear();
    m_started = false;
    return ok;
}

bool CPlayerEngine::SignalRender(int frames, int channels, DWORD blockTime)
{
    if (m_thread.Signal(frames, channels, blockTime))
        return true;
    ++m_droppedSignals;
    return false;
}

bool CPlayerEngine::StartTimer()
{
    if (m_running)
        return true;
    // Set before the timer starts, as RenderBlock would discard a block signalled by an early
    // tick. Start must have run before, since it gives the timer its engine.
    m_running = true;
    if (!m_timer.Start(m_wave.GetBufferCount())) {
        m_running = false;
        return false;
    }
    return true;
}

bool CPlayerEngine::StopTimer()
{
    // Cleared first, so that a block signalled but not yet begun returns at once; one already
    // rendering runs to its end.
    m_running = false;
    return m_timer.Stop();
}

bool CPlayerEngine::QueueEvent(DWORD message)
{
    // The same clock as the block time in TickAt, which makes the two comparable in
    // BuildMidiEvents.
    return QueueEventAt(message, timeGetTime());
}

bool CPlayerEngine::QueueEventAt(DWORD message, DWORD arrival)
{
    std::lock_guard lock(m_eventLock);
    // The capacity test refuses messages until Start has reserved the room, so push_back does not
    // reallocate under the lock.
    if (m_pending.size() >= 2u * kMaxPendingPairs || m_pending.capacity() < 2u * kMaxPendingPairs)
        return false;
    m_pending.push_back(message);
    m_pending.push_back(arrival);
    return true;
}

int CPlayerEngine::GetPendingCount() const
{
    std::lock_guard lock(m_eventLock);
    return static_cast<int>(m_pending.size() / 2);
}

// Places each message inside the block. For block time 1000 and 882 frames, arrivals at 995, 1005
// and 1030 give -5, 5 and 30 ms, hence frames 0, 220 and, cut from 1320, 881.
void CPlayerEngine::BuildMidiEvents(const std::uint32_t* pairs, int pairCount, DWORD blockTime, int frames,
                                    std::vector<vl::vst::MidiEvent>& events)
{
    events.clear();
    const int last = std::max(frames - 1, 0);
    int previous = 0;
    for (int i = 0; i < pairCount; ++i) {
        const std::uint32_t message = pairs[2 * i];
        // Signed: a message that arrived before the block time plays at the block's start.
        const std::int64_t ms = static_cast<std::int32_t>(pairs[2 * i + 1] - blockTime);
        const int delta = static_cast<int>(std::clamp<std::int64_t>(ms * kFramesPerMs, 0, last));
        // Keeps the queue order: a message stamped 1003 but queued behind one stamped 1005 would
        // land on frame 132 and is moved up to 220.
        previous = std::max(previous, delta);
        vl::vst::MidiEvent e{};
        e.type = vl::vst::kEventMidi;
        e.byteSize = sizeof(vl::vst::MidiEvent);
        e.deltaFrames = previous;
        e.flags = vl::vst::kMidiEventRealtime;
        // The low byte of a short message is its status and goes first: 0x007F3C90 becomes 90, 3C,
        // 7F, 00.
        for (int b = 0; b < 4; ++b)
            e.midiData[b] = static_cast<char>((message >> (8 * b)) & 0xFF);
        events.push_back(e);
    }
}

// Runs one effect for one block, with its buffers locked throughout. The events go in before the
// audio call, so that the effect knows them when it computes the block.
void CPlayerEngine::processEffect(CVstEffect& effect, float* const* inputs, int inputCount, int frames)
{
    vl::vst::Effect* record = effect.GetEffect();
    CVstEffectBuffers& buffers = effect.GetBuffers();
    CSingleLock lock(&buffers, TRUE);
    // The effect's own copy of the events: a plug-in may keep or change what it is handed.
    m_effectEvents = m_midiEvents;
    // The block holds pointers into m_effectEvents, which stay valid until the next effect refills
    // it. The queue limit of 1000 pairs keeps the count within the block's array.
    auto& block = *m_eventsBlock;
    block.numEvents = static_cast<std::int32_t>(m_effectEvents.size());
    block.reserved = 0;
    for (size_t i = 0; i < m_effectEvents.size(); ++i)
        block.events[i] = reinterpret_cast<vl::vst::Event*>(&m_effectEvents[i]);
    effect.Dispatch(vl::vst::effProcessEvents, 0, 0, block.get());

    // Inputs are pointed at the previous stage's channels, not copied. An effect with four inputs
    // gets two channels and silence on the others; with an input count of 0 the null `inputs` is
    // not read.
    float** pluginInputs = buffers.GetInputs();
    for (int i = 0; i < buffers.GetInputCount(); ++i)
        pluginInputs[i] = i < std::min(kChannels, inputCount) && inputs[i] ? inputs[i] : buffers.GetSilence();
    // Cleared because the older `process` call adds to what the outputs hold, while
    // processReplacing overwrites it.
    float** outputs = buffers.GetOutputs();
    for (int i = 0; i < buffers.GetOutputCount(); ++i)
        std::fill_n(outputs[i], frames, 0.0f);
    if ((record->flags & vl::vst::kFlagCanReplacing) && record->processReplacing)
        record->processReplacing(record, pluginInputs, outputs, frames);
    else if (record->process)
        record->process(record, pluginInputs, outputs, frames);
}

void CPlayerEngine::RenderBlock(int frames, DWORD blockTime)
{
    if (!m_running || !m_host || !m_started || m_outputs[0].empty())
        return;
    const auto began = std::chrono::steady_clock::now();
    // Keeps the block within both the size announced to the plug-ins and the mix buffers.
    frames = std::clamp(frames, 0, std::min<int>(CVstHost::kBlockSize, kOutputSamples));

    // Position at the start of this block, set before the chain runs. At 1 s and tempo 120 ppqPos
    // is 2 quarter notes; half a second into a second, smpteOffset is 0.5 * 25 * 80 = 1000, in
    // eightieths of a frame.
    const double seconds = m_timeInfo.samplePos / m_timeInfo.sampleRate;
    m_timeInfo.nanoSeconds = static_cast<double>(timeGetTime()) * 1000000.0;
    m_timeInfo.ppqPos = seconds * m_timeInfo.tempo / 60.0;
    m_timeInfo.smpteOffset = static_cast<std::int32_t>((seconds - std::floor(seconds)) * 25.0 * 80.0);

    // The pairs that arrived so far, taken at once: senders append again while the chain renders.
    {
        std::lock_guard lock(m_eventLock);
        // Copied and cleared, not moved out, so that m_pending keeps the capacity QueueEventAt
        // insists on.
        m_taken.assign(m_pending.begin(), m_pending.end());
        m_pending.clear();
    }
    BuildMidiEvents(m_taken.data(), static_cast<int>(m_taken.size() / 2), blockTime, frames, m_midiEvents);

    float* stageInputs[kChannels] = {m_inputs[0].data(), m_inputs[1].data()};
    float* const* inputs = stageInputs;
    int inputCount = kChannels;
    CVstEffect* last = nullptr;
    for (CVstEffect* effect : m_effects) {
        // A bypassed effect gets neither events nor audio; the next stage reads the output of the
        // one before it.
        if (effect->IsBypassed())
            continue;
        processEffect(*effect, inputs, inputCount, frames);
        const int outputs = effect->GetBuffers().GetOutputCount();
        // A stage without outputs hands silence on, never an older block.
        inputs = outputs > 0 ? effect->GetBuffers().GetOutputs() : nullptr;
        // A single-output effect still counts as two channels, since its pointer list repeats the
        // first output in second place.
        inputCount = outputs > 0 ? std::max(outputs, kChannels) : 0;
        last = effect;
    }

    for (int c = 0; c < kChannels; ++c)
        std::fill_n(m_outputs[c].data(), frames, 0.0f);
    if (last && last->GetBuffers().GetOutputCount() > 0) {
        // Scales by the chain length, bypassed effects included: four effects give a gain of 0.5.
        const float gain = static_cast<float>(std::sqrt(1.0 / static_cast<double>(m_effects.size())));
        CSingleLock lock(&last->GetBuffers(), TRUE);
        float** outputs = last->GetBuffers().GetOutputs();
        for (int c = 0; c < kChannels; ++c) {
            for (int i = 0; i < frames; ++i)
                m_outputs[c][static_cast<size_t>(i)] = gain * outputs[c][i];
        }
    }

    // Written even when every effect is bypassed or there is none; the device then gets silence.
    const float* channels[kChannels] = {m_outputs[0].data(), m_outputs[1].data()};
    if (!m_wave.WriteBlock(channels, frames))
        ++m_droppedWrites;
    m_timeInfo.samplePos += frames;
    m_timeInfo.flags &= ~vl::vst::kTimeTransportChanged;

    const auto micros = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began)
            .count());
    ++m_rendered;
    m_renderMicros += micros;
    std::uint64_t longest = m_maxRenderMicros.load();
    // Raises the maximum without a lock: a failed exchange reloads `longest`, and the loop ends
    // once the stored value is at least this block's time.
    while (micros > longest && !m_maxRenderMicros.compare_exchange_weak(longest, micros)) {
    }
}

// Each counter is read on its own, so during playback the values may belong to slightly different
// moments.
CPlayerEngine::Stats CPlayerEngine::GetStats() const
{
    Stats s;
    s.rendered = m_rendered;
    s.droppedSignals = m_droppedSignals;
    s.droppedWrites = m_droppedWrites;
    s.renderMicros = m_renderMicros;
    s.maxRenderMicros = m_maxRenderMicros;
    return s;
}
