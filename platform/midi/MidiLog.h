#pragma once
// Test devices that make MIDI traffic visible and repeatable. The log output (enabled by
// VELMORA_MIDI_OUT_LOG=<file>) writes one line per message: the microseconds since the device was
// opened, then the message bytes in hexadecimal, e.g. "1500 90 3C 64". The replay input (enabled by
// VELMORA_MIDI_IN_REPLAY=<file>) reads such a file and delivers each message at its time after
// midiInStart, with that time in milliseconds as its stamp.

#include "platform/midi/MidiPorts.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace vl {

class MidiLogSink : public MidiOutPort
{
public:
    static MMRESULT open(const std::string& path, std::unique_ptr<MidiOutPort>& port);
    ~MidiLogSink() override;
    MMRESULT send(const BYTE* bytes, unsigned length) override;

private:
    MidiLogSink(std::FILE* file);
    std::FILE* m_file;
    ULONGLONG m_openNs;
};

struct MidiLogLine
{
    ULONGLONG timeUs = 0;
    BYTE bytes[3] = {};
    unsigned length = 0;
};

// Reads a log; lines that do not hold one whole short message are skipped and counted.
bool readMidiLog(const std::string& path, std::vector<MidiLogLine>& lines, size_t* skipped = nullptr);

} // namespace vl
