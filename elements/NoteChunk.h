#pragma once
// CNoteChunk: a pitched note head of a chord. It holds its vertical position (a position word), its
// accidental, the side of the stem it sits on (set by the stem's placement), its head type and the ties
// and glissandi that start or end at it. Its pitch comes from the clef and the accidentals in force at
// its vertical event.

#include "elements/NoteBaseChunk.h"
#include "platform/core/BlockPool.h"

#include <cstdint>
#include <optional>
#include <vector>

class CHitAreaPool;

class CLongChunkData;
class CGlissChunkData;
class CStemChunk;
class CClefChunk;

namespace vl {

// Position words: the low 16 bits count staff steps upward, the middle line is 0x8004; the staff bits
// select the staff of a cross-staff head.
constexpr std::uint32_t kStepMask = 0xFFFF;
constexpr std::uint32_t kNoteStaffMask = 0x2F0000;
constexpr std::uint32_t kNoteOwnStaff = 0x80000;
constexpr std::uint32_t kNoteStaffAbove = 0x200000;
constexpr std::uint32_t kNoteStaffBelow = 0x10000;
constexpr std::uint32_t kMiddleLine = 0x8004;

// Accidental codes; 4 added to any of them draws it in parentheses.
constexpr std::uint8_t kNoAccidental = 0;
constexpr std::uint8_t kNatural = 8;
constexpr std::uint8_t kFlat = 32;
constexpr std::uint8_t kDoubleFlat = 48;
constexpr std::uint8_t kSharp = 128;
constexpr std::uint8_t kDoubleSharp = 192;
constexpr std::uint8_t kParenthesized = 4;

// Which staff the staff bits of a position word select: -1 above, 1 below, 0 the own staff. Inline: the
// pitch pass asks it several times for every head.
constexpr int staffDirectionOf(std::uint32_t position)
{
    switch (position & kNoteStaffMask) {
    case kNoteStaffAbove:
        return -1;
    case kNoteStaffBelow:
        return 1;
    default:
        return 0;
    }
}
// The alteration in semitones of an accidental code (parentheses ignored); 0 for none or unknown codes.
int alterationOf(std::uint8_t accidental);

struct AccidentalExtents
{
    int above = 0; // steps above the head's centre
    int below = 0;
    int width = 0; // quarter steps
};
AccidentalExtents accidentalExtentsOf(std::uint8_t accidental);

} // namespace vl

class CNoteChunk final : public CNoteBaseChunk, public vl::PoolAllocated<CNoteChunk>
{
public:
    static constexpr int kHeadTypes = 6;
    static constexpr int kAccidentalStates = 77;
    // Sides of the stem.
    static constexpr std::uint8_t kRightOfStem = 0;
    static constexpr std::uint8_t kLeftOfStem = 1;

    CNoteChunk(std::uint32_t id, std::uint32_t position, std::uint8_t accidental);
    // Its ties let go of it.
    ~CNoteChunk() override;
    // Three pending lists: the stem id, then the four tie and glissando ids.
    void ResetLinkLists() override;
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    // A tie link that the tie's own record does not confirm is dropped, so both sides agree.
    void AfterLoad() override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The head at the anchor x of its first area; nothing for the accidental's area (flag 256).
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // The head's area beside the stem at x and, with an accidental, the accidental's (flag 256).
    void LayoutHitAreas(CHitAreaPool& pool, int lineSpacing, LONG x, LONG offset, std::vector<int>& areas);
    // Palette: on the accidental's hit area the accidental's tools, elsewhere the stem's answers and the
    // head type's tool.
    bool PassesFilter(const CLayoutArea* area, DWORD flags, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea* area) const override;
    UINT GetAttributePaletteId1(const CLayoutArea* area) const override;
    UINT GetAttributePaletteId2(const CLayoutArea* area) const override;
    UINT GetAttributePaletteId3(const CLayoutArea* area) const override;
    UINT GetAttributePaletteId4(const CLayoutArea* area) const override;
    // Deletes the head through undo (group "Delete notehead"); with the accidental's hit area only the
    // accidental goes.
    bool Delete(CUndoTransaction* transaction, int filter) override;

    CDurationChunk* GetOwner() const override;
    std::int32_t GetParam(int index) const override;
    void SetParam(int index, std::int32_t value) override;
    int GetMidiPitch(bool ignoreTies) const override;

    // Old files name the ties one at a time.
    void SetPendingTieId(std::uint32_t id, bool incoming);

    CStemChunk* GetStem() const { return m_stem; }
    void SetStem(CStemChunk* stem) { m_stem = stem; }
    // False when the head already belongs to the stem; else it joins the stem's chord.
    bool MoveToStem(CStemChunk* stem);

    std::uint32_t GetPosition() const { return m_position; }
    std::uint32_t GetStep() const { return m_position & vl::kStepMask; }
    // Stores the position; the stem re-sorts and re-places its chord. Unless ties stay, the heads at the
    // other ends of its ties follow, so a whole tie chain moves.
    void SetPosition(std::uint32_t position, bool tiesStay);
    std::uint8_t GetAccidental() const { return m_accidental; }
    void SetAccidental(std::uint8_t accidental);
    std::uint8_t GetHeadSide() const { return m_headSide; }
    void SetHeadSide(std::uint8_t side) { m_headSide = side; }
    std::int32_t GetAccidentalOffset() const { return m_accidentalOffset; }
    void SetAccidentalOffset(std::int32_t offset) { m_accidentalOffset = offset; }
    std::int32_t GetHeadType() const { return m_headType; }
    std::int32_t GetDiatonicStep() const { return m_diatonicStep; }
    std::int32_t GetAccidentalState() const { return m_accidentalState; }
    // Whether another voice's head can be drawn as this one: the same place, accidental, head type and
    // head shape and as many dots, on another stem.
    bool CanShareHead(const CNoteChunk& other) const;
    // The head's column in quarter steps of the spacing unit.
    std::int32_t GetHeadColumn() const;
    vl::AccidentalExtents GetAccidentalExtents() const { return vl::accidentalExtentsOf(m_accidental); }

    // Pitch: the clef in force on the head's staff turns the position into a diatonic step, which the
    // accidental (or, without one, the measure's accidentals in force at the column) alters.
    int ComputeMidiPitch(std::uint32_t position, std::uint8_t accidental) const;
    // The step under the clef in force; none on percussion and tablature staves.
    std::optional<int> ComputeStep(std::uint32_t position) const;
    // The head's step under the clef in force and how many semitones its sounding pitch (a tied head's is
    // its chain's first head's) lies from that step's natural; none on percussion and tablature staves.
    struct Spelling
    {
        int step = 0;
        int alter = 0;
    };
    std::optional<Spelling> ComputeSpelling() const;
    // The head's entry in a measure's accidental state, -1 on percussion and tablature staves.
    int GetAccidentalIndex() const;
    void RefreshStepAndState();

    // Glissandi: 0 the one that ends here, 1 the one that starts here.
    CLongChunkData* GetGlissando(int side) const { return m_glissandi[side ? 1 : 0]; }
    void SetGlissando(CLongChunkData* glissando, bool asEnd);
    CNoteChunk* GetIncomingTieBegin() const;
    CNoteChunk* GetOutgoingTieEnd() const;
    // The head at the same index of the chord of the voice's next element along the staff, when that is a
    // stem.
    CNoteChunk* FindGlissandoTarget() const;
    // One group "Insert glissando" to the target; none when there is no target or a glissando already
    // leaves this head or reaches the target. Without a transaction it is made directly.
    CGlissChunkData* CreateGlissando(CUndoTransaction* transaction);
    // One group "Insert glissando" from this head to a head of the same staff, without rebuilding the
    // staff's other spanners; none when either head already has a glissando on that side.
    CGlissChunkData* CreateGlissandoTo(CUndoTransaction* transaction, CNoteChunk* target);
    bool DeleteOutgoingGlissando(CUndoTransaction* transaction);
    std::uint32_t GetTiePosition() const override { return m_position; }

    // Change functions: an undo operation when the transaction records, else the direct setter.
    void ChangeAccidental(CUndoTransaction* transaction, std::uint8_t accidental);
    void ChangePosition(CUndoTransaction* transaction, std::uint32_t position, bool tiesStay);
    void ChangeHeadType(CUndoTransaction* transaction, std::int32_t type);
    // Respells the head for the key: on a percussion staff the drum map's position for it (nothing when
    // the map lacks it), elsewhere the spelling in the measure's key, with the accidental the column's
    // state needs.
    void SetMidiPitch(CUndoTransaction* transaction, int key);
    // The old stem drops the head, then the head joins the new one.
    void ChangeStem(CUndoTransaction* transaction, CStemChunk* stem);
    // A new head with an id from the transaction, in the stem at the position (ties follow).
    static CNoteChunk* CreateInStem(CUndoTransaction* transaction, CStemChunk* stem, std::uint32_t position);

private:
    // A pitch change reaches the twins of the measure: an accidental changes the heads after it too.
    void refreshMidiTwins();
    // The clef in force on the staff that the position's staff bits select, and that staff's accidental
    // state, at the head's vertical event (null without one).
    const CClefChunk& FindClef(std::uint32_t position) const;
    const std::int8_t* FindAccidentalState(std::uint32_t position) const;
    int PercussionPitch(std::uint32_t position) const;
    // The pitch of a step at the position with the accidental (without one, the state in force there).
    int PitchOfStep(int step, std::uint32_t position, std::uint8_t accidental) const;

    CStemChunk* m_stem = nullptr;
    std::uint32_t m_position;
    std::uint8_t m_headSide = kLeftOfStem;
    std::uint8_t m_accidental;
    std::int32_t m_accidentalOffset = 0;
    std::int32_t m_diatonicStep = 0;
    std::int32_t m_accidentalState = 0;
    std::int32_t m_headType = 0;
    CLongChunkData* m_glissandi[2] = {nullptr, nullptr};
};
