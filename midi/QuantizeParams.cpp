/*
 * Snaps the note starts and lengths of single measures to grids and trims notes that run into the
 * next onset. Both measure quantizers share quantizeMeasure and differ only in whether the second
 * grid applies to the note's end or its length; the song, part and track functions walk down to
 * their measures and call the measure versions. Tied notes are handled as one chain and changed
 * through its first note. With a transaction in the parameters the edits go through the undoable
 * calls, otherwise straight to the track or event. Arithmetic runs in long long and is clamped to
 * int on the way out.
 */
#include "midi/QuantizeParams.h"

#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/TupletGroup.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace vl::midi;

namespace {

int toInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

long long floorMod(long long value, long long grid)
{
    // The % operator keeps the sign of the value, so a negative remainder is lifted into
    // 0..grid-1: -50 on a grid of 120 gives 70. The grid must be at least 1.
    const long long r = value % grid;
    return r < 0 ? r + grid : r;
}

bool selectedEnough(const CQuantizeParams& params, const CMidiTrackEvent* event)
{
    return !params.selectedOnly || event->IsSelected();
}

// Gives a note's tie chain a start (absolute) and a length, undoably with a transaction.
void placeNote(const CQuantizeParams& params, CMidiNote* note, int absoluteTime, int length)
{
    if (params.transaction) {
        note->ChangeTimeAndDuration(params.transaction, absoluteTime, length);
        return;
    }
    if (CMidiTrack* track = note->GetTrack())
        track->MoveNote(note, absoluteTime, length);
}

void quantizeMeasure(const CQuantizeParams& params, CMidiMeasure* measure, int startGrid, int secondGrid,
                     bool onOff)
{
    if (!measure)
        return;
    // A grid of 1 leaves every tick where it is. The second grid also serves as the smallest
    // length below, so it must not be zero.
    startGrid = std::max(startGrid, 1);
    secondGrid = std::max(secondGrid, 1);
    // Note-offs and tied continuations move with the first note of their chain.
    std::vector<CMidiTrackEvent*> events;
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        if (dynamic_cast<CMidiDurationEndEvent*>(event))
            continue;
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetTiePrev())
            continue;
        events.push_back(event);
    }
    // This runs on the gathered list before anything moves, so groups are looked for in the
    // unsnapped times, with the finer of the two grids.
    if (params.interpretTuplets)
        ExcludeTupletNotes(params, measure, std::min(startGrid, secondGrid), events);

    // Snapping uses times within the measure, so the grid restarts at each measure. With a measure
    // at 500 and a grid of 120, a note at 130 goes to 120 and is placed at 620.
    const long long systemStart = measure->GetStartTick();
    CMidiTrack* track = measure->GetTrack();
    for (CMidiTrackEvent* event : events) {
        if (!selectedEnough(params, event))
            continue;
        const long long time = event->GetTime();
        const long long q = SnapToNearest(time, startGrid);
        if (auto* note = dynamic_cast<CMidiNote*>(event)) {
            // In on/off mode the end is snapped by itself and the new start subtracted. This can
            // turn negative: start 250 on a grid of 480 goes to 480, end 350 on a grid of 120 goes
            // to 360, giving -120, which the check below turns into 120.
            const long long d = note->GetTiedDuration(0);
            long long length =
                onOff ? SnapToNearest(time + d, secondGrid) - q : SnapToGrid(params, d, secondGrid);
            // A note never vanishes: short notes and drum hits keep one step of the grid.
            if (length < 1)
                length = secondGrid;
            placeNote(params, note, toInt(std::max(0LL, systemStart + q)), toInt(length));
            continue;
        }
        if (q == time)
            continue;
        // Without a transaction, an event that stays between the measure's start and its end, both
        // included, gets its new relative time in place. Only one that leaves the measure is moved
        // through the track, by absolute time.
        const int absolute = toInt(std::max(0LL, systemStart + q));
        if (params.transaction)
            event->ChangeTime(params.transaction, absolute);
        else if (q >= 0 && q <= measure->GetLength())
            event->SetTimes(static_cast<int>(q));
        else if (track)
            track->MoveEventTo(event, absolute);
    }
    measure->SortEvents();
}

// The visitor gets whatever the track returns for an index, so it must accept a null measure, as
// the measure functions here do.
template <class Visit> void forEachMeasure(CMidiTrack* track, Visit&& visit)
{
    if (!track)
        return;
    // Counted again each time: a longer note may append systems.
    for (int i = 0; i < track->GetMeasureCount(); ++i)
        visit(track->GetMeasureByIndex(i));
}

// The visitor is passed on as a plain reference and not forwarded, because it is called again for
// the next track.
template <class Visit> void forEachMeasure(CMidiPart* part, Visit&& visit)
{
    if (!part)
        return;
    for (int t = 0; t < part->GetTrackCount(); ++t)
        forEachMeasure(part->GetTrack(t), visit);
}

template <class Visit> void forEachMeasure(CMidi* song, Visit&& visit)
{
    if (!song)
        return;
    for (int p = 0; p < song->GetPartCount(); ++p)
        forEachMeasure(song->GetPart(p), visit);
}

// The length of a tie chain from this piece on.
long long remainingLength(const CMidiNote* piece)
{
    // The sum starts with the piece itself and leaves out the pieces before it. The step limit
    // ends the walk even if the tie links form a ring.
    long long sum = 0;
    int steps = 0;
    for (const CMidiNote* n = piece; n && steps < kChainLimit; n = n->GetTieNext(), ++steps)
        sum += n->GetDuration();
    return sum;
}

// Gives the note (a chain's piece) a length from its own start, changing its chain's total.
void setLengthFrom(const CQuantizeParams& params, CMidiNote* piece, long long length)
{
    CMidiNote* head = piece->GetTieStart();
    if (length < 1) {
        head->Delete(params.transaction);
        return;
    }
    // Only the part from this piece on changes; what sounded before it is kept. For two tied
    // pieces of 480, giving the second 240 makes the chain 960 - 480 + 240 = 720.
    const long long total = head->GetTiedDuration(0) - remainingLength(piece) + length;
    if (params.transaction)
        head->ChangeTiedDuration(params.transaction, toInt(std::max(total, 0LL)));
    else if (CMidiTrack* track = head->GetTrack())
        track->SetNoteSpan(head, toInt(std::max(total, 0LL)));
}

void settleChord(const CQuantizeParams& params, const std::vector<CMidiNote*>& chord, long long nextStart,
                 bool equalize)
{
    if (chord.empty())
        return;
    const long long start = chord.front()->GetTime();
    std::vector<long long> lengths;
    for (CMidiNote* note : chord)
        lengths.push_back(remainingLength(note));
    // The old lengths are kept beside the wanted ones so that unchanged notes can be skipped at
    // the end.
    std::vector<long long> wanted = lengths;
    if (equalize && chord.size() > 1) {
        long long even = 0;
        if (params.mode == CQuantizeParams::kShorten)
            even = *std::min_element(lengths.begin(), lengths.end());
        else if (params.mode == CQuantizeParams::kLengthen)
            even = *std::max_element(lengths.begin(), lengths.end());
        else {
            // Any mode other than shorten or lengthen averages, rounding down: 100 and 201 give
            // 150.
            for (long long l : lengths)
                even += l;
            even /= static_cast<long long>(lengths.size());
        }
        std::fill(wanted.begin(), wanted.end(), even);
    }
    // The cut comes after equalizing, so a common length cannot reach past the next onset either:
    // lengths 100 and 300 average 200, and an onset 150 ticks later makes both 150.
    for (long long& l : wanted)
        l = std::min(l, nextStart - start);
    // Unselected notes have counted towards the common length but are not changed themselves.
    for (size_t i = 0; i < chord.size(); ++i)
        if (wanted[i] != lengths[i] && selectedEnough(params, chord[i]))
            setLengthFrom(params, chord[i], wanted[i]);
}

} // namespace

int SnapToNearest(long long value, int grid)
{
    // On a grid of 120, 60 goes to 0 and 61 to 120. Negative values follow the same rule: -60 has
    // remainder 60 and goes to -120.
    const long long g = std::max(grid, 1);
    const long long r = floorMod(value, g);
    return toInt(r <= g / 2 ? value - r : value - r + g);
}

int SnapToGrid(const CQuantizeParams& params, long long value, int grid)
{
    const long long g = std::max(grid, 1);
    const long long r = floorMod(value, g);
    // A length of 130 on a grid of 120 becomes 120 when shortening, 240 when lengthening and 120
    // by default; a value already on the grid stays put in each mode.
    switch (params.mode) {
    case CQuantizeParams::kShorten:
        return toInt(value - r);
    case CQuantizeParams::kLengthen:
        return toInt(r >= 1 ? value - r + g : value);
    default:
        return SnapToNearest(value, grid);
    }
}

int GetGridTicks(const CMidi* song, int normal, int actual, int code, int dots)
{
    // Note values in units of 16384 a quarter, brought to the song's ticks.
    constexpr long long kQuarterUnits = 16384;
    const long long quarter = song ? std::max(song->GetTicksPerQuarter(), 1) : 120;
    const long long length =
        DurationCodeToLength(std::max(code, 1), std::clamp(dots, 0, 8)) * quarter / kQuarterUnits;
    // Multiplying before dividing keeps the ratio exact enough in integers: 480 ticks at 2 / 3
    // give 320, while 2 / 3 alone would be 0. An actual count below 1 leaves the ratio out.
    const long long ticks = actual >= 1 ? length * std::max(normal, 0) / actual : length;
    return toInt(std::max(ticks, 1LL));
}

void QuantizeMeasureOnOff(const CQuantizeParams& params, CMidiMeasure* measure, int startGrid, int endGrid)
{
    quantizeMeasure(params, measure, startGrid, endGrid, true);
}

void QuantizeMeasureOnDuration(const CQuantizeParams& params, CMidiMeasure* measure, int startGrid,
                               int lengthGrid)
{
    quantizeMeasure(params, measure, startGrid, lengthGrid, false);
}

void QuantizeSongOnOff(const CQuantizeParams& params, CMidi* song, int startGrid, int endGrid)
{
    forEachMeasure(song, [&](CMidiMeasure* m) { QuantizeMeasureOnOff(params, m, startGrid, endGrid); });
}

void QuantizeSongOnDuration(const CQuantizeParams& params, CMidi* song, int startGrid, int lengthGrid)
{
    forEachMeasure(song,
                   [&](CMidiMeasure* m) { QuantizeMeasureOnDuration(params, m, startGrid, lengthGrid); });
}

void QuantizePartOnDuration(const CQuantizeParams& params, CMidiPart* part, int startGrid, int lengthGrid)
{
    forEachMeasure(part,
                   [&](CMidiMeasure* m) { QuantizeMeasureOnDuration(params, m, startGrid, lengthGrid); });
}

void QuantizeTrackOnDuration(const CQuantizeParams& params, CMidiTrack* track, int startGrid, int lengthGrid)
{
    forEachMeasure(track,
                   [&](CMidiMeasure* m) { QuantizeMeasureOnDuration(params, m, startGrid, lengthGrid); });
}

void RemoveNoteOverlaps(const CQuantizeParams& params, CMidiMeasure* measure, bool equalizeChords)
{
    if (!measure)
        return;
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* event : measure->GetEvents()) {
        auto* note = dynamic_cast<CMidiNote*>(event);
        // One note stands for each chain in this measure: its first piece here. A continuation
        // from an earlier measure is therefore kept, and its length counts from its start in this
        // measure.
        if (note && !(note->GetTiePrev() && note->GetTiePrev()->GetMeasure() == measure))
            notes.push_back(note);
    }
    std::vector<CMidiNote*> chord;
    for (CMidiNote* note : notes) {
        // A later start closes the collected chord and is the limit for its notes. This relies on
        // the measure's events being in time order.
        if (!chord.empty() && note->GetTime() > chord.front()->GetTime()) {
            settleChord(params, chord, note->GetTime(), equalizeChords);
            chord.clear();
        }
        chord.push_back(note);
    }
    measure->SortEvents();
}

void RemoveNoteOverlaps(const CQuantizeParams& params, CMidiPart* part, bool equalizeChords)
{
    forEachMeasure(part, [&](CMidiMeasure* m) { RemoveNoteOverlaps(params, m, equalizeChords); });
}

void RemoveNoteOverlapsInSong(const CQuantizeParams& params, CMidi* song, bool equalizeChords)
{
    forEachMeasure(song, [&](CMidiMeasure* m) { RemoveNoteOverlaps(params, m, equalizeChords); });
}
