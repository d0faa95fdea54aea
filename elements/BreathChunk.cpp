/*
 * A measure symbol rendered as a breath mark, which answers to its palette tool through a test of
 * mask and mode bits.
 */
#include "elements/BreathChunk.h"

#include "elements/MarkDrawing.h"
#include "score/TypeTag.h"

CBreathChunk::CBreathChunk(std::uint32_t id) : CSimpleMeasureChunk(vl::makeTag("brth"), id, 0x08800C00)
{
    SetHitWidthFactor(1);
}

bool CBreathChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    // Bit 6 needs the mark's own tool or no tool, while bit 8 below passes whatever the tool.
    if ((mask & 0x40) && (tool == kPaletteCommand || tool == 0))
        return true;
    if (mask & 0x100)
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

void CBreathChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        context.RenderBreathMark(vl::MarkReferenceX(at), static_cast<int>(GetPositionWord()));
    });
}
