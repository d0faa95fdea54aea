/*
 * Keeps free text lines in a measure and carries them through loading, saving, measuring, drawing
 * and editing. Edits meet in ChangeText, which checks the record size and then either writes
 * m_text directly or runs an undo operation. Measure fills m_width and m_height, and
 * CreateHitAreas turns them into a rectangle, so an area laid out before measuring has no extent.
 * Measure and Draw both take their lines from GetShownText, which keeps the measured size and the
 * drawn style in agreement.
 */
#include "elements/TextChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/MarkDrawing.h"
#include "elements/OpMarkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/UndoTransaction.h"
#include "platform/core/Log.h"
#include "render/ScoreDrawContext.h"
#include "render/TextBlockPainter.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LineStaff.h"
#include "score/records/ETextStyleMgr.h"

#include <algorithm>

namespace {

// Record header, measure id, position, position word and hidden byte before the text.
constexpr std::size_t kRecordFrame = CScoreWriteStream::kRecordHeaderSize + 13;

} // namespace

CTextChunk::CTextChunk(std::uint32_t id)
    : CMeasureSimplePosChunk(vl::makeTag("text"), id, kDefaultPositionWord)
{
}

void CTextChunk::Read(CScoreReadStream& stream)
{
    CMeasureSimplePosChunk::Read(stream);
    m_text.Read(stream);
}

void CTextChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureSimplePosChunk::WriteBody(stream, markedOnly);
    m_text.Write(stream);
}

bool CTextChunk::FitsRecord(const CTextLines& lines)
{
    return lines.GetLineCount() <= 0xFFFF &&
           kRecordFrame + lines.GetRecordSize() <= CScoreWriteStream::kMaxRecordLength;
}

RECT CTextChunk::HitRect(LONG x, LONG unit, std::uint32_t positionWord, std::int32_t width,
                         std::int32_t height)
{
    const std::int64_t y = positionWord;
    // A height of 20 at unit 10 gives 20 * 512 / 10 = 1024, so the word 0x08801000 spans
    // 0x08800C00 to 0x08801000. A unit of 0 or less gives no drop instead of a division by zero.
    const std::int64_t drop = unit > 0 ? std::int64_t{std::max(height, 0)} * 512 / unit : 0;
    return RECT{x, static_cast<LONG>(y - drop), static_cast<LONG>(x + std::max(width, 0)),
                static_cast<LONG>(y)};
}

void CTextChunk::CreateHitAreas(CHitAreaPool& pool, LONG x, LONG, CLineStaff& row)
{
    if (!GetMeasure())
        return;
    const LONG at = x + GetX();
    const RECT r = HitRect(at, row.GetLineSpacing(), GetPositionWord(), m_width, m_height);
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, r.left, r.top, r.right, r.bottom, 0);
        area->m_words[0] = static_cast<std::uint32_t>(at);
        row.AddArea(index);
    }
}

CTextChunk* CTextChunk::Create(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t position)
{
    // The transaction is needed even when nothing is recorded, because it hands out the object id.
    if (!transaction || !measure)
        return nullptr;
    const std::uint32_t id = transaction->NewObjectId();
    const std::uint32_t tag = vl::makeTag("text");
    // Both ways insert under the id taken above, which is how the new chunk is found afterwards.
    // Note that the two calls take the same values in a different order.
    const bool done = measure->RecordsUndo(transaction)
                          ? transaction->Execute(new COpMeasureChunkIns(measure, tag, position, id, 0))
                          : COpMeasureChunkIns::Apply(tag, id, measure, position, 0);
    return done ? dynamic_cast<CTextChunk*>(measure->FindChunkById(id)) : nullptr;
}

bool CTextChunk::ChangeText(CUndoTransaction* transaction, const CTextLines& lines)
{
    // Checked before either way of changing, so a refused text leaves both m_text and the undo
    // history untouched.
    if (!FitsRecord(lines)) {
        VL_LOG_WARNING("text not changed: its %zu bytes would not fit the score file", lines.GetRecordSize());
        return false;
    }
    const CMeasure* measure = GetMeasure();
    if (!measure || !measure->RecordsUndo(transaction)) {
        m_text = lines;
        return true;
    }
    transaction->Begin(kChangeText);
    const bool done = transaction->Execute(new COpTextChangeData(this, lines));
    transaction->End();
    return done;
}

bool CTextChunk::ResetStyle(CUndoTransaction* transaction, std::uint16_t style)
{
    if (m_text.GetAttribute() != style)
        return false;
    // The style is changed on a copy: m_text must still hold the old lines when ChangeText records
    // the step.
    CTextLines lines = m_text;
    lines.SetAttribute(0);
    return ChangeText(transaction, lines);
}

bool CTextChunk::SetStyle(CUndoTransaction* transaction, std::uint16_t style)
{
    if (m_text.GetAttribute() == style)
        return false;
    CTextLines lines = m_text;
    lines.SetAttribute(style);
    return ChangeText(transaction, lines);
}

bool CTextChunk::Delete(CUndoTransaction* transaction, int flags)
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    if (!measure->RecordsUndo(transaction))
        return CMeasureSimplePosChunk::Delete(transaction, flags);
    transaction->Begin(kDeleteText);
    // Passing the chunk its own text changes nothing visible but records it. ChangeText opens its
    // own group inside this one, so Begin and End must stay paired in both.
    ChangeText(transaction, m_text);
    const bool done = CMeasureSimplePosChunk::Delete(transaction, flags);
    transaction->End();
    return done;
}

bool CTextChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    // Bit 0x10 needs the text tool itself, while bit 0x40 below also accepts tool 0: mask 0x10
    // with tool 0 fails, mask 0x40 with tool 0 passes.
    if ((mask & 0x10) && tool == kPaletteCommand)
        return true;
    if (mask & 0x100)
        return true;
    return (mask & 0x40) && (tool == kPaletteCommand || tool == 0);
}

CTextLines CTextChunk::GetShownText(const CETextStyleMgr& styles) const
{
    CTextLines lines = m_text;
    // With three styles the valid values are 0 to 2, so a stored 3 becomes 0. In an empty table
    // even 0 is out of range, which is why Draw returns early for a count of 0.
    if (lines.GetAttribute() >= styles.GetCount())
        lines.SetAttribute(0);
    return lines;
}

void CTextChunk::Measure(CDC* dc)
{
    const CScore* score = GetScore();
    if (!dc || !score)
        return;
    const CETextStyleMgr& styles = score->GetTextStyles();
    const CTextLines lines = GetShownText(styles);
    // The painter gets the address of the lines, so they are held in a local that outlives it.
    CTextBlockPainter painter(dc, &lines, &styles, 100.0, false);
    m_width = painter.GetMaxLineWidth();
    m_height = painter.GetBlockHeight();
}

void CTextChunk::MeasureTexts(CScoreDrawContext& context)
{
    Measure(context.GetDrawDC());
}

void CTextChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const CETextStyleMgr* styles = context.GetTextStyles();
    if (m_editing || !styles || styles->GetCount() == 0)
        return;
    const CTextLines lines = GetShownText(*styles);
    // The colour lookup stays in range because the count was tested above and GetShownText has
    // already replaced a style beyond the table.
    vl::DrawMark(
        context, *this, area, flags,
        [&](const CLayoutArea& at) {
            // The row may have lifted the text clear of a chord diagram (word 1 of its area).
            context.RenderTextChunk(at.m_rect.left, static_cast<int>(GetPositionWord() + at.m_words[1]),
                                    lines);
        },
        CScoreDrawContext::kStateOwnColour, styles->GetAt(lines.GetAttribute()).colour);
}
