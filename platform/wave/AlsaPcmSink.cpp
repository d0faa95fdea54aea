/*
 * Plays PCM through an ALSA device opened in non-blocking mode. The write loop hands over as many
 * frames as fit, waits briefly when the buffer is full and checks the interrupt flag on each pass.
 * An interruption lasts until drop() clears it. The running count of written frames, less the
 * device's delay, gives the playback position.
 */
#include "platform/wave/AlsaPcmSink.h"

#include "platform/core/Log.h"
#include "platform/wave/AlsaSupport.h"

#include <alsa/asoundlib.h>
#include <cerrno>

namespace vl {
namespace {

// Longest single wait for buffer space, and so roughly how long an interrupt can go unnoticed.
constexpr int kWaitMs = 10;

snd_pcm_format_t alsaFormat(unsigned bits)
{
    switch (bits) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    // Packed three-byte samples, matching frameBytes(): 2 channels * 24 / 8 = 6 bytes per frame.
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

std::unique_ptr<AlsaPcmSink> AlsaPcmSink::open(const std::string& name, const PcmFormat& format,
                                               unsigned latencyUs, bool* busy)
{
    quietAlsa();
    if (busy)
        *busy = false;
    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        if (busy)
            *busy = err == -EBUSY;
        VL_LOG_DEBUG("alsa: cannot open %s: %s", name.c_str(), snd_strerror(err));
        return nullptr;
    }
    // The 1 before the latency lets ALSA resample when the hardware lacks the requested rate.
    err = snd_pcm_set_params(pcm, alsaFormat(format.bits), SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                             format.rate, 1, latencyUs);
    if (err < 0) {
        VL_LOG_WARNING("audio device %s refuses the format: %s", name.c_str(), snd_strerror(err));
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::unique_ptr<AlsaPcmSink>(new AlsaPcmSink(pcm, format));
}

AlsaPcmSink::~AlsaPcmSink()
{
    if (m_pcm)
        snd_pcm_close(m_pcm);
}

bool AlsaPcmSink::write(const BYTE* data, size_t bytes)
{
    const unsigned frameBytes = m_format.frameBytes();
    // ALSA counts in frames, and a trailing partial frame is not written: 10 bytes of 4-byte
    // frames give 2 frames.
    snd_pcm_uframes_t left = bytes / frameBytes;
    while (left > 0) {
        if (m_interrupted)
            return false;
        const snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, data, left);
        if (n == -EAGAIN) {
            snd_pcm_wait(m_pcm, kWaitMs);
            continue;
        }
        if (n < 0) {
            // An underrun or a suspend: recover once and go on; anything else ends the write.
            if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) {
                VL_LOG_WARNING("audio device error: %s", snd_strerror(static_cast<int>(n)));
                return false;
            }
            continue;
        }
        // A write may take fewer frames than offered, so only the accepted part is skipped and
        // counted.
        data += static_cast<size_t>(n) * frameBytes;
        left -= static_cast<snd_pcm_uframes_t>(n);
        m_written += static_cast<ULONGLONG>(n);
    }
    return true;
}

void AlsaPcmSink::drop()
{
    snd_pcm_drop(m_pcm);
    // Dropping leaves the stream stopped and unprepared; it must be prepared again before the next
    // write.
    snd_pcm_prepare(m_pcm);
    m_interrupted = false;
}

ULONGLONG AlsaPcmSink::framesPlayed() const
{
    // Read before the delay is queried. With 1000 frames written and 300 still queued, 700 have
    // been played.
    const ULONGLONG written = m_written;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0)
        delay = 0;
    return written > static_cast<ULONGLONG>(delay) ? written - static_cast<ULONGLONG>(delay) : 0;
}

bool AlsaPcmSink::finish()
{
    if (!m_pcm)
        return true;
    // Back to blocking mode, because a non-blocking drain returns at once instead of waiting for
    // the queued frames to play.
    snd_pcm_nonblock(m_pcm, 0);
    const bool ok = snd_pcm_drain(m_pcm) == 0;
    snd_pcm_close(m_pcm);
    // Keeps the destructor from closing the device again and makes a second finish() a no-op.
    m_pcm = nullptr;
    return ok;
}

} // namespace vl
