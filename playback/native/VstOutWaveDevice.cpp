/*
 * Cuts blocks of float audio into short PCM chunks and queues each on the wave device in a buffer
 * of its own. WriteBlock claims a buffer through takeBuffer, fills it, then prepares and writes
 * it; OnDone takes it back when the device has finished. The atomic state of a buffer says who may
 * use it, while the timed mutex keeps prepare, write and unprepare apart. Open must succeed before
 * blocks are written, and Close frees the buffers only after the device has closed.
 */
#include "playback/native/VstOutWaveDevice.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

CVstOutWaveDevice::~CVstOutWaveDevice()
{
    // Has to happen here: by the time the base destructor closes the device, the buffers it may
    // still hold would already be destroyed.
    CVstOutWaveDevice::Close();
}

bool CVstOutWaveDevice::Open(const WAVEFORMATEX& format, UINT deviceId, DWORD_PTR callback,
                             DWORD_PTR instance, DWORD flags)
{
    if (!COutWaveDevice::Open(format, deviceId, callback, instance, flags))
        return false;
    // A tenth of a second split into five: 882 frames (3528 bytes) at 44100 Hz, 16-bit stereo.
    const size_t bytes = (format.nSamplesPerSec + 9u) / 10u * format.nBlockAlign / 5u;
    try {
        for (int i = 0; i < kBufferCount; ++i) {
            auto buffer = std::make_unique<Buffer>();
            buffer->data.assign(bytes, 0);
            buffer->header.lpData = buffer->data.data();
            buffer->header.dwBufferLength = static_cast<DWORD>(bytes);
            WAVEHDR* key = &buffer->header;
            m_buffers.emplace(key, std::move(buffer));
        }
    } catch (const std::bad_alloc&) {
        Close();
        return false;
    }
    return true;
}

bool CVstOutWaveDevice::Close()
{
    if (IsOpen() && GetBuffersInUse() > 0)
        Reset(); // the device hands every queued buffer back as done
    const bool closed = COutWaveDevice::Close();
    // A device that stays open may still refer to the buffers, so they are kept for a later Close.
    if (closed)
        freeBuffers();
    return closed;
}

void CVstOutWaveDevice::freeBuffers()
{
    std::lock_guard lock(m_mutex);
    m_buffers.clear();
}

int CVstOutWaveDevice::GetBuffersInUse() const
{
    int count = 0;
    for (const auto& [header, buffer] : m_buffers)
        count += buffer->state.load() == Queued;
    return count;
}

void CVstOutWaveDevice::OnDone(WAVEHDR* header)
{
    auto it = m_buffers.find(header);
    if (it == m_buffers.end())
        return;
    Buffer& buffer = *it->second;
    // The wait is kept to a millisecond so that a writer holding the lock cannot stall the
    // device's callback.
    if (m_mutex.try_lock_for(std::chrono::milliseconds(1))) {
        UnprepareHeader(header);
        __atomic_or_fetch(&header->dwFlags, WHDR_DONE, __ATOMIC_RELEASE);
        // Set last: once the state is Free a writer may claim the buffer and refill its header.
        buffer.state.store(Free);
        m_mutex.unlock();
    } else {
        buffer.state.store(Returned);
    }
}

CVstOutWaveDevice::Buffer* CVstOutWaveDevice::takeBuffer()
{
    for (auto& [header, buffer] : m_buffers) {
        int expected = Free;
        // The compare-and-swap lets only one caller win a buffer. A failed try overwrites
        // expected, hence the new value before the second one.
        if (buffer->state.compare_exchange_strong(expected, Queued))
            return buffer.get();
        expected = Returned;
        if (buffer->state.compare_exchange_strong(expected, Queued)) {
            std::lock_guard lock(m_mutex);
            UnprepareHeader(header);
            return buffer.get();
        }
    }
    return nullptr;
}

int CVstOutWaveDevice::ToPcm16(float sample)
{
    if (std::isnan(sample))
        return 0;
    const double s = std::clamp(static_cast<double>(sample), -1.0, 1.0);
    // Inside the range the two distances differ by 2s, so this is s * 32767.505859375 - 0.5, cut
    // towards zero: 1 gives 32767, 0 gives 0 and -1 gives -32768.
    return static_cast<int>((std::fabs(1.0 + s) - std::fabs(s - 1.0)) * 16383.7529296875 - 0.5);
}

bool CVstOutWaveDevice::WriteBlock(const float* const* channels, int frames)
{
    const WAVEFORMATEX* format = GetFormat();
    if (m_buffers.empty() || !format || !channels)
        return false;
    const int count = static_cast<int>(m_buffers.size());
    // The frames that fit one buffer, matching the size set in Open: at 44100 Hz 44109 / 10 / 5 =
    // 882, so a block of 4410 frames takes five of the ten buffers.
    const int chunk = static_cast<int>((format->nSamplesPerSec + count - 1) / count / 5);
    const int align = format->nBlockAlign;
    const int sampleBytes = format->wBitsPerSample / 8;
    int offset = 0;
    while (offset < frames) {
        const int n = std::min(frames - offset, chunk);
        Buffer* buffer = takeBuffer();
        if (!buffer)
            return false;
        char* data = buffer->data.data();
        const size_t length = buffer->data.size();
        for (int frame = 0; frame < n; ++frame) {
            for (int channel = 0; channel < 2 && channel < format->nChannels; ++channel) {
                const int value = ToPcm16(channels[channel] ? channels[channel][offset + frame] : 0.0f);
                const size_t at =
                    static_cast<size_t>(align) * frame + static_cast<size_t>(sampleBytes) * channel;
                if (format->wBitsPerSample == 16 && at + 1 < length) {
                    data[at] = static_cast<char>(value & 0xFF);
                    data[at + 1] = static_cast<char>((value >> 8) & 0xFF);
                } else if (format->wBitsPerSample == 8 && at < length) {
                    // 8-bit PCM is unsigned with silence at 128: -32768 becomes 0 and 32767
                    // becomes 255.
                    data[at] = static_cast<char>(value / 256 + 128);
                }
            }
        }
        WAVEHDR* header = &buffer->header;
        const DWORD bytes = static_cast<DWORD>(std::min<size_t>(static_cast<size_t>(align) * n, length));
        // Set anew at each use, so that a shorter last chunk plays only its own frames.
        header->dwBufferLength = bytes;
        header->dwBytesRecorded = bytes;
        if (!m_mutex.try_lock_for(std::chrono::milliseconds(1000))) {
            buffer->state.store(Free); // never handed to the device: back to the pool
            return false;
        }
        const bool written = PrepareHeader(header) && Write(header);
        if (!written) {
            UnprepareHeader(header);
            buffer->state.store(Free);
        }
        m_mutex.unlock();
        if (!written)
            return false;
        offset += n;
    }
    return true;
}
