#include "score/Part.h"

#include "score/System.h"
#include "score/TypeTag.h"

CPart::CPart(std::uint32_t id) : CScoreObject(vl::makeTag("part"), id)
{
    m_manager.SetPart(this);
    m_manager.SetPartId(id);
}

CPart::~CPart() = default;

void CPart::SetPartId(std::uint32_t id)
{
    SetId(id);
    m_manager.SetPartId(id);
}

CSystem* CPart::FindSystemById(std::uint32_t id) const
{
    for (int i = 0; i < m_manager.GetSystemCount(); ++i)
        if (CSystem* system = m_manager.GetSystem(i); system->GetId() == id)
            return system;
    return nullptr;
}
