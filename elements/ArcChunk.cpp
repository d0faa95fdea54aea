#include "elements/ArcChunk.h"

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

CArcChunkData::CArcChunkData(std::uint32_t tag, std::uint32_t id) : CLongChunkData(tag, id)
{
    m_points[1] = {1200, -256};
    m_points[2] = {1200, -256};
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
