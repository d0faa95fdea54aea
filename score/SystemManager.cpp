#include "score/SystemManager.h"

#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"

#include <algorithm>

CSystemManager::CSystemManager() = default;

CSystemManager::~CSystemManager()
{
    m_systems.clear();
    m_staves.clear();
}

CSystem* CSystemManager::GetSystem(int index) const
{
    return index >= 0 && index < GetSystemCount() ? m_systems[static_cast<size_t>(index)].get() : nullptr;
}

int CSystemManager::IndexOfSystem(const CSystem* system) const
{
    // The index word is right unless the grid changed since the last numbering.
    if (!system)
        return -1;
    const std::uint32_t word = system->GetIndex();
    if (word < m_systems.size() && m_systems[word].get() == system)
        return static_cast<int>(word);
    auto found =
        std::find_if(m_systems.begin(), m_systems.end(), [&](const auto& s) { return s.get() == system; });
    return found != m_systems.end() ? static_cast<int>(found - m_systems.begin()) : -1;
}

CStaff* CSystemManager::GetStaff(int index) const
{
    return index >= 0 && index < GetStaffCount() ? m_staves[static_cast<size_t>(index)].get() : nullptr;
}

CStaff* CSystemManager::FindStaffById(std::uint32_t id) const
{
    for (const auto& staff : m_staves)
        if (staff->GetId() == id)
            return staff.get();
    return nullptr;
}

int CSystemManager::IndexOfStaff(const CStaff* staff) const
{
    auto found =
        std::find_if(m_staves.begin(), m_staves.end(), [&](const auto& s) { return s.get() == staff; });
    return staff && found != m_staves.end() ? static_cast<int>(found - m_staves.begin()) : kNotFound;
}

int CSystemManager::GetMainStaffCount() const
{
    return static_cast<int>(std::count_if(m_staves.begin(), m_staves.end(),
                                          [](const auto& s) { return s->GetOssiaKind() == 0; }));
}

CStaff* CSystemManager::GetMainStaff(int n) const
{
    for (const auto& staff : m_staves)
        if (staff->GetOssiaKind() == 0 && n-- == 0)
            return staff.get();
    return nullptr;
}

int CSystemManager::MainIndexOfStaff(const CStaff* staff) const
{
    int n = 0;
    for (const auto& s : m_staves) {
        if (s.get() == staff)
            return n;
        if (s->GetOssiaKind() == 0)
            ++n;
    }
    return kNotFound;
}

void CSystemManager::InsertSystem(int index, CSystem* system)
{
    index = std::clamp(index, 0, GetSystemCount());
    m_systems.insert(m_systems.begin() + index, std::unique_ptr<CSystem>(system));
    system->SetManager(this);
    Renumber();
}

void CSystemManager::InsertStaff(int index, CStaff* staff)
{
    index = std::clamp(index, 0, GetStaffCount());
    m_staves.insert(m_staves.begin() + index, std::unique_ptr<CStaff>(staff));
    for (const auto& system : m_systems)
        system->InsertSlot(index);
    staff->SetSystemManager(this);
    Renumber();
}

CStaff* CSystemManager::TakeStaff(const CStaff* staff)
{
    const int index = IndexOfStaff(staff);
    if (index == kNotFound)
        return nullptr;
    CStaff* taken = m_staves[static_cast<size_t>(index)].release();
    m_staves.erase(m_staves.begin() + index);
    for (const auto& system : m_systems)
        delete system->RemoveSlot(index);
    taken->SetSystemManager(nullptr);
    Renumber();
    return taken;
}

void CSystemManager::Renumber()
{
    for (size_t i = 0; i < m_systems.size(); ++i)
        m_systems[i]->SetIndex(static_cast<std::uint32_t>(i));
    for (size_t i = 0; i < m_staves.size(); ++i)
        m_staves[i]->SetIndexWord(static_cast<int>(i));
}
