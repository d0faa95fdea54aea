#pragma once
// CNiffChordName: a chord symbol's text as NIFF writers store it ("Bbmaj7/D", "C@9sus" with '@' for a
// flat), split into the chord record's root, quality, extension, alteration and bass.

#include <cstdint>
#include <string>

class CNiffChordName
{
public:
    explicit CNiffChordName(const std::string& text);

    // Letters 1 (C) to 7 (B), plus 64 for a sharp or 128 for a flat; 0 without a letter.
    std::uint8_t root = 0;
    std::uint8_t bass = 0;
    std::string quality;
    std::string extension;
    std::string alteration;

private:
    static std::uint8_t takeRoot(std::string& text);
};
