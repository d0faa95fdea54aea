#include "elements/TupletChunkData.h"

#include "elements/DurationChunk.h"

#include <algorithm>

CTupletChunkData::~CTupletChunkData()
{
    for (CDurationChunk* element : std::vector<CDurationChunk*>(m_elements))
        element->RemoveTuplet(this);
}

bool CTupletChunkData::SetCounts(std::int32_t actual, std::int32_t normal)
{
    if (!IsValidCount(actual) || !IsValidCount(normal))
        return false;
    m_actual = actual;
    m_normal = normal;
    return true;
}

void CTupletChunkData::AddElement(CDurationChunk* element)
{
    if (element && std::find(m_elements.begin(), m_elements.end(), element) == m_elements.end())
        m_elements.push_back(element);
}

void CTupletChunkData::RemoveElement(CDurationChunk* element)
{
    std::erase(m_elements, element);
}
