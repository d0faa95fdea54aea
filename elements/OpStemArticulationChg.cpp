/*
 * Swaps a stem's complete articulation record for another and rebuilds its performance groups. The
 * constructor takes the old record from the stem before anything changes, so an inverse needs no
 * further look at the stem.
 */
#include "elements/OpStemArticulationChg.h"

#include "elements/StemChunk.h"

COpStemArticulationChg::COpStemArticulationChg(CStemChunk* stem, const CArticulationSet& articulations)
    : m_articulations(articulations), m_oldArticulations(stem->GetArticulations())
{
    SetTargetFromElement(stem);
}

bool COpStemArticulationChg::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* stem = dynamic_cast<CStemChunk*>(TargetPointers()[kChildLevel]);
    if (!stem)
        return false;
    Apply(stem, m_articulations);
    return true;
}

// The groups are rebuilt after the record is stored; without that second step they would still
// reflect the previous articulations.
void COpStemArticulationChg::Apply(CStemChunk* stem, const CArticulationSet& articulations)
{
    stem->SetArticulations(articulations);
    stem->MakeMidiGroups();
}

COperation* COpStemArticulationChg::CreateInverse() const
{
    auto* inverse = new COpStemArticulationChg();
    CopyTargetTo(*inverse);
    inverse->Reset();
    inverse->m_articulations = m_oldArticulations;
    inverse->m_oldArticulations = m_articulations;
    return inverse;
}
