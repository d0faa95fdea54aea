#pragma once
// CGuitarChunkData: the chord record of guitar chord symbols, a plain value copied as a whole: the name
// (root, bass, tonality, extension, augmentation) and the fret diagram (its size byte, its position byte
// and one 16-bit entry per string). Read and Write are the exchange form of the chord library and the
// interchange formats; the score file writes the same fields inside the chord's record.

#include <array>
#include <cstdint>

class CScoreReadStream;
class CScoreWriteStream;

class CGuitarChunkData
{
public:
    static constexpr int kMaxStrings = 16;
    static constexpr int kTonalityWidth = 4;
    static constexpr int kExtensionWidth = 6;
    static constexpr int kAugmentationWidth = 10;
    // Bits of a note byte (root and bass).
    enum : std::uint8_t {
        kLetterMask = 0x3F,
        kSharp = 0x40,
        kFlat = 0x80,
    };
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

    // Root, bass, the three counted texts (always their whole width), size, position and the entries of
    // the diagram's strings. Texts longer than their field are cut and always terminated.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    bool operator==(const CGuitarChunkData& other) const = default;

    std::uint8_t root = 0;
    std::uint8_t bass = 0;
    std::array<char, kTonalityWidth> tonality{};
    std::array<char, kExtensionWidth> extension{};
    std::array<char, kAugmentationWidth> augmentation{};
    std::uint8_t diagramSize = 0;
    std::uint8_t position = 0;
    std::array<std::uint16_t, kMaxStrings> strings{};
};
