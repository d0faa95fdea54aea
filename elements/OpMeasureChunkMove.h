#pragma once
// COpMeasureChunkMove: moves an element of a measure to another position in it; the measure re-sorts,
// re-pitches and re-times its elements.

#include "elements/ScoreValueOperation.h"

#include <cstdint>

class CMeasureChunk;

class COpMeasureChunkMove : public CScoreValueOperation<COpMeasureChunkMove, CMeasureChunk,
                                                        CScoreAtomOperation::kElementLevel, std::uint32_t>
{
public:
    COpMeasureChunkMove(CMeasureChunk* element, std::uint32_t position);
    static bool Apply(CMeasureChunk* element, int, std::uint32_t position);

private:
    friend Base;
    COpMeasureChunkMove() = default;
    CMeasureChunk* FindTarget() override;
};
