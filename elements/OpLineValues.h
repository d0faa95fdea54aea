#pragma once
// Undoable values of the line spanners: the tempo percentages of a tempo change, the velocities of a
// dynamics spanner, a trill's value and accidental. Each finds its data by id in its staff and refuses
// data of another kind.

#include "elements/OpLongChunkValues.h"

#include <cstdint>
#include <utility>

using SpannerValuePair = std::pair<std::int32_t, std::int32_t>;

class COpAccelBeginEndValues : public vl::SpannerValueOperation<COpAccelBeginEndValues, SpannerValuePair>
{
public:
    COpAccelBeginEndValues() = default;
    COpAccelBeginEndValues(CLongChunkData* data, std::int32_t begin, std::int32_t end)
        : Base(data, 0, {begin, end})
    {
    }
    static bool Apply(CLongChunkData* data, int, const SpannerValuePair& values);
    static SpannerValuePair Read(const CLongChunkData& data, int);
};

class COpDynamicsBeginEndVelocity
    : public vl::SpannerValueOperation<COpDynamicsBeginEndVelocity, SpannerValuePair>
{
public:
    COpDynamicsBeginEndVelocity() = default;
    COpDynamicsBeginEndVelocity(CLongChunkData* data, std::int32_t begin, std::int32_t end)
        : Base(data, 0, {begin, end})
    {
    }
    static bool Apply(CLongChunkData* data, int, const SpannerValuePair& values);
    static SpannerValuePair Read(const CLongChunkData& data, int);
};

class COpTrillChangeValue : public vl::SpannerValueOperation<COpTrillChangeValue, std::int32_t>
{
public:
    COpTrillChangeValue() = default;
    COpTrillChangeValue(CLongChunkData* data, std::int32_t value) : Base(data, 0, value) {}
    static bool Apply(CLongChunkData* data, int, std::int32_t value);
    static std::int32_t Read(const CLongChunkData& data, int);
};

class COpTrillChangeAccdt : public vl::SpannerValueOperation<COpTrillChangeAccdt, std::uint8_t>
{
public:
    COpTrillChangeAccdt() = default;
    COpTrillChangeAccdt(CLongChunkData* data, std::uint8_t accidental) : Base(data, 0, accidental) {}
    static bool Apply(CLongChunkData* data, int, std::uint8_t accidental);
    static std::uint8_t Read(const CLongChunkData& data, int);
};
