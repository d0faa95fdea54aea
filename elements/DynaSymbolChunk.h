#pragma once
// CDynaSymbolChunk: a dynamics mark (p, mf, ff ...) in a measure. Like a clef it stays in force through the
// following measures and lists the measures that have it in force at their start and at their end.

#include "score/MeasureChunk.h"
#include "score/MeasureRefList.h"

#include <cstdint>

class CDynaSymbolChunk : public CMeasureChunk
{
public:
    explicit CDynaSymbolChunk(std::uint32_t id);
    // Clears the dynamics links of every measure that lists it.
    ~CDynaSymbolChunk() override;

    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    // Made again with its kind.
    COperation* NewDeleteOperation() override;

    std::int32_t GetKind() const { return m_kind; }
    void SetKind(std::int32_t kind) { m_kind = kind; }
    // List 0: measures it is in force at the start of; list 1: at the end of.
    void AddMeasureRef(CMeasure* measure, int list);
    void RemoveMeasureRef(CMeasure* measure, int list);
    const vl::MeasureRefList& GetMeasureRefs(int list) const { return list ? m_ended : m_started; }

private:
    vl::MeasureRefList m_started;
    vl::MeasureRefList m_ended;
    std::int32_t m_kind = 0;
};
