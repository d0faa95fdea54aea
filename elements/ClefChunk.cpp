#include "elements/ClefChunk.h"

#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

CClefChunk::CClefChunk(std::uint32_t id) : CMeasureChunk(vl::makeTag("clef"), id) {}

CClefChunk::~CClefChunk()
{
    // Each setter call takes the measure out of the list being walked: work on copies.
    for (CMeasure* measure : std::vector<CMeasure*>(m_started.measures()))
        measure->SetStartClef(nullptr);
    for (CMeasure* measure : std::vector<CMeasure*>(m_ended.measures()))
        measure->SetEndClef(nullptr);
}

void CClefChunk::Read(CScoreReadStream& stream)
{
    CMeasureChunk::Read(stream);
    m_kind = stream.ReadU8();
    SetHidden(stream.ReadBool());
}

void CClefChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint8_t>(m_kind));
    stream.Write(std::uint8_t(IsHidden() ? 1 : 0));
}

void CClefChunk::AddMeasure(CMeasure* measure, bool ended)
{
    (ended ? m_ended : m_started).add(measure);
}

void CClefChunk::RemoveMeasure(CMeasure* measure, bool ended)
{
    (ended ? m_ended : m_started).remove(measure);
}
