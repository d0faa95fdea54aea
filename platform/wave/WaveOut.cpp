/*
 * Plays caller-owned buffers through a PcmSink, one thread per open device. waveOutOpen picks a
 * device, opens its sink, starts the thread and registers the stream under a handle; the other
 * calls look the stream up by that handle. waveOutWrite queues a prepared header, and threadMain
 * writes it to the sink, marks it done and calls back. The queue, the reset state and the stop
 * flag are guarded by m_mutex, while header flags are accessed atomically because callers may poll
 * them without it. A header must be prepared before it is written, and the queue must be empty
 * before waveOutClose succeeds.
 */
#include "platform/wave/WaveOut.h"

#include "platform/core/Log.h"
#include "platform/mmtimer/MmHandles.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"
#include "platform/wave/AlsaPcmSink.h"
#include "platform/wave/AlsaSupport.h"
#include "platform/wave/WavFileSink.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace vl {
namespace {

constexpr unsigned kAlsaLatencyUs = 50000;
constexpr DWORD kAllFormats = 0x000FFFFFu; // 8 and 16 bit, mono and stereo, 11 to 96 kHz

struct WaveDevice
{
    std::string pcm; // empty for the file device
    std::string name;
};

// The file device comes last, after the cards: resolveDevice relies on that position, and a list
// of one means there is no card.
std::vector<WaveDevice> waveDevices()
{
    std::vector<WaveDevice> devices;
    for (const auto& d : alsaPcmDevices())
        devices.push_back({d.pcm, d.name});
    devices.push_back({"", "Velmora WAV file"});
    return devices;
}

std::string waveFilePath()
{
    const char* path = std::getenv("VELMORA_WAVE_FILE");
    return path && *path ? path : defaultAudioFile("wave-out.wav");
}

// Acquire here pairs with the release in storeFlags: a caller that sees WHDR_DONE also sees what
// the device thread did before setting it.
DWORD loadFlags(const WAVEHDR* h)
{
    return __atomic_load_n(&h->dwFlags, __ATOMIC_ACQUIRE);
}
void storeFlags(WAVEHDR* h, DWORD flags)
{
    __atomic_store_n(&h->dwFlags, flags, __ATOMIC_RELEASE);
}
// Both bits change in one store, so a polling caller cannot catch the header neither queued nor
// done. WHDR_PREPARED is kept: 0x12 becomes 0x03.
void markDone(WAVEHDR* h)
{
    storeFlags(h, (loadFlags(h) & ~WHDR_INQUEUE) | WHDR_DONE);
}

// One open device: a queue of written headers that the device thread plays in order.
class WaveStream
{
public:
    WaveStream(std::unique_ptr<PcmSink> sink, const WAVEFORMATEX& format, std::string deviceName,
               LPWAVEOUTCALLBACK callback, DWORD_PTR instance)
        : m_sink(std::move(sink)), m_format(format), m_deviceName(std::move(deviceName)),
          m_callback(callback), m_instance(instance)
    {
    }
    // Runs when the last shared_ptr goes, which may be on the device thread itself, so it only
    // closes the thread's handle and does not wait.
    ~WaveStream()
    {
        if (m_thread)
            CloseHandle(m_thread);
    }

    static DWORD threadMain(LPVOID parameter);
    // Call this without m_mutex held: the callback may call waveOutWrite or waveOutReset, which
    // lock that same non-recursive mutex.
    void notify(UINT message, DWORD_PTR param1)
    {
        if (m_callback)
            m_callback(reinterpret_cast<HWAVEOUT>(m_handle), message, m_instance, param1, 0);
    }
    // True inside a done callback made by threadMain; waveOutClose and waveOutReset then must not
    // wait for this thread, as it would be waiting for itself.
    bool onDeviceThread() const { return m_threadId == GetCurrentThreadId(); }

    std::unique_ptr<PcmSink> m_sink;
    WAVEFORMATEX m_format;
    std::string m_deviceName; // the file device is open at most once
    UINT m_deviceId = 0;
    LPWAVEOUTCALLBACK m_callback;
    DWORD_PTR m_instance;
    UINT_PTR m_handle = 0;
    HANDLE m_thread = nullptr;
    std::atomic<DWORD> m_threadId{0};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Signalled when the device thread has served a drop request; waveOutReset waits on it.
    std::condition_variable m_idle;
    std::deque<WAVEHDR*> m_queue;
    ULONGLONG m_generation = 0; // counts resets: a header written before one is no longer ours
    bool m_dropRequested = false;
    bool m_stopping = false;
    // The sink's frame count at the last reset, subtracted to give the position.
    ULONGLONG m_positionBase = 0;
};

// Allocated once and not deleted, so the table is still there for threads that run during static
// destruction.
MmHandles<WaveStream>& streams()
{
    static auto* s = new MmHandles<WaveStream>;
    return *s;
}

// Takes over the heap-allocated shared_ptr made by waveOutOpen. The local copy keeps the stream
// alive until the thread ends, even when waveOutClose has already removed it from the table.
DWORD WaveStream::threadMain(LPVOID parameter)
{
    auto* owned = static_cast<std::shared_ptr<WaveStream>*>(parameter);
    std::shared_ptr<WaveStream> self = std::move(*owned);
    delete owned;
    WaveStream& s = *self;
    s.m_threadId = GetCurrentThreadId();
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); // best effort: keeps the card fed
    const size_t frameBytes = s.m_format.nBlockAlign;
    bool reported = false;

    std::unique_lock lock(s.m_mutex);
    for (;;) {
        s.m_wake.wait(lock, [&] { return s.m_stopping || s.m_dropRequested || !s.m_queue.empty(); });
        // A drop is served before the stop flag and the queue are looked at, because waveOutReset
        // is blocked until m_dropRequested is cleared.
        if (s.m_dropRequested) {
            s.m_sink->drop();
            s.m_dropRequested = false;
            s.m_idle.notify_all();
            continue;
        }
        if (s.m_stopping)
            break;
        // The header stays at the front of the queue while it is written, so waveOutClose still
        // answers WAVERR_STILLPLAYING. The lock is released for the write so that other calls, a
        // reset among them, need not wait for the sink.
        WAVEHDR* header = s.m_queue.front();
        const ULONGLONG generation = s.m_generation;
        lock.unlock();
        const size_t bytes = header->dwBufferLength - header->dwBufferLength % frameBytes;
        const bool written = s.m_sink->write(reinterpret_cast<const BYTE*>(header->lpData), bytes);
        lock.lock();
        // After a reset the queue was swapped away, so its front is no longer this header; popping
        // here would remove a newer one or touch an empty queue.
        if (generation != s.m_generation)
            continue; // a reset has returned this header already
        // A failed write still returns its header as done, so the caller's buffers keep
        // circulating; the warning appears once per stream.
        if (!written && !reported) {
            VL_LOG_WARNING("wave output to %s failed; the audio is dropped", s.m_deviceName.c_str());
            reported = true;
        }
        // Popped and marked before the callback, which may then unprepare the header, write it
        // again or close the device. Each of these would be refused while the header counted as
        // queued.
        s.m_queue.pop_front();
        markDone(header);
        lock.unlock();
        s.notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
        lock.lock();
    }
    lock.unlock();
    // Runs without the lock once the stop flag is seen. waveOutClose waits for the thread, so a
    // WAV file is complete when it returns, except when it is called from the done callback.
    if (!s.m_sink->finish())
        VL_LOG_WARNING("wave output to %s did not finish cleanly", s.m_deviceName.c_str());
    return 0;
}

// The block size must agree with the other fields: 2 channels of 16 bits give 4. This also keeps
// nBlockAlign and nSamplesPerSec above zero for the divisions in threadMain and
// waveOutGetPosition. nAvgBytesPerSec is not checked.
bool validFormat(const WAVEFORMATEX& f)
{
    const bool bitsOk =
        f.wBitsPerSample == 8 || f.wBitsPerSample == 16 || f.wBitsPerSample == 24 || f.wBitsPerSample == 32;
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels >= 1 && f.nChannels <= 8 && bitsOk &&
           f.nSamplesPerSec >= 1000 && f.nSamplesPerSec <= 384000 &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// The device a number (or the mapper) stands for; -1 when there is none.
int resolveDevice(UINT deviceId, const std::vector<WaveDevice>& devices)
{
    // With two cards the list has three entries: the mapper gives 0, or 2 when VELMORA_WAVE_FILE
    // is set and not empty. With no card, the file device is entry 0.
    if (deviceId == WAVE_MAPPER) {
        const char* file = std::getenv("VELMORA_WAVE_FILE");
        const bool toFile = (file && *file) || devices.size() == 1;
        return toFile ? static_cast<int>(devices.size()) - 1 : 0;
    }
    return deviceId < devices.size() ? static_cast<int>(deviceId) : -1;
}

// Clearing the structure first matters for the name: strncpy copies at most MAXPNAMELEN - 1
// characters, and the last one stays zero as the terminator.
void fillCaps(const WaveDevice& device, WAVEOUTCAPSA& caps)
{
    caps = WAVEOUTCAPSA{};
    caps.vDriverVersion = 0x0100;
    std::strncpy(caps.szPname, device.name.c_str(), MAXPNAMELEN - 1);
    caps.dwFormats = kAllFormats;
    caps.wChannels = 2;
    caps.dwSupport = WAVECAPS_SAMPLEACCURATE;
}

const char* errorText(MMRESULT error)
{
    static const struct
    {
        MMRESULT code;
        const char* text;
    } kTexts[] = {
        {MMSYSERR_NOERROR, "The command completed successfully."},
        {MMSYSERR_ERROR, "An unspecified error occurred."},
        {MMSYSERR_BADDEVICEID, "The device number is out of range."},
        {MMSYSERR_NOTENABLED, "The driver is not enabled."},
        {MMSYSERR_ALLOCATED, "The device is already in use."},
        {MMSYSERR_INVALHANDLE, "The device handle is not valid."},
        {MMSYSERR_NODRIVER, "No device driver is present."},
        {MMSYSERR_NOMEM, "Not enough memory."},
        {MMSYSERR_NOTSUPPORTED, "The function is not supported."},
        {MMSYSERR_BADERRNUM, "The error number is out of range."},
        {MMSYSERR_INVALFLAG, "An invalid flag was passed."},
        {MMSYSERR_INVALPARAM, "An invalid parameter was passed."},
        {WAVERR_BADFORMAT, "The wave format is not supported."},
        {WAVERR_STILLPLAYING, "The device is still playing."},
        {WAVERR_UNPREPARED, "The header is not prepared."},
    };
    for (const auto& t : kTexts) {
        if (t.code == error)
            return t.text;
    }
    return nullptr;
}

std::shared_ptr<WaveStream> streamOf(HWAVEOUT device)
{
    return streams().find(reinterpret_cast<UINT_PTR>(device));
}

} // namespace
} // namespace vl

UINT waveOutGetNumDevs()
{
    return static_cast<UINT>(vl::waveDevices().size());
}

MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    const auto devices = vl::waveDevices();
    vl::WaveDevice device;
    // Values from kFirstMmHandle up are taken as open handles. WAVE_MAPPER is excluded by name so
    // that it reaches resolveDevice.
    if (deviceId >= vl::kFirstMmHandle && deviceId != WAVE_MAPPER) {
        auto stream = vl::streams().find(deviceId);
        if (!stream)
            return MMSYSERR_INVALHANDLE;
        device.name = stream->m_deviceName;
    } else {
        const int index = vl::resolveDevice(static_cast<UINT>(deviceId), devices);
        if (index < 0)
            return MMSYSERR_BADDEVICEID;
        device = devices[static_cast<size_t>(index)];
    }
    WAVEOUTCAPSA full;
    vl::fillCaps(device, full);
    // Copies no more than the caller's size, so a caller with a shorter structure gets the leading
    // fields only.
    std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

// The checks run from arguments to device to format, and a query stops after them without opening
// a sink or needing a place for the handle. For a real open, *device is nulled first, so a failed
// call leaves no stale handle behind.
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
    if (device && !query)
        *device = nullptr;
    if ((!device && !query) || !format)
        return MMSYSERR_INVALPARAM;
    const DWORD kind = flags & CALLBACK_TYPEMASK;
    if (kind != CALLBACK_NULL && kind != CALLBACK_FUNCTION)
        return MMSYSERR_INVALFLAG;
    const auto devices = vl::waveDevices();
    const int index = vl::resolveDevice(deviceId, devices);
    if (index < 0)
        return MMSYSERR_BADDEVICEID;
    if (!vl::validFormat(*format))
        return WAVERR_BADFORMAT;
    if (query)
        return MMSYSERR_NOERROR;

    const vl::WaveDevice& chosen = devices[static_cast<size_t>(index)];
    const vl::PcmFormat pcm{format->nChannels, format->nSamplesPerSec, format->wBitsPerSample};
    try {
        std::unique_ptr<vl::PcmSink> sink;
        // An empty pcm marks the file device. A second stream would open the same path with "wb"
        // and truncate the file that the first is still writing.
        if (chosen.pcm.empty()) {
            if (vl::streams().any([&](const vl::WaveStream& s) { return s.m_deviceName == chosen.name; }))
                return MMSYSERR_ALLOCATED;
            sink = vl::WavFileSink::create(vl::waveFilePath(), pcm);
        } else {
            // Tells a card that is in use (MMSYSERR_ALLOCATED) from any other failure, which
            // leaves sink null and becomes MMSYSERR_ERROR.
            bool busy = false;
            sink = vl::AlsaPcmSink::open(chosen.pcm, pcm, vl::kAlsaLatencyUs, &busy);
            if (busy)
                return MMSYSERR_ALLOCATED;
        }
        if (!sink)
            return MMSYSERR_ERROR;
        auto stream = std::make_shared<vl::WaveStream>(
            std::move(sink), *format, chosen.name,
            kind == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVEOUTCALLBACK>(callback) : nullptr, instance);
        // The thread gets its own reference. It deletes this object itself once started; if
        // CreateThread fails, the object is still ours to delete.
        auto* parameter = new std::shared_ptr<vl::WaveStream>(stream);
        stream->m_thread = CreateThread(nullptr, 0, vl::WaveStream::threadMain, parameter, 0, nullptr);
        if (!stream->m_thread) {
            delete parameter;
            return MMSYSERR_NOMEM;
        }
        // The thread is already running here but only waits on an empty queue: no header can
        // arrive before add() has registered the stream, so both fields are set before its
        // callbacks need them.
        stream->m_deviceId = static_cast<UINT>(index);
        stream->m_handle = vl::streams().add(stream);
        *device = reinterpret_cast<HWAVEOUT>(stream->m_handle);
        // Sent after *device is filled in, so the callback can already use the handle.
        stream->notify(WOM_OPEN, 0);
        return MMSYSERR_NOERROR;
    } catch (const std::bad_alloc&) {
        return MMSYSERR_NOMEM;
    }
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    auto stream = vl::streamOf(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    {
        // The empty check and the stop flag share one lock with waveOutWrite, so no header can
        // slip in between and be left unplayed.
        std::lock_guard lock(stream->m_mutex);
        if (!stream->m_queue.empty())
            return WAVERR_STILLPLAYING;
        stream->m_stopping = true;
    }
    // Removed before the wait, so new calls with this handle fail while the thread winds down.
    vl::streams().remove(stream->m_handle);
    stream->m_wake.notify_all();
    // From the done callback the thread cannot be waited for; it ends when the callback returns.
    if (!stream->onDeviceThread())
        WaitForSingleObject(stream->m_thread, INFINITE);
    // The last callback of the stream; the stream itself is kept alive by the local shared_ptr
    // although the table no longer holds it.
    stream->notify(WOM_CLOSE, 0);
    return MMSYSERR_NOERROR;
}

// Only sets WHDR_PREPARED; the buffer is neither copied nor locked. Preparing a header twice is
// harmless, but a queued one is refused because its flags belong to the device thread until it is
// done.
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (!vl::streamOf(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR) || !header->lpData)
        return MMSYSERR_INVALPARAM;
    const DWORD flags = vl::loadFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    vl::storeFlags(header, flags | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    if (!vl::streamOf(device))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    const DWORD flags = vl::loadFlags(header);
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    vl::storeFlags(header, flags & ~WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

// Only the pointer is queued, so the header and its data must stay valid and unchanged until
// WHDR_DONE is set.
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size)
{
    auto stream = vl::streamOf(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    const DWORD flags = vl::loadFlags(header);
    if (!(flags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    {
        std::lock_guard lock(stream->m_mutex);
        // The stream may have been looked up just before waveOutClose removed it; the thread would
        // then never play this header.
        if (stream->m_stopping)
            return MMSYSERR_INVALHANDLE;
        // The flags are set before the mutex is released. Otherwise the device thread could mark
        // the header done first and this store would turn it back to queued.
        vl::storeFlags(header, (flags & ~WHDR_DONE) | WHDR_INQUEUE);
        stream->m_queue.push_back(header);
    }
    stream->m_wake.notify_all();
    return MMSYSERR_NOERROR;
}

// Takes the whole queue at once, lets the sink drop what it holds, then returns the headers in
// their order. The callbacks here run on the calling thread, not on the device thread.
MMRESULT waveOutReset(HWAVEOUT device)
{
    auto stream = vl::streamOf(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    std::deque<WAVEHDR*> returned;
    {
        std::unique_lock lock(stream->m_mutex);
        ++stream->m_generation;
        returned.swap(stream->m_queue);
        if (stream->onDeviceThread()) {
            stream->m_sink->drop(); // inside the done callback: nothing is being written
        } else {
            // The device thread may be inside write(), so the sink is interrupted and the drop
            // left to that thread. Waiting releases the mutex, which the thread needs to serve the
            // request. The headers are marked done only afterwards, when their data is no longer
            // being read.
            stream->m_dropRequested = true;
            stream->m_sink->interrupt();
            stream->m_wake.notify_all();
            stream->m_idle.wait(lock, [&] { return !stream->m_dropRequested; });
        }
        for (WAVEHDR* h : returned)
            vl::markDone(h);
        // The sink's count need not restart: after 88200 frames WavFileSink still reports 88200,
        // so that becomes the base and the position reads 0.
        stream->m_positionBase = stream->m_sink->framesPlayed();
    }
    // Done outside the lock and over the local deque, so a callback may queue headers again
    // without disturbing this loop.
    for (WAVEHDR* h : returned)
        stream->notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size)
{
    auto stream = vl::streamOf(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!time || size < sizeof(MMTIME))
        return MMSYSERR_INVALPARAM;
    ULONGLONG frames;
    {
        std::lock_guard lock(stream->m_mutex);
        const ULONGLONG played = stream->m_sink->framesPlayed();
        // Yields 0 rather than wrapping round if the sink reports fewer frames than the base.
        frames = played > stream->m_positionBase ? played - stream->m_positionBase : 0;
    }
    // The product is formed in 64 bits before the division: 66150 frames at 44100 Hz give 1500 ms.
    // The result is then cut to 32 bits, so byte positions wrap at 4 GiB, which is 1073741824
    // frames of 4 bytes.
    switch (time->wType) {
    case TIME_SAMPLES:
        time->u.sample = static_cast<DWORD>(frames);
        break;
    case TIME_MS:
        time->u.ms = static_cast<DWORD>(frames * 1000 / stream->m_format.nSamplesPerSec);
        break;
    default:
        // The type is rewritten to tell the caller which unit it got, so wType must be read again
        // after the call.
        time->wType = TIME_BYTES;
        time->u.cb = static_cast<DWORD>(frames * stream->m_format.nBlockAlign);
        break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetID(HWAVEOUT device, UINT* deviceId)
{
    auto stream = vl::streamOf(device);
    if (!stream)
        return MMSYSERR_INVALHANDLE;
    if (!deviceId)
        return MMSYSERR_INVALPARAM;
    *deviceId = stream->m_deviceId;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutMessage(HWAVEOUT device, UINT, DWORD_PTR, DWORD_PTR)
{
    return vl::streamOf(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size)
{
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    const char* message = vl::errorText(error);
    if (!message) {
        text[0] = 0;
        return MMSYSERR_BADERRNUM;
    }
    // strncpy does not terminate a text that it cuts, so the last byte is set by hand: size 5
    // gives "The " and a zero.
    std::strncpy(text, message, size - 1);
    text[size - 1] = 0;
    return MMSYSERR_NOERROR;
}
