#pragma once
// CArticulationSet: the marks a chord bears and how they play, fifteen bytes copied whole. Bytes 0-6 are
// staccato, accent, soft accent, turn, tenuto, mordent and inverted mordent (negative above the chord,
// positive below); 7 the tremolo strokes; 8 the bowing; 9 the sforzato; 10-12 the staccato, tenuto and
// accent percentages (bit 7: leave the note as it is); 13 and 14 the ornament values.

#include <array>
#include <cstdint>

class CScoreReadStream;
class CScoreWriteStream;

class CArticulationSet
{
public:
    static constexpr int kSize = 15;
    // Bytes 0 to 6 place marks; their sign says the side.
    static constexpr int kMarkCount = 7;
    static constexpr int kStaccato = 0, kAccent = 1, kSoftAccent = 2, kTurn = 3, kTenuto = 4, kMordent = 5,
                         kInvertedMordent = 6, kTremolo = 7;
    static constexpr int kBowing = 8;
    static constexpr int kSforzato = 9;
    static constexpr int kStaccatoPercent = 10;
    static constexpr int kTenutoPercent = 11;
    static constexpr int kAccentPercent = 12;
    static constexpr int kOrnamentValue1 = 13, kOrnamentValue2 = 14;

    CArticulationSet();

    // The stored order puts the accent percentage before the other two; files older than 517 lack the
    // ornament values and older than 513 the sforzato.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    std::uint8_t Get(int index) const { return index >= 0 && index < kSize ? m_bytes[index] : 0; }
    void Set(int index, std::uint8_t value)
    {
        if (index >= 0 && index < kSize)
            m_bytes[index] = value;
    }
    // The fifteen bytes as the drawing reads them.
    const unsigned char* Bytes() const { return m_bytes.data(); }
    // Marks drawn above the chord (a negative mark byte, the bowing, the sforzato) or below it.
    bool HasMarkAbove() const;
    bool HasMarkBelow() const;
    bool operator==(const CArticulationSet&) const = default;

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};
