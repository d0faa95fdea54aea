/*
 * Renders a slur one measure at a time: the notes that qualify are stretched by the percentage in
 * the slur's chunk and cut at the latest written end in the group. The results go to Generated(),
 * between BeginRun and EndRun, with DeleteUncovered last.
 */
#include "midi/MidiSlur.h"

#include "elements/SlurChunkData.h"
#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/PerformanceRender.h"
#include "platform/core/ExactCast.h"

#include <algorithm>

bool CMidiSlur::RemoveNote(CMidiNote* note)
{
    if (note && note->GetMeasure())
        Generated().DeleteInMeasure(note->GetMeasure());
    return CMidiNormalNoteAddingGroup::RemoveNote(note);
}

void CMidiSlur::Render(CMidiMeasure* measure)
{
    const auto* slur = vl::exactCast<CSlurChunkData>(GetPeer());
    if (!slur) {
        Generated().DeleteAll();
        return;
    }
    const int amount = slur->GetExtendByte();
    long long lastEnd = 0;
    // Takes in notes of every measure under the slur, not just the one rendered.
    for (const CMidiNote* note : GetNotes())
        if (note && note->GetMeasure())
            lastEnd =
                std::max(lastEnd, static_cast<long long>(note->GetAbsoluteTime()) + note->GetDuration());
    Generated().BeginRun(measure);
    // Loops over a copy, so a change to the group's notes meanwhile cannot invalidate the
    // iteration.
    for (CMidiNote* note : std::vector<CMidiNote*>(GetNotes())) {
        if (!vl::perf::qualifies(note, measure, this) || note->GetTieNext())
            continue;
        const int d = note->GetDuration();
        long long length = d;
        // Length 480 with amount 25 gives 480 + 120 = 600; bit 0x80 keeps 480.
        if ((amount & 0x80) == 0)
            length += static_cast<long long>(d) * (amount & 0x7F) / 100;
        const long long start = note->GetAbsoluteTime();
        if (start + length > lastEnd)
            length = lastEnd - start;
        if (length > 0)
            vl::perf::setPlayedLength(note, static_cast<int>(length), &Generated());
    }
    Generated().EndRun();
    Generated().DeleteUncovered();
}
