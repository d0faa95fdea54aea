#include "elements/KeySignatureChunk.h"

#include "platform/core/Log.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>

CKeySignatureChunk::CKeySignatureChunk(std::uint32_t id) : CChunk(vl::makeTag("kysg"), id) {}

CKeySignatureChunk::~CKeySignatureChunk()
{
    if (m_previous && m_previous->m_next == this)
        m_previous->m_next = nullptr;
    if (m_next && m_next->m_previous == this)
        m_next->m_previous = nullptr;
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures.measures())) {
        m_measures.remove(measure);
        if (measure->GetKeySignature() == this)
            measure->SetKeySignature(nullptr);
    }
}

void CKeySignatureChunk::Read(CScoreReadStream& stream)
{
    CChunk::Read(stream);
    m_kind = stream.ReadU8();
    m_count = stream.ReadU8();
    m_courtesy = stream.ReadBool() ? 1 : 0;
    SetHidden(stream.ReadBool());
    // The count sizes walks over the seven accidental places.
    if (m_count > kMaxCount) {
        VL_LOG_WARNING("key signature %u: %d accidentals cut to %d", GetId(), m_count, kMaxCount);
        m_count = kMaxCount;
    }
}

void CKeySignatureChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    stream.Write(m_kind);
    stream.Write(m_count);
    stream.Write(m_courtesy);
    stream.Write(std::uint8_t(IsHidden() ? 1 : 0));
}

void CKeySignatureChunk::AddMeasure(CMeasure* measure)
{
    if (!measure)
        return;
    measure->SetKeySignature(this);
    m_measures.add(measure);
}

void CKeySignatureChunk::RemoveMeasure(CMeasure* measure, bool drop, CScoreObjectList* removed)
{
    m_measures.remove(measure);
    if (measure && measure->GetKeySignature() == this)
        measure->SetKeySignature(nullptr);
    if (!drop || !m_measures.empty())
        return;
    if (removed)
        removed->Append(this);
    else
        delete this;
}

void CKeySignatureChunk::SetKey(std::uint8_t count, std::uint8_t kind, std::uint8_t courtesy)
{
    m_count = std::min(count, kMaxCount);
    m_kind = kind;
    m_courtesy = courtesy ? 1 : 0;
}
