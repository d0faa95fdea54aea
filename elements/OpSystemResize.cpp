/*
 * Changes a column's nominal width, keeping the width read at construction for undo. Successive
 * changes of one column can be joined, each carrying on from the width the last one set.
 */
#include "elements/OpSystemResize.h"

#include "score/System.h"

COpSystemResize::COpSystemResize(CSystem* system, LONG width) : m_width(width), m_oldWidth(system->GetNominalWidth())
{
    SetTargetFromSystem(system, true);
    SetMergeKind(kMergeKind);
}

bool COpSystemResize::Apply(CSystem* system, LONG width)
{
    system->SetWidth(width);
    return true;
}

bool COpSystemResize::Execute()
{
    return ResolveMainTarget() && Apply(Target<CSystem>(kSystemLevel), m_width);
}

COperation* COpSystemResize::CreateInverse() const
{
    auto* inverse = new COpSystemResize();
    CopyTargetTo(*inverse);
    inverse->SetMergeKind(kMergeKind);
    inverse->m_width = m_oldWidth;
    inverse->m_oldWidth = m_width;
    return inverse;
}

bool COpSystemResize::CanMerge(const COperation& other) const
{
    const auto* later = dynamic_cast<const COpSystemResize*>(&other);
    return later && IsSameTarget(*later) && later->m_oldWidth == m_width;
}

// The old width is kept, so 200 to 220 followed by 220 to 250 becomes 200 to 250. The other
// operation is deleted even if its type does not match.
void COpSystemResize::Merge(COperation* other)
{
    if (auto* later = dynamic_cast<COpSystemResize*>(other))
        m_width = later->m_width;
    delete other;
}
