#include "elements/DynaSymbolChunk.h"

#include "elements/OpMeasureChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

CDynaSymbolChunk::CDynaSymbolChunk(std::uint32_t id) : CMeasureChunk(vl::makeTag("dyns"), id) {}

CDynaSymbolChunk::~CDynaSymbolChunk()
{
    for (CMeasure* measure : std::vector<CMeasure*>(m_started.measures()))
        measure->SetStartDynamics(nullptr);
    for (CMeasure* measure : std::vector<CMeasure*>(m_ended.measures()))
        measure->SetEndDynamics(nullptr);
}

void CDynaSymbolChunk::AddMeasureRef(CMeasure* measure, int list)
{
    (list ? m_ended : m_started).add(measure);
}

void CDynaSymbolChunk::RemoveMeasureRef(CMeasure* measure, int list)
{
    (list ? m_ended : m_started).remove(measure);
}

COperation* CDynaSymbolChunk::NewDeleteOperation()
{
    return new COpSimpleMeasureChunkDel(this, static_cast<std::uint32_t>(m_kind));
}
