/*
 * Plays one WAV file at a time through the wave-out calls. PlaySound stops the previous sound,
 * resolves the new one to a path, reads the whole file into memory and queues it as a single
 * buffer. The device, header and samples live in one shared Player guarded by its mutex, because
 * the device goes on using them after an asynchronous call returns.
 */
#include "platform/wave/PlaySound.h"

#include "platform/dl/Module.h"
#include "platform/wave/WaveOut.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Short cues only: anything longer is not a sound the program plays this way.
constexpr std::streamoff kMaxWaveBytes = 8 << 20;

struct Player
{
    std::mutex mutex;
    HWAVEOUT device = nullptr;
    WAVEHDR header{};
    // The samples that header.lpData points into; must not change while the device holds the
    // header.
    std::string pcm;
};

Player& player()
{
    static Player p;
    return p;
}

// The caller holds the mutex. Order matters: the reset makes the device give the buffer back, and
// only then can the header be unprepared, the device closed and the samples released.
void stopLocked(Player& p)
{
    if (!p.device)
        return;
    waveOutReset(p.device);
    waveOutUnprepareHeader(p.device, &p.header, sizeof p.header);
    waveOutClose(p.device);
    p.device = nullptr;
    p.pcm.clear();
}

std::uint32_t le32(const char* b)
{
    // Going through unsigned char prevents sign extension: a byte of 0x80 would otherwise set all
    // the higher bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24;
}

// The PCM format and samples of a RIFF WAVE file; false for anything else.
bool readWave(const std::string& path, WAVEFORMATEX& format, std::string& pcm)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 12 || size > kMaxWaveBytes)
        return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size))
        return false;
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    bool haveFormat = false;
    // Walks the chunks, each an 4-byte tag, a 4-byte length and a body. With a 16-byte format
    // chunk at 12, its body starts at 20 and the next chunk is at 36.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::uint32_t length = le32(&bytes[at + 4]);
        const size_t body = at + 8;
        // Compared by subtraction, which cannot wrap because the loop condition ensures body is
        // within the file.
        if (length > bytes.size() - body)
            return false;
        if (bytes.compare(at, 4, "fmt ") == 0 && length >= 16) {
            // Only the 16 bytes common to PCM formats are taken; any extension is ignored, hence
            // the zero cbSize.
            std::memcpy(&format, &bytes[body], 16);
            format.cbSize = 0;
            haveFormat = true;
        } else if (bytes.compare(at, 4, "data") == 0 && haveFormat) {
            pcm = bytes.substr(body, length);
            return !pcm.empty();
        }
        // Chunks are padded to even length, so a 5-byte body advances by 6.
        at = body + length + (length & 1);
    }
    return false;
}

std::string soundPath(LPCTSTR sound, DWORD flags)
{
    const auto number = reinterpret_cast<std::uintptr_t>(sound);
    // SND_RESOURCE has two bits set, one of them shared with SND_MEMORY, so the whole mask must
    // match. Number 129 gives "/resources/sounds/129.wav" under the program folder.
    if ((flags & SND_RESOURCE) == SND_RESOURCE && number <= 0xFFFF)
        return vl::programFolder() + "/resources/sounds/" + std::to_string(number) + ".wav";
    if (flags & SND_FILENAME)
        return sound;
    return {};
}

} // namespace

BOOL PlaySound(LPCTSTR sound, HMODULE, DWORD flags)
{
    Player& p = player();
    std::unique_lock lock(p.mutex);
    // Done before the new sound is looked at, so the old one stops even if the new one cannot be
    // played.
    stopLocked(p);
    if (!sound)
        return TRUE;
    WAVEFORMATEX format{};
    std::string pcm;
    const std::string path = soundPath(sound, flags);
    if (path.empty() || !readWave(path, format, pcm) ||
        waveOutOpen(&p.device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        p.device = nullptr;
        return FALSE;
    }
    p.pcm = std::move(pcm);
    p.header = WAVEHDR{};
    // Taken after the move, since moving a short string can change the address of its data.
    p.header.lpData = p.pcm.data();
    p.header.dwBufferLength = static_cast<DWORD>(p.pcm.size());
    if (waveOutPrepareHeader(p.device, &p.header, sizeof p.header) != MMSYSERR_NOERROR ||
        waveOutWrite(p.device, &p.header, sizeof p.header) != MMSYSERR_NOERROR) {
        stopLocked(p);
        return FALSE;
    }
    // The device stays open after an asynchronous sound until the next call stops it.
    if (flags & SND_ASYNC)
        return TRUE;
    // The mutex stays held while waiting, so a PlaySound call from another thread blocks until
    // this sound has finished.
    while (!(__atomic_load_n(&p.header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stopLocked(p);
    return TRUE;
}
