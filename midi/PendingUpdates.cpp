#include "midi/PendingUpdates.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

#include <algorithm>

bool CMidiPendingUpdates::Contains(const CMidiMeasure* measure) const
{
    return std::find(m_set.begin(), m_set.end(), measure) != m_set.end();
}

void CMidiPendingUpdates::Add(CMidiMeasure* measure)
{
    if (!measure || Contains(measure))
        return;
    // Sorted again on every entry: systems may have been renumbered since the last one.
    m_set.push_back(measure);
    std::stable_sort(m_set.begin(), m_set.end(), MeasureLess);
    m_added.push_back(measure);
}

void CMidiPendingUpdates::Remove(CMidiMeasure* measure)
{
    m_set.erase(std::remove(m_set.begin(), m_set.end(), measure), m_set.end());
    m_added.erase(std::remove(m_added.begin(), m_added.end(), measure), m_added.end());
}

void CMidiPendingUpdates::Commit(bool full)
{
    if (m_set.empty())
        return;
    while (!m_added.empty()) {
        std::vector<CMidiMeasure*> taken;
        taken.swap(m_added);
        for (CMidiMeasure* measure : taken) {
            // A measure taken out while this pass runs is no longer ours to touch.
            if (!Contains(measure))
                continue;
            if (full)
                measure->Invalidate(true);
            // The first track carries tempo, time and key signatures: its measure of the system follows.
            if (CMidiSystem* system = measure->GetSystem())
                Add(system->GetFirstMeasure());
        }
    }
    if (CMidi* song = m_set.front()->GetSong())
        song->EnsureTempoEvent();
    // Refreshing may not add or remove measures here, but it runs score code: work on a copy.
    const std::vector<CMidiMeasure*> measures = m_set;
    for (CMidiMeasure* measure : measures)
        if (Contains(measure))
            measure->Refresh(true);
    m_set.clear();
    m_added.clear();
}
