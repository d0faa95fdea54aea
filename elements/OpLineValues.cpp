/*
 * Writes and reads the numbers that one kind of line spanner keeps, as the static half of the
 * undoable operations on them. Read runs while an operation is being constructed, so the old value
 * is captured before Apply stores a new one. The spanner arrives as plain CLongChunkData, and the
 * setters are reached through a cast to the kind they belong to. The int key goes unused; the
 * constructors pass 0 for it.
 */
#include "elements/OpLineValues.h"

#include "elements/DynamicsChunkData.h"
#include "elements/TempoChunkData.h"
#include "elements/TrillChunkData.h"

bool COpAccelBeginEndValues::Apply(CLongChunkData* data, int, const SpannerValuePair& values)
{
    // The cast gives null for null data as well as for another kind, so both are refused before
    // either value is touched.
    auto* tempo = dynamic_cast<CTempoChunkData*>(data);
    if (!tempo)
        return false;
    tempo->SetBeginValue(values.first);
    tempo->SetEndValue(values.second);
    return true;
}

SpannerValuePair COpAccelBeginEndValues::Read(const CLongChunkData& data, int)
{
    const auto* tempo = dynamic_cast<const CTempoChunkData*>(&data);
    // Another kind reads as {0, 0}, because the empty pair is value-initialised.
    return tempo ? SpannerValuePair{tempo->GetBeginValue(), tempo->GetEndValue()} : SpannerValuePair{};
}

bool COpDynamicsBeginEndVelocity::Apply(CLongChunkData* data, int, const SpannerValuePair& values)
{
    auto* dynamics = dynamic_cast<CDynamicsChunkData*>(data);
    if (!dynamics)
        return false;
    dynamics->SetBeginVelocity(values.first);
    dynamics->SetEndVelocity(values.second);
    return true;
}

SpannerValuePair COpDynamicsBeginEndVelocity::Read(const CLongChunkData& data, int)
{
    const auto* dynamics = dynamic_cast<const CDynamicsChunkData*>(&data);
    return dynamics ? SpannerValuePair{dynamics->GetBeginVelocity(), dynamics->GetEndVelocity()}
                    : SpannerValuePair{};
}

bool COpTrillChangeValue::Apply(CLongChunkData* data, int, std::int32_t value)
{
    auto* trill = dynamic_cast<CTrillChunkData*>(data);
    if (!trill)
        return false;
    trill->SetValue(value);
    return true;
}

std::int32_t COpTrillChangeValue::Read(const CLongChunkData& data, int)
{
    const auto* trill = dynamic_cast<const CTrillChunkData*>(&data);
    return trill ? trill->GetStoredValue() : 0;
}

bool COpTrillChangeAccdt::Apply(CLongChunkData* data, int, std::uint8_t accidental)
{
    auto* trill = dynamic_cast<CTrillChunkData*>(data);
    if (!trill)
        return false;
    trill->SetAccidental(accidental);
    return true;
}

std::uint8_t COpTrillChangeAccdt::Read(const CLongChunkData& data, int)
{
    // The accidental is read through the base class, so no cast to a trill is needed here, unlike
    // in Apply.
    return static_cast<std::uint8_t>(data.GetAccidental());
}
