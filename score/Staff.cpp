#include "score/Staff.h"

#include "score/LongChunk.h"
#include "score/TypeTag.h"

#include <algorithm>

CStaff::CStaff(std::uint32_t id) : CScoreObject(vl::makeTag("staf"), id) {}

CStaff::~CStaff()
{
    // The spanners outlive nothing of the staff: they forget it.
    for (CLongChunkData* data : std::vector<CLongChunkData*>(m_spanners))
        data->SetStaff(nullptr);
}

void CStaff::AddSpanner(CLongChunkData* data)
{
    if (std::find(m_spanners.begin(), m_spanners.end(), data) != m_spanners.end())
        return;
    m_spanners.push_back(data);
    data->SetStaff(this);
}

void CStaff::RemoveSpanner(CLongChunkData* data)
{
    std::erase(m_spanners, data);
}
