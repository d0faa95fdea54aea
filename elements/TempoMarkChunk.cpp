/*
 * Stores and edits a metronome mark and converts its tempo between the mark's own note value and
 * quarters per minute, the unit the MIDI side works in. SetData clamps the values and passes the
 * result to the MIDI twin. Creating, changing and deleting ask the measure whether the transaction
 * records undo, and take either the recorded or the direct way. The move that tempo marks and
 * tempo words share is here too.
 */
#include "elements/TempoMarkChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/MarkDrawing.h"
#include "elements/OpMarkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/UndoTransaction.h"
#include "midi/MetaEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTwinBuilder.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t kMaxTempo = std::numeric_limits<std::uint16_t>::max();

} // namespace

// Returns true when the element already stands at the time, and false when it has no measure or
// the other system has no measure for its staff; in both of these cases nothing has been changed.
// With a null system, or a measure without a MIDI twin, the element stays in its measure and only
// the position is adjusted.
bool vl::MoveTempoElement(CMeasureChunk& element, CUndoTransaction* transaction, CMidiSystem* system,
                          std::int32_t time)
{
    CMeasure* measure = element.GetMeasure();
    if (!measure)
        return false;
    const auto* twin = dynamic_cast<const CMidiMeasure*>(measure->GetPeer());
    if (twin && system && twin->GetSystem() != system) {
        auto* scoreSystem = dynamic_cast<CSystem*>(system->GetPeer());
        const CStaff* staff = measure->GetStaff();
        CMeasure* target = scoreSystem && staff ? scoreSystem->GetMeasureAt(staff->GetIndex()) : nullptr;
        if (!target)
            return false;
        // The local variable measure still points at the old measure after this, and the position
        // below depends on that.
        element.ChangeMeasure(transaction, target);
    }
    // The position is taken in the measure the element came from, as the MIDI side counts it.
    const std::uint32_t position = measure->TimeToPosition(time);
    if (position != element.GetPosition())
        return element.MoveTo(transaction, position);
    return true;
}

CTempoMarkChunk::CTempoMarkChunk(std::uint32_t id)
    : CMeasureSimplePosChunk(vl::makeTag("temk"), id, kDefaultPositionWord)
{
}

void CTempoMarkChunk::Read(CScoreReadStream& stream)
{
    CMeasureSimplePosChunk::Read(stream);
    m_data.beat = stream.ReadU8();
    m_data.dots = stream.ReadU8();
    m_data.tempo = stream.ReadU16();
    SetHidden(stream.ReadBool());
    // Streams before version 522 have no display flag, and their marks count as displayed. The
    // MIDI twin is not told of the values read here.
    m_data.display = stream.GetVersion() >= kDisplayVersion ? stream.ReadBool() : true;
}

void CTempoMarkChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureSimplePosChunk::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint8_t>(m_data.beat));
    stream.Write(static_cast<std::uint8_t>(m_data.dots));
    stream.Write(static_cast<std::uint16_t>(m_data.tempo));
    stream.Write(static_cast<std::uint8_t>(IsHidden() ? 1 : 0));
    stream.Write(static_cast<std::uint8_t>(m_data.display ? 1 : 0));
}

RECT CTempoMarkChunk::HitRect(LONG x, LONG unit, std::uint32_t positionWord)
{
    const LONG y = static_cast<LONG>(positionWord);
    // With x 100 and unit 8 the area runs from 96 to 164.
    return RECT{x - unit / 2, y, x + 8 * unit, y + 1536};
}

void CTempoMarkChunk::CreateHitAreas(CHitAreaPool& pool, LONG x, LONG, CLineStaff& row)
{
    if (!m_data.display || !GetMeasure())
        return;
    const LONG at = x + GetX();
    const RECT r = HitRect(at, row.GetLineSpacing(), GetPositionWord());
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, r.left, r.top, r.right, r.bottom, 0);
        // The area begins half a unit left of the mark, so the mark's own x is kept separately.
        area->m_words[0] = static_cast<std::uint32_t>(at);
        row.AddArea(index);
    }
}

void CTempoMarkChunk::GetData(std::int32_t& beat, std::int32_t& dots, std::int32_t& tempo) const
{
    beat = m_data.beat;
    dots = m_data.dots;
    tempo = m_data.tempo;
}

void CTempoMarkChunk::SetData(std::int32_t beat, std::int32_t dots, std::int32_t tempo, bool display)
{
    // The record keeps the note value and dots in a byte each and the tempo in 16 bits.
    m_data.beat = std::clamp(beat, 0, 255);
    m_data.dots = std::clamp(dots, 0, 255);
    m_data.tempo = std::clamp(tempo, 0, kMaxTempo);
    m_data.display = display;
    // The twin takes quarters per minute, which are worked out from m_data, so it is updated last.
    // A tempo of 70000 has become 65535 by then.
    if (CMidiTempo* twin = GetMidiTempo())
        twin->SetBeatsPerMinute(GetTempoInQuarters());
}

CMidiTempo* CTempoMarkChunk::GetMidiTempo() const
{
    return dynamic_cast<CMidiTempo*>(GetPeer());
}

CTempoMarkChunk* CTempoMarkChunk::Create(CUndoTransaction* transaction, CMeasure* measure,
                                         std::uint32_t position, std::uint32_t id)
{
    if (!measure)
        return nullptr;
    const std::uint32_t tag = vl::makeTag("temk");
    const bool done = measure->RecordsUndo(transaction)
                          ? transaction->Execute(new COpMeasureChunkIns(measure, tag, position, id, 0))
                          : COpMeasureChunkIns::Apply(tag, id, measure, position, 0);
    // Both ways above return only success or failure, so the new mark is fetched by its id. The
    // cast gives null if the id belongs to a chunk of another type.
    return done ? dynamic_cast<CTempoMarkChunk*>(measure->FindChunkById(id)) : nullptr;
}

bool CTempoMarkChunk::ChangeData(CUndoTransaction* transaction, std::int32_t beat, std::int32_t dots,
                                 std::int32_t tempo)
{
    const CMeasure* measure = GetMeasure();
    if (!measure || !measure->RecordsUndo(transaction)) {
        SetData(beat, dots, tempo, m_data.display);
        return true;
    }
    transaction->Begin(kPropertiesText);
    const bool done =
        transaction->Execute(new COpTempoMarkData(this, Data{beat, dots, tempo, m_data.display}));
    transaction->End();
    return done;
}

bool CTempoMarkChunk::Delete(CUndoTransaction* transaction, int flags)
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    if (!measure->RecordsUndo(transaction))
        return CMeasureSimplePosChunk::Delete(transaction, flags);
    transaction->Begin(kRemoveText);
    // Sets the mark to the values it already has, purely for the undo record, and so must precede
    // the removal. ChangeData opens its own group inside this one.
    ChangeData(transaction, m_data.beat, m_data.dots, m_data.tempo);
    const bool done = CMeasureSimplePosChunk::Delete(transaction, flags);
    transaction->End();
    return done;
}

// Bit 0 of mode lets everything through. Otherwise mask 0x40 needs tool 0 or one of the listed
// tools, 0x100 or 0x100000 passes with any tool, and 0x10 counts only together with 0x10000 and
// tool 0.
bool CTempoMarkChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT tool, DWORD mode) const
{
    if (mode & 0x1)
        return true;
    if ((mask & 0x40) && (tool == 0 || (tool >= 16518 && tool <= 16528) || tool == 16562))
        return true;
    if (mask & (0x100 | 0x100000))
        return true;
    return (mask & 0x10) && (mask & 0x10000) && tool == 0;
}

int CTempoMarkChunk::GetTempoInQuarters() const
{
    return ConvertTempoToQuarters(m_data.beat, m_data.dots, m_data.tempo);
}

bool CTempoMarkChunk::SetTempoInQuarters(CUndoTransaction* transaction, int quarters)
{
    // Scales by the ratio of 16384 to the mark's note length and drops the fraction: for a length
    // of 8192, 60 quarters give 120; for 24576, 100 quarters give 66. The product is taken in 64
    // bits because 16384 * 131072 no longer fits a signed 32-bit value.
    const std::int64_t tempo =
        std::int64_t{16384} * quarters / DurationCodeToLength(m_data.beat, m_data.dots);
    // Refused here because SetData would clamp instead, leaving the mark at another tempo than the
    // one asked for.
    if (tempo < 0 || tempo > kMaxTempo)
        return false;
    return ChangeData(transaction, m_data.beat, m_data.dots, static_cast<std::int32_t>(tempo));
}

bool CTempoMarkChunk::MoveTo(CUndoTransaction* transaction, CMidiSystem* system, std::int32_t time)
{
    return vl::MoveTempoElement(*this, transaction, system, time);
}

void CTempoMarkChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    vl::DrawMark(context, *this, area, flags, [&](const CLayoutArea& at) {
        context.RenderTempoMark(vl::MarkReferenceX(at), static_cast<int>(GetPositionWord()), m_data.beat,
                                m_data.dots, m_data.tempo);
    });
}
