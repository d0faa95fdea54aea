#pragma once
// CKeySignatureChunk: the key of a run of measures of one staff. It has no owner measure and no position:
// it lists the measures it governs, the first being the one where it begins (the measure that writes its
// record), and it is dropped when the last of them leaves it. The staff chains the key signatures of its
// row so that each knows the key before it.

#include "score/Chunk.h"
#include "score/MeasureRefList.h"

#include <cstdint>

class CKeySignatureChunk : public CChunk
{
public:
    static constexpr std::uint8_t kSharps = 128;
    static constexpr std::uint8_t kFlats = 32;
    static constexpr std::uint8_t kMaxCount = 7;

    explicit CKeySignatureChunk(std::uint32_t id);
    // Leaves its neighbours in the chain and every governed measure.
    ~CKeySignatureChunk() override;

    // Kind, count, courtesy, hidden; a count above 7 only comes from a damaged file.
    void Read(CScoreReadStream& stream) override;
    // Governed measures in system order (loading enters them unsorted).
    void AfterLoad() override { m_measures.sort(); }
    // The governed measures keep it alive together.
    bool HasOwner() const override { return !m_measures.empty(); }
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}

    // Governs the measure from now on (the measure's previous key signature lets it go).
    void AddMeasure(CMeasure* measure);
    // Releases the measure. With drop, a key signature left without measures goes into removed, whose
    // holder then owns it, or deletes itself when no list is given.
    void RemoveMeasure(CMeasure* measure, bool drop, CScoreObjectList* removed);
    const vl::MeasureRefList& GetMeasures() const { return m_measures; }
    // The measure where it begins.
    bool IsOwnedBy(const CMeasure* measure) const { return measure && m_measures.front() == measure; }

    std::uint8_t GetKind() const { return m_kind; }
    std::uint8_t GetCount() const { return m_count; }
    std::uint8_t GetCourtesy() const { return m_courtesy; }
    void SetKey(std::uint8_t count, std::uint8_t kind, std::uint8_t courtesy);
    CKeySignatureChunk* GetPrevious() const { return m_previous; }
    CKeySignatureChunk* GetNext() const { return m_next; }
    void SetPrevious(CKeySignatureChunk* previous) { m_previous = previous; }
    void SetNext(CKeySignatureChunk* next) { m_next = next; }

private:
    vl::MeasureRefList m_measures;
    std::uint8_t m_kind = 0;
    std::uint8_t m_count = 0;
    std::uint8_t m_courtesy = 0;
    CKeySignatureChunk* m_previous = nullptr;
    CKeySignatureChunk* m_next = nullptr;
};
