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
    static constexpr int kStaccatoPercent = 10;
    static constexpr int kTenutoPercent = 11;
    static constexpr int kAccentPercent = 12;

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
    bool operator==(const CArticulationSet&) const = default;

private:
    std::array<std::uint8_t, kSize> m_bytes{};
};
