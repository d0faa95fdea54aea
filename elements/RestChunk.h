#pragma once
// CRestChunk: the rest of one voice at one column of a measure. Besides what every duration element
// holds it keeps its vertical place, the base pitch: a packed step position (0x8004 the middle line of a
// five-line staff) with the staff bits of a cross-staff rest.

#include "elements/DurationChunk.h"

#include <cstdint>

#include <vector>

class CHitAreaPool;
class CRestChunk : public CDurationChunk
{
public:
    static constexpr std::uint32_t kDefaultBasePitch = 0x88004; // own staff, middle line
    static constexpr std::uint32_t kStaffAbove = 0x200000;
    static constexpr std::uint32_t kStaffBelow = 0x10000;
    static constexpr std::uint32_t kOwnStaff = 0x80000;
    // Hit-area flags of the fermata areas below and above the rest.
    static constexpr int kFermataBelowArea = 0x200;
    static constexpr int kFermataAboveArea = 0x400;
    static constexpr std::int32_t kDefaultFermataPercentOnDelete = 50;

    CRestChunk(std::uint32_t id, std::int32_t code, std::int32_t dots);

    // A new rest of the code in the event's slot (-1: the first free one), through an undoable insert
    // when the transaction keeps undo. Null when the slot did not take it.
    static CRestChunk* CreateInVoice(CUndoTransaction* transaction, CVerticalEventChunk* event, int slot,
                                     std::int32_t code);

    // The duration element's body, then the base pitch.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The rest symbol at its area's left edge and base pitch, its dots and its fermata.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // The rest's area beside its column (x, the column's x in the row) and the fermata's area; returns
    // the rest's own area's index, -1 when it has none.
    int LayoutHitAreas(CHitAreaPool& pool, int lineSpacing, LONG x, std::vector<int>& areas);
    // With the flag of a fermata area (0x200, 0x400) only the fermata goes; otherwise the rest is
    // deleted, its values first brought back to their defaults through recorded changes so that undo
    // restores them all.
    bool Delete(CUndoTransaction* transaction, int areaFlags) override;
    bool PassesFilter(const CLayoutArea* area, DWORD flags, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea* area) const override;
    UINT GetDotsPaletteId() const;

    void ClearHighlight() override { Unhighlight(); }
    bool AddNote(CNoteBaseChunk*) override { return false; }
    void RemoveNote(CNoteBaseChunk*) override {}
    bool CarriesPitches() const override { return false; }
    LONG GetAccidentalSpace() const override { return 0; }
    int GetHeadWidth() const override;
    CNoteBaseChunk* CreateNote(std::uint32_t) override { return nullptr; }
    CDurationChunk* GetTiedStem(int) const override { return nullptr; }
    std::int32_t GetTopExtent() const override;
    std::int32_t GetBottomExtent() const override;
    std::int32_t GetTopPosition() const override { return static_cast<std::int32_t>(m_basePitch); }
    std::int32_t GetBottomPosition() const override { return static_cast<std::int32_t>(m_basePitch); }
    // Moves the base pitch by the steps (the staves are the note heads' concern).
    void MoveVertically(CUndoTransaction* transaction, int steps, int staves) override;
    bool IsOnStaffAbove() const override { return (m_basePitch & kStaffAbove) != 0; }
    bool IsOnStaffBelow() const override { return (m_basePitch & kStaffBelow) != 0; }
    bool IsOnOwnStaff() const override { return (m_basePitch & kOwnStaff) != 0; }
    // A rest never hangs from a beam.
    bool JoinBeam(CBeamChunkData*) override { return false; }

    std::uint32_t GetBasePitch() const { return m_basePitch; }
    // The column arranges its voices again.
    void SetBasePitch(std::uint32_t basePitch);
    void ChangeBasePitch(CUndoTransaction* transaction, std::uint32_t basePitch);
    void ShiftBasePitch(CUndoTransaction* transaction, int steps);

private:
    std::uint32_t m_basePitch = kDefaultBasePitch;
};
