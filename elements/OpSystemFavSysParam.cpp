#include "elements/OpSystemFavSysParam.h"

#include "score/System.h"

COpSystemFavSysParam::COpSystemFavSysParam(CSystem* system, int index, std::int32_t value)
    : m_index(index), m_value(value), m_oldValue(system->GetParam(index))
{
    SetTargetFromSystem(system, true);
}

bool COpSystemFavSysParam::Apply(CSystem* system, int index, std::int32_t value)
{
    system->SetParam(index, value);
    return true;
}

bool COpSystemFavSysParam::Execute()
{
    return ResolveMainTarget() && Apply(Target<CSystem>(kSystemLevel), m_index, m_value);
}

COperation* COpSystemFavSysParam::CreateInverse() const
{
    auto* inverse = new COpSystemFavSysParam();
    CopyTargetTo(*inverse);
    inverse->m_index = m_index;
    inverse->m_value = m_oldValue;
    inverse->m_oldValue = m_value;
    return inverse;
}
