/*
 * Moves an element within its measure by writing the position and then sorting, pitching and
 * timing the measure again; the constructor hands the base the current position as the old value.
 */
#include "elements/OpMeasureChunkMove.h"

#include "score/Measure.h"
#include "score/MeasureChunk.h"

COpMeasureChunkMove::COpMeasureChunkMove(CMeasureChunk* element, std::uint32_t position)
    : Base(0, position, element->GetPosition())
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

CMeasureChunk* COpMeasureChunkMove::FindTarget()
{
    return dynamic_cast<CMeasureChunk*>(Target<CScoreObject>(kElementLevel));
}

bool COpMeasureChunkMove::Apply(CMeasureChunk* element, int, std::uint32_t position)
{
    element->SetPosition(position);
    // An element in no measure still takes the position, with nothing to refresh.
    if (CMeasure* measure = element->GetMeasure()) {
        measure->SortChunks();
        measure->RecomputePitches();
        measure->ComputeEventTimes();
    }
    return true;
}
