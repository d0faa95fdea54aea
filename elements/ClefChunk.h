#pragma once
// CClefChunk: a clef in a measure; at position 0 the clef of the measure's start, elsewhere a change
// inside it. Its effect runs on through the following measures: it lists the measures that have it as
// start clef and those that have it as end clef (the measures' setters keep both sides).

#include "score/MeasureChunk.h"
#include "score/MeasureRefList.h"

#include <cstdint>
#include <vector>

class CVeBaseChunk;

class CClefChunk : public CMeasureChunk
{
public:
    static constexpr std::int32_t kTreble = 1;
    static constexpr std::int32_t kBass = 2;
    static constexpr std::int32_t kMezzoSoprano = 3;
    static constexpr std::int32_t kAlto = 4;
    static constexpr std::int32_t kTenor = 5;
    static constexpr std::int32_t kTrebleOctaveUp = 6;
    static constexpr std::int32_t kTrebleOctaveDown = 7;
    static constexpr std::int32_t kBassOctaveUp = 8;
    static constexpr std::int32_t kBassOctaveDown = 9;
    static constexpr std::int32_t kPercussion = 10;
    static constexpr std::int32_t kTablature = 11;
    // The step of middle C counted from the C five octaves below it.
    static constexpr std::int32_t kMiddleCStep = 35;
    static constexpr UINT kDeleteClefText = 44071;

    explicit CClefChunk(std::uint32_t id);
    // Clears the clef links of every measure that lists it.
    ~CClefChunk() override;

    // A kind outside 1..11 is kept as read and behaves as a treble clef.
    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The symbol at the area's left edge, small unless the area starts a line (flag bit 0).
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // A change inside a line, small; the clef at position 0 shows only at the start of a line.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG width, CLineStaff& row) override;
    // One area at x (a line's start clef with flags bit 0 set) in the row's lists.
    void LayoutAt(CHitAreaPool& pool, LONG x, LONG unit, DWORD flags, CLineStaff& row);
    // Always travels with a copied measure.
    BOOL UpdateShownSelected() override;
    // Takes the clef out of the lists of its old place before it joins the measure.
    bool AttachToMeasure(CMeasure* measure, Join join = Join::kInPlace) override;
    bool Delete(CUndoTransaction* transaction, int) override;
    bool PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override;
    // A change inside the measure never moves to position 0 and keeps a gap of one and a quarter
    // spacing units to the vertical events and clefs beside it.
    bool AdjustPosition(std::uint32_t position, std::uint32_t& suggested) const override;

    std::int32_t GetKind() const { return m_kind; }
    void SetKind(std::int32_t kind) { m_kind = kind; }
    // The kind whose table entries apply: treble for a kind outside the known ones.
    std::int32_t GetEffectiveKind() const;
    // The staff position of middle C (0 for percussion and tablature, which have no pitches on lines).
    std::int32_t GetReferenceValue() const;
    // The staff position where the clef's symbol sits (0x8000 the bottom line of a five-line staff, one
    // step per line or space upward).
    std::int32_t GetSymbolStep() const;
    // Diatonic steps from C five octaves below middle C: step / 7 the octave, step % 7 the note (0 = C).
    std::int32_t PositionToStep(std::int32_t position) const;
    std::int32_t StepToPosition(std::int32_t stepInOctave, std::int32_t octave) const;
    LONG GetWidth(LONG unit, bool small) const { return small ? 7 * unit / 4 : 7 * unit / 2; }

    // Edits through the transaction's operations.
    static CClefChunk* CreateInMeasure(CUndoTransaction* transaction, CMeasure* measure, std::uint32_t position,
                                       std::uint32_t id);
    bool ChangeKind(CUndoTransaction* transaction, std::int32_t kind);
    // The list of measures started (ended false) or ended (ended true).
    void AddMeasure(CMeasure* measure, bool ended);
    void RemoveMeasure(CMeasure* measure, bool ended);
    const vl::MeasureRefList& GetMeasures(bool ended) const { return ended ? m_ended : m_started; }
    // The columns whose clef in force this is (kept by CVeBaseChunk::SetClef); they forget the clef when
    // it goes, so that none keeps a pointer to it.
    const std::vector<CVeBaseChunk*>& GetGovernedEvents() const { return m_governed; }

private:
    friend class CVeBaseChunk;
    void ReleaseMeasures();

    std::vector<CVeBaseChunk*> m_governed;
    vl::MeasureRefList m_started;
    vl::MeasureRefList m_ended;
    std::int32_t m_kind = kTreble;
};
