#pragma once
// The NIFF tags the importer reads, by their numbers in the file, and the clamp that keeps values scaled
// from a file's 64-bit sums inside the model's 32-bit fields.

#include <algorithm>
#include <cstdint>
#include <limits>

enum : int {
    kNiffTagPlacement = 1, // absolute placement: x and y from the time-slice
    kNiffTagAnchorOverride = 3,
    kNiffTagFont = 13,
    kNiffTagGrace = 14,
    kNiffTagHeight = 17,
    kNiffTagId = 18,
    kNiffTagHidden = 19,
    kNiffTagDirection = 22, // logical placement: above or below
    kNiffTagFlags = 27,
    kNiffTagNodes = 28,
    kNiffTagMultiRest = 35,
    kNiffTagStaffName = 41,
    kNiffTagArcPlacement = 44, // a tie's or slur's side
    kNiffTagTuplet = 45,
    kNiffTagVoice = 47,
    kNiffTagWidth = 48
};

inline std::int32_t NiffClamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
