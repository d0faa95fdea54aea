#pragma once
// Undoable values of a tuplet: one bracket height by index, and the counts with the label together.

#include "elements/OpLongChunkValues.h"
#include "platform/core/String.h"

#include <cstdint>

class CTupletChunkData;

class COpTupletParam : public vl::SpannerValueOperation<COpTupletParam, std::uint32_t>
{
public:
    COpTupletParam() = default;
    COpTupletParam(CTupletChunkData* data, int index, std::uint32_t height);
    // False for data of another kind.
    static bool Apply(CLongChunkData* data, int index, std::uint32_t height);
    static std::uint32_t Read(const CLongChunkData& data, int index);
};

struct TupletValues
{
    std::int32_t actual = 0;
    std::int32_t normal = 0;
    CString label;
    bool operator==(const TupletValues&) const = default;
};

class COpTupletSetData : public vl::SpannerValueOperation<COpTupletSetData, TupletValues>
{
public:
    COpTupletSetData() = default;
    COpTupletSetData(CTupletChunkData* data, std::int32_t actual, std::int32_t normal, const CString& label);
    // False for data of another kind and for a count outside 1..65535.
    static bool Apply(CLongChunkData* data, int, const TupletValues& values);
    static TupletValues Read(const CLongChunkData& data, int);
};
