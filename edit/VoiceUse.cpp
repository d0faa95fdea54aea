/*
 * Both entry points fold measures into the same table through one helper that only sets flags to
 * 1, so the voices of many measures add up. They differ in where the measures come from: the
 * part's systems, or the rows of one laid-out line.
 */
#include "edit/VoiceUse.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"

namespace vl::edit {

namespace {

void voiceUseMark(const CMeasure& measure, std::array<int, 4>& voices)
{
    for (int v = 0; v < 4; ++v)
        if (measure.HasVoice(v))
            voices[static_cast<size_t>(v)] = 1;
}

} // namespace

void partVoiceUse(const CPart& part, VoiceUseTable& table)
{
    table = {};
    const CSystemManager& grid = part.GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y) {
        const CSystem* system = grid.GetSystem(y);
        for (int s = 0; system && s < CSystemManager::kVoiceTableStaves; ++s) {
            const CMeasure* measure = system->GetMeasureAt(s);
            // The first missing measure ends this system's staves; later indexes in it are not
            // looked at.
            if (!measure)
                break;
            voiceUseMark(*measure, table[static_cast<size_t>(s)]);
        }
    }
}

void lineVoiceUse(const CLayoutLine& line, VoiceUseTable& table)
{
    table = {};
    for (int r = 0; r < line.GetRowCount(); ++r) {
        const CLineStaff* row = line.GetRow(r);
        // A missing row becomes -1 and drops out below together with staves the table has no place
        // for.
        const int staff = row ? row->GetStaffIndex() : -1;
        if (staff < 0 || staff >= CSystemManager::kVoiceTableStaves)
            continue;
        for (const CMeasure* measure : row->GetMeasures())
            voiceUseMark(*measure, table[static_cast<size_t>(staff)]);
    }
}

} // namespace vl::edit
