#include "midi/MidiMeasureRebuild.h"

#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

#include <algorithm>
#include <utility>

namespace {

// System index ascending, then track index descending.
std::pair<int, int> orderKey(const CMidiMeasure* measure)
{
    const CMidiSystem* system = measure->GetSystem();
    const CMidiTrack* track = measure->GetTrack();
    return {system ? system->GetIndex() : -1, track ? -track->GetIndex() : 0};
}

} // namespace

void CollectTieChainMeasures(CMidiNote* note, std::vector<CMidiMeasure*>& measures)
{
    if (!note)
        return;
    // Tie links never close a loop, so the walk back from the chain's end ends.
    for (CMidiNote* piece = note->GetTieEnd(); piece; piece = piece->GetTiePrev()) {
        CMidiMeasure* measure = piece->GetMeasure();
        if (!measure)
            continue;
        const auto key = orderKey(measure);
        auto at = std::lower_bound(
            measures.begin(), measures.end(), key,
            [](const CMidiMeasure* m, const std::pair<int, int>& k) { return orderKey(m) < k; });
        // A track has one measure per system: an equal key is the same measure.
        if (at == measures.end() || orderKey(*at) != key)
            measures.insert(at, measure);
    }
}
