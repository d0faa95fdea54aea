#pragma once
// A PCM sink on an ALSA playback device, written in small steps so that an interruption (a wave-out
// reset) takes effect within a few milliseconds.

#include "platform/wave/PcmSink.h"

#include <atomic>
#include <memory>
#include <string>

typedef struct _snd_pcm snd_pcm_t;

namespace vl {

class AlsaPcmSink : public PcmSink
{
public:
    // Null when the device cannot be opened; `busy` tells whether another program holds it.
    static std::unique_ptr<AlsaPcmSink> open(const std::string& pcm, const PcmFormat& format,
                                             unsigned latencyUs, bool* busy = nullptr);
    ~AlsaPcmSink() override;

    bool write(const BYTE* data, size_t bytes) override;
    void interrupt() override { m_interrupted = true; }
    void drop() override;
    ULONGLONG framesPlayed() const override;
    bool paced() const override { return true; }
    bool finish() override;

private:
    AlsaPcmSink(snd_pcm_t* pcm, const PcmFormat& format) : m_pcm(pcm), m_format(format) {}
    snd_pcm_t* m_pcm;
    PcmFormat m_format;
    std::atomic<bool> m_interrupted{false};
    std::atomic<ULONGLONG> m_written{0};
};

} // namespace vl
