#pragma once
// Page rectangles and points of recognition: 16-bit page coordinates (a page is under 32768 pixels
// each way), and the 32-bit form some callers keep.

#include <cstdint>

struct TRect16 {
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TRect32 {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TPoint16 {
    std::int16_t x = 0, y = 0;
};
