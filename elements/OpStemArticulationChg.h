#pragma once
// COpStemArticulationChg: replaces a stem's whole articulation record.

#include "elements/ArticulationSet.h"
#include "elements/ChordOperation.h"

class CStemChunk;

class COpStemArticulationChg : public vl::ChordOperation
{
public:
    COpStemArticulationChg(CStemChunk* stem, const CArticulationSet& articulations);

    bool Execute() override;
    COperation* CreateInverse() const override;

    // The stem takes the record and its performance groups follow it.
    static void Apply(CStemChunk* stem, const CArticulationSet& articulations);

private:
    COpStemArticulationChg() = default;

    CArticulationSet m_articulations;
    CArticulationSet m_oldArticulations;
};
