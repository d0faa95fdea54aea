/*
 * Implements a clef in a measure: its saved kind, the table that turns the kind into a pitch
 * reference, a symbol height and a palette tool, and its hit area and drawing. The clef also lists
 * the measures that start or end with it, and those links are undone through the measures' own
 * setters before it moves or is destroyed. Creation, change of kind and deletion run as operations
 * inside a transaction. Table lookups go through GetEffectiveKind, so a kind out of range behaves
 * as treble.
 */
#include "elements/ClefChunk.h"

#include "elements/VeBaseChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/OpClef.h"
#include "elements/OpHideChunk.h"
#include "elements/UndoTransaction.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <utility>
#include <vector>

CClefChunk::CClefChunk(std::uint32_t id) : CMeasureChunk(vl::makeTag("clef"), id) {}

CClefChunk::~CClefChunk()
{
    // The list is taken out of the clef first, then each event loses its pointer to the clef, so
    // none is left pointing at a destroyed object.
    for (CVeBaseChunk* event : std::exchange(m_governed, {}))
        event->m_clef = nullptr;
    ReleaseMeasures();
}

void CClefChunk::Read(CScoreReadStream& stream)
{
    CMeasureChunk::Read(stream);
    // Stored unchecked: GetEffectiveKind replaces a bad value at each use, and WriteBody saves the
    // number as it was read.
    m_kind = stream.ReadU8();
    SetHidden(stream.ReadBool());
}

void CClefChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint8_t>(m_kind));
    stream.Write(std::uint8_t(IsHidden() ? 1 : 0));
}

void CClefChunk::AddMeasure(CMeasure* measure, bool ended)
{
    (ended ? m_ended : m_started).add(measure);
}

void CClefChunk::RemoveMeasure(CMeasure* measure, bool ended)
{
    (ended ? m_ended : m_started).remove(measure);
}

namespace {

struct KindEntry
{
    // The vertical position that PositionToStep maps to kMiddleCStep.
    std::int32_t reference;
    std::int32_t symbolStep;
    UINT tool;
};

// Indexed by kind - 1.
constexpr KindEntry kKinds[] = {
    {32766, 32770, 16447}, {32778, 32774, 16448}, {32770, 32770, 16449}, {32772, 32772, 16450},
    {32774, 32774, 16451}, {32759, 32770, 16452}, {32773, 32770, 16453}, {32771, 32774, 16454},
    {32785, 32774, 16455}, {0, 32772, 16553},     {0, 32774, 16447},
};
// The first nine rows use these consecutive tools. The tenth has a tool outside the range, and the
// last repeats the first row's.
constexpr UINT kFirstClefTool = 16447;
constexpr UINT kLastClefTool = 16455;

// The kind must be 1 to 11, as nothing is checked here; callers pass GetEffectiveKind.
const KindEntry& entryOf(std::int32_t kind)
{
    return kKinds[static_cast<size_t>(kind - 1)];
}

} // namespace

std::int32_t CClefChunk::GetEffectiveKind() const
{
    return m_kind >= kTreble && m_kind <= kTablature ? m_kind : kTreble;
}

std::int32_t CClefChunk::GetReferenceValue() const
{
    return entryOf(GetEffectiveKind()).reference;
}

std::int32_t CClefChunk::GetSymbolStep() const
{
    return entryOf(GetEffectiveKind()).symbolStep;
}

std::int32_t CClefChunk::PositionToStep(std::int32_t position) const
{
    // With the first row's reference of 32766, position 32768 gives kMiddleCStep + 2.
    return position - GetReferenceValue() + kMiddleCStep;
}

std::int32_t CClefChunk::StepToPosition(std::int32_t stepInOctave, std::int32_t octave) const
{
    // Octaves count from the one of kMiddleCStep, seven steps each. With reference 32766, step 2
    // one octave higher gives 32766 + 7 + 2 = 32775. A step of 7 wraps to 0 without raising the
    // octave.
    return GetReferenceValue() + (octave - kMiddleCStep / 7) * 7 + stepInOctave % 7;
}

UINT CClefChunk::GetPaletteId(const CLayoutArea*) const
{
    return entryOf(GetEffectiveKind()).tool;
}

bool CClefChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const
{
    const std::int32_t kind = GetEffectiveKind();
    // Tested before the mode, so these two kinds are refused even when mode bit 0 would pass
    // everything.
    if (kind == kPercussion || kind == kTablature)
        return false;
    // The tool of any clef in the range counts, not only the one for this clef's kind.
    const bool clefTool = command >= kFirstClefTool && command <= kLastClefTool;
    if (mode & 1)
        return true;
    if ((flags & (1u << 4)) && clefTool)
        return true;
    if ((flags & (1u << 6)) && (clefTool || command == 0))
        return true;
    if (flags & (1u << 8))
        return true;
    return (flags & (1u << 4)) && (flags & (1u << 16)) && command == 0;
}

BOOL CClefChunk::UpdateShownSelected()
{
    // The shown state is set regardless, while the result tells whether the clef itself is
    // selected.
    SetShownSelected(TRUE);
    return IsSelected();
}

bool CClefChunk::AttachToMeasure(CMeasure* measure, Join join)
{
    // The staff derives the links of the new place afresh.
    ReleaseMeasures();
    return CMeasureChunk::AttachToMeasure(measure, join);
}

bool CClefChunk::AdjustPosition(std::uint32_t position, std::uint32_t& suggested) const
{
    const CMeasure* measure = GetMeasure();
    const std::uint32_t current = GetPosition();
    std::uint32_t wanted = position;
    // Position 0 is open only to a clef already there; any other stops at 1.
    if (current != 0 && wanted < 1)
        wanted = 1;
    if (measure && wanted != current) {
        const auto unit = static_cast<std::uint32_t>(std::max(measure->GetInnerSpacingUnitPos(), 0));
        // A unit and a quarter: a unit of 480 keeps the clef 600 away from its neighbours.
        const std::uint32_t gap = unit + unit / 4;
        const auto isNeighbour = [this](const CMeasureChunk* element) {
            return element != this && (element->GetTag() == vl::makeTag("vert") || element->GetTag() == GetTag());
        };
        for (const CMeasureChunk* element : measure->GetChunks()) {
            if (!isNeighbour(element))
                continue;
            const std::uint32_t at = element->GetPosition();
            // Moving from 1000 to 2000 with a neighbour at 2200 and a gap of 600 stops at 1600.
            // With the neighbour at 1500 the result would be 900, so the clef stays at 1000: it is
            // never pushed back past its start, nor can it jump over a neighbour.
            if (wanted > current && at > current && wanted + gap > at)
                wanted = std::max(current, at > gap ? at - gap : 0u);
            else if (wanted < current && at < current && wanted < at + gap)
                wanted = std::min(current, at + gap);
        }
    }
    suggested = wanted;
    // False means that the place was altered; the suggestion is filled in either way.
    return wanted == position;
}

void CClefChunk::ReleaseMeasures()
{
    // Each setter call takes the measure out of the list being walked: work on copies.
    for (CMeasure* measure : std::vector<CMeasure*>(m_started.measures()))
        measure->SetStartClef(nullptr);
    for (CMeasure* measure : std::vector<CMeasure*>(m_ended.measures()))
        measure->SetEndClef(nullptr);
}

CClefChunk* CClefChunk::CreateInMeasure(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t position,
                                        std::uint32_t id)
{
    if (!transaction || !measure)
        return nullptr;
    transaction->Begin(0);
    transaction->Execute(new COpClefIns(measure, position, id));
    transaction->End();
    // The clef is fetched by the id the caller chose; null when the measure has no clef under it.
    return dynamic_cast<CClefChunk*>(measure->FindChunkById(id));
}

bool CClefChunk::ChangeKind(CUndoTransaction* transaction, std::int32_t kind)
{
    if (!transaction)
        return false;
    transaction->Begin(0);
    const bool done = transaction->Execute(new COpClefChg(this, kind));
    transaction->End();
    return done;
}

bool CClefChunk::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !GetMeasure())
        return false;
    // ChangeKind opens and closes its own Begin and End inside this pair, so the calls must stay
    // balanced.
    transaction->Begin(kDeleteClefText);
    if (transaction->KeepsUndo()) {
        // Recorded so that undo brings the kind and the visibility back with the clef.
        ChangeKind(transaction, kTreble);
        ChangeVisibility(transaction, false);
    }
    const bool done = transaction->Execute(new COpClefDel(this));
    transaction->End();
    return done;
}

void CClefChunk::LayoutAt(CHitAreaPool& pool, LONG x, LONG unit, DWORD flags, CLineStaff& row)
{
    const int index = pool.Allocate();
    CLayoutArea* area = pool.Get(index);
    area->Set(this, x, 0x8800900, x + GetWidth(unit, !(flags & 1)), 0x87FFF00, x);
    // Draw reads bit 0 back from the area, so the symbol is rendered in the same variant whose
    // width was measured above.
    area->m_flags = flags;
    row.AddArea(index);
}

void CClefChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    // A clef at the very start of the measure gets no area from here.
    if (GetPosition() == 0)
        return;
    LayoutAt(pool, dx + GetX(), row.GetLineSpacing(), 0, row);
}

void CClefChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    // Without a given area the clef's first one serves, and a clef that has none is not drawn.
    if (!area)
        area = GetFirstLayoutArea();
    if (!area)
        return;
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    context.PushElementColors(static_cast<signed char>(state), -1, 0);
    context.RenderClef(GetEffectiveKind(), area->m_rect.left, GetSymbolStep(), !(area->m_flags & 1));
    context.PopElementColors(1);
}
