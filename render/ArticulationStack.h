#pragma once
// How a stem's marks stack above and below its heads: which articulation, small accidental or sforzando
// stands on which staff step. The drawing context draws the stack; the stem asks it how low its marks
// reach, so that what stands under the staff is placed by the same steps the page shows.

#include <array>
#include <cstdint>

namespace vl {

struct StackedMark
{
    enum Kind : std::uint8_t {
        kArticulation, // code: the font set's articulation kind
        kAccidental,   // code: the accidental byte
        kSforzando     // code: the dynamic glyph kind
    };
    Kind kind = kArticulation;
    std::uint8_t code = 0;
    bool above = true;
    // The step (low 16 bits, biased by 0x8000) the mark stands on, on the side's staff.
    int step = 0;
};

struct ArticulationStack
{
    std::array<StackedMark, 16> marks{};
    int count = 0;
    // The lowest step the ink of the marks below reaches; the lower start step when there are none.
    int lowest = 0;
};

// The marks of an articulation record (null for none) and a fermata (<0 above, >0 below), stacked from
// the step over the heads (upper) and the step under them (lower), the staff's selector bits left out.
ArticulationStack stackArticulations(int upper, int lower, const unsigned char* record, int fermata);

} // namespace vl
