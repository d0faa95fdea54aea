#include "midi/PlayOrder.h"

#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"

#include <algorithm>
#include <climits>

namespace {

int clampTime(long long t)
{
    return static_cast<int>(std::clamp<long long>(t, INT_MIN, INT_MAX));
}

} // namespace

std::unique_ptr<CPlayOrder> CPlayOrder::Build(const CMidiPart* part)
{
    auto order = std::make_unique<CPlayOrder>();
    for (CMidiSystem* system = part ? part->GetFirstSystem() : nullptr; system; system = system->GetNext())
        order->AddEntry(system);
    return order;
}

void CPlayOrder::AddEntry(CMidiSystem* system)
{
    if (!system)
        return;
    const long long start =
        m_entries.empty() ? 0 : m_entries.back().start + m_entries.back().system->GetDuration();
    m_entries.push_back({system, start});
}

CMidiSystem* CPlayOrder::GetMidiSystem(int index) const
{
    return index >= 0 && index < GetEntryCount() ? m_entries[static_cast<size_t>(index)].system : nullptr;
}

int CPlayOrder::GetEntryStartTime(int index) const
{
    return index >= 0 && index < GetEntryCount() ? clampTime(m_entries[static_cast<size_t>(index)].start) : 0;
}

int CPlayOrder::GetTotalDuration() const
{
    return m_entries.empty() ? 0 : clampTime(m_entries.back().start + m_entries.back().system->GetDuration());
}

int CPlayOrder::FindEntryAt(int playTime) const
{
    auto after = std::upper_bound(m_entries.begin(), m_entries.end(), static_cast<long long>(playTime),
                                  [](long long t, const Entry& e) { return t < e.start; });
    if (after == m_entries.begin())
        return -1;
    const Entry& entry = *(after - 1);
    if (playTime >= entry.start + entry.system->GetDuration())
        return -1;
    return static_cast<int>(after - 1 - m_entries.begin());
}

int CPlayOrder::FindEntryOfSystem(const CMidiSystem* system, int from) const
{
    for (int i = std::max(from, 0); i < GetEntryCount(); ++i)
        if (m_entries[static_cast<size_t>(i)].system == system)
            return i;
    return -1;
}

std::vector<int> CPlayOrder::RemoveSystem(const CMidiSystem* system)
{
    std::vector<int> removed;
    std::vector<Entry> kept;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].system == system)
            removed.push_back(static_cast<int>(i));
        else
            kept.push_back(m_entries[i]);
    }
    if (removed.empty())
        return removed;
    m_entries = std::move(kept);
    restartFrom(0);
    return removed;
}

void CPlayOrder::restartFrom(size_t index)
{
    for (size_t i = index; i < m_entries.size(); ++i)
        m_entries[i].start = i == 0 ? 0 : m_entries[i - 1].start + m_entries[i - 1].system->GetDuration();
}
