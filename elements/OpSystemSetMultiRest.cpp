#include "elements/OpSystemSetMultiRest.h"

#include "score/System.h"

COpSystemSetMultiRest::COpSystemSetMultiRest(CSystem* system, std::uint32_t count)
    : m_count(count), m_oldCount(system->GetMultiRestCount())
{
    SetTargetFromSystem(system, true);
}

bool COpSystemSetMultiRest::Execute()
{
    if (!ResolveMainTarget())
        return false;
    Target<CSystem>(kSystemLevel)->SetMultiRestCount(m_count);
    return true;
}

COperation* COpSystemSetMultiRest::CreateInverse() const
{
    auto* inverse = new COpSystemSetMultiRest();
    CopyTargetTo(*inverse);
    inverse->m_count = m_oldCount;
    inverse->m_oldCount = m_count;
    return inverse;
}
