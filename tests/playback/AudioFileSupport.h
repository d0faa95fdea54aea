#pragma once
// What a test hears in a WAV file the program's synthesizer wrote.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vl::test {

struct Wave
{
    unsigned rate = 0, channels = 0;
    std::vector<std::int16_t> samples;
};

// A 16-bit WAV file's format and samples; empty when it cannot be read.
inline Wave readWave(const std::string& path)
{
    Wave w;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return w;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (bytes.size() < 44)
        return w;
    w.channels = bytes[22] | bytes[23] << 8;
    w.rate = bytes[24] | bytes[25] << 8 | bytes[26] << 16 | unsigned(bytes[27]) << 24;
    w.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(w.samples.data(), bytes.data() + 44, w.samples.size() * 2);
    return w;
}

// Root mean square over [from, to) seconds of every channel, full scale 1.
inline double rms(const Wave& w, double from, double to)
{
    if (w.rate == 0 || w.channels == 0)
        return 0;
    const size_t a = size_t(std::max(from, 0.0) * w.rate) * w.channels;
    const size_t b = std::min(size_t(std::max(to, 0.0) * w.rate) * w.channels, w.samples.size());
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(w.samples[i]) * w.samples[i];
    return b > a ? std::sqrt(sum / double(b - a)) / 32768.0 : 0;
}

// The loudest 50 ms of a WAV file as root mean square, full scale 1.
inline double loudest(const std::string& path)
{
    const Wave w = readWave(path);
    double best = 0;
    for (double at = 0; w.rate && at < double(w.samples.size()) / w.channels / w.rate; at += 0.05)
        best = std::max(best, rms(w, at, at + 0.05));
    return best;
}

} // namespace vl::test
