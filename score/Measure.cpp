#include "score/Measure.h"

#include "score/MeasureChunk.h"
#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"

#include <algorithm>

CMeasure::CMeasure(std::uint32_t id) : CScoreObject(vl::makeTag("meas"), id) {}

CMeasure::~CMeasure()
{
    const auto chunks = std::move(m_chunks);
    m_chunks.clear();
    for (CMeasureChunk* element : chunks)
        delete element;
}

bool CMeasure::InsertChunk(CMeasureChunk* element)
{
    if (!element->AttachToMeasure(this) && std::find(m_chunks.begin(), m_chunks.end(), element) == m_chunks.end())
        m_chunks.push_back(element);
    std::stable_sort(m_chunks.begin(), m_chunks.end(), [](const CMeasureChunk* a, const CMeasureChunk* b) {
        return a->GetPosition() < b->GetPosition();
    });
    return true;
}

bool CMeasure::RemoveChunk(CMeasureChunk* element, bool deleteIt, CScoreObjectList* removed)
{
    if (!element->DetachFromMeasure(this, deleteIt, removed)) {
        std::erase(m_chunks, element);
        if (removed)
            removed->Append(element);
        if (deleteIt)
            delete element;
    }
    return true;
}
