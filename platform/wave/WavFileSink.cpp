/*
 * Writes PCM audio to a WAV file through stdio. create() opens the file and puts down a 44-byte
 * header, write() appends whole frames behind it, and finish() returns to offset 0 to overwrite
 * the header with the real sizes. Once m_failed is set, write() refuses further data. The
 * destructor calls finish(), so a sink that is simply dropped still closes its file.
 */
#include "platform/wave/WavFileSink.h"

#include "platform/core/Log.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vl {
namespace {

constexpr size_t kHeaderBytes = 44;
// RIFF sizes are 32-bit: stop before the data would no longer fit.
constexpr ULONGLONG kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void put16(BYTE* p, unsigned v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void put32(BYTE* p, ULONGLONG v)
{
    put16(p, static_cast<unsigned>(v & 0xFFFF));
    put16(p + 2, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

// The size at offset 4 leaves out the first 8 bytes of the file, hence 36 + dataBytes: 1000 data
// bytes give 1036 in a file of 1044. put16 and put32 store the low byte first whatever the host's
// byte order.
void header(BYTE* h, const PcmFormat& f, ULONGLONG dataBytes)
{
    const BYTE tags[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::copy(std::begin(tags), std::end(tags), h);
    put32(h + 4, 36 + dataBytes);
    put32(h + 16, 16);
    put16(h + 20, 1); // PCM
    put16(h + 22, f.channels);
    put32(h + 24, f.rate);
    put32(h + 28, static_cast<ULONGLONG>(f.rate) * f.frameBytes());
    put16(h + 32, f.frameBytes());
    put16(h + 34, f.bits);
    const BYTE data[] = {'d', 'a', 't', 'a'};
    std::copy(std::begin(data), std::end(data), h + 36);
    put32(h + 40, dataBytes);
}

} // namespace

std::unique_ptr<WavFileSink> WavFileSink::create(const std::string& path, const PcmFormat& format)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        VL_LOG_WARNING("cannot create audio file %s", path.c_str());
        return nullptr;
    }
    BYTE h[kHeaderBytes];
    header(h, format, 0);
    auto sink = std::unique_ptr<WavFileSink>(new WavFileSink(file, format));
    sink->m_failed = std::fwrite(h, 1, sizeof h, file) != sizeof h;
    return sink;
}

WavFileSink::~WavFileSink()
{
    finish();
}

bool WavFileSink::write(const BYTE* data, size_t bytes)
{
    if (!m_file || m_failed)
        return false;
    // A trailing partial frame is cut off, so 1003 bytes with 4-byte frames store 1000 and later
    // frames stay aligned.
    bytes -= bytes % m_format.frameBytes();
    if (m_dataBytes + bytes > kMaxDataBytes) {
        VL_LOG_WARNING("audio file full: further audio is dropped");
        m_failed = true;
        return false;
    }
    if (bytes && std::fwrite(data, 1, bytes, m_file) != bytes) {
        m_failed = true;
        return false;
    }
    m_dataBytes += bytes;
    return true;
}

ULONGLONG WavFileSink::framesPlayed() const
{
    return m_dataBytes / m_format.frameBytes();
}

bool WavFileSink::finish()
{
    // A second call, such as the destructor's, finds no file and repeats the first result.
    if (!m_file)
        return !m_failed;
    BYTE h[kHeaderBytes];
    header(h, m_format, m_dataBytes);
    bool ok =
        !m_failed && std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, m_file) == sizeof h;
    // The close stands first in the expression so that it runs even after an earlier failure; its
    // result counts because it flushes buffered data.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    m_failed = !ok;
    return ok;
}

std::string defaultAudioFile(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-" + std::to_string(::getuid());
    ::mkdir(dir.c_str(), 0700);
    return dir + "/" + name;
}

} // namespace vl
