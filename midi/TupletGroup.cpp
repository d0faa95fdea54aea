/*
 * Finds runs of notes and rests that fill whole grid steps in units of two thirds of a step, and
 * takes their notes out of an event list. ExcludeTupletNotes gets the groups from
 * FindTupletGroups, which collects candidates in event order and calls DetectTupletGroup until
 * they are used up. Those calls share one position in the candidate list, and each moves it on by
 * at least one, which ends the loop.
 */
#include "midi/TupletGroup.h"

#include "midi/DurationEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/QuantizeParams.h"

#include <algorithm>

namespace {

// Within the tolerance above (or, for negative values, below) a multiple of x.
bool nearMultiple(long long value, long long x, long long tolerance)
{
    // Both bounds are strict and a value just short of a multiple fails: with x 480 and tolerance
    // 10, 489 passes, but 490 and 470 do not.
    const long long r = value % std::max(x, 1LL);
    return -tolerance < r && r < tolerance;
}

bool nearZero(long long value, long long tolerance)
{
    return -tolerance < value && value < tolerance;
}

// The last note starting before the tick.
const CMidiNote* noteBefore(const CMidiMeasure* measure, int tick)
{
    const CMidiNote* found = nullptr;
    // Stopping at the first event at or past the tick relies on the events being in time order.
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        if (event->GetTime() >= tick)
            break;
        if (auto* note = dynamic_cast<const CMidiNote*>(event))
            found = note;
    }
    return found;
}

// The first note starting at or after the tick.
const CMidiNote* noteFrom(const CMidiMeasure* measure, long long tick)
{
    for (CMidiTrackEvent* event : measure->GetEvents())
        if (auto* note = dynamic_cast<const CMidiNote*>(event); note && note->GetTime() >= tick)
            return note;
    return nullptr;
}

TupletGroup rejected(TupletGroup group)
{
    group.normalCount = 0;
    group.actualCount = 0;
    return group;
}

} // namespace

TupletGroup DetectTupletGroup(const CQuantizeParams& params, const CMidiMeasure* measure,
                              const std::vector<CMidiNote*>& candidates, std::size_t& next, int grid)
{
    TupletGroup group;
    if (!measure || next >= candidates.size())
        return group;
    const long long g = std::max(grid, 1);
    // A grid of 240 gives a unit of 160; a grid of 1 would give 0, hence the lower bound.
    const int unit = static_cast<int>(std::max(2 * g / 3, 1LL));
    const long long t = params.tolerance;

    CMidiNote* first = candidates[next++];
    const long long s = first->GetTime();
    long long start = s;
    long long a = SnapToGrid(params, first->GetTiedDuration(0), unit);
    group.notes.push_back(first);
    group.lengths.push_back(static_cast<int>(a));

    // An onset off the grid is accepted only after a leading rest, measured from the end of the
    // previous note or, without one, from tick 0.
    if (!nearMultiple(s, g, t)) {
        const CMidiNote* before = noteBefore(measure, static_cast<int>(s));
        const long long gap =
            before ? s - (static_cast<long long>(before->GetTime()) + before->GetDuration()) : s;
        // A gap of 5 with tolerance 10 counts as a multiple, being zero units and a little, so
        // nearZero has to turn it down.
        if (gap < 1 || !nearMultiple(gap, unit, t) || nearZero(gap, t))
            return rejected(group);
        const int lead = SnapToGrid(params, gap, unit);
        if (lead > 0) {
            // The start moves back by the rest put in front, so start plus total still marks the
            // snapped end of the first note.
            group.lengths.insert(group.lengths.begin(), lead);
            start = s - lead;
            a += lead;
        }
    }

    // Rests in a row before a candidate is taken; each brings the next onset within a unit, so a few are
    // all there can be.
    int restsInARow = 0;
    // With g 240, totals of 160 and 320 leave remainders of 160 and 80 and keep the group open;
    // 480 leaves 0 and closes it.
    while (!(nearMultiple(a, g, t) && group.lengths.size() >= 2) && next < candidates.size()) {
        CMidiNote* n = candidates[next];
        const long long gap = n->GetTime() - start - a;
        if (!nearZero(gap, t)) {
            const int rest = SnapToGrid(params, gap, unit);
            // A rest that adds nothing would leave the loop where it was: the group cannot close.
            if (rest == 0 || ++restsInARow > 4)
                return rejected(group);
            // The candidate is not consumed yet: with start 0, total 160 and an onset at 320, a
            // rest of 160 makes the gap 0 on the next pass.
            group.lengths.push_back(rest);
            a += rest;
            continue;
        }
        restsInARow = 0;
        const int length = SnapToGrid(params, n->GetTiedDuration(0), unit);
        group.lengths.push_back(length);
        a += length;
        group.notes.push_back(n);
        ++next;
    }

    // The candidates ran out before the group closed, so a last rest is tried, up to the next note
    // of any kind or the measure's end.
    if (!nearMultiple(a, g, t)) {
        const CMidiNote* after = noteFrom(measure, start + a);
        const long long end = after ? after->GetTime() : measure->GetLength();
        const int tail = SnapToGrid(params, end - start - a, unit);
        if (tail < 1)
            return rejected(group);
        group.lengths.push_back(tail);
        a += tail;
    }
    group.start = static_cast<int>(start);
    // A tail may still leave the total off the grid; the counts then stay 0 and the group is not
    // accepted.
    if (nearMultiple(a, g, t) && group.lengths.size() >= 2) {
        group.normalCount = 2;
        group.actualCount = 3;
    }
    return group;
}

std::vector<TupletGroup> FindTupletGroups(const CQuantizeParams& params, const CMidiMeasure* measure,
                                          int normal, int actual, int grid)
{
    std::vector<TupletGroup> groups;
    // Only 3:2 groups are looked for.
    if (!measure || normal != 2 || actual != 3)
        return groups;
    const long long g = std::max(grid, 1);
    std::vector<CMidiNote*> candidates;
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        if (note && !note->GetTiePrev() && nearMultiple(note->GetTiedDuration(0), g, params.tolerance))
            candidates.push_back(note);
    }
    size_t next = 0;
    while (next < candidates.size()) {
        TupletGroup group = DetectTupletGroup(params, measure, candidates, next, grid);
        if (group.IsAccepted())
            groups.push_back(std::move(group));
    }
    return groups;
}

void ExcludeTupletNotes(const CQuantizeParams& params, const CMidiMeasure* measure, int grid,
                        std::vector<CMidiTrackEvent*>& events)
{
    if (!params.interpretTuplets)
        return;
    for (const TupletGroup& group : FindTupletGroups(params, measure, 2, 3, grid))
        for (CMidiNote* note : group.notes)
            events.erase(std::remove(events.begin(), events.end(), note), events.end());
}
