#pragma once
// CClefChunk: a clef in a measure; at position 0 the clef of the measure's start, elsewhere a change
// inside it. Its effect runs on through the following measures: it lists the measures that have it as
// start clef and those that have it as end clef (the measures' setters keep both sides).

#include "score/MeasureChunk.h"
#include "score/MeasureRefList.h"

#include <cstdint>

class CClefChunk : public CMeasureChunk
{
public:
    static constexpr std::int32_t kTreble = 1;
    static constexpr std::int32_t kBass = 2;
    static constexpr std::int32_t kPercussion = 10;
    static constexpr std::int32_t kTablature = 11;

    explicit CClefChunk(std::uint32_t id);
    // Clears the clef links of every measure that lists it.
    ~CClefChunk() override;

    void Read(CScoreReadStream& stream) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}

    std::int32_t GetKind() const { return m_kind; }
    void SetKind(std::int32_t kind) { m_kind = kind; }
    // The list of measures started (ended false) or ended (ended true).
    void AddMeasure(CMeasure* measure, bool ended);
    void RemoveMeasure(CMeasure* measure, bool ended);
    const vl::MeasureRefList& GetMeasures(bool ended) const { return ended ? m_ended : m_started; }

private:
    vl::MeasureRefList m_started;
    vl::MeasureRefList m_ended;
    std::int32_t m_kind = kTreble;
};
