/*
 * Stores and edits a tempo word, or the user's text in its place, together with its speed. The
 * kind picks a table row that supplies the palette command, the insertion text, the default speed
 * and the width. SetTempo clamps the speed and passes the effective tempo to the MIDI twin, while
 * UpdateWidth follows changes of the text. Edits of the tempo are recorded as operations when the
 * measure says that the transaction records undo, and are made directly otherwise.
 */
#include "elements/TempoSymbolChunk.h"

#include "elements/LineChunk.h"
#include "elements/MarkDrawing.h"
#include "elements/OpMarkValues.h"
#include "elements/UndoTransaction.h"
#include "midi/MetaEvent.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t kMaxQuarterTempo = std::numeric_limits<std::uint16_t>::max();

// One row for each kind, found by position, so the rows must stay in the order of the kinds. Kind
// 3 uses the third row: command 16520, 90 quarters, width 6. The tempo of 0 in the last row stands
// for the score's default.
struct TempoSymbolChunkKindEntry
{
    UINT palette;
    UINT insertText;
    unsigned setting;
    int tempo;
    std::uint32_t width;
};

// Lento, Largo, Adagio, Andante, Allegro, Allegretto, Presto, Prestissimo, a tempo.
constexpr TempoSymbolChunkKindEntry kTempoSymbolChunkKinds[9] = {
    {16518, 44028, 1053, 30, 5},  {16519, 44029, 1054, 60, 5},   {16520, 44030, 1055, 90, 6},
    {16521, 44031, 1056, 120, 7}, {16522, 44032, 1057, 150, 6},  {16523, 44033, 1058, 180, 8},
    {16524, 44034, 1059, 210, 5}, {16525, 44035, 1060, 240, 10}, {16562, 44185, 1067, 0, 6},
};

const TempoSymbolChunkKindEntry* entryOfInTempoSymbolChunk(std::int32_t kind)
{
    // Kinds count from 1 and the table from 0, so kind 9 reads index 8; null tells the callers
    // that the kind has no row.
    return kind >= 1 && kind <= 9 ? &kTempoSymbolChunkKinds[kind - 1] : nullptr;
}

} // namespace

CTempoSymbolChunk::CTempoSymbolChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(vl::makeTag("temp"), id, kDefaultPositionWord)
{
    // The clamped kind has to be set before UpdateWidth, which reads it back. Kind 0 becomes 1 and
    // kind 12 becomes 9.
    kind = std::clamp(kind, kLento, kATempo);
    SetKindCode(static_cast<std::uint16_t>(kind));
    SetTempo(DefaultTempoOf(kind));
    UpdateWidth();
}

UINT CTempoSymbolChunk::PaletteCommandOf(std::int32_t kind)
{
    const TempoSymbolChunkKindEntry* entry = entryOfInTempoSymbolChunk(kind);
    return entry ? entry->palette : 0;
}

UINT CTempoSymbolChunk::InsertTextOf(std::int32_t kind)
{
    const TempoSymbolChunkKindEntry* entry = entryOfInTempoSymbolChunk(kind);
    return entry ? entry->insertText : 0;
}

int CTempoSymbolChunk::DefaultTempoOf(std::int32_t kind)
{
    const TempoSymbolChunkKindEntry* entry = entryOfInTempoSymbolChunk(kind);
    if (!entry)
        return 0;
    // A stored setting is kept to what the record holds.
    return std::clamp(vl::programSettingInt(entry->setting, entry->tempo), 0, kMaxQuarterTempo);
}

void CTempoSymbolChunk::UpdateWidth()
{
    if (HasText()) {
        SetHitWidthFactor(static_cast<std::uint32_t>(m_text.GetLength()));
    } else if (const TempoSymbolChunkKindEntry* entry = entryOfInTempoSymbolChunk(GetKind())) {
        SetHitWidthFactor(entry->width);
    }
}

void CTempoSymbolChunk::Read(CScoreReadStream& stream)
{
    CSimpleMeasureChunk::Read(stream);
    // Fills the members directly, without updating the width or the MIDI twin; FinishSymbol brings
    // the width up to date.
    m_tempo = stream.ReadU16();
    m_text = stream.ReadString();
    SetHidden(stream.ReadBool());
}

void CTempoSymbolChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CSimpleMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(m_tempo);
    stream.WriteString(m_text);
    stream.Write(static_cast<std::uint8_t>(IsHidden() ? 1 : 0));
}

void CTempoSymbolChunk::CreateHitAreas(CHitAreaPool& pool, LONG x, LONG width, CLineStaff& row)
{
    CSimpleMeasureChunk::CreateHitAreas(pool, x, width, row);
}

void CTempoSymbolChunk::SetName(const CString& text)
{
    m_text = text;
    UpdateWidth();
}

void CTempoSymbolChunk::SetTempo(std::int32_t tempo)
{
    m_tempo = static_cast<std::uint16_t>(std::clamp(tempo, 0, kMaxQuarterTempo));
    // The twin gets the effective tempo and not m_tempo itself: when that is 0 it is sent the
    // score's default, or 120 without a score.
    if (auto* twin = dynamic_cast<CMidiTempo*>(GetPeer()))
        twin->SetBeatsPerMinute(GetTempoInQuarters());
}

bool CTempoSymbolChunk::ChangeTempo(CUndoTransaction* transaction, std::int32_t tempo)
{
    const CMeasure* measure = GetMeasure();
    if (measure && measure->RecordsUndo(transaction))
        return transaction->Execute(new COpChangeTempo(this, tempo));
    SetTempo(tempo);
    return true;
}

bool CTempoSymbolChunk::Delete(CUndoTransaction* transaction, int flags)
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    if (!measure->RecordsUndo(transaction))
        return CSimpleMeasureChunk::Delete(transaction, flags);
    transaction->Begin(kDeleteText);
    // Writes the present tempo once more so that the undo record holds it. This and the clearing
    // of the text must come before the removal.
    ChangeTempo(transaction, m_tempo);
    if (HasText())
        ChangeUncommonName(transaction, CString());
    const bool done = CSimpleMeasureChunk::Delete(transaction, flags);
    transaction->End();
    return done;
}

bool CTempoSymbolChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    // Unlike a tempo mark, the word does not pass for tools 16526 to 16528 under mask 0x40.
    if ((mask & 0x40) && (tool == 0 || (tool >= 16518 && tool <= 16525) || tool == 16562))
        return true;
    if (mask & (0x100 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

UINT CTempoSymbolChunk::GetPaletteId(const CLayoutArea*) const
{
    const UINT command = PaletteCommandOf(GetKind());
    // A kind without a table row falls back to the command of kind 5.
    return command ? command : 16522;
}

int CTempoSymbolChunk::GetTempoInQuarters() const
{
    if (m_tempo != 0)
        return m_tempo;
    const CScore* score = GetScore();
    return score ? score->GetDefaultTempoInQuarters() : 120;
}

bool CTempoSymbolChunk::SetTempoInQuarters(CUndoTransaction* transaction, int quarters)
{
    // Refuses what SetTempo would clamp: 65536 returns false and changes nothing. 0 is accepted
    // and makes the word follow the score's default tempo.
    if (quarters < 0 || quarters > kMaxQuarterTempo)
        return false;
    return ChangeTempo(transaction, quarters);
}

bool CTempoSymbolChunk::MoveTo(CUndoTransaction* transaction, CMidiSystem* system, std::int32_t time)
{
    return vl::MoveTempoElement(*this, transaction, system, time);
}

void CTempoSymbolChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        const int x = vl::MarkReferenceX(at);
        const int y = static_cast<int>(GetPositionWord());
        // The user's text is drawn at the same place as the word it replaces.
        if (HasText())
            context.RenderTempoText(x, y, m_text);
        else
            context.RenderTempoSymbol(x, y, GetKind());
    });
}
