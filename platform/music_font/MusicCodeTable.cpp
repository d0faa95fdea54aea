#include "platform/music_font/MusicFont.h"

namespace vl {

namespace {
// Byte code -> Emmentaler glyph. Score drawing completes this table.
constexpr MusicCode kCodes[] = {
    {0x30, "zero", 0, 0},     {0x31, "one", 0, 0},          {0x32, "two", 0, 0},
    {0x33, "three", 0, 0},    {0x34, "four", 0, 0},         {0x35, "five", 0, 0},
    {0x36, "six", 0, 0},      {0x37, "seven", 0, 0},        {0x38, "eight", 0, 0},
    {0x39, "nine", 0, 0},     {0x4D, "noteheads.s2", 0, 0}, {0x4F, "noteheads.s1", 0, 0},
    {0x6F, "clefs.G", 0, 0},  {0x70, "clefs.F", 0, 0},      {0x73, "accidentals.sharp", 0, 0},
    {0x42, "dots.dot", 0, 0},
};
} // namespace

std::span<const MusicCode> musicCodeTable()
{
    return kCodes;
}

} // namespace vl
