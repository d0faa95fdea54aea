/*
 * Stores a numbered mark together with its hidden flag and answers for its drawing, glyph and
 * palette command. The kind is not checked on the way in; the methods that turn it into something
 * visible test it with isMark.
 */
#include "elements/RehearsalChunk.h"

#include "elements/MarkDrawing.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

namespace {

bool isMark(std::int32_t kind)
{
    return kind >= 0 && kind < CRehearsalChunk::kMarkCount;
}

} // namespace

CRehearsalChunk::CRehearsalChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(vl::makeTag("fing"), id, 0x08800C00)
{
    // The cast wraps a negative kind: -1 is stored as 65535, which isMark then refuses.
    SetKindCode(static_cast<std::uint16_t>(kind));
    SetHitWidthFactor(3);
}

void CRehearsalChunk::Read(CScoreReadStream& stream)
{
    CSimpleMeasureChunk::Read(stream);
    // The flag follows the base data, in the order WriteBody writes it; both must change together.
    SetHidden(stream.ReadBool());
}

void CRehearsalChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CSimpleMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint8_t>(IsHidden() ? 1 : 0));
}

bool CRehearsalChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    // The ten accepted palette commands are 16536 to 16545, whatever this mark's own kind.
    if ((mask & 0x40) &&
        (tool == 0 || (tool >= kFirstPaletteCommand && tool < kFirstPaletteCommand + kMarkCount)))
        return true;
    if (mask & 0x100)
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

UINT CRehearsalChunk::GetPaletteId(const CLayoutArea*) const
{
    return kFirstPaletteCommand + static_cast<UINT>(isMark(GetKind()) ? GetKind() : 0);
}

BYTE CRehearsalChunk::GlyphOf(std::int32_t kind, bool alternative)
{
    if (!isMark(kind))
        return 0;
    // Kind 2 gives 0x83, or 0xBC in the alternative set.
    return static_cast<BYTE>((alternative ? 0xBA : 0x81) + kind);
}

void CRehearsalChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!isMark(GetKind()))
        return;
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        context.RenderRehearsalMark(vl::MarkReferenceX(at), static_cast<int>(GetPositionWord()), GetKind());
    });
}
