/*
 * Finds chord grids printed above a stave and reads their strings, frets, finger dots, open
 * strings and barre. LocateFretboardDiagrams takes dark columns as string lines, estimates their
 * spacing with EstimateLineSpacing and gathers evenly spaced ones with FindStringGroups.
 * ReadFretboardDiagram then looks for fret lines in the group's box, evens out both line sets and
 * reads the marks in and above the grid. Lines, runs and boxes are half-open: the end is one past
 * the last pixel. The tolerance `u` passes through nearly all the steps, and callers raise it to
 * at least 1.
 */
#include "recognition/symbols/FretboardDiagram.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/MeasureZones.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// A stretch of one colour in a row; `end` is one past its last column.
struct TRun
{
    int start = 0, end = 0;
    bool black = false;
    int length() const { return end - start; }
};

// The bounds matter for white too: FindOpenStringMark uses the end of a white run to step over it.
TRun rowRun(const CRunLengthImage& runs, int x, int y)
{
    TRun r;
    r.black = runs.FindRunInRow(x, y, r.start, r.end) == 0 && r.end > r.start;
    return r;
}

// The most frequent distance between neighbouring centres (and between lines two apart when below 1.5
// times the neighbours' median), clustered within u; ties go to the larger distance.
int commonSpacing(const TFretboardLines& lines, int u)
{
    // Distances join the first cluster whose running mean is within `u`, so the order of the lines
    // can influence the clusters.
    std::vector<int> distances;
    for (int i = 0; i + 1 < lines.count; ++i)
        distances.push_back(lines.Centre(i + 1) - lines.Centre(i));
    if (distances.empty())
        return 0;
    std::vector<int> sorted = distances;
    std::sort(sorted.begin(), sorted.end());
    const int median = sorted[sorted.size() / 2];
    // A stray line halves a true distance, and the sum over it restores that distance. Centres 0,
    // 20, 40, 50, 60, 80 have a median of 20; 40 to 60 counts as another 20, while 20 to 50 is too
    // far at 30. The result is 20, counted four times against two tens.
    for (int i = 0; i + 2 < lines.count; ++i)
        if (2 * (lines.Centre(i + 2) - lines.Centre(i)) < 3 * median)
            distances.push_back(lines.Centre(i + 2) - lines.Centre(i));
    struct Cluster
    {
        int sum = 0, count = 0;
        int mean() const { return (sum + count / 2) / count; }
    };
    std::vector<Cluster> clusters;
    for (int v : distances) {
        auto it = std::find_if(clusters.begin(), clusters.end(),
                               [&](const Cluster& c) { return std::abs(c.mean() - v) <= u; });
        if (it == clusters.end())
            clusters.push_back({v, 1});
        else
            it->sum += v, ++it->count;
    }
    const Cluster* best = &clusters[0];
    for (const Cluster& c : clusters)
        if (c.count > best->count || (c.count == best->count && c.mean() > best->mean()))
            best = &c;
    return best->mean();
}

// Runs of values above `t` (or at least t) in a profile, as lines of the set; at most 18.
void profileLines(const std::int16_t* p, int n, int offset, int t, bool atLeast, TFretboardLines& lines)
{
    for (int i = 0; i < n;) {
        const auto in = [&](int k) { return atLeast ? p[k] >= t : p[k] > t; };
        if (!in(i)) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && in(j))
            ++j;
        // Add refuses when the set is full, and the rest of the profile is then ignored.
        if (!lines.Add(offset + i, offset + j))
            return;
        i = j;
    }
}

} // namespace

bool TFretboardLines::Add(int from, int to)
{
    return Insert(count, from, to);
}

// Places a line before index `i`; `i` equal to `count` appends. A full set or an index out of
// range changes nothing and returns false. The set is not sorted here, so the caller must choose
// an index that keeps the lines in order.
bool TFretboardLines::Insert(int i, int from, int to)
{
    if (count >= kFretboardLines || i < 0 || i > count)
        return false;
    for (int k = count; k > i; --k) {
        start[k] = start[k - 1];
        end[k] = end[k - 1];
    }
    start[i] = std::int16_t(from);
    end[i] = std::int16_t(to);
    ++count;
    return true;
}

// An index out of range is ignored. Later lines move down by one, so a loop that removes at `i`
// must look at `i` again before it advances.
void TFretboardLines::Remove(int i)
{
    if (i < 0 || i >= count)
        return;
    for (int k = i; k + 1 < count; ++k) {
        start[k] = start[k + 1];
        end[k] = end[k + 1];
    }
    --count;
}

// Evens out a line set in three passes: a double first line is joined, stray lines are removed,
// and gaps of two spacings are filled. The spacing is measured once at the start, so no pass
// shifts the measure for the next. Without a spacing the set stays as it is.
void RegulariseLineSet(TFretboardLines& lines, int u)
{
    const int S = commonSpacing(lines, u);
    if (S <= 0)
        return;
    // The edges of a thick or broken first line can appear as two lines. With a spacing of 20 they
    // are joined when their centres are at most 10 apart and both together span at most 15.
    if (lines.count >= 2 && 2 * (lines.Centre(1) - lines.Centre(0)) <= S &&
        4 * (lines.end[1] - lines.start[0]) <= 3 * S) {
        lines.end[0] = lines.end[1];
        lines.Remove(1);
    }
    for (int i = 1; i + 1 < lines.count;) {
        const int a = lines.Centre(i) - lines.Centre(i - 1), b = lines.Centre(i + 1) - lines.Centre(i);
        // The line goes when both its distances are too short but together make one spacing: with
        // S 20 and u 2, distances of 9 and 11 do. The index stays, because the next line has moved
        // into this place and has a new neighbour.
        if (a < S - u && b < S - u && std::abs(a + b - S) <= u)
            lines.Remove(i);
        else
            ++i;
    }
    for (int i = 0; i + 1 < lines.count; ++i) {
        const int gap = lines.Centre(i + 1) - lines.Centre(i);
        if (std::abs(gap - 2 * S) <= 2 * u) {
            const int middle = lines.Centre(i) + gap / 2, half = std::max((lines.end[i] - lines.start[i]) / 2, 0);
            if (lines.Insert(i + 1, middle - half, middle - half + std::max(lines.end[i] - lines.start[i], 1)))
                ++i;
        }
    }
}

// Returns 1 with the arc's box in `barre`, or -1 with `barre` untouched. The stroke must be nearly
// one spacing long, at least 14 for a `d` of 16.
int FindBarreAbove(const CRunLengthImage& runs, const TRect16& band, int d, int u, TRect16& barre)
{
    if (band.right <= band.left || band.bottom <= band.top)
        return -1;
    TPoint16 a{}, b{};
    runs.TraceHorizontalLine(band, a, b);
    if (b.x - a.x < d - d / 8)
        return -1;
    // Thin at its middle: an arc, not a block.
    int top = 0, bottom = 0;
    const int middle = (a.x + b.x) / 2, row = (a.y + b.y) / 2;
    if (runs.FindRunInColumn(middle, row, top, bottom) != 0 || bottom - top > 2 * u)
        return -1;
    // Both ends bend down: below the stroke's middle, the run at each end goes on row by row, never
    // doubling its width from one row to the next.
    int lowest = row;
    // The traced right end is one past the stroke's last column.
    for (const TPoint16& end : {a, TPoint16{std::int16_t(b.x - 1), b.y}}) {
        int x = end.x, width = 0;
        // `bottom` is the first row below the stroke's middle, so ink at an end in this row proves
        // that the end hangs lower than the middle. A flat stroke fails here. With u 3, two rows
        // are followed.
        for (int k = 0; k < (u + 1) / 2; ++k) {
            const TRun r = rowRun(runs, x, bottom + k);
            if (!r.black || (width > 0 && r.length() > 2 * width))
                return -1;
            width = r.length();
            // Continues from the middle of the run just found, which lets the trace follow a
            // slanting end.
            x = (r.start + r.end - 1) / 2;
            lowest = std::max(lowest, bottom + k);
        }
    }
    barre = TRect16{a.x, std::int16_t(std::min(a.y, b.y)), b.x, std::int16_t(lowest + 1)};
    return 1;
}

// Scans upward from the lowest ink: first the closed bottom, then rows with a white interior, then
// a row in one piece that closes the ring. Both boxes stay empty when no ring closes within about
// twice `d`. For a ring on rows 10 to 19 whose hole is on rows 12 to 17, `inner` spans 12 to 18
// and `outer` 10 to 20.
void FindOpenStringMark(const CRunLengthImage& runs, const TRect16& box, int d, TRect16& outer, TRect16& inner)
{
    outer = inner = TRect16{};
    // The ring's bottom: the lowest row of the box with ink.
    int y = box.bottom - 1;
    const auto blackRuns = [&](int row) {
        std::vector<TRun> found;
        for (int x = box.left; x < box.right;) {
            TRun r = rowRun(runs, x, row);
            // A run that does not get past x would keep the loop at the same column for ever.
            if (r.end <= x)
                break;
            if (r.black)
                found.push_back(TRun{std::max(r.start, int(box.left)), std::min(r.end, int(box.right)), true});
            x = r.end;
        }
        return found;
    };
    while (y >= box.top && blackRuns(y).empty())
        --y;
    if (y < box.top)
        return;
    const int bottom = y;
    int left = box.right, right = box.left, innerLeft = box.right, innerRight = box.left, innerTop = -1,
        innerBottom = -1;
    bool open = false;
    for (; y >= box.top && bottom - y <= 2 * d; --y) {
        // A row without ink ends the search: what lies below it was open at the top.
        const std::vector<TRun> row = blackRuns(y);
        if (row.empty())
            break;
        left = std::min(left, row.front().start);
        right = std::max(right, row.back().end);
        if (row.size() >= 2) {
            // The interior: the white between the first and the last stroke of the row.
            const int a = row.front().end, b = row.back().start;
            // An interior that suddenly widens by more than two spacings belongs to other ink
            // beside the mark.
            if (open && (a < innerLeft - 2 * d || b > innerRight + 2 * d))
                break;
            innerLeft = std::min(innerLeft, a);
            innerRight = std::max(innerRight, b);
            // The first open row from below fixes the interior's bottom for good, while its top
            // moves up with every further open row.
            innerBottom = innerBottom < 0 ? y + 1 : innerBottom;
            innerTop = y;
            open = true;
        } else if (open) {
            // The interior closes: the ring's top.
            outer = TRect16{std::int16_t(left), std::int16_t(y), std::int16_t(right), std::int16_t(bottom + 1)};
            inner = TRect16{std::int16_t(innerLeft), std::int16_t(innerTop), std::int16_t(innerRight),
                            std::int16_t(innerBottom)};
            // The cap may be several rows thick.
            while (y - 1 >= box.top && !blackRuns(y - 1).empty() && bottom - y < 2 * d)
                outer.top = std::int16_t(--y);
            return;
        }
    }
}

// Reads the grid inside `rect`, which on success becomes the grid's own box without the marks
// above it. On failure `rect` may already have been clamped to the page, but `chord` is untouched,
// since it is first written after the last check that can refuse.
bool ReadFretboardDiagram(const CPageRecognizer& recognizer, const TFretboardPlace& place, TRect16& rect, int d,
                          CGuitarChunkData& chord)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TStaveRecord* stave = place.stave;
    const int u = std::max(place.unit, 1);
    runs.ClampRectToPage(rect);
    const int W = rect.right - rect.left, h = rect.bottom - rect.top;
    if (!stave || stave->ValidSliceCount() < 1 || TStaveRecord::ValidLineCount(stave->slices[0]) < 2 || W < 2 ||
        h < 2 || d < 1)
        return false;
    std::vector<std::int16_t> rows(static_cast<std::size_t>(h)), columns(static_cast<std::size_t>(W));
    int minimum = 0, maximum = 0, mean = 0;

    // Fret lines: rows dark across most of the grid.
    runs.ProjectRows(rect, minimum, maximum, mean, rows.data());
    // A fret row must be dark over about five eighths of the width, or a quarter of the way from
    // the mean to the maximum if that is more. For a width of 80 the first part is 80 - 10 - 20 =
    // 50.
    const int t = std::max(W - W / 8 - W / 4, mean + (maximum - mean) / 4);
    const int R = (place.entryHeight + 2) / 4;
    TFretboardLines frets;
    for (int y = 0; y < h;) {
        if (rows[std::size_t(y)] < t) {
            ++y;
            continue;
        }
        int e = y;
        while (e < h && rows[std::size_t(e)] >= t)
            ++e;
        const int next = e;
        // The nut may be thicker and lighter towards its bottom.
        if (frets.count == 0)
            while (e < h && e < y + 2 * u && 2 * rows[std::size_t(e)] >= t)
                ++e;
        int a = y, b = e;
        // A run that is too thick has run together with other ink, such as a dot. It shrinks to
        // the rows around its darkest that reach seven eighths of that darkness.
        if (b - a > std::max(2 * u, R / 2)) {
            const int dark = int(std::max_element(rows.begin() + a, rows.begin() + b) - rows.begin());
            const int floor = rows[std::size_t(dark)] - rows[std::size_t(dark)] / 8;
            a = b = dark;
            while (a > y && rows[std::size_t(a - 1)] >= floor)
                --a;
            while (b < e && rows[std::size_t(b)] >= floor)
                ++b;
        }
        // A band that is still too thick is passed over as no line, without ending the search.
        // Only a full set does that.
        if (b - a <= std::min(R / 8 + R / 2, 3 * u) && !frets.Add(rect.top + a, rect.top + b))
            break;
        y = std::max(next, e);
    }
    // String lines: columns dark down most of the grid.
    TFretboardLines strings;
    runs.ProjectColumns(rect, minimum, maximum, mean, columns.data());
    profileLines(columns.data(), W, rect.left, h - h / 8 - h / 4, false, strings);

    // A grid: below the stave above, above this stave's second line, of at least four fret lines.
    const TStaveSlice& slice = stave->slices[0];
    // The later steps index the first and last lines of both sets, so the counts are settled
    // before anything else is measured.
    if (frets.count < 4 || strings.count < 1 || strings.count > kMaxDiagramLines)
        return false;
    if (frets.end[frets.count - 1] >= slice.lineY[1])
        return false;
    if (place.above && place.above->ValidSliceCount() >= 1 &&
        TStaveRecord::ValidLineCount(place.above->slices[0]) >= 4 &&
        frets.start[0] <= place.above->slices[0].lineY[3])
        return false;
    const int gridWidth = strings.end[strings.count - 1] - strings.start[0];
    // A set of seven or more strings is refused when it is at least twice as wide as
    // `entryHeight`.
    if (strings.count >= 7 && gridWidth >= 2 * place.entryHeight)
        return false;
    if (strings.count < 5) {
        if (strings.count != 4)
            return false;
        // Four strings are the least accepted, and then the second gap may not exceed the first by
        // half a spacing. With d 12, gaps of 12 and 18 are refused.
        const int g1 = strings.Centre(1) - strings.Centre(0), g2 = strings.Centre(2) - strings.Centre(1);
        if (g2 - g1 >= d / 2)
            return false;
    }

    // Strings that run on below the last fret line: a fret line the grid's box missed.
    const int lastCentre = frets.Centre(frets.count - 1);
    const int fretSpacing = (lastCentre - frets.Centre(0)) / std::max(frets.count - 1, 1);
    int over = 0, overhang = 0;
    for (int i = 0; i < strings.count; ++i) {
        TPoint16 top{}, bottom{};
        runs.TraceVerticalLine(TRect16{strings.start[i], rect.top, strings.end[i], rect.bottom}, u, top, bottom);
        // A string counts as running on when it ends at least half a fret spacing below the last
        // line found, which leaves out small overshoots.
        if (bottom.y - lastCentre >= fretSpacing / 2) {
            ++over;
            overhang += bottom.y - lastCentre;
        }
    }
    const int n = strings.count + 1;
    // Nearly all strings have to agree: five of six, or all of four. Three long strings out of six
    // add nothing.
    if (over > 0 && over >= n - (n + 1) / 4) {
        // The new line goes where the strings end on average: five strings running on by 20 each
        // put it 20 below the last one, as thick as that one.
        const int centre = lastCentre + (overhang + over / 2) / over;
        const int thick = std::max(frets.end[frets.count - 1] - frets.start[frets.count - 1], 1);
        frets.Add(centre - thick / 2, centre - thick / 2 + thick);
    }
    // Runs after the missed line is added, so that this line takes part in the spacing. Lines can
    // be inserted and removed here, so the counts are checked again afterwards.
    RegulariseLineSet(frets, u);
    RegulariseLineSet(strings, u);
    if (frets.count < 4 || frets.count > kMaxDiagramLines || strings.count > kMaxDiagramLines)
        return false;

    chord = CGuitarChunkData{};
    // Strings go in the upper four bits and fret lines in the lower four: six strings and five
    // fret lines give 0x65.
    chord.diagramSize = std::uint8_t((strings.count << 4) | frets.count);
    int widthSum = 0;
    for (int i = 0; i < strings.count; ++i)
        widthSum += strings.end[i] - strings.start[i];
    // The mean thickness of a string and the mean distance between strings are the measures for
    // the dots below.
    const int w = std::max(widthSum / strings.count, 1);
    const int g = strings.count > 1 ? (strings.Centre(strings.count - 1) - strings.Centre(0)) / (strings.count - 1) : d;

    // Finger dots: wide runs across a string in the middle of a fret cell.
    struct TDotRun
    {
        int string, cell, length, left, right;
    };
    std::vector<TDotRun> found;
    for (int c = 0; c + 1 < frets.count; ++c) {
        const int top = frets.end[c], bottom = frets.start[c + 1];
        if (bottom - top <= 2 * u)
            continue;
        // Only the middle half of the cell is traced, so that the fret lines above and below, even
        // slightly slanted ones, do not pass for a dot.
        const int quarter = (bottom - top) / 4;
        for (int i = 0; i < strings.count; ++i) {
            TRect16 band{std::int16_t(strings.start[i] - 3 * g / 4), std::int16_t(top + quarter),
                         std::int16_t(strings.end[i] + 3 * g / 4), std::int16_t(bottom - quarter)};
            runs.ClampRectToPage(band);
            TPoint16 a{}, b{};
            runs.TraceHorizontalLine(band, a, b);
            // The plain string gives a run as well, about as long as it is thick. Telling dots
            // from strings waits until the lengths of the whole grid are known.
            if (b.x > a.x)
                found.push_back(TDotRun{i, c + 1, b.x - a.x, a.x, b.x});
        }
    }
    long longSum = 0;
    int longCount = 0;
    for (const TDotRun& r : found)
        if (2 * r.length >= 3 * w)
            longSum += r.length, ++longCount;
    // The measure adapts to the dots of this grid. With strings 2 thick and runs of 2, 2, 13 and
    // 14, the long ones average 13, a third of that is 4, and a dot must be longer than 4 + 2 + 1
    // = 7.
    const int reference = std::max(w, longCount ? int(longSum / longCount) / 3 : 0);
    std::vector<int> widest(std::size_t(strings.count), 0);
    for (const TDotRun& r : found) {
        const int s = r.string;
        // A run that touches the band's edge probably goes on beyond it and is no dot. Of several
        // dots on one string the widest counts, and equal ones leave the upper cell in place.
        if (r.length > reference + (reference + 1) / 2 + 1 && r.left > strings.start[s] - 3 * g / 4 &&
            r.right < strings.end[s] + 3 * g / 4 && r.length > widest[std::size_t(s)]) {
            widest[std::size_t(s)] = r.length;
            chord.strings[std::size_t(s)] = std::uint16_t(CGuitarChunkData::kMarkPlayed + r.cell);
        }
    }

    // Open strings: a ring over the string just above the nut.
    const int nutTop = frets.start[0];
    for (int i = 0; i < strings.count; ++i) {
        // A string with a finger dot cannot be open as well, so its mark is not looked for.
        if (chord.strings[std::size_t(i)] != 0)
            continue;
        const TRect16 band{std::int16_t(strings.start[i] - u), std::int16_t(nutTop - d - u),
                           std::int16_t(strings.end[i] + u), std::int16_t(nutTop)};
        const int bandHeight = band.bottom - band.top;
        // A band that would start above the page is not cut short; the string then simply gets no
        // mark.
        if (bandHeight < 1 || band.top < 0)
            continue;
        std::vector<std::int16_t> profile(static_cast<std::size_t>(bandHeight));
        runs.ProjectRows(band, minimum, maximum, mean, profile.data());
        int last = bandHeight - 1;
        while (last >= 0 && profile[std::size_t(last)] == 0)
            --last;
        int inked = 0;
        for (int k = 0; k <= last; ++k)
            inked += profile[std::size_t(k)] > 0;
        // A cheap test before the ring search. The ink must come within `u` rows of the nut and
        // fill at least a quarter of the band: with d 12 and u 2 the band has 14 rows, and at
        // least 4 of them need ink.
        if (last < 0 || bandHeight - 1 - last > u || 4 * inked < bandHeight)
            continue;
        const int centre = strings.Centre(i);
        TRect16 box{std::int16_t(centre - d / 2 - u), band.top, std::int16_t(centre + d / 2 + u + 1), band.bottom};
        runs.ClampRectToPage(box);
        TRect16 outer, inner;
        FindOpenStringMark(runs, box, d, outer, inner);
        const int oh = outer.bottom - outer.top, ow = outer.right - outer.left;
        // The ring must measure less than one and a half spacings either way and lie over this
        // string, or a neighbour's ring or a letter would count. A string that fails keeps the
        // value 0, which differs from an open one.
        if (oh > 0 && 2 * oh < 3 * d && 2 * ow < 3 * d && outer.left <= centre && centre < outer.right)
            chord.strings[std::size_t(i)] = CGuitarChunkData::kMarkPlayed;
    }

    // A barre arc over the strings.
    const TRect16 band{strings.start[0], std::int16_t(nutTop - (3 * d) / 2 - u), strings.end[strings.count - 1],
                       std::int16_t(nutTop - u)};
    TRect16 barre;
    if (band.top >= 0 && FindBarreAbove(runs, band, d, u, barre) > 0) {
        int first = 0, last = 0;
        // The arc's left end is matched with the right edges of the strings and its right end with
        // their left edges, so an arc that stops just inside its outer strings still finds them.
        for (int i = 0; i < strings.count; ++i) {
            if (std::abs(strings.end[i] - barre.left) < std::abs(strings.end[first] - barre.left))
                first = i;
            if (std::abs(strings.start[i] - barre.right) < std::abs(strings.start[last] - barre.right))
                last = i;
        }
        // Added to the first string's value with an or, so a dot already read there is kept. The
        // index of the last string goes into the same word.
        chord.strings[std::size_t(first)] |=
            std::uint16_t(CGuitarChunkData::kBarreStart | (last << CGuitarChunkData::kBarreEndShift));
    }
    rect = TRect16{strings.start[0], frets.start[0], strings.end[strings.count - 1], frets.end[frets.count - 1]};
    return true;
}

// Estimates the distance between string lines from line `first` on, or returns 0 when no distance
// occurs twice or the best is below 2 * u. The lines must be ordered from left to right.
int EstimateLineSpacing(const std::vector<TFretboardLine>& lines, int first, int s, int u)
{
    struct Cluster
    {
        int sum = 0, count = 0;
        int mean() const { return (sum + count / 2) / count; }
    };
    std::vector<Cluster> clusters;
    const auto add = [&](int v) {
        for (Cluster& c : clusters)
            if (std::abs(c.mean() - v) <= (u + 1) / 2) {
                c.sum += v;
                ++c.count;
                return;
            }
        if (clusters.size() < 20)
            clusters.push_back({v, 1});
    };
    const int n = int(lines.size());
    for (int i = std::max(first, 0); i + 1 < n; ++i) {
        const int next = lines[std::size_t(i + 1)].Centre() - lines[std::size_t(i)].Centre();
        // A gap wider than twice the expected spacing ends the row of lines, so a second diagram
        // further right does not affect the first.
        if (next > 2 * s)
            break;
        if (next >= 1)
            add(next);
        if (i + 2 < n) {
            const int skip = lines[std::size_t(i + 2)].Centre() - lines[std::size_t(i)].Centre();
            // The distance over one line counts only below one and a half expected spacings. It
            // bridges a stray line, while the double distance of a regular grid is left out: with
            // s 16, 32 is too far.
            if (skip >= 1 && 2 * skip < 3 * s)
                add(skip);
        }
    }
    // The most frequent distance wins. If it is tiny, as between the two edges of one thick line,
    // a larger one replaces it even with one sighting less.
    const Cluster* best = nullptr;
    for (const Cluster& c : clusters)
        if (!best || c.count > best->count ||
            (best->mean() <= 2 * u && c.mean() > best->mean() && c.count + 1 >= best->count))
            best = &c;
    return best && best->count >= 2 && best->mean() >= 2 * u ? best->mean() : 0;
}

namespace {

bool stringLinesOverlap(const TFretboardLine& a, const TFretboardLine& b)
{
    return a.top < b.top + b.length && b.top < a.top + a.length;
}

// More than half the columns between two lines hold no ink across the rows: no fret line joins them.
bool stringSpaceEmpty(const CRunLengthImage& runs, const TFretboardLine& a, const TFretboardLine& b, int top,
                      int bottom)
{
    const int left = a.x + a.width, right = b.x;
    // Without columns or rows to judge, the space counts as not empty, so the caller does not end
    // its group on missing evidence.
    if (right <= left || bottom <= top)
        return false;
    std::vector<std::int16_t> columns(std::size_t(right - left));
    int minimum = 0, maximum = 0, mean = 0;
    runs.ProjectColumns(
        TRect16{std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)}, minimum,
        maximum, mean, columns.data());
    const auto empty = std::count(columns.begin(), columns.end(), std::int16_t(0));
    // An even split is enough: 10 blank columns of 20 count as empty.
    return 2 * empty >= std::ptrdiff_t(columns.size());
}

} // namespace

// Walks right from line `first` and gathers strings about `d` apart. A `continue` steps over a
// line and leaves the last accepted string as the reference; a `break` ends the group. `last` is
// the index of the last accepted line, and top and bottom span all accepted ones. A `first` out of
// range returns a default group.
TStringGroup FindStringGroups(const CRunLengthImage& runs, const std::vector<TFretboardLine>& lines,
                              int first, int d, int u)
{
    TStringGroup group;
    const int n = int(lines.size());
    if (first < 0 || first >= n)
        return group;
    group.last = first;
    group.top = lines[std::size_t(first)].top;
    group.bottom = lines[std::size_t(first)].top + lines[std::size_t(first)].length;
    for (int k = first + 1; k < n; ++k) {
        const TFretboardLine& last = lines[std::size_t(group.last)];
        const TFretboardLine& line = lines[std::size_t(k)];
        const int gap = line.x - last.x;
        // A string line the image lost between two others.
        const bool missing = group.count < 4 && std::abs(gap - 2 * d) <= u;
        if (gap >= 2 * d && !missing)
            break;
        if (gap < d - std::max(d / 2, u))
            continue; // a stroke inside a cell, not a string
        // Looks one line ahead before accepting this one, since a stray stroke near the right
        // distance would otherwise become the reference and spoil the gaps after it.
        if (k + 1 < n) {
            const TFretboardLine& next = lines[std::size_t(k + 1)];
            const int nextGap = next.x - last.x;
            // A line that shares no rows with the last string is passed over when the one after it
            // sits two spacings on.
            if (!stringLinesOverlap(line, last) && std::abs(nextGap - 2 * d) <= 2 * u)
                continue;
            const bool nextFits = std::abs(nextGap - d) <= std::min(2 * u, d / 2);
            // When the next line is in reach too, it is preferred for a better distance or for a
            // length closer to that of the last string.
            if (nextFits && (std::abs(nextGap - d) < std::abs(gap - d) ||
                             std::abs(next.length - last.length) < std::abs(line.length - last.length)))
                continue;
        }
        if (!missing) {
            // From four strings on the distance is judged more strictly: with d 16 and u 2 it may
            // be off by 4, before that by 5.
            if (group.count >= 4 && std::abs(gap - d) > std::max(u, (d + 2) / 4))
                break;
            if (std::abs(gap - d) > std::max(u, (d + 1) / 3))
                break;
        }
        // Evenly spaced lines of a neighbouring diagram could go on in the same rhythm. From five
        // strings on, a space that no fret lines cross ends the group.
        if (group.count >= 5 && stringSpaceEmpty(runs, last, line, std::max(group.top, line.top),
                                                 std::min(group.bottom, line.top + line.length)))
            break;
        // A lost string is counted too, so the total can be compared with the expected number of
        // strings.
        group.count += missing ? 2 : 1;
        group.last = k;
        group.top = std::min(group.top, line.top);
        group.bottom = std::max(group.bottom, line.top + line.length);
    }
    return group;
}

namespace {

// Splits a run of dark columns into its lines: each rising flank to the next steep fall, narrowed to its
// peak when wider than a line can be.
void splitIntoLines(const std::int16_t* p, int from, int to, int left, int LD, int u, std::vector<TFretboardLine>& lines)
{
    // All limits follow from the line distance and the tolerance. With LD 18 and u 2, a flank is a
    // change of more than 12 over two columns, a line is at most 6 wide, and narrowing leaves at
    // least 2 columns where there is room.
    const int q = 2 * LD / 3, widest = std::max(u, LD / 3), least = u + 1 < 4 ? 2 : (u + 1) / 2;
    int i = from;
    while (i < to) {
        // The line starts where the profile rises, or at the run's start.
        int start = i;
        for (int k = i + 2; k < to; ++k)
            if (p[k] - p[k - 2] > q) {
                // The change is measured over two columns, so that a blurred edge counts as well.
                // The line starts at the column with the larger of the two steps.
                start = p[k] - p[k - 1] >= p[k - 1] - p[k - 2] ? k : k - 1;
                break;
            }
        int end = start + 1;
        while (end < to && !(end >= 2 && p[end - 2] - p[end] > q))
            ++end;
        if (end - start > widest) {
            int peak = start;
            for (int k = start; k < end; ++k)
                if (p[k] > p[peak])
                    peak = k;
            // Keeps the neighbours within an eighth of the peak: a peak of 60 allows a drop of 8,
            // so columns down to 52 stay.
            const int keep = (p[peak] + 4) / 8;
            int a = peak, b = peak + 1;
            while (a > start && p[peak] - p[a - 1] <= keep)
                --a;
            while (b < end && p[peak] - p[b] <= keep)
                ++b;
            if (b - a < least)
                b = std::min(a + least, end);
            start = a;
            end = b;
        }
        // At most 250 lines are kept and later ones are dropped. Top and length stay 0 until the
        // line is traced.
        if (end - start >= 1 && lines.size() < 250)
            lines.push_back(TFretboardLine{left + start, end - start, 0, 0});
        // Continues at the line's end but at least one column further, so the loop cannot stand
        // still.
        i = std::max(end, i + 1);
        // Skip what is left of a falling flank.
        while (i < to && i > from && p[i] < p[i - 1] && p[i - 1] - p[i] > q)
            ++i;
    }
}

// Allows 4 pixels on each side, because a grid read again from other lines or in another call
// rarely gives exactly the same box.
bool nearlySame(const TRect16& a, const TRect16& b)
{
    return std::abs(a.left - b.left) <= 4 && std::abs(a.top - b.top) <= 4 && std::abs(a.right - b.right) <= 4 &&
           std::abs(a.bottom - b.bottom) <= 4;
}

} // namespace

// Appends the diagrams above the current stave to `found`, which may already hold some. `strings`
// is the expected number of strings, with 0 or less accepting any from four on. `diagrams` may be
// null.
void LocateFretboardDiagrams(const CPageRecognizer& recognizer, const TStaveRefs& staves, const TFretboardPlace& place,
                             int strings, std::vector<TFretboardDiagram>& found, std::int16_t* diagrams, int words)
{
    const TStaveRecord* stave = staves.current;
    if (!stave || stave->ValidSliceCount() < 1 || TStaveRecord::ValidLineCount(stave->slices[0]) < 2 ||
        stave->lineDistance < 1)
        return;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TPageBitmapInfo& info = runs.GetInfo();
    const int LD = stave->lineDistance, u = std::max(place.unit, 1);
    const TStaveSlice& first = stave->slices[0];
    const TStaveSlice& last = stave->LastSlice();
    const int t0 = first.lineY[0], t1 = last.lineY[0];
    const int b0 = first.lineY[first.lineCount - 1];
    std::int16_t zones[16] = {};
    if (!BuildStaveZones(recognizer, staves, zones))
        return;
    TRect16 area;
    area.left = std::int16_t(std::max(stave->left, 0));
    area.right = std::int16_t(std::min(int(info.width), stave->right + LD));
    area.bottom = std::int16_t((t0 + t1) / 2 - u);
    // The search reaches at least two stave heights up: with stave lines from 400 to 440 and u 2,
    // the area ends at 398 and L is 318. The stave above then limits it again.
    const int L = area.bottom - 2 * (b0 - t0);
    int top = std::min<int>(zones[kZoneAbove + 1], L);
    if (staves.above && staves.above->ValidSliceCount() >= 1) {
        const TStaveSlice& a = staves.above->slices[0];
        const TStaveSlice& z = staves.above->LastSlice();
        top = std::max({top, a.lineY[std::max(a.lineCount - 1, 0)], z.lineY[std::max(z.lineCount - 1, 0)]});
    }
    area.top = std::int16_t(std::max(top, 0));
    const int width = area.right - area.left;
    if (width < 4 || area.bottom - area.top < 4)
        return;

    // Dark columns, split into lines.
    std::vector<std::int16_t> profile(static_cast<std::size_t>(width));
    int minimum = 0, maximum = 0, mean = 0;
    runs.ProjectColumns(area, minimum, maximum, mean, profile.data());
    // A column needs ink for two and a quarter line distances to count as a string, 36 pixels for
    // a distance of 16, which leaves out most letters.
    const int t = 2 * LD + LD / 4;
    std::vector<TFretboardLine> lines;
    for (int i = 0; i < width;) {
        if (profile[std::size_t(i)] < t) {
            ++i;
            continue;
        }
        int j = i;
        while (j < width && profile[std::size_t(j)] >= t)
            ++j;
        splitIntoLines(profile.data(), i, j, area.left, LD, u, lines);
        i = j;
    }
    // On a slanting stave the averaged bottom can cross the top line at the higher end. For ends
    // at 400 and 410 with u 2 it drops from 403 to 398 before the lines are traced.
    area.bottom = std::int16_t(std::min(area.bottom, std::int16_t(std::min(t0, t1) - u)));
    // Each line traced upright, then widened to the columns nearly as dark as its darkest.
    for (TFretboardLine& line : lines) {
        TPoint16 a{}, b{};
        runs.TraceVerticalLine(TRect16{std::int16_t(line.x), area.top, std::int16_t(line.x + line.width), area.bottom},
                               u, a, b);
        line.top = a.y;
        line.length = std::max(b.y - a.y, 0);
        const TRect16 band{std::int16_t(std::max(line.x - 4 * u, 0)), std::int16_t(std::max(line.top - u / 2, 0)),
                           std::int16_t(std::min(line.x + line.width + 4 * u, int(info.width))),
                           std::int16_t(std::min(line.top + line.length + u / 2, int(info.height)))};
        const int n = band.right - band.left;
        if (n < 1 || band.bottom <= band.top)
            continue;
        std::vector<std::int16_t> cols(static_cast<std::size_t>(n));
        runs.ProjectColumns(band, minimum, maximum, mean, cols.data());
        // Columns within about a sixteenth of the darkest belong to the line: with a maximum of
        // 64, those above 60. The width then covers the whole stroke and not just its peak.
        const int floor = maximum - (maximum + 8) / 16;
        while (line.x - 1 >= band.left && cols[std::size_t(line.x - 1 - band.left)] > floor) {
            --line.x;
            ++line.width;
        }
        while (line.x + line.width < band.right && cols[std::size_t(line.x + line.width - band.left)] > floor)
            ++line.width;
    }

    // Groups of evenly spaced lines, each read as a diagram.
    const int n = int(lines.size());
    for (int g = 0; g < n;) {
        const int spacing = EstimateLineSpacing(lines, g, LD, u);
        // An estimate that is missing or at least one and three quarter line distances falls back
        // to the stave's own distance; for 16 the estimate must stay below 28.
        const int d = spacing > 1 && 4 * spacing < 7 * LD ? spacing : LD;
        const TFretboardLine& start = lines[std::size_t(g)];
        const TStringGroup group = FindStringGroups(runs, lines, g, d, u);
        const int count = group.count, lastLine = group.last, high = group.top, low = group.bottom;
        // A whole run of evenly spaced lines of another count is another instrument's grid: none of
        // its lines starts a diagram.
        if ((strings > 0 && count != strings) || count < 4) {
            g = count >= 4 ? lastLine + 1 : g + 1;
            continue;
        }
        const TFretboardLine& end = lines[std::size_t(lastLine)];
        // The bottom stays one and a half tolerances clear of the stave's top line, which would
        // otherwise look like another fret line.
        TRect16 rect{std::int16_t(start.x), std::int16_t(high), std::int16_t(end.x + end.width),
                     std::int16_t(std::min(low, t0 - u - u / 2))};
        TFretboardDiagram diagram;
        if (!ReadFretboardDiagram(recognizer, place, rect, d, diagram.chord)) {
            // Moves on by one line only, since the first line may have been a stray stroke and the
            // true grid may start at the next.
            ++g;
            continue;
        }
        {
            diagram.rect = rect;
            // A grid already in `found` is not added again, but its lines are still skipped below.
            if (std::none_of(found.begin(), found.end(),
                             [&](const TFretboardDiagram& f) { return nearlySame(f.rect, rect); })) {
                found.push_back(diagram);
                if (diagrams) {
                    // Word 0 holds the position of the next free entry, which is never taken as
                    // less than 104. `words` must be at least 104, as std::clamp needs ordered
                    // bounds. When fewer than four words are left, the box is kept in `found`
                    // alone.
                    const int w = std::clamp<int>(diagrams[0], 104, words);
                    if (w + 4 <= words) {
                        diagrams[w] = rect.left;
                        diagrams[w + 1] = rect.top;
                        diagrams[w + 2] = rect.right;
                        diagrams[w + 3] = rect.bottom;
                        diagrams[0] = std::int16_t(w + 4);
                    }
                }
            }
        }
        g = lastLine + 1;
    }
}
