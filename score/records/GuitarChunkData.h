#pragma once
// CGuitarChunkData: the chord record of guitar chord symbols, a plain value copied as a whole. Here the
// fret diagram: its size byte, its position byte and one 16-bit entry per string.

#include <array>
#include <cstdint>

class CGuitarChunkData
{
public:
    static constexpr int kMaxStrings = 16;
    // Bits of a string entry.
    enum : std::uint16_t {
        kFretMask = 0x000F,
        kMarkMask = 0x0030,
        kMarkPlayed = 0x0010, // a dot at the fret row, or an open-string circle at row 0
        kMarkMuted = 0x0020,
        kBarreStart = 0x0080,
        kBarreFretShift = 8,
        kBarreEndShift = 12,
    };

    // Every field 0.
    CGuitarChunkData() = default;

    // High nibble: strings; low nibble: fret rows shown.
    int GetStringCount() const { return diagramSize >> 4; }
    int GetFretCount() const { return diagramSize & 0x0F; }
    // The fret of the diagram's top row (1 is the nut).
    int GetFirstFret() const { return position & 0x0F; }

    bool operator==(const CGuitarChunkData& other) const = default;

    std::uint8_t diagramSize = 0;
    std::uint8_t position = 0;
    std::array<std::uint16_t, kMaxStrings> strings{};
};
