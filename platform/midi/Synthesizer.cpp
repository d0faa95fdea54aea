/*
 * Turns short MIDI messages into sound with FluidSynth. Port calls stamp each message with the
 * monotonic clock and put it in a ring under m_mutex; the render thread takes messages out, plays
 * them on the synth and writes 16-bit stereo to the sink. Once that thread runs, it alone plays
 * the synth. A sound card sets the pace by its writes, while a file is rendered up to the current
 * time. The ports share one engine, which ends with its last reference, and a new engine starts
 * only when the old one has finished its output.
 */
#include "platform/midi/Synthesizer.h"

#include "platform/core/Log.h"
#include "platform/midi/MidiOut.h"
#include "platform/thread/Clock.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"
#include "platform/wave/AlsaPcmSink.h"
#include "platform/wave/AlsaSupport.h"
#include "platform/wave/WavFileSink.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fluidsynth.h>
#include <unistd.h>

namespace vl {
namespace {

constexpr unsigned kRate = 44100;
constexpr size_t kBlock = 64;       // frames between message times, 1.45 ms
// Four blocks of kBlock, about 5.8 ms. The paced loop takes in messages once per chunk, and this
// is also the size of the render buffers.
constexpr size_t kPacedChunk = 256; // frames per write to a sound card
constexpr unsigned kAlsaLatencyUs = 30000;
constexpr auto kFilePoll = std::chrono::milliseconds(5);
constexpr size_t kQueueSize = 8192;
constexpr double kGain = 0.6;
constexpr int kPolyphony = 256;

const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

void fluidLog(int level, const char* message, void*)
{
    // FluidSynth numbers its levels from the most severe upwards, so this test picks panics and
    // errors.
    logf(level <= FLUID_ERR ? LogLevel::Warning : LogLevel::Debug, "synthesizer: %s", message);
}

// Engines alive (running or shutting down): a new one waits until the last has written its file.
struct Shared
{
    std::mutex mutex;
    std::condition_variable gone;
    std::weak_ptr<Synthesizer> engine;
    int alive = 0;
};

Shared& shared()
{
    // Never freed, so an engine destroyed late in process exit still finds its mutex and
    // condition.
    static auto* s = new Shared;
    return *s;
}

// Holds a share of the engine, so closing the last port runs the engine's destructor on the
// closing thread. Volume and reset act on the engine itself and therefore on every open port.
class SynthPort : public MidiOutPort
{
public:
    explicit SynthPort(std::shared_ptr<Synthesizer> engine) : m_engine(std::move(engine)) {}
    MMRESULT send(const BYTE* bytes, unsigned length) override { return m_engine->queue(bytes, length); }
    MMRESULT reset() override { return m_engine->allNotesOff(); }
    MMRESULT getVolume(DWORD* volume) override
    {
        *volume = m_engine->volume();
        return MMSYSERR_NOERROR;
    }
    MMRESULT setVolume(DWORD volume) override
    {
        m_engine->setVolume(volume);
        return MMSYSERR_NOERROR;
    }

private:
    std::shared_ptr<Synthesizer> m_engine;
};

} // namespace

std::string Synthesizer::soundFontPath()
{
    for (const char* path : kSoundFonts) {
        if (::access(path, R_OK) == 0)
            return path;
    }
    return {};
}

std::string Synthesizer::fallbackAudioFile()
{
    // These tests mirror the choice of sink in start(); the two must change together.
    const char* file = std::getenv("VELMORA_AUDIO_FILE");
    if ((file && *file) || !alsaPcmDevices().empty())
        return {};
    return defaultAudioFile("synthesizer.wav");
}

MMRESULT Synthesizer::acquire(std::shared_ptr<Synthesizer>& engine)
{
    Shared& s = shared();
    // Held through start(), so an open that arrives meanwhile blocks here and then shares the new
    // engine.
    std::unique_lock lock(s.mutex);
    engine = s.engine.lock();
    if (engine)
        return MMSYSERR_NOERROR;
    // The weak reference expires before the old engine's destructor has run to its end, so an
    // empty `engine` does not yet mean that its output is finished.
    s.gone.wait(lock, [&] { return s.alive == 0; });
    engine.reset(new Synthesizer);
    // Counted before start(), because a failed start also goes through the destructor.
    ++s.alive; // the destructor counts it down
    const MMRESULT r = engine->start();
    if (r != MMSYSERR_NOERROR) {
        lock.unlock(); // the destructor counts down under the lock
        engine.reset();
        return r;
    }
    s.engine = engine;
    return MMSYSERR_NOERROR;
}

// An early return may leave members half set up; the destructor releases whichever are not null.
MMRESULT Synthesizer::start()
{
    // FluidSynth's log functions belong to the whole process, not to one synth, so they are set
    // once.
    static std::once_flag logOnce;
    std::call_once(logOnce, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, fluidLog, nullptr);
    });
    const std::string font = soundFontPath();
    if (font.empty())
        return MMSYSERR_NODRIVER;
    m_settings = new_fluid_settings();
    if (!m_settings)
        return MMSYSERR_NOMEM;
    fluid_settings_setnum(m_settings, "synth.sample-rate", kRate);
    fluid_settings_setnum(m_settings, "synth.gain", kGain);
    fluid_settings_setint(m_settings, "synth.polyphony", kPolyphony);
    fluid_settings_setint(m_settings, "synth.threadsafe-api", 0); // only the render thread plays
    m_synth = new_fluid_synth(m_settings);
    if (!m_synth)
        return MMSYSERR_NOMEM;
    if (fluid_synth_sfload(m_synth, font.c_str(), 1) == FLUID_FAILED) {
        VL_LOG_WARNING("cannot load sound font %s", font.c_str());
        return MMSYSERR_ERROR;
    }

    const PcmFormat format{2, kRate, 16};
    const char* file = std::getenv("VELMORA_AUDIO_FILE");
    // A file that was asked for wins over the card. If the card yields no sink, m_sink stays null
    // and a WAV file is tried next.
    if ((!file || !*file) && !alsaPcmDevices().empty())
        m_sink = AlsaPcmSink::open("default", format, kAlsaLatencyUs);
    if (!m_sink)
        m_sink = WavFileSink::create(file && *file ? file : defaultAudioFile("synthesizer.wav"), format);
    if (!m_sink)
        return MMSYSERR_ERROR;

    // The ring, the buffers and the start time must be ready before the thread is created, as it
    // uses them at once.
    m_events.resize(kQueueSize);
    m_left.resize(kPacedChunk);
    m_right.resize(kPacedChunk);
    m_pcm.resize(kPacedChunk * 2);
    m_startNs = monotonicNanoseconds();
    m_thread = CreateThread(nullptr, 0, threadMain, this, 0, nullptr);
    return m_thread ? MMSYSERR_NOERROR : MMSYSERR_NOMEM;
}

Synthesizer::~Synthesizer()
{
    if (m_thread) {
        {
            // Set under the mutex, so the render thread cannot miss the stop between testing
            // m_stop and going to sleep.
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_stopNs = monotonicNanoseconds();
        }
        m_wake.notify_all();
        // The render thread uses the sink and the synth, so both must outlive it. The synth in
        // turn goes before the settings it was made from.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    if (m_sink && !m_sink->finish())
        VL_LOG_WARNING("the synthesizer's audio output did not finish cleanly");
    if (m_synth)
        delete_fluid_synth(m_synth);
    if (m_settings)
        delete_fluid_settings(m_settings);
    Shared& s = shared();
    {
        // Counted down last: this lets a waiting acquire() start the next engine, which may write
        // to the same file.
        std::lock_guard lock(s.mutex);
        --s.alive;
    }
    s.gone.notify_all();
}

MMRESULT Synthesizer::queue(const BYTE* bytes, unsigned length)
{
    Event e{monotonicNanoseconds(), {}, length};
    // Unused bytes stay 0, so apply() can read all three whatever the length.
    std::copy(bytes, bytes + std::min(length, 3u), e.bytes);
    return push(e);
}

MMRESULT Synthesizer::allNotesOff()
{
    return push(Event{monotonicNanoseconds(), {}, 0});
}

MMRESULT Synthesizer::push(const Event& event)
{
    std::lock_guard lock(m_mutex);
    // A full ring refuses the new message and keeps the older ones, so a queued note off is not
    // overwritten.
    if (m_count == m_events.size())
        return MIDIERR_NOTREADY;
    // The index wraps: with head 8190 and 5 queued, the new event goes to 8195 % 8192 = 3.
    m_events[(m_head + m_count) % m_events.size()] = event;
    ++m_count;
    return MMSYSERR_NOERROR;
}

DWORD Synthesizer::threadMain(LPVOID self)
{
    static_cast<Synthesizer*>(self)->run();
    return 0;
}

ULONGLONG Synthesizer::frameTimeNs(ULONGLONG frame) const
{
    // Multiplying first keeps the precision: frame 64 lies 1451247 ns after the start, where
    // dividing first would give 0.
    return m_startNs + frame * 1000000000ull / kRate;
}

void Synthesizer::applyEvents(ULONGLONG untilNs)
{
    for (;;) {
        Event e;
        {
            std::lock_guard lock(m_mutex);
            if (m_count == 0 || m_events[m_head].timeNs >= untilNs)
                return;
            e = m_events[m_head];
            m_head = (m_head + 1) % m_events.size();
            --m_count;
        }
        // Played outside the lock, so callers of queue() do not wait for the synth.
        apply(e);
    }
}

void Synthesizer::apply(const Event& e)
{
    if (e.length == 0) {
        // Channel -1 stands for all channels.
        fluid_synth_all_notes_off(m_synth, -1);
        return;
    }
    const int channel = e.bytes[0] & 0x0F;
    const int d1 = e.bytes[1];
    const int d2 = e.bytes[2];
    switch (e.bytes[0] & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(m_synth, channel, d1);
        break;
    case 0x90:
        // In MIDI a note on with velocity 0 is a note off.
        if (d2 == 0)
            fluid_synth_noteoff(m_synth, channel, d1);
        else
            fluid_synth_noteon(m_synth, channel, d1, d2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(m_synth, channel, d1, d2);
        break;
    case 0xB0:
        fluid_synth_cc(m_synth, channel, d1, d2);
        break;
    case 0xC0:
        fluid_synth_program_change(m_synth, channel, d1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(m_synth, channel, d1);
        break;
    case 0xE0:
        // The low seven bits come first: data bytes 0 and 64 give 64 << 7 = 8192, the centre
        // position.
        fluid_synth_pitch_bend(m_synth, channel, d1 | (d2 << 7));
        break;
    default:
        if (e.bytes[0] == 0xFF)
            fluid_synth_system_reset(m_synth);
        break;
    }
}

// `frames` must not exceed kPacedChunk, the size of the buffers.
bool Synthesizer::render(size_t frames)
{
    fluid_synth_write_float(m_synth, static_cast<int>(frames), m_left.data(), 0, 1, m_right.data(), 0, 1);
    // Read once, so a block does not mix two settings. With 0xFFFF8000 the left gain is about 0.5
    // and the right 1.0.
    const DWORD volume = m_volume;
    const float gains[2] = {static_cast<float>(volume & 0xFFFF) / 65535.0f,
                            static_cast<float>(volume >> 16) / 65535.0f};
    for (size_t i = 0; i < frames; ++i) {
        const float samples[2] = {m_left[i], m_right[i]};
        for (int c = 0; c < 2; ++c) {
            // Limited after the gain, since a peak beyond full scale would not fit in 16 bits.
            const float v = std::clamp(samples[c] * gains[c], -1.0f, 1.0f);
            m_pcm[i * 2 + static_cast<size_t>(c)] = static_cast<std::int16_t>(std::lrint(v * 32767.0f));
        }
    }
    m_frames += frames;
    return m_sink->write(reinterpret_cast<const BYTE*>(m_pcm.data()), frames * 4);
}

void Synthesizer::run()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); // best effort: keeps the card fed
    if (m_sink->paced()) {
        // The sound card's clock paces the writes; messages play as soon as they arrive.
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop)
                    return;
            }
            applyEvents(~0ull);
            bool played = true;
            for (size_t done = 0; done < kPacedChunk; done += kBlock)
                played = render(kBlock) && played;
            if (!played) {
                // A failing card does not pace: keep time by the clock instead of spinning.
                std::unique_lock lock(m_mutex);
                // 256 frames at 44100 Hz make 5804 us, the time the card would have taken; a stop
                // cuts the wait short.
                m_wake.wait_for(lock, std::chrono::microseconds(kPacedChunk * 1000000 / kRate),
                                [&] { return m_stop; });
            }
        }
    }
    // A file has no clock: render up to the present, each message in the block of its time.
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Sampled under the lock together with m_stopNs, so one last pass renders exactly up to
        // the stop before the loop returns.
        const bool stopping = m_stop;
        const ULONGLONG untilNs = stopping ? m_stopNs : monotonicNanoseconds();
        lock.unlock();
        // For example, 5 ms after the start the target is 220 frames: three blocks of 64 and one
        // of 28.
        const ULONGLONG target = untilNs > m_startNs ? (untilNs - m_startNs) * kRate / 1000000000ull : 0;
        while (m_frames < target) {
            const size_t frames = static_cast<size_t>(std::min<ULONGLONG>(kBlock, target - m_frames));
            // Messages stamped before the end of the block are applied ahead of rendering it, so
            // each sounds from the start of its block, at most 1.45 ms early.
            applyEvents(frameTimeNs(m_frames + frames));
            render(frames);
        }
        lock.lock();
        if (stopping)
            return;
        m_wake.wait_for(lock, kFilePoll, [&] { return m_stop; });
    }
}

void addSynthesizerDevices(std::vector<MidiOutDevice>& list)
{
    if (Synthesizer::soundFontPath().empty())
        return;
    MidiOutDevice d;
    d.key = "synth";
    d.name = "Velmora GM synthesizer";
    d.technology = MOD_SWSYNTH;
    d.voices = kPolyphony;
    d.notes = kPolyphony;
    d.support = MIDICAPS_VOLUME | MIDICAPS_LRVOLUME;
    // Listing the device starts nothing; the engine is acquired on open. `exclusive` stays false
    // because several ports can share it.
    d.open = [](std::unique_ptr<MidiOutPort>& port) {
        std::shared_ptr<Synthesizer> engine;
        const MMRESULT r = Synthesizer::acquire(engine);
        if (r == MMSYSERR_NOERROR)
            port = std::make_unique<SynthPort>(std::move(engine));
        return r;
    };
    list.push_back(std::move(d));
}

} // namespace vl
