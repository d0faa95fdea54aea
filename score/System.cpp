#include "score/System.h"

#include "score/Measure.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <utility>

CSystem::CSystem(std::uint32_t id) : CScoreObject(vl::makeTag("syst"), id) {}

CSystem::~CSystem()
{
    const auto measures = std::move(m_measures);
    m_measures.clear();
    for (CMeasure* measure : measures)
        delete measure;
}

CMeasure* CSystem::GetMeasureAt(int staffIndex) const
{
    if (staffIndex < 0 || staffIndex >= GetMeasureCount())
        return nullptr;
    return m_measures[static_cast<size_t>(staffIndex)];
}

void CSystem::SetMeasureAt(int staffIndex, CMeasure* measure)
{
    if (staffIndex < 0)
        return;
    if (staffIndex >= GetMeasureCount())
        m_measures.resize(static_cast<size_t>(staffIndex) + 1, nullptr);
    m_measures[static_cast<size_t>(staffIndex)] = measure;
    if (measure)
        measure->SetSystem(this, measure->IsShown());
}

CMeasure* CSystem::TakeMeasureAt(int staffIndex)
{
    if (staffIndex < 0 || staffIndex >= GetMeasureCount())
        return nullptr;
    return std::exchange(m_measures[static_cast<size_t>(staffIndex)], nullptr);
}

int CSystem::IndexOfMeasure(const CMeasure* measure) const
{
    auto found = std::find(m_measures.begin(), m_measures.end(), measure);
    return measure && found != m_measures.end() ? static_cast<int>(found - m_measures.begin()) : -1;
}

CSystem* CSystem::GetNextSystem() const
{
    const int index = m_manager ? m_manager->IndexOfSystem(this) : -1;
    return index < 0 ? nullptr : m_manager->GetSystem(index + 1);
}

CSystem* CSystem::GetPreviousSystem() const
{
    const int index = m_manager ? m_manager->IndexOfSystem(this) : -1;
    return index <= 0 ? nullptr : m_manager->GetSystem(index - 1);
}

void CSystem::SetWidths(LONG nominal, LONG justified, LONG leading, LONG trailing)
{
    m_nominalWidth = std::max<LONG>(nominal, 1);
    m_justifiedWidth = std::max<LONG>(justified, 1);
    m_leadingPart = leading;
    m_trailingPart = trailing;
}
