#pragma once
// The curved spanners (slurs and ties): CArcChunk is the drawable piece of an arc, CArcChunkData keeps the
// four control points of its cubic curve. Point 0 and point 3 hold the begin and end heights (packed
// vertical positions) in y; point 3's x is the total length after arranging; points 1 and 2 are the
// controls as offsets from the begin and from the end.

#include "score/LongChunk.h"

#include <array>
#include <cstdint>

class CArcChunk : public CLongChunk
{
public:
    using CLongChunk::CLongChunk;
};

class CArcChunkData : public CLongChunkData
{
public:
    struct Point
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        bool operator==(const Point&) const = default;
    };
    static constexpr int kPointCount = 4;

    CArcChunkData(std::uint32_t tag, std::uint32_t id);

    // The spanner body, then the four points.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;

    Point GetPoint(int index) const { return index >= 0 && index < kPointCount ? m_points[index] : Point{}; }
    void SetPoint(int index, Point point)
    {
        if (index >= 0 && index < kPointCount)
            m_points[index] = point;
    }

private:
    std::array<Point, kPointCount> m_points{};
};
