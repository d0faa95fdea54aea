/*
 * Sets or reads the vertical position at one end of a beam; a spanner that is no beam makes Apply
 * return false and Read return 0.
 */
#include "elements/OpBeamPitchEx.h"

#include "elements/BeamChunkData.h"

COpBeamPitchEx::COpBeamPitchEx(CBeamChunkData* beam, int end, std::uint32_t position) : Base(beam, end, position) {}

bool COpBeamPitchEx::Apply(CLongChunkData* data, int end, std::uint32_t position)
{
    auto* beam = dynamic_cast<CBeamChunkData*>(data);
    if (!beam)
        return false;
    // Any key other than kEnd counts as the begin, here and in Read.
    if (end == kEnd)
        beam->SetEndPosition(position);
    else
        beam->SetBeginPosition(position);
    return true;
}

std::uint32_t COpBeamPitchEx::Read(const CLongChunkData& data, int end)
{
    const auto* beam = dynamic_cast<const CBeamChunkData*>(&data);
    if (!beam)
        return 0;
    return end == kEnd ? beam->GetEndPosition() : beam->GetBeginPosition();
}
