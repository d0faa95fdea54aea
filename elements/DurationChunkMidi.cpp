// CDurationChunk: the performance groups of its fermata and of its velocity played as modulation, and
// the making and keeping of every group its marks ask for.

#include "elements/DurationChunk.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTempoGroups.h"
#include "midi/MidiVelocityGroups.h"
#include "midi/PerformanceRender.h"

#include <algorithm>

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

void CDurationChunk::MakeMidiGroups()
{
    CMidiMeasure* measure = vl::perf::midiMeasureOf(this);
    std::vector<int> kinds;
    if (measure)
        CollectMidiGroupKinds(kinds);
    std::vector<CMidiNoteGroup*> kept;
    for (CMidiNoteGroup* group : m_midiGroups) {
        if (std::find(kinds.begin(), kinds.end(), group->GetOrderKey()) != kinds.end())
            kept.push_back(group);
        else
            delete group;
    }
    m_midiGroups.clear();
    for (int kind : kinds) {
        auto at = std::find_if(kept.begin(), kept.end(),
                               [&](const CMidiNoteGroup* group) { return group->GetOrderKey() == kind; });
        CMidiNoteGroup* group = at != kept.end() ? *at : MakeMidiGroup(kind);
        if (!group)
            continue;
        m_midiGroups.push_back(group);
        BindMidiGroup(group);
    }
    if (measure)
        measure->Invalidate(false);
}

void CDurationChunk::DeleteMidiGroups()
{
    std::vector<CMidiNoteGroup*> groups;
    groups.swap(m_midiGroups);
    for (CMidiNoteGroup* group : groups)
        delete group;
}
