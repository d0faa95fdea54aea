#include "elements/LineChunk.h"

#include "elements/LongChunkEnd.h"
#include "host/settings/PropertiesOwner.h"

#include <algorithm>

CLineChunk::CLineChunk(std::uint32_t tag, std::uint32_t id, CLongChunkData* data,
                       std::vector<CLongChunk*>* list)
    : CLongChunk(tag, id), m_data(data), m_list(list)
{
}

CLineChunk::~CLineChunk()
{
    if (m_list)
        std::erase(*m_list, this);
}

bool CLineChunk::Delete(CUndoTransaction* transaction, int)
{
    return m_data && m_data->Delete(transaction, 0);
}

int CLineChunk::GetVoice() const
{
    return m_data ? m_data->GetVoice() : -1;
}

UINT CLineChunk::GetPaletteId(const CLayoutArea*) const
{
    const auto* line = dynamic_cast<const CLineChunkData*>(m_data);
    return line ? line->GetPaletteCommand() : 0;
}

bool CLineChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT command, DWORD mode) const
{
    const auto* line = dynamic_cast<const CLineChunkData*>(m_data);
    if (!line)
        return false;
    if (mode & 1)
        return true;
    if (line->PassesOwnFilter(mask, command))
        return true;
    if ((mask & 0x40) && (command == 0 || line->IsOwnTool(command)))
        return true;
    if (mask & line->GetPassingMask())
        return true;
    return (mask & 0x10) && (mask & 0x10000) && command == 0;
}

bool CLineChunk::IsBegin() const
{
    return m_list && !m_list->empty() && m_list->front() == this;
}

bool CLineChunk::IsEnd() const
{
    return m_list && !m_list->empty() && m_list->back() == this;
}

std::uint32_t CLineChunk::GetVerticalPosition() const
{
    return m_data ? m_data->GetBasePitchEx() : 0;
}

CLineChunkData::CLineChunkData(std::uint32_t tag, std::uint32_t id, std::uint32_t basePitch)
    : CLongChunkData(tag, id), m_basePitch(basePitch)
{
}

CLineChunkData::~CLineChunkData()
{
    DestroyPieces(m_pieces, nullptr);
}

void CLineChunkData::Rebuild()
{
    RebuildAnchoredPieces(m_pieces, [this](std::uint32_t id) { return MakePiece(id); });
    Relink();
    Arrange();
}

void CLineChunkData::Arrange()
{
    const CLongChunkEnd* begin = GetBeginAnchor();
    const CLongChunkEnd* end = GetEndAnchor();
    if (!begin || !end)
        DestroyPieces(m_pieces, nullptr);
    m_totalWidth = ArrangePieces(m_pieces, begin ? begin->GetX() : 0, end ? end->GetX() : 0);
}

void CLineChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}

int vl::programSettingInt(unsigned id, int fallback)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    if (!program || !program->GetSettings())
        return fallback;
    return program->GetSettingInt(id);
}
