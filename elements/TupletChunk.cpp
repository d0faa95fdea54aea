#include "elements/TupletChunk.h"

#include "elements/TupletChunkData.h"
#include "score/TypeTag.h"

CTupletChunk::CTupletChunk(std::uint32_t id, CTupletChunkData* data)
    : CLongChunk(vl::makeTag("tup~"), id), m_data(data)
{
}

CTupletChunk::~CTupletChunk()
{
    if (m_data)
        m_data->ForgetPiece(this);
}

bool CTupletChunk::Delete(CUndoTransaction* transaction, int)
{
    return m_data && m_data->Delete(transaction, 0);
}

UINT CTupletChunk::GetPaletteId(const CLayoutArea*) const
{
    return m_data ? m_data->GetPaletteCommand() : 0;
}

bool CTupletChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT command, DWORD mode) const
{
    if (mode & 1)
        return true;
    if ((mask & 0x40) && (CTupletChunkData::IsPaletteCommand(command) || command == 0))
        return true;
    if (mask & (0x100 | 0x400 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && command == 0;
}

CLongChunkData* CTupletChunk::GetData() const
{
    return m_data;
}

bool CTupletChunk::IsBegin() const
{
    return m_data && !m_data->GetPieces().empty() && m_data->GetPieces().front() == this;
}

bool CTupletChunk::IsEnd() const
{
    return m_data && !m_data->GetPieces().empty() && m_data->GetPieces().back() == this;
}

std::uint32_t CTupletChunk::GetVerticalPosition() const
{
    return m_data ? m_data->GetBracketPosition(0) : CTupletChunkData::kDefaultBracket;
}

CLongChunkData* CTupletChunk::GetOffsetsData() const
{
    return m_data;
}
