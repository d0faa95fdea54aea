/*
 * Keeps a free text at a time position of a measure, stores it behind the base body and draws it
 * at the mark's place. The text's length in characters serves as the hit width factor, so a new
 * text has to be followed by UpdateWidth. Deleting with undo empties the text as a recorded step
 * and then removes the chunk, both in one group.
 */
#include "elements/ExpressionChunk.h"

#include "elements/MarkDrawing.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

CExpressionChunk::CExpressionChunk(std::uint32_t id)
    : CSimpleMeasureChunk(vl::makeTag("expr"), id, 0x08800C00)
{
    UpdateWidth();
}

void CExpressionChunk::Read(CScoreReadStream& stream)
{
    CSimpleMeasureChunk::Read(stream);
    // The width is not refreshed here; FinishSymbol does that from the text just read.
    m_text = stream.ReadString();
}

void CExpressionChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CSimpleMeasureChunk::WriteBody(stream, markedOnly);
    stream.WriteString(m_text);
}

CExpressionChunk* CExpressionChunk::Create(CUndoTransaction* transaction, CMeasure* measure,
                                           std::uint32_t position)
{
    return dynamic_cast<CExpressionChunk*>(
        InsertInto(transaction, measure, vl::makeTag("expr"), position, 0));
}

bool CExpressionChunk::Delete(CUndoTransaction* transaction, int flags)
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    if (!measure->RecordsUndo(transaction))
        return CSimpleMeasureChunk::Delete(transaction, flags);
    transaction->Begin(kDeleteText);
    if (!m_text.IsEmpty())
        ChangeUncommonName(transaction, CString());
    const bool done = CSimpleMeasureChunk::Delete(transaction, flags);
    transaction->End();
    return done;
}

bool CExpressionChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    if ((mask & 0x40) && (tool == 0 || tool == kPaletteCommand))
        return true;
    if ((mask & 0x10) && tool == kPaletteCommand)
        return true;
    if (mask & (0x100 | 0x100000))
        return true;
    // With no tool chosen, bit 0x10 needs 0x10000 beside it: a mask of 0x10010 passes here, while
    // 0x10 alone passes only with the expression tool, in the test further up.
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

void CExpressionChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (m_text.IsEmpty())
        return;
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        // The row may have lowered it clear of the marks and lyrics under the staff (word 1 of its area).
        context.RenderExpression(vl::MarkReferenceX(at), static_cast<int>(GetPositionWord() + at.m_words[1]),
                                 m_text);
    });
}
