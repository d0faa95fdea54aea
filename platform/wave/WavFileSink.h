#pragma once
// A PCM sink that writes a RIFF WAVE file: the header is written with zero sizes first and completed
// by finish(), so an interrupted run leaves a file that players still open.

#include "platform/wave/PcmSink.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace vl {

class WavFileSink : public PcmSink
{
public:
    // Null when the file cannot be created.
    static std::unique_ptr<WavFileSink> create(const std::string& path, const PcmFormat& format);
    ~WavFileSink() override;

    bool write(const BYTE* data, size_t bytes) override;
    ULONGLONG framesPlayed() const override;
    bool paced() const override { return false; }
    bool finish() override;

private:
    WavFileSink(std::FILE* file, const PcmFormat& format) : m_file(file), m_format(format) {}
    std::FILE* m_file;
    PcmFormat m_format;
    std::atomic<ULONGLONG> m_dataBytes{0}; // changed by the writing thread, read by any
    bool m_failed = false;
};

// Where audio files go when no path is given: the user's temporary folder.
std::string defaultAudioFile(const char* name);

} // namespace vl
