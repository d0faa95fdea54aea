#pragma once
// CVstOutWaveDevice: the native sound engine's wave output, a fixed ring of ten buffers that blocks of
// float samples fill as 16-bit (or 8-bit) PCM. A buffer is free again only once the device has finished
// with it and it is unprepared; a block that finds no free buffer loses its remaining frames.

#include "playback/native/WaveDevice.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CVstOutWaveDevice : public COutWaveDevice
{
public:
    static constexpr int kBufferCount = 10;

    ~CVstOutWaveDevice() override;

    bool Open(const WAVEFORMATEX& format, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance,
              DWORD flags) override;
    // Buffers the device still holds are returned by a reset first: none is freed while queued.
    bool Close() override;
    void OnDone(WAVEHDR* buffer) override;

    // Converts `frames` samples of each of the two channels and queues them; false when a chunk found no
    // free buffer or could not be written (the rest of the block is dropped).
    bool WriteBlock(const float* const* channels, int frames);

    int GetBufferCount() const { return static_cast<int>(m_buffers.size()); }
    // Buffers written and not yet returned by the device.
    int GetBuffersInUse() const;

    // The sample as 16-bit PCM: [-1, 1] maps onto the full range, beyond clamps, NaN is silence.
    static int ToPcm16(float sample);

private:
    enum State : int { Free = 0, Queued = 1, Returned = 2 };
    struct Buffer
    {
        WAVEHDR header{};
        std::vector<char> data;
        // Queued: written to the device; Returned: finished but still prepared (its unprepare found the
        // lock busy), made free by the next writer that takes it.
        std::atomic<int> state{Free};
    };

    // The first buffer in address order that can be written, unprepared and marked queued; null when none.
    Buffer* takeBuffer();
    void freeBuffers();

    std::map<WAVEHDR*, std::unique_ptr<Buffer>> m_buffers;
    // Serialises preparing, writing and unpreparing.
    std::timed_mutex m_mutex;
};
