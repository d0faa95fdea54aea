// Classic staff finder, wiped lines: a staff line printed thinner than its neighbours can vanish whole
// under a blur or a coarse scan. The finder then completes the stave with guide lines on one side of the
// lines it found, which may be the wrong side. Barlines run from the stave's top line to its bottom
// line, so where the strokes crossing the stave end tells on which side the wiped lines lay.
#include "recognition/driver/PageRecognizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

namespace {

constexpr int kWipedStaveLines = 5;
// A line with less than this share of the best line's ink along the stave was wiped out.
constexpr int kWipedInkPercent = 50;
// Columns of barlines that end at a seat's outer lines, at the least, for the wiped lines to move there.
constexpr int kWipedLeastStrokeColumns = 3;
// A stave shorter than this many of its spaces must have its lines inked along this share of their length.
constexpr int kCheckedStaveSpaces = 16;
constexpr int kShortStaveInkPercent = 75;

// The rows [start, end) of the stroke through ink at (x, y), followed across breaks of up to `gap` rows
// and a column to either side: a thin barline scanned at a tilt and turned level steps sideways and
// breaks at every step. A break over one of `lineRows` may be up to `lineGap` rows long: a scan that
// broke the staff line there took the stroke's rows across the line with it. False when (x, y) is paper.
bool traceStroke(const CRunLengthImage& runs, int x, int y, int gap, std::span<const int> lineRows,
                 int lineGap, int& start, int& end)
{
    if (runs.FindRunInColumn(x, y, start, end) != 0)
        return false;
    for (const int direction : {-1, 1}) {
        int column = x;
        for (bool moved = true; moved;) {
            moved = false;
            const int from = direction < 0 ? start - 1 : end;
            const bool overLine = std::any_of(lineRows.begin(), lineRows.end(), [&](int row) {
                return (row - from) * direction >= -1 && (row - from) * direction <= lineGap;
            });
            const int reach = overLine ? std::max(gap, lineGap) : gap;
            for (int k = 0; k <= reach && !moved; ++k) {
                const int row = from + direction * k;
                for (const int dx : {0, -1, 1}) {
                    int runStart = 0, runEnd = 0;
                    if (std::abs(column + dx - x) > 1 ||
                        runs.FindRunInColumn(column + dx, row, runStart, runEnd) != 0)
                        continue;
                    // Each step reaches past the rows already taken, so the walk ends.
                    if (direction < 0)
                        start = runStart;
                    else
                        end = runEnd;
                    column += dx;
                    moved = true;
                    break;
                }
            }
        }
    }
    return true;
}

// The narrowest run through column x in rows [top, bottom): the stroke's own width, where no line or head
// widens it. 0 when no row there inks x.
int narrowestRun(const CRunLengthImage& runs, int x, int top, int bottom)
{
    int narrowest = 0;
    for (int y = top; y < bottom; ++y) {
        int start = 0, end = 0;
        if (runs.FindRunInRow(x, y, start, end) == 0 && (narrowest == 0 || end - start < narrowest))
            narrowest = end - start;
    }
    return narrowest;
}

// Whether the stroke through column x, `width` wide, widens from its end at `row` going in (`inward` 1
// down, -1 up), as a stem's does into its head or beam: a beam's or a head's width d / 6 + 1 rows in, a
// hollow head's rim up to half a distance d in (only a head's width there, off the rows around `wiped`
// where what is left of a wiped line may bulge as wide). A thick barline is half a distance wide all
// along: only a widening past its own width tells.
bool widensInward(const CRunLengthImage& runs, int x, int row, int inward, int d, int width, int wiped)
{
    const int headRow = d / 6 + 1;
    for (int k = 1; k <= std::max(headRow, d / 2); ++k) {
        const int y = row + inward * k;
        if (k != headRow && std::abs(y - wiped) <= headRow)
            continue;
        for (int dx = -1; dx <= 1; ++dx) {
            int start = 0, end = 0;
            const int run = runs.FindRunInRow(x + dx, y, start, end) == 0 ? end - start : 0;
            if (2 * run >= d && run >= width + d / 4 && (k == headRow || run < 2 * d))
                return true;
        }
    }
    return false;
}

// The mean gap between a record's outer lines over its slices: on a bowed page the finder's distance of
// a stave reads short, its slices keep the lines' rows.
int SliceLineGap(const TStaveRecord& record)
{
    int sum = 0, slices = 0;
    for (int j = 0; j < record.ValidSliceCount(); ++j) {
        const TStaveSlice& slice = record.slices[j];
        const int lines = TStaveRecord::ValidLineCount(slice);
        if (lines >= 2) {
            sum += (slice.lineY[lines - 1] - slice.lineY[0]) / (lines - 1);
            ++slices;
        }
    }
    return slices ? sum / slices : 0;
}

// How far a record's top line bows off the straight line between its end slices.
int TopLineBow(const TStaveRecord& record)
{
    const int n = record.ValidSliceCount();
    if (n < 3 || record.slices[n - 1].x <= record.slices[0].x)
        return 0;
    const TStaveSlice& first = record.slices[0];
    const TStaveSlice& last = record.slices[n - 1];
    int bow = 0;
    for (int j = 1; j < n - 1; ++j) {
        const TStaveSlice& slice = record.slices[j];
        const int chord =
            first.lineY[0] + (last.lineY[0] - first.lineY[0]) * (slice.x - first.x) / (last.x - first.x);
        bow = std::max(bow, std::abs(slice.lineY[0] - chord));
    }
    return bow;
}

struct WipedLinesReading
{
    int above = 0; // wiped lines above the lines found
    int below = 0;
    int missing() const { return above + below; }
};

} // namespace

int CPageRecognizer::LineInkPercent(const TStaveRecord& record, int line) const
{
    const int step = std::max<int>(m_pageUnit, 1);
    int samples = 0, inked = 0;
    for (int x = record.left; x < record.right; x += step, ++samples) {
        TStaveSlice slice;
        slice.x = x;
        GetStaveSliceAtX(slice, record);
        if (line >= TStaveRecord::ValidLineCount(slice))
            return 0;
        bool ink = false;
        int start = 0, end = 0;
        for (int dy = -1; dy <= 1 && !ink; ++dy)
            ink = m_runs.FindRunInRow(x, slice.lineY[line] + dy, start, end) == 0;
        inked += ink;
    }
    return samples ? 100 * inked / samples : 0;
}

int CPageRecognizer::CountStrokeEnds(const TStaveRecord& record, int above, int below,
                                     std::array<int, 3>& votes) const
{
    votes.fill(0);
    int through = 0;
    const int missing = above + below;
    for (int x = record.left; x < record.right; ++x) {
        TStaveSlice slice;
        slice.x = x;
        GetStaveSliceAtX(slice, record);
        if (TStaveRecord::ValidLineCount(slice) < kWipedStaveLines)
            return through;
        const int first = slice.lineY[above], last = slice.lineY[kWipedStaveLines - 1 - below];
        const int d = (last - first) / std::max(kWipedStaveLines - 1 - missing, 1);
        // Only breaks over the inner lines found are bridged: past an outer one a stroke may run into a
        // head or a stem beyond the stave.
        const std::span<const int> inner(slice.lineY + above + 1,
                                         std::size_t(kWipedStaveLines - missing - 2));
        int start = 0, end = 0;
        if (d <= 0 || !traceStroke(m_runs, x, first + d / 2, m_pageUnit, inner, d / 2, start, end) ||
            start > first || end <= last)
            continue;
        // A barline of a joined system runs on through the gap to the next stave: that end tells nothing.
        const int beyond = (missing + 1) * d;
        // A barline's end off the lines found stands free past what is left of a wiped line there; a
        // stem's ends in its head or beam, which may stand where wiped lines would.
        const int width = narrowestRun(m_runs, x, first, last);
        const auto free = [&](int row, int line, int inward) {
            if (std::abs(row - line) <= d / 4 || std::abs(row - line) > beyond)
                return true;
            const int wiped = line - inward * d * ((std::abs(row - line) + d / 2) / d);
            return !widensInward(m_runs, x, row, inward, d, width, wiped);
        };
        if (!free(start, first, 1) || !free(end - 1, last, -1))
            continue;
        through += first - start > beyond && end - 1 - last > beyond;
        for (int k = 0; k <= missing; ++k)
            votes[std::size_t(k)] +=
                (std::abs(first - start - k * d) <= d / 4 || first - start > beyond) &&
                (std::abs(end - 1 - last - (missing - k) * d) <= d / 4 || end - 1 - last > beyond);
    }
    return through;
}

void CPageRecognizer::SeatWipedLines(TStaveBlock& block)
{
    for (int s = 0; s < block.ValidCount(); ++s) {
        TStaveRecord& record = block.records[s];
        if (record.ValidSliceCount() < 1 || record.slices[0].lineCount != kWipedStaveLines)
            continue;
        std::array<int, kWipedStaveLines> ink{};
        for (int l = 0; l < kWipedStaveLines; ++l)
            ink[std::size_t(l)] = LineInkPercent(record, l);
        const int best = *std::max_element(ink.begin(), ink.end());
        const auto wiped = [&](int l) { return ink[std::size_t(l)] * 100 < best * kWipedInkPercent; };
        WipedLinesReading found;
        while (found.above < kWipedStaveLines && wiped(found.above))
            ++found.above;
        while (found.below < kWipedStaveLines - found.above && wiped(kWipedStaveLines - 1 - found.below))
            ++found.below;
        if (found.missing() == 0 || found.missing() > 2)
            continue;
        std::array<int, 3> columns{};
        const int through = CountStrokeEnds(record, found.above, found.below, columns);
        const auto votes = [&](int above) { return columns[std::size_t(above)]; };
        int seat = found.above;
        for (int above = 0; above <= found.missing(); ++above)
            if (votes(above) > votes(seat))
                seat = above;
        // A barline running on into the staves beside fits every seat: only the others weigh the seats.
        if (seat == found.above || votes(seat) < kWipedLeastStrokeColumns ||
            votes(seat) - through < 2 * (votes(found.above) - through))
            continue;
        // The lines found keep their rows; the wiped ones go to the side the strokes reach, a line
        // distance apart as the found ones stand at each slice.
        const int kept = kWipedStaveLines - found.missing();
        for (int j = 0; j < record.ValidSliceCount(); ++j) {
            TStaveSlice& slice = record.slices[j];
            std::array<int, kWipedStaveLines> rows{};
            std::copy_n(slice.lineY + found.above, kept, rows.begin());
            const int d = (rows[std::size_t(kept - 1)] - rows[0]) / std::max(kept - 1, 1);
            for (int l = 0; l < kWipedStaveLines; ++l) {
                const int r = l - seat;
                slice.lineY[l] = r < 0      ? rows[0] + r * d
                                 : r < kept ? rows[std::size_t(r)]
                                            : rows[std::size_t(kept - 1)] + (r - kept + 1) * d;
            }
        }
    }
}

void CPageRecognizer::DropShortFaintStaves(TStaveBlock& block) const
{
    const auto faint = [&](const TStaveRecord& record) {
        const int lines = record.ValidSliceCount() > 0 ? TStaveRecord::ValidLineCount(record.slices[0]) : 0;
        if (lines == 0 || record.right - record.left >= kCheckedStaveSpaces * record.lineDistance)
            return false;
        int ink = 0;
        for (int l = 0; l < lines; ++l)
            ink += LineInkPercent(record, l);
        return ink < kShortStaveInkPercent * lines;
    };
    const int count = block.ValidCount();
    const auto end = std::remove_if(block.records, block.records + count, faint);
    block.count = int(end - block.records);
    std::fill(end, block.records + count, TStaveRecord());
}

int CPageRecognizer::CountStrokeFeet(const TStaveRecord& record, bool below) const
{
    int columns = 0;
    for (int x = record.left; x < record.right; ++x) {
        TStaveSlice slice;
        slice.x = x;
        GetStaveSliceAtX(slice, record);
        if (TStaveRecord::ValidLineCount(slice) < kWipedStaveLines)
            return 0;
        const int first = slice.lineY[0], last = slice.lineY[kWipedStaveLines - 1];
        const int d = (last - first) / (kWipedStaveLines - 1);
        const std::span<const int> inner(slice.lineY + 1, std::size_t(kWipedStaveLines - 2));
        int start = 0, end = 0;
        if (d <= 0 || !traceStroke(m_runs, x, first + d / 2, m_pageUnit, inner, d / 2, start, end) ||
            start > first || end <= last)
            continue;
        // The string above is crossed too; the foot stands on the bottom string.
        const int foot = below ? last + d : last;
        columns += std::abs(end - 1 - foot) <= d / 4 && (below || start <= first - d + d / 4);
    }
    return columns;
}

void CPageRecognizer::CompleteWipedTablature(TStaveBlock& block) const
{
    for (int s = 0; s < block.ValidCount(); ++s) {
        TStaveRecord& record = block.records[s];
        if (record.ValidSliceCount() < 1 || !IsEvenStave(record, kWipedStaveLines))
            continue;
        std::array<int, kWipedStaveLines> ink{};
        for (int l = 0; l < kWipedStaveLines; ++l)
            ink[std::size_t(l)] = LineInkPercent(record, l);
        const int best = *std::max_element(ink.begin(), ink.end());
        // Only under a staff of notes at two thirds of the distance is the stave tablature: elsewhere such a
        // stave is a staff of notes with a thin line.
        const int d = SliceLineGap(record);
        const bool underNotes =
            s > 0 && d > 0 && std::abs(3 * SliceLineGap(block.records[s - 1]) - 2 * d) <= d / 4;
        // A bowed stave under notes may have kept all five lines and lost a sixth that the bow left too
        // thin for the finders to follow; on a level page the segment finder reads all six, unless a low
        // resolution left a string no pixel at all: then the page's other tablature has the stave's distance.
        const auto likeTablature = [&](const TStaveRecord& other) {
            return IsTablatureStave(other) && std::abs(SliceLineGap(other) - d) <= d / 8;
        };
        const bool tablatureSpaced =
            std::any_of(block.records, block.records + block.ValidCount(), likeTablature);
        if ((!underNotes || (2 * TopLineBow(record) <= d && !tablatureSpaced)) &&
            std::none_of(ink.begin(), ink.end(), [&](int i) { return i * 100 < best * kWipedInkPercent; }))
            continue;
        // The sixth line below the five, else above them, each slice's distance beyond its outer line.
        std::array<TStaveRecord, 2> six{record, record};
        std::array<bool, 2> fits{}, inked{};
        for (const bool below : {true, false}) {
            TStaveRecord& candidate = six[std::size_t(!below)];
            for (int j = 0; j < candidate.ValidSliceCount(); ++j) {
                TStaveSlice& slice = candidate.slices[j];
                std::int32_t* y = slice.lineY;
                if (below) {
                    y[kWipedStaveLines] = 2 * y[kWipedStaveLines - 1] - y[kWipedStaveLines - 2];
                } else {
                    std::copy_backward(y, y + kWipedStaveLines, y + kWipedStaveLines + 1);
                    y[0] = 2 * y[1] - y[2];
                }
                slice.lineCount = kTablatureStrings;
            }
            // The line beyond must be the stave's own, not the outer line of a stave next to it.
            bool besideOther = false;
            for (int o = 0; o < block.ValidCount() && !besideOther; ++o)
                besideOther = o != s && StavesOverlap(block.records[o], candidate);
            fits[std::size_t(!below)] = !besideOther;
            inked[std::size_t(!below)] =
                LineInkPercent(candidate, below ? kWipedStaveLines : 0) * 100 >= best * kWipedInkPercent;
        }
        int side = fits[0] && inked[0] ? 0 : fits[1] && inked[1] ? 1 : -1;
        // Where the strings beyond were wiped out as well, the barlines' feet tell: they stand on the
        // bottom string (their heads may run on up to the staff of notes the system joins).
        if (side < 0 && !inked[0] && !inked[1] && underNotes) {
            const int below = fits[0] ? CountStrokeFeet(record, true) : 0;
            const int above = fits[1] ? CountStrokeFeet(record, false) : 0;
            if (std::max(below, above) >= kWipedLeastStrokeColumns &&
                std::max(below, above) >= 2 * std::min(below, above))
                side = below > above ? 0 : 1;
        }
        if (side >= 0)
            record = six[std::size_t(side)];
    }
}
