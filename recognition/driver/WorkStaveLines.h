#pragma once
// Reading the lines of a work stave: each line slot holds its points as (x, row) pairs in words
// first .. end - 1, left to right.

#include "recognition/driver/PageRecognizer.h"

#include <algorithm>
#include <cstdint>

namespace vl::staff {

inline int firstWord(const std::int16_t* line)
{
    return std::clamp<int>(line[kLineFirst], kLinePointsMin, kLineWords - 2);
}
inline int endWord(const std::int16_t* line)
{
    return std::clamp<int>(line[kLineEnd], firstWord(line) + 2, kLineWords);
}
inline int pointCount(const std::int16_t* line)
{
    return (endWord(line) - firstWord(line)) / 2;
}
inline int firstX(const std::int16_t* line)
{
    return line[firstWord(line)];
}
inline int firstY(const std::int16_t* line)
{
    return line[firstWord(line) + 1];
}
inline int lastX(const std::int16_t* line)
{
    return line[endWord(line) - 2];
}
inline int lastY(const std::int16_t* line)
{
    return line[endWord(line) - 1];
}
// The row of the line's second point: the middle row of a line made from a candidate.
inline int middleY(const std::int16_t* line)
{
    return pointCount(line) >= 2 ? line[firstWord(line) + 3] : firstY(line);
}
inline int lineLength(const std::int16_t* line)
{
    return lastX(line) - firstX(line);
}

// Slope in 1/1024 from (x0, y0) to (x1, y1); `vertical` when the points share an x.
inline int slope1024(int x0, int y0, int x1, int y1, int vertical)
{
    return x1 == x0 ? vertical : (y1 - y0) * 1024 / (x1 - x0);
}

// The line slots of a work stave as far as they can index.
inline int firstSlot(const TWorkStave& stave)
{
    return std::clamp<int>(stave.w[kWsFirst], 1, 14);
}
inline int endSlot(const TWorkStave& stave)
{
    return std::clamp<int>(stave.w[kWsEnd], firstSlot(stave), 15);
}

} // namespace vl::staff
