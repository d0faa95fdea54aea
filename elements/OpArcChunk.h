#pragma once
// Undoable values of the curved spanners: one control point of an arc (slur or tie), keyed by the
// point's index, and a slur's extend byte (percent in bits 0-6, bit 7 set when the extension is off).

#include "elements/ArcChunk.h"
#include "elements/OpLongChunkValues.h"

#include <cstdint>

class COpArcChangePoint : public vl::SpannerValueOperation<COpArcChangePoint, CArcChunkData::Point>
{
public:
    COpArcChangePoint() = default;
    COpArcChangePoint(CArcChunkData* data, int index, CArcChunkData::Point point) : Base(data, index, point) {}
    static bool Apply(CLongChunkData* data, int index, CArcChunkData::Point point);
    static CArcChunkData::Point Read(const CLongChunkData& data, int index);
};

class COpSlurExtendDurationValue : public vl::SpannerValueOperation<COpSlurExtendDurationValue, std::uint8_t>
{
public:
    COpSlurExtendDurationValue() = default;
    COpSlurExtendDurationValue(CLongChunkData* slur, int percent, bool on);
    static bool Apply(CLongChunkData* data, int, std::uint8_t extend);
    static std::uint8_t Read(const CLongChunkData& data, int);
};
