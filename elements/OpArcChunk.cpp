/*
 * Applies and reads the values that undoable changes of curved spanners carry, a control point or
 * a slur's extend byte; each function casts the general spanner first, so on a wrong type Apply
 * returns false and Read yields a default value.
 */
#include "elements/OpArcChunk.h"

#include "elements/SlurChunkData.h"

bool COpArcChangePoint::Apply(CLongChunkData* data, int index, CArcChunkData::Point point)
{
    auto* arc = dynamic_cast<CArcChunkData*>(data);
    if (!arc || index < 0 || index >= CArcChunkData::kPointCount)
        return false;
    arc->SetPoint(index, point);
    return true;
}

CArcChunkData::Point COpArcChangePoint::Read(const CLongChunkData& data, int index)
{
    const auto* arc = dynamic_cast<const CArcChunkData*>(&data);
    return arc ? arc->GetPoint(index) : CArcChunkData::Point{};
}

COpSlurExtendDurationValue::COpSlurExtendDurationValue(CLongChunkData* slur, int percent, bool on)
    : Base(slur, 0, CSlurChunkData::PackExtend(percent, on))
{
}

bool COpSlurExtendDurationValue::Apply(CLongChunkData* data, int, std::uint8_t extend)
{
    auto* slur = dynamic_cast<CSlurChunkData*>(data);
    if (!slur)
        return false;
    // Bits 0-6 are the percent and a clear bit 7 means on: 0x32 gives 50 and on, 0xB2 gives 50 and
    // off.
    slur->SetExtendDuration(extend & 0x7F, (extend & CSlurChunkData::kExtendOff) == 0);
    return true;
}

std::uint8_t COpSlurExtendDurationValue::Read(const CLongChunkData& data, int)
{
    const auto* slur = dynamic_cast<const CSlurChunkData*>(&data);
    return slur ? slur->GetExtendByte() : 0;
}
