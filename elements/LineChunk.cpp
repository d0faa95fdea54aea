/*
 * Draws a spanner as a list of pieces and makes their hit areas, while the data behind them holds
 * what the pieces share. CLineChunkData has its pieces made through MakePiece, arranges them
 * between its two anchors and destroys them. A piece finds out whether it is first or last from
 * its place in that list, and takes itself off the list when destroyed. Layout comes before
 * drawing: CreateHitAreas stores the piece's area, then Draw turns that area into a Span and hands
 * it to the kind's Paint.
 */
#include "elements/LineChunk.h"

#include "elements/LongChunkEnd.h"
#include "host/settings/PropertiesOwner.h"
#include "render/ScoreDrawContext.h"
#include "elements/HitAreaPool.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

CLineChunk::CLineChunk(std::uint32_t tag, std::uint32_t id, CLongChunkData* data,
                       std::vector<CLongChunk*>* list)
    : CLongChunk(tag, id), m_data(data), m_list(list)
{
}

CLineChunk::~CLineChunk()
{
    // The list must still exist here, so whoever owns it has to destroy the pieces before the list
    // itself goes.
    if (m_list)
        std::erase(*m_list, this);
}

void CLineChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area)
        area = GetFirstLayoutArea();
    if (!area || !m_data)
        return;
    const int left = static_cast<int>(area->m_rect.left);
    const int right = static_cast<int>(area->m_rect.right);
    // The last piece's area already reaches the end offset; the others add it to the spanner's end.
    const int endOffset = IsEnd() ? 0 : m_data->GetEndOffset(area->GetRowLineSpacing());
    // Selection is read from the data, not the piece, so all pieces of a spanner light up
    // together.
    const int state = static_cast<int>(flags) | (m_data->IsSelected() ? CScoreDrawContext::kStateSelected : 0);
    // Start and end are those of the whole spanner, the clip edges those of this piece. An area
    // from 100 to 200 with 300 before it and 50 after it gives start -200 and, without an offset,
    // end 250.
    const Span span{static_cast<int>(vl::clampToWord(std::int64_t(left) - GetLengthBefore())),
                    left,
                    right,
                    static_cast<int>(vl::clampToWord(std::int64_t(right) + GetLengthAfter() + endOffset)),
                    state,
                    (flags & (0x1000 | 0x2000)) != 0};
    context.PushElementColors(static_cast<signed char>(state), GetVoice(), 0);
    Paint(context, span);
    context.PopElementColors(1);
}

void CLineChunk::PaintSelectionFrame(CScoreDrawContext& context, const Span& span) const
{
    const auto* line = dynamic_cast<const CLineChunkData*>(m_data);
    if (!span.line || !line)
        return;
    const auto [low, high] = line->GetVerticalExtent();
    context.RenderSpannerFrame(span.start, span.clipLeft, span.clipRight, span.end,
                               static_cast<int>(vl::clampToWord(low)),
                               static_cast<int>(vl::clampToWord(high)));
}

void CLineChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row)
{
    const auto* line = dynamic_cast<const CLineChunkData*>(m_data);
    if (!line)
        return;
    // Sums are made in 64 bits and then clamped, so extreme values from a file cannot overflow a
    // layout word.
    const LONG left = vl::clampToWord(std::int64_t(dx) + GetExtentBegin());
    const std::int64_t endOffset = IsEnd() ? line->GetEndOffset(row.GetLineSpacing()) : 0;
    std::int64_t end = std::int64_t(dx) + GetExtentEnd() + endOffset;
    // A line that ends in the row's last measure stops at the barline that closes the system.
    if (IsEnd() && !row.GetMeasures().empty() && row.GetMeasures().back() == GetMeasure())
        end = std::min(end, std::int64_t(dx) + width);
    // Never left of the start, even when the barline limit pulls the end back. With dx 1000, width
    // 200 and an unlimited end of 1210, the limit gives 1200.
    const LONG right = std::max(left, vl::clampToWord(end));
    const auto [low, high] = line->GetVerticalExtent();
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, left, vl::clampToWord(low), right, vl::clampToWord(high), left);
        row.AddArea(index);
    }
}

void CLineChunk::AddBandArea(CHitAreaPool& pool, LONG dx, CLineStaff& row, LONG top, LONG bottom)
{
    if (!m_data || !m_data->IsComplete())
        return;
    // Unlike CreateHitAreas, this adds no end offset and does not stop at the closing barline.
    const LONG left = vl::clampToWord(std::int64_t(dx) + GetExtentBegin());
    const LONG right = std::max(left, vl::clampToWord(std::int64_t(dx) + GetExtentEnd()));
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, left, top, right, bottom, left);
        row.AddArea(index);
    }
}

bool CLineChunk::Delete(CUndoTransaction* transaction, int)
{
    // The data removes the spanner as a whole; a piece without data reports false.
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
    // A kind's own rule can only let the line through; when it returns false the shared rules
    // below still apply.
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
    // A spanner within one measure has a single piece, which is both begin and end.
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
    // Done in the destructor's body, while m_pieces is still alive, because each piece erases
    // itself from that list.
    DestroyPieces(m_pieces, nullptr);
}

void CLineChunkData::Rebuild()
{
    // MakePiece is pure virtual in this class, so Rebuild must not be called from its constructor
    // or destructor.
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
    // Also runs when an anchor is missing, with 0 for its x, so the total width is set anew
    // instead of keeping the old line's value.
    m_totalWidth = ArrangePieces(m_pieces, begin ? begin->GetX() : 0, end ? end->GetX() : 0);
}

void CLineChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    // Appended at the end, so what the caller has already collected stays.
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}

int vl::programSettingInt(unsigned id, int fallback)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    // Both the program object and its settings have to exist before the id is looked up.
    if (!program || !program->GetSettings())
        return fallback;
    return program->GetSettingInt(id);
}
