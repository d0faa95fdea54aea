/*
 * Carries the owner's heads through the accidental state of a neighbouring staff and draws their
 * ledger lines there. The voices are read through m_owner, which ClearOwner can set to null, so
 * each use tests it first. ApplyAccidentals stores the state on both sides of the heads and only
 * then has their steps computed, while PlaceAt re-sorts the measure whenever the position is set.
 */
#include "elements/VisitingVe.h"

#include "elements/DurationChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

CVisitingVe::CVisitingVe(std::uint32_t id, CVerticalEventChunk* owner, std::uint32_t direction)
    : CVeBaseChunk(vl::makeTag("vis~"), id), m_owner(owner), m_direction(direction)
{
}

CVisitingVe::~CVisitingVe()
{
    if (m_owner)
        m_owner->ForgetVisitingVe(this);
}

bool CVisitingVe::Delete(CUndoTransaction*, int)
{
    // Without a measure the object deletes itself, so it must live on the heap and callers must
    // not touch it afterwards.
    if (CMeasure* measure = GetMeasure())
        DetachFromMeasure(measure, true, nullptr);
    else
        delete this;
    return true;
}

void CVisitingVe::ApplyAccidentals(vl::AccidentalState& state)
{
    // Must come before the heads enter their accidentals, or those would count as already in force
    // ahead of the column.
    SetAccidentalsBefore(state);
    const int offset = GetStaffOffset();
    if (m_owner)
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = m_owner->GetVoiceElement(slot))
                element->EnterAccidentals(state, offset);
    SetAccidentalsAfter(state);
    if (m_owner)
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (CDurationChunk* element = m_owner->GetVoiceElement(slot))
                element->ComputeNoteSteps(offset);
}

void CVisitingVe::PlaceAt(std::uint32_t position)
{
    CMeasureChunk::SetPosition(position);
    if (CMeasure* measure = GetMeasure())
        measure->SortChunks();
}

// In the colours of the row being drawn, as its staff lines.
void CVisitingVe::DrawLedgerLinesOnStaff(CScoreDrawContext& context, int offset) const
{
    if (!m_owner || offset != 1)
        return;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const auto* stem = dynamic_cast<const CStemChunk*>(m_owner->GetVoiceElement(slot));
        // A hidden stem's heads and their lines are not shown on the staff they visit either.
        if (!stem || stem->IsHidden())
            continue;
        stem->DrawLedgerLines(context, offset, GetMeasure());
    }
}
