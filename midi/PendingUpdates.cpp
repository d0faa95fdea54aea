#include "midi/PendingUpdates.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiOrder.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

#include <algorithm>

void CMidiPendingUpdates::Add(CMidiMeasure* measure)
{
    if (!measure || !m_members.insert(measure).second)
        return;
    m_set.push_back(measure);
    m_added.push_back(measure);
}

void CMidiPendingUpdates::Remove(CMidiMeasure* measure)
{
    m_rendering.erase(measure);
    if (m_members.erase(measure) == 0)
        return;
    m_set.erase(std::remove(m_set.begin(), m_set.end(), measure), m_set.end());
    m_added.erase(std::remove(m_added.begin(), m_added.end(), measure), m_added.end());
}

void CMidiPendingUpdates::Commit(bool full)
{
    commit(full, false);
}

void CMidiPendingUpdates::CommitBuilt()
{
    commit(false, true);
}

void CMidiPendingUpdates::commit(bool full, bool built)
{
    // A render that marks measures again (a group's other measures) gets a further pass; a group that kept
    // marking would otherwise never let the commit end.
    constexpr int kMaxPasses = 4;
    // A commit asked for by a render leaves the measures it marked to the running commit's next pass.
    if (m_committing)
        return;
    m_committing = true;
    for (int pass = 0; pass < kMaxPasses && !m_set.empty(); ++pass) {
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
        // Refreshing may not add or remove measures here, but it runs score code: work on a copy, and take
        // the measures out as they render so that a render may mark one again.
        std::vector<CMidiMeasure*> measures;
        measures.swap(m_set);
        m_members.clear();
        m_added.clear();
        std::stable_sort(measures.begin(), measures.end(), MeasureLess);
        m_rendering.insert(measures.begin(), measures.end());
        for (CMidiMeasure* measure : measures) {
            // A measure taken out (or deleted) by an earlier render is not touched.
            if (m_rendering.erase(measure) == 0)
                continue;
            if (built)
                measure->RefreshBuilt();
            else
                measure->Refresh(true);
        }
        m_rendering.clear();
        full = false;
        built = false;
    }
    m_set.clear();
    m_members.clear();
    m_added.clear();
    m_committing = false;
}
