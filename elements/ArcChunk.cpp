/*
 * Ties the drawable pieces of a curved spanner to the one data object that holds its curve. A
 * piece answers for begin, end, height and deletion by asking the data, and the order of the
 * data's piece list decides which piece begins and which ends the arc. Either side may go first: a
 * dying piece takes itself off the list, and the dying data destroys the pieces still on it.
 */
#include "elements/ArcChunk.h"

#include "elements/HitAreaPool.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdint>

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

void CArcChunk::AddCurveArea(CHitAreaPool& pool, LONG x1, LONG x2, CLineStaff& row)
{
    if (!m_data)
        return;
    // Heights and rises are added as 64-bit values: a damaged file's points cannot wrap the range.
    const std::int64_t begin = static_cast<std::uint32_t>(m_data->GetPoint(0).y);
    const std::int64_t end = static_cast<std::uint32_t>(m_data->GetPoint(3).y);
    // Points 1 and 2 hold rises relative to their own end: a begin height of 1000 with the default
    // rise of -256 puts that control at 744. The area then spans the lowest to the highest of the
    // four heights.
    const std::int64_t heights[] = {begin, begin + m_data->GetPoint(1).y, end, end + m_data->GetPoint(2).y};
    const auto [low, high] = std::minmax_element(std::begin(heights), std::end(heights));
    // Heights are read as unsigned, so one above INT32_MAX is held at that bound here instead of
    // turning negative in the cast.
    const auto clamp = [](std::int64_t v) {
        return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, x1, clamp(*low), x2, clamp(*high), 0);
        row.AddArea(index);
    }
}

std::uint32_t CArcChunk::GetVerticalPosition() const
{
    return m_data ? static_cast<std::uint32_t>(m_data->GetPoint(IsBegin() ? 0 : 3).y) : 0;
}

void CArcChunkData::ReadLineStyle(CScoreReadStream& stream)
{
    const std::uint8_t style = stream.AtEnd() ? 0 : stream.ReadU8();
    // A style this program does not know draws solid.
    m_lineStyle = style == kDashed || style == kDotted ? LineStyle(style) : kSolid;
}

void CArcChunkData::WriteLineStyle(CScoreWriteStream& stream) const
{
    if (m_lineStyle != kSolid)
        stream.Write(static_cast<std::uint8_t>(m_lineStyle));
}

CArcChunkData::CArcChunkData(std::uint32_t tag, std::uint32_t id) : CLongChunkData(tag, id)
{
    // Only the two controls get a starting shape; the end heights stay 0 until they are set.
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
