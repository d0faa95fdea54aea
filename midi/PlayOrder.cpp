/*
 * Keeps the played systems as a flat list and answers questions about time and position by walking
 * it. Build fills the list from the score's order or, failing that, from the MIDI systems. No
 * start time is stored: each time query adds up entry lengths, which go through GetMidiSystem to
 * the twin's current duration, so lengths may change between calls.
 */
#include "midi/PlayOrder.h"

#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <climits>

namespace {

int clampTimeInPlayOrder(long long t)
{
    return static_cast<int>(std::clamp<long long>(t, INT_MIN, INT_MAX));
}

} // namespace

std::unique_ptr<CPlayOrder> CPlayOrder::Build(const CMidiPart* part)
{
    if (!part)
        return std::make_unique<CPlayOrder>();
    // A linked part whose score yields no order falls through to the plain list below.
    if (part->IsScoreLinked())
        if (auto order = part->CreatePlayOrder())
            return order;
    auto order = std::make_unique<CPlayOrder>();
    for (CMidiSystem* system = part->GetFirstSystem(); system; system = system->GetNext())
        order->AddEntry(system);
    return order;
}

void CPlayOrder::Clear()
{
    m_entries.clear();
    m_entries.reserve(kReserve);
}

void CPlayOrder::AddEntry(int systemIndex, CSystem* system, int pass)
{
    m_entries.push_back({systemIndex, system, pass, nullptr});
}

void CPlayOrder::AddEntry(CMidiSystem* system)
{
    if (system)
        m_entries.push_back({system->GetIndex(), nullptr, 0, system});
}

const PlayOrderEntry* CPlayOrder::GetEntry(int index) const
{
    return index >= 0 && index < GetEntryCount() ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

CMidiSystem* CPlayOrder::GetMidiSystem(int index) const
{
    const PlayOrderEntry* entry = GetEntry(index);
    if (!entry)
        return nullptr;
    return entry->system ? entry->system->GetMidiSystem() : entry->midiSystem;
}

int CPlayOrder::GetEntryLength(int index) const
{
    const CMidiSystem* system = GetMidiSystem(index);
    return system ? system->GetDuration() : 0;
}

int CPlayOrder::GetEntryStartTime(int index) const
{
    long long start = 0;
    // With lengths 1920, 1440 and 960, index 2 starts at 3360; an index past the end gives the
    // total, which GetTotalDuration relies on.
    const int end = std::min(index, GetEntryCount());
    for (int i = 0; i < end; ++i)
        start += GetEntryLength(i);
    return clampTimeInPlayOrder(start);
}

int CPlayOrder::GetTotalDuration() const
{
    return GetEntryStartTime(GetEntryCount());
}

int CPlayOrder::FindEntryAt(int playTime) const
{
    if (m_entries.empty())
        return -1;
    int found = 0;
    long long start = 0;
    // With lengths 1920 and 1440, time 1919 finds entry 0 and time 1920 entry 1. An entry of
    // length 0 gives way to the next one at the same start.
    for (int i = 0; i < GetEntryCount() && start <= playTime; ++i) {
        found = i;
        start += GetEntryLength(i);
    }
    return found;
}

int CPlayOrder::FindEntryBySystem(const CSystem* system) const
{
    if (!system)
        return -1;
    for (int i = 0; i < GetEntryCount(); ++i)
        if (m_entries[static_cast<size_t>(i)].system == system)
            return i;
    return -1;
}

int CPlayOrder::FindEntryOfSystem(const CSystem* system, bool forward, bool backward) const
{
    int found = FindEntryBySystem(system);
    if (found >= 0 || !system)
        return found;
    const CSystem* next = forward ? system : nullptr;
    const CSystem* previous = backward ? system : nullptr;
    // Neighbour links follow barlines; the step bound keeps a damaged chain from looping.
    const CSystemManager* manager = system->GetManager();
    for (int steps = manager ? manager->GetSystemCount() + 1 : 1024; (next || previous) && steps > 0;
         --steps) {
        if (next) {
            next = next->GetNextSystem();
            // Past the end of the chain next is null and finds nothing, so the other direction
            // goes on alone.
            if ((found = FindEntryBySystem(next)) >= 0)
                return found;
        }
        if (previous) {
            previous = previous->GetPreviousSystem();
            if ((found = FindEntryBySystem(previous)) >= 0)
                return found;
        }
    }
    return -1;
}

int CPlayOrder::FindEntryOfSystem(const CMidiSystem* system, int from) const
{
    // Comparing twins finds score entries and plain MIDI entries alike.
    for (int i = std::max(from, 0); i < GetEntryCount(); ++i)
        if (GetMidiSystem(i) == system)
            return i;
    return -1;
}

std::vector<int> CPlayOrder::RemoveSystem(const CMidiSystem* system)
{
    std::vector<int> removed;
    std::vector<PlayOrderEntry> kept;
    for (int i = 0; i < GetEntryCount(); ++i) {
        // Every pass of the system goes: removing A from A B A C returns 0 and 2 and leaves B C.
        // The indices are those from before the removal.
        if (GetMidiSystem(i) == system)
            removed.push_back(i);
        else
            kept.push_back(m_entries[static_cast<size_t>(i)]);
    }
    if (!removed.empty())
        m_entries = std::move(kept);
    return removed;
}
