#pragma once
// The palette state of one score document: which tools are checked, the custom values, where each tool
// box and fly-out bar floats, and the mode word. It follows the user from document to document and is
// stored in score files.

#include "platform/core/Types.h"

#include <array>
#include <cstdint>

class CScoreReadStream;
class CScoreWriteStream;

struct CPaletteBarPlace
{
    BYTE visible = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;

    bool operator==(const CPaletteBarPlace&) const = default;
};

class CPaletteStateRecord
{
public:
    static constexpr int kToolCount = 174;
    static constexpr int kCustomValueCount = 5;
    static constexpr int kBarCount = 7;
    static constexpr int kFlyOutCount = 18;

    // A section whose count is not the expected one is read past and leaves the record not valid.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    // Records that are not valid carry nothing.
    bool operator==(const CPaletteStateRecord& other) const;

    BYTE m_valid = 0;
    std::array<BYTE, kToolCount> m_checked{};
    std::array<std::uint16_t, kCustomValueCount> m_customValues{};
    std::array<CPaletteBarPlace, kBarCount> m_bars{};
    std::array<CPaletteBarPlace, kFlyOutCount> m_flyOuts{};
    std::uint32_t m_modeWord = 0;
};
