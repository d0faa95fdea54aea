#pragma once
// COpBeamPitchEx: the packed vertical position of a beam's begin (key 0) or end (key 1).

#include "elements/OpLongChunkValues.h"

#include <cstdint>

class CBeamChunkData;

class COpBeamPitchEx : public vl::SpannerValueOperation<COpBeamPitchEx, std::uint32_t>
{
public:
    static constexpr int kBegin = 0;
    static constexpr int kEnd = 1;

    COpBeamPitchEx() = default;
    COpBeamPitchEx(CBeamChunkData* beam, int end, std::uint32_t position);
    static bool Apply(CLongChunkData* data, int end, std::uint32_t position);
    static std::uint32_t Read(const CLongChunkData& data, int end);
};
