#pragma once
// CKeySignatureChunk: the key of a run of measures of one staff. It has no owner measure and no position:
// it lists the measures it governs, the first being the one where it begins (the measure that writes its
// record), and it is dropped when the last of them leaves it. The staff chains the key signatures of its
// row so that each knows the key before it.

#include "score/Chunk.h"
#include "score/MeasureRefList.h"

#include <cstdint>
#include <span>

class CKeySignatureChunk : public CChunk
{
public:
    static constexpr std::uint8_t kSharps = 128;
    static constexpr std::uint8_t kFlats = 32;
    static constexpr std::uint8_t kMaxCount = 7;
    static constexpr UINT kChangeKeyText = 44069;
    // The diatonic steps (0 = C) that the accidentals alter, in the order they are added.
    static constexpr std::int32_t kSharpOrder[kMaxCount] = {3, 0, 4, 1, 5, 2, 6};
    static constexpr std::int32_t kFlatOrder[kMaxCount] = {6, 2, 5, 1, 4, 0, 3};

    explicit CKeySignatureChunk(std::uint32_t id);
    // Leaves its neighbours in the chain and every governed measure.
    ~CKeySignatureChunk() override;

    // Kind, count, courtesy, hidden; a count above 7 only comes from a damaged file and is refused.
    void Read(CScoreReadStream& stream) override;
    // Governed measures in system order (loading enters them unsorted).
    void AfterLoad() override { m_measures.sort(); }
    // The governed measures keep it alive together.
    bool HasOwner() const override { return !m_measures.empty(); }
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The naturals of the previous key (inside a line only) and the accidentals from the area's left
    // edge, at the places of the clef in force; nothing under percussion and tablature clefs.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // One area at x when the key takes room (flags bit 0: at a line's start, without naturals).
    void LayoutAt(CHitAreaPool& pool, LONG x, LONG unit, DWORD flags, CLineStaff& row);
    bool Delete(CUndoTransaction* transaction, int) override;
    bool PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea*) const override;

    // Governs the measure from now on (the measure's previous key signature lets it go).
    void AddMeasure(CMeasure* measure);
    // Releases the measure. With drop, a key signature left without measures goes into removed, whose
    // holder then owns it, or deletes itself when no list is given.
    void RemoveMeasure(CMeasure* measure, bool drop, CScoreObjectList* removed);
    const vl::MeasureRefList& GetMeasures() const { return m_measures; }
    // The measure where it begins.
    bool IsOwnedBy(const CMeasure* measure) const { return measure && m_measures.front() == measure; }
    CMeasure* GetFirstMeasure() const { return m_measures.front(); }

    std::uint8_t GetKind() const { return m_kind; }
    std::uint8_t GetCount() const { return m_count; }
    std::uint8_t GetCourtesy() const { return m_courtesy; }
    void SetKey(std::uint8_t count, std::uint8_t kind, std::uint8_t courtesy);
    CKeySignatureChunk* GetPrevious() const { return m_previous; }
    CKeySignatureChunk* GetNext() const { return m_next; }
    void SetPrevious(CKeySignatureChunk* previous) { m_previous = previous; }
    void SetNext(CKeySignatureChunk* next) { m_next = next; }

    bool IsSharps() const { return m_kind == kSharps; }
    // The key as MIDI counts it: sharps above 0, flats below.
    int GetSignedCount() const;
    // Seeds the accidentals in force (one entry per diatonic step of each octave, index octave * 7 +
    // step): +1 on the sharpened steps, -1 on the flattened ones, in every octave the state holds.
    void ApplyToAccidentalState(std::span<std::int8_t> state) const;
    // Naturals that cancel what the previous key had and this one drops.
    int GetNaturalsCount() const;
    // Room for the accidentals (and the naturals when asked); none for a repeat of the previous key.
    LONG GetWidth(LONG accidentalWidth, bool withNaturals) const;
    // The staff positions of the seven accidentals under a clef kind; empty where no key is drawn
    // (percussion and tablature).
    static std::span<const std::int32_t> GetPositionsRow(std::int32_t clefKind, bool flats);

    // Edits through the transaction's operations. Without undo the insertion is made directly.
    static CKeySignatureChunk* CreateInMeasure(CUndoTransaction* transaction, std::uint32_t id, CMeasure* measure);
    bool ChangeKey(CUndoTransaction* transaction, std::uint32_t count, std::uint8_t kind, std::uint8_t courtesy);
    bool ChangeHidden(CUndoTransaction* transaction, bool hidden);

private:
    vl::MeasureRefList m_measures;
    std::uint8_t m_kind = 0;
    std::uint8_t m_count = 0;
    std::uint8_t m_courtesy = 0;
    CKeySignatureChunk* m_previous = nullptr;
    CKeySignatureChunk* m_next = nullptr;
};
