/*
 * Holds a line that speeds the tempo up or slows it down gradually, and keeps it in step with the
 * vertical events it covers. That link runs both ways: Relink hands the line to the events, and
 * the events' own operations report back through AddEvent and RemoveEvent. The kind supplies the
 * starting percentages and the palette command, while reading from a stream replaces the
 * percentages. The pieces made by MakePiece take the text, kind and base pitch they draw from this
 * shared data.
 */
#include "elements/TempoChunkData.h"

#include "elements/DurationChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLineValues.h"
#include "elements/OpLongChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "render/ScoreDrawContext.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>

using vl::makeTag;

namespace {

constexpr UINT kDeleteAccelerandoText = 44059;
constexpr UINT kDeleteDecelerandoText = 44061;
constexpr UINT kTempoPropertiesText = 44108;
// First stream version that carries the user's text after the two values. Reading tests it;
// writing puts the text in every time.
constexpr std::uint16_t kTempoChunkDataTextVersion = 577;

std::int32_t clampValue(std::int32_t value)
{
    // The record has 16 bits for each value, so the casts in WriteBody would wrap without this:
    // 70000 would be stored as 4464. Here it becomes 65535, and -5 becomes 0.
    return std::clamp<std::int32_t>(value, 0, CTempoChunkData::kMaxValue);
}

} // namespace

CTempoChunkData::CTempoChunkData(std::uint32_t tag, std::uint32_t id) : CLineChunkData(tag, id) {}

CTempoChunkData::~CTempoChunkData()
{
    // The events hold this line as spanner data and must let go of it before it is gone.
    ReleaseEvents();
}

void CTempoChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    SetBasePitchEx(stream.ReadU32());
}

void CTempoChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    stream.Write(GetBasePitchEx());
}

void CTempoChunkData::HighlightElements(bool on)
{
    for (CVerticalEventChunk* event : m_events)
        on ? event->Highlight() : event->Unhighlight();
}

void CTempoChunkData::SetBeginValue(std::int32_t value)
{
    m_beginValue = clampValue(value);
}

void CTempoChunkData::SetEndValue(std::int32_t value)
{
    m_endValue = clampValue(value);
}

void CTempoChunkData::AddEvent(CVerticalEventChunk* event)
{
    // The list holds neither null nor duplicates. The order of adding is kept, and GetFirstEvent
    // and GetLastEvent depend on it.
    if (event && std::find(m_events.begin(), m_events.end(), event) == m_events.end())
        m_events.push_back(event);
}

void CTempoChunkData::RemoveEvent(CVerticalEventChunk* event)
{
    std::erase(m_events, event);
}

void CTempoChunkData::ReleaseEvents()
{
    // RemoveSpannerData can come back into RemoveEvent, which erases from m_events; walking a copy
    // keeps the loop's iterators valid.
    for (CVerticalEventChunk* event : std::vector<CVerticalEventChunk*>(m_events))
        event->RemoveSpannerData(this);
    m_events.clear();
}

void CTempoChunkData::Relink()
{
    // Releasing first takes the line off events that no longer lie between the anchors. m_events
    // is refilled through AddEvent, so nothing is pushed here.
    ReleaseEvents();
    for (CVerticalEventChunk* event : GetEventsBetweenAnchors(m_pieces))
        event->AddSpannerData(this);
}

CAccelerandoChunkData::CAccelerandoChunkData(std::uint32_t id, std::int32_t kind)
    : CTempoChunkData(makeTag("acc-"), id)
{
    ApplyKind(kind);
}

// Takes the percentages of the kind from the program settings, handing the table's numbers along
// as defaults; the setters then clamp them. A decelerando passes 100 and 35. A kind with no row,
// such as 7, becomes an accelerando with exactly 100 and 150, without asking the settings.
void CAccelerandoChunkData::ApplyKind(std::int32_t kind)
{
    struct Defaults
    {
        std::int32_t kind;
        unsigned beginSetting;
        unsigned endSetting;
        std::int32_t begin;
        std::int32_t end;
    };
    static constexpr Defaults kTable[] = {
        {kAccelerando, 1047, 1048, 100, 150},
        {kDecelerando, 1049, 1050, 100, 35},
        {kRitenuto, 1051, 1052, 100, 50},
    };
    for (const Defaults& row : kTable) {
        if (row.kind == kind) {
            m_kind = kind;
            SetBeginValue(vl::programSettingInt(row.beginSetting, row.begin));
            SetEndValue(vl::programSettingInt(row.endSetting, row.end));
            return;
        }
    }
    m_kind = kAccelerando;
    SetBeginValue(100);
    SetEndValue(150);
}

void CAccelerandoChunkData::Read(CScoreReadStream& stream)
{
    CTempoChunkData::Read(stream);
    const std::int32_t kind = stream.ReadU16();
    // Set directly and not through ApplyKind, since the values come from the stream and not from
    // the settings. An unknown kind turns into an accelerando but keeps its stored values: kind 7
    // with 100 and 80 is read as an accelerando from 100 to 80.
    m_kind = kind == kDecelerando || kind == kRitenuto ? kind : kAccelerando;
    SetBeginValue(stream.ReadU16());
    SetEndValue(stream.ReadU16());
    if (stream.GetVersion() >= kTempoChunkDataTextVersion)
        m_text = stream.ReadString();
}

void CAccelerandoChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CTempoChunkData::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint16_t>(m_kind));
    stream.Write(static_cast<std::uint16_t>(GetBeginValue()));
    stream.Write(static_cast<std::uint16_t>(GetEndValue()));
    stream.WriteString(m_text);
}

CLongChunk* CAccelerandoChunkData::MakePiece(std::uint32_t id)
{
    return new CAccelerandoChunk(id, this, &m_pieces);
}

UINT CAccelerandoChunkData::GetPaletteCommand() const
{
    if (m_kind == kDecelerando)
        return kDecelerandoCommand;
    return m_kind == kRitenuto ? kRitenutoCommand : kAccelerandoCommand;
}

void CAccelerandoChunkData::ChangeTempi(CUndoTransaction* transaction, std::int32_t begin, std::int32_t end)
{
    if (transaction)
        transaction->Begin(kTempoPropertiesText);
    vl::RunOperation(transaction, new COpAccelBeginEndValues(this, begin, end));
    if (transaction)
        transaction->End();
}

bool CAccelerandoChunkData::Delete(CUndoTransaction* transaction, int)
{
    // Without undo there is nothing to give back, so the line goes at once together with its
    // anchors.
    if (!transaction || !transaction->KeepsUndo()) {
        DestroyWithAnchors();
        return true;
    }
    // A ritenuto shares the decelerando's undo name.
    transaction->Begin(m_kind == kAccelerando ? kDeleteAccelerandoText : kDeleteDecelerandoText);
    // A re-created line has its kind's defaults: recording the values now gives them back on undo.
    transaction->Execute(new COpAccelBeginEndValues(this, GetBeginValue(), GetEndValue()));
    // The base pitch is likewise set to the value it already has. These steps come before
    // COpLongChunkDel so that they still have a line to act on; the result returned is that of the
    // deletion alone.
    ChangeBasePitchEx(transaction, GetBasePitchEx());
    ChangeVisibility(transaction, false);
    ChangeUncommonName(transaction, CString());
    DeleteAnchors(transaction);
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}

void CAccelerandoChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    // A source of another type changes nothing, and the kind of this line stays as it is.
    const auto* line = dynamic_cast<const CAccelerandoChunkData*>(&source);
    if (!line)
        return;
    vl::RunOperation(transaction, new COpLongChunkBasePitchEx(this, line->GetBasePitchEx()));
    vl::RunOperation(transaction,
                     new COpAccelBeginEndValues(this, line->GetBeginValue(), line->GetEndValue()));
    ChangeUncommonName(transaction, line->GetUncommonName());
    ChangeTempi(transaction, line->GetBeginValue(), line->GetEndValue());
}

CAccelerandoChunkData* CAccelerandoChunkData::CreateInStaff(CUndoTransaction* transaction,
                                                            CMeasure* beginMeasure,
                                                            std::uint32_t beginPosition, CMeasure* endMeasure,
                                                            std::uint32_t endPosition, std::int32_t kind)
{
    return dynamic_cast<CAccelerandoChunkData*>(CreateAnchoredInStaff(
        transaction, makeTag("acc-"), kind, beginMeasure, beginPosition, endMeasure, endPosition));
}

CAccelerandoChunk::CAccelerandoChunk(std::uint32_t id, CAccelerandoChunkData* data,
                                     std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("acc~"), id, data, list)
{
}

void CAccelerandoChunk::Paint(CScoreDrawContext& context, const Span& span) const
{
    const auto* line = static_cast<const CAccelerandoChunkData*>(GetData());
    const int base = static_cast<int>(line->GetBasePitchEx());
    const CString text = line->GetUncommonName();
    // The user's text takes the place of the kind's word, on the same base pitch and over the same
    // span.
    if (!text.IsEmpty())
        context.RenderAccelerandoText(span.clipLeft, base, text, span.state, span.line, span.start,
                                      span.clipLeft, span.clipRight, span.end);
    else
        context.RenderAccelerandoWord(span.clipLeft, base, line->GetVariant(), span.state, span.line,
                                      span.start, span.clipLeft, span.clipRight, span.end);
    PaintSelectionFrame(context, span);
}
