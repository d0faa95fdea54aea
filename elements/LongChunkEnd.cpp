#include "elements/LongChunkEnd.h"

#include "score/LongChunk.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

CLongChunkEnd::CLongChunkEnd(std::uint32_t id, std::uint32_t tag) : CMeasureChunk(tag, id) {}

CLongChunkEnd::~CLongChunkEnd()
{
    if (m_data)
        m_data->DetachAnchor(this);
}

BOOL CLongChunkEnd::SetShownSelected(BOOL shown)
{
    CMeasureChunk::SetShownSelected(shown);
    if (m_data && m_data->IsShownSelected() != IsShownSelected())
        m_data->SetShownSelected(shown);
    return IsShownSelected();
}

void CLongChunkEnd::MarkByVoices(const int* voices, int count)
{
    for (int i = 0; voices && i < count; ++i)
        if (GetVoice() == voices[i])
            SetShownSelected(TRUE);
}

void CLongChunkEnd::ResetLinkLists()
{
    CMeasureChunk::ResetLinkLists();
    m_linkIds.assign(1, 1, 0);
}

void CLongChunkEnd::Read(CScoreReadStream& stream)
{
    CMeasureChunk::Read(stream);
    m_linkIds.set(1, 0, stream.ReadU32());
}

void CLongChunkEnd::ResolveLinks(CScoreObject* object)
{
    // The data of the same kind: the anchor's stem followed by '-'.
    const std::uint32_t dataTag = (GetTag() & 0xFFFFFF00u) | '-';
    if (object->GetTag() != dataTag || !HasLinkId(1, object->GetId()))
        return;
    if (auto* data = dynamic_cast<CLongChunkData*>(object))
        data->AttachAnchor(this);
}

bool CLongChunkEnd::Delete(CUndoTransaction* transaction, int)
{
    return m_data ? m_data->Delete(transaction, 0) : false;
}

int CLongChunkEnd::GetVoice() const
{
    return m_data ? m_data->GetVoice() : -1;
}

void CLongChunkEnd::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(m_data ? m_data->GetId() : 0u);
}

bool CLongChunkEnd::IsBegin() const
{
    return m_data && m_data->GetBeginAnchor() == this;
}

bool CLongChunkEnd::IsEnd() const
{
    return m_data && m_data->GetEndAnchor() == this;
}
