#pragma once
// CVisitingVe: the stand-in that a column with heads on the staff above or below leaves in that staff's
// measure of the same system. It has no voices; the measure's pitch pass gives it that staff's clef and
// accidentals at the column's position, which the owner's heads on that staff read. It lives in memory
// only: never written, named in a measure's record, selected or pasted.

#include "elements/VeBaseChunk.h"

#include <cstdint>

class CVerticalEventChunk;

class CVisitingVe : public CVeBaseChunk
{
public:
    // Staff selectors of a head's position word.
    static constexpr std::uint32_t kAbove = 0x200000;
    static constexpr std::uint32_t kBelow = 0x10000;

    CVisitingVe(std::uint32_t id, CVerticalEventChunk* owner, std::uint32_t direction);
    // Tells its owner, which then makes a new one when it needs the other staff again.
    ~CVisitingVe() override;

    bool WriteRecord(CScoreWriteStream&, bool) override { return true; }
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    // Leaves its measure and goes, recording nothing: it is made again on demand.
    bool Delete(CUndoTransaction* transaction, int flags) override;
    // The running state of the visited staff before and after the owner's heads on it, whose steps then
    // follow.
    void ApplyAccidentals(vl::AccidentalState& state) override;

    CVerticalEventChunk* GetOwner() const { return m_owner; }
    void ClearOwner() { m_owner = nullptr; }
    std::uint32_t GetDirection() const { return m_direction; }
    // -1 for the staff above its owner, 1 below.
    int GetStaffOffset() const { return m_direction == kAbove ? -1 : 1; }
    // The owner's position, telling only the measure's order.
    void PlaceAt(std::uint32_t position);
    // The ledger lines of the owner's heads on this staff, for offset 1 (this column lies on the staff
    // below its owner); nothing for any other offset, since the owner's own row draws those of the staff
    // above after that row (CStemChunk::Draw). The context's current staff is this column's row.
    void DrawLedgerLinesOnStaff(CScoreDrawContext& context, int offset) const;

private:
    CVerticalEventChunk* m_owner;
    std::uint32_t m_direction;
};
