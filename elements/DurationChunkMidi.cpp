// CDurationChunk: the performance groups of its fermata and of its velocity played as modulation, and
// the making and keeping of every group its marks ask for.

#include "elements/DurationChunk.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTempoGroups.h"
#include "midi/MidiVelocityGroups.h"
#include "midi/PerformanceRender.h"

#include <algorithm>

// The order of the pushes matters: MakeMidiGroups fills the group list in this order, so the
// velocity-as-modulation group comes before the fermata group when a chunk has both. With neither
// mark the result is empty.
void CDurationChunk::CollectMidiGroupKinds(std::vector<int>& kinds) const
{
    if (CMidiVelocityAsMod::CarriesModifier(this))
        kinds.push_back(CMidiVelocityAsMod::kOrderKey);
    if (GetFermata() != 0)
        kinds.push_back(CMidiFermata::kOrderKey);
}

CMidiNoteGroup* CDurationChunk::MakeMidiGroup(int kind)
{
    if (kind == CMidiVelocityAsMod::kOrderKey)
        return new CMidiVelocityAsMod(this, CMidiObject::kNoId);
    if (kind == CMidiFermata::kOrderKey)
        return new CMidiFermata(this, CMidiObject::kNoId);
    return nullptr;
}

void CDurationChunk::BindMidiGroup(CMidiNoteGroup* group)
{
    group->AttachToMeasures();
}

// Brings the groups in line with the present marks and reuses those still wanted. A chunk that
// held both groups and has lost its fermata keeps its modulation group and has the fermata group
// deleted.
void CDurationChunk::MakeMidiGroups()
{
    CMidiMeasure* measure = vl::perf::midiMeasureOf(this);
    std::vector<int> kinds;
    // Outside a measure no kinds are collected, so the old groups are all deleted and none is
    // made.
    if (measure)
        CollectMidiGroupKinds(kinds);
    std::vector<CMidiNoteGroup*> kept;
    for (CMidiNoteGroup* group : takeMidiGroups()) {
        if (std::find(kinds.begin(), kinds.end(), group->GetOrderKey()) != kinds.end())
            kept.push_back(group);
        else
            delete group;
    }
    for (int kind : kinds) {
        auto at = std::find_if(kept.begin(), kept.end(),
                               [&](const CMidiNoteGroup* group) { return group->GetOrderKey() == kind; });
        CMidiNoteGroup* group = at != kept.end() ? *at : MakeMidiGroup(kind);
        if (!group)
            continue;
        m_groups.edit().midi.push_back(group);
        // A reused group is attached again, just like a new one.
        BindMidiGroup(group);
    }
    if (measure)
        measure->Invalidate(false);
}

void CDurationChunk::DeleteMidiGroups()
{
    for (CMidiNoteGroup* group : takeMidiGroups())
        delete group;
}

// Empties the member list and passes ownership to the caller, which must delete the groups or
// store them again.
std::vector<CMidiNoteGroup*> CDurationChunk::takeMidiGroups()
{
    // An element that never had a group keeps no list.
    std::vector<CMidiNoteGroup*> groups;
    if (!GetMidiGroups().empty())
        groups.swap(m_groups.edit().midi);
    return groups;
}
