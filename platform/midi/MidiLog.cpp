/*
 * Records outgoing MIDI messages in a text file and plays such a file back as input. Each device
 * is added only if its environment variable names a file. On the output side, send writes a
 * message as soon as it arrives, timed from the opening of the sink. On the input side, opening
 * the device reads and checks the whole file, and the delivery thread then works through the
 * parsed lines against the port's start time.
 */
#include "platform/midi/MidiLog.h"

#include "platform/core/Log.h"
#include "platform/midi/MidiOut.h"
#include "platform/midi/ThreadedMidiInPort.h"
#include "platform/thread/Clock.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vl {
namespace {

// 64 MiB; a larger file is refused before any line is read.
constexpr std::streamoff kMaxReplayBytes = 64 << 20;

// Accepts a decimal time followed by exactly one short message. "1500 90 3C 64" gives timeUs 1500
// and length 3; "1500 90 3C" fails because status 90 needs three bytes. On failure `line` may be
// partly filled.
bool parseLine(const std::string& text, MidiLogLine& line)
{
    std::istringstream in(text);
    std::string token;
    // With at most 15 digits the time cannot overflow 64 bits, even when converted to nanoseconds.
    if (!(in >> token) || token.find_first_not_of("0123456789") != std::string::npos || token.size() > 15)
        return false;
    line.timeUs = std::strtoull(token.c_str(), nullptr, 10);
    line.length = 0;
    while (in >> token) {
        // The length test comes before the store below and keeps it inside the three bytes; two
        // hex digits cannot exceed a BYTE.
        if (line.length == 3 || token.size() > 2 ||
            token.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        line.bytes[line.length++] = static_cast<BYTE>(std::strtoul(token.c_str(), nullptr, 16));
    }
    if (line.length == 0 || line.length != midiMessageLength(line.bytes[0]))
        return false;
    // After the status byte only data bytes may follow, and those have the top bit clear.
    for (unsigned i = 1; i < line.length; ++i) {
        if (line.bytes[i] >= 0x80)
            return false;
    }
    return true;
}

// Replays a log; each start plays it from the beginning.
class MidiReplaySource : public ThreadedMidiInPort
{
public:
    explicit MidiReplaySource(std::vector<MidiLogLine> lines) : m_lines(std::move(lines)) {}

private:
    void deliver(MidiReceiver& receiver) override
    {
        for (const MidiLogLine& line : m_lines) {
            // Each time is taken from the start, not from the previous message, so small delays do
            // not add up. A true result ends the replay.
            if (sleepUntil(startTime() + std::chrono::microseconds(line.timeUs)))
                return;
            // For "1500 90 3C 64" the message is 0x643C90 and the stamp is 1, as the division
            // drops the part below a millisecond.
            const DWORD message = line.bytes[0] | (line.length > 1 ? line.bytes[1] << 8 : 0) |
                                  (line.length > 2 ? line.bytes[2] << 16 : 0);
            receiver.receive(message, static_cast<DWORD>(line.timeUs / 1000));
        }
    }

    const std::vector<MidiLogLine> m_lines;
};

// A variable that is set but empty counts as not set.
const char* envPath(const char* name)
{
    const char* path = std::getenv(name);
    return path && *path ? path : nullptr;
}

} // namespace

// Appends to `lines` without clearing it. `skipped` is written only on success, and blank lines
// and those starting with # are not counted in it.
bool readMidiLog(const std::string& path, std::vector<MidiLogLine>& lines, size_t* skipped)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // The file was opened at its end, so the position is its size; the seek below returns to the
    // beginning.
    if (in.tellg() > kMaxReplayBytes) {
        VL_LOG_WARNING("MIDI replay file %s is too large", path.c_str());
        return false;
    }
    in.seekg(0);
    size_t bad = 0;
    std::string text;
    while (std::getline(in, text)) {
        if (text.find_first_not_of(" \t\r") == std::string::npos ||
            text[text.find_first_not_of(" \t")] == '#')
            continue;
        MidiLogLine line;
        if (parseLine(text, line))
            lines.push_back(line);
        else
            ++bad;
    }
    if (bad)
        VL_LOG_WARNING("MIDI replay file %s: %zu lines skipped", path.c_str(), bad);
    if (skipped)
        *skipped = bad;
    return true;
}

MidiLogSink::MidiLogSink(std::FILE* file) : m_file(file), m_openNs(monotonicNanoseconds()) {}

MidiLogSink::~MidiLogSink()
{
    std::fclose(m_file);
}

MMRESULT MidiLogSink::open(const std::string& path, std::unique_ptr<MidiOutPort>& port)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        VL_LOG_WARNING("cannot create MIDI log %s", path.c_str());
        return MMSYSERR_ERROR;
    }
    // The constructor is private, which rules out make_unique here.
    port.reset(new MidiLogSink(file));
    return MMSYSERR_NOERROR;
}

MMRESULT MidiLogSink::send(const BYTE* bytes, unsigned length)
{
    std::fprintf(m_file, "%llu", static_cast<unsigned long long>((monotonicNanoseconds() - m_openNs) / 1000));
    for (unsigned i = 0; i < length; ++i)
        std::fprintf(m_file, " %02X", bytes[i]);
    std::fputc('\n', m_file);
    return MMSYSERR_NOERROR;
}

void addMidiLogDevices(std::vector<MidiOutDevice>& outputs)
{
    const char* path = envPath("VELMORA_MIDI_OUT_LOG");
    if (!path)
        return;
    MidiOutDevice d;
    d.key = "log";
    d.name = "Velmora MIDI log";
    d.technology = MOD_MIDIPORT;
    // Opening creates the file anew, so a second open would wipe the log of the first; midiOutOpen
    // refuses it with MMSYSERR_ALLOCATED.
    d.exclusive = true;
    d.open = [file = std::string(path)](std::unique_ptr<MidiOutPort>& port) {
        return MidiLogSink::open(file, port);
    };
    outputs.push_back(std::move(d));
}

void addMidiLogDevices(std::vector<MidiInDevice>& inputs)
{
    const char* path = envPath("VELMORA_MIDI_IN_REPLAY");
    if (!path)
        return;
    MidiInDevice d;
    d.key = "replay";
    d.name = "Velmora MIDI replay";
    // The file is read at each open, so a changed file takes effect without a new device list.
    d.open = [file = std::string(path)](std::shared_ptr<MidiInPort>& port) {
        std::vector<MidiLogLine> lines;
        if (!readMidiLog(file, lines)) {
            VL_LOG_WARNING("cannot read MIDI replay file %s", file.c_str());
            return MMSYSERR_ERROR;
        }
        port = std::make_shared<MidiReplaySource>(std::move(lines));
        return MMSYSERR_NOERROR;
    };
    inputs.push_back(std::move(d));
}

} // namespace vl
