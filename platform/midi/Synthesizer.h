#pragma once
// The built-in General MIDI synthesizer (FluidSynth with the system's GM sound font). One engine serves
// every open handle; it renders on its own thread to the sound card, or to a WAV file when
// VELMORA_AUDIO_FILE names one or no sound card exists. Rendering to a file follows the clock, so the
// file lasts from the first open to the last close and each message sounds at the time it was sent.

#include "platform/midi/MidiPorts.h"
#include "platform/wave/PcmSink.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace vl {

class Synthesizer
{
public:
    // The sound font to load; empty when none is installed (the device is then not offered).
    static std::string soundFontPath();
    // Where the engine's sound goes when the machine has no sound card and no file was asked for
    // (VELMORA_AUDIO_FILE): the WAV file it writes instead, which the user is told of. Empty when the sound
    // reaches a sound card or the file that was asked for.
    static std::string fallbackAudioFile();
    // The running engine, started on first use.
    static MMRESULT acquire(std::shared_ptr<Synthesizer>& engine);
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

    // Queues one short message, stamped now; MIDIERR_NOTREADY when the queue is full.
    MMRESULT queue(const BYTE* bytes, unsigned length);
    MMRESULT allNotesOff();
    DWORD volume() const { return m_volume; }
    void setVolume(DWORD volume) { m_volume = volume; }

private:
    struct Event
    {
        ULONGLONG timeNs;
        BYTE bytes[3];
        unsigned length; // 0: all notes off
    };

    Synthesizer() = default;
    MMRESULT start();
    static DWORD threadMain(LPVOID self);
    void run();
    MMRESULT push(const Event& event);
    // Applies the queued events stamped before `untilNs` (all of them for ~0).
    void applyEvents(ULONGLONG untilNs);
    void apply(const Event& event);
    // Renders `frames` frames and hands them to the sink; false when the sink failed.
    bool render(size_t frames);
    ULONGLONG frameTimeNs(ULONGLONG frame) const;

    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    std::unique_ptr<PcmSink> m_sink;
    HANDLE m_thread = nullptr;
    ULONGLONG m_startNs = 0;
    ULONGLONG m_frames = 0; // rendered so far (render thread)
    std::vector<float> m_left, m_right;
    std::vector<std::int16_t> m_pcm;
    std::atomic<DWORD> m_volume{0xFFFFFFFFu};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    ULONGLONG m_stopNs = 0;
    std::vector<Event> m_events; // a ring of fixed size
    size_t m_head = 0;
    size_t m_count = 0;
};

} // namespace vl
