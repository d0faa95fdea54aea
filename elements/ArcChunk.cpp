#include "elements/ArcChunk.h"

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

CArcChunk::CArcChunk(std::uint32_t tag, std::uint32_t id, CArcChunkData* data) : CLongChunk(tag, id), m_data(data) {}

CArcChunk::~CArcChunk()
{
    if (m_data)
        m_data->ForgetPiece(this);
}

bool CArcChunk::Delete(CUndoTransaction* transaction, int)
{
    return m_data ? m_data->Delete(transaction, 0) : false;
}

CLongChunkData* CArcChunk::GetData() const
{
    return m_data;
}

bool CArcChunk::IsBegin() const
{
    return m_data && m_data->IsFirstPiece(this);
}

bool CArcChunk::IsEnd() const
{
    return m_data && m_data->IsLastPiece(this);
}

std::uint32_t CArcChunk::GetVerticalPosition() const
{
    return m_data ? static_cast<std::uint32_t>(m_data->GetPoint(IsBegin() ? 0 : 3).y) : 0;
}

CArcChunkData::CArcChunkData(std::uint32_t tag, std::uint32_t id) : CLongChunkData(tag, id)
{
    m_points[1] = {1200, -256};
    m_points[2] = {1200, -256};
}

CArcChunkData::~CArcChunkData()
{
    DestroyPieces(m_pieces, nullptr);
}

void CArcChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    for (Point& point : m_points) {
        point.x = static_cast<std::int32_t>(stream.ReadU32());
        point.y = static_cast<std::int32_t>(stream.ReadU32());
    }
}

void CArcChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    for (const Point& point : m_points) {
        stream.Write(point.x);
        stream.Write(point.y);
    }
}

void CArcChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}
