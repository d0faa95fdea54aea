/*
 * Finds the fret numbers printed on six-line staves and turns them into tablature stems and notes.
 * A scan works measure by measure: it follows each string, takes boxes where ink stands beside the
 * line, drops boxes that belong to a vertical stroke and tightens the rest. The boxes are then
 * read as digits, a 1 and its neighbour become one number, and numbers above each other form a
 * chord. All steps share two lists, the frets and the chords, which grow until they are reset, so
 * a reset belongs between two pages. Committing comes last and only copies the chords into the
 * result.
 */
#include "recognition/symbols/TablatureReader.h"

#include "elements/TabulatureStemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "host/ProgressSink.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PixelRun.h"
#include "score/Measure.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

CTablatureReader::CTablatureReader(const CRunLengthImage& runs) : m_runs(runs) {}

// The outer progress stage has three steps: the scan, the reading with the merging, and the
// grouping. The scan's step holds an inner stage with one step for each stave. Cancelling ends the
// scan only; the frets found so far are still read, merged and grouped.
void CTablatureReader::Find(const TStaveBlock& staves, const std::vector<const TBarlineList*>& barlines,
                            const TNumberReader& reader, IProgressSink* progress)
{
    const int n = std::min(staves.ValidCount(), kMaxStaves);
    if (progress) {
        progress->BeginStage(3);
        progress->BeginStage(n);
    }
    for (int s = 0; s < n; ++s) {
        // A stave without an entry in the barline vector gets null, and ScanStave then leaves it
        // unread.
        ScanStave(staves, s, s < int(barlines.size()) ? barlines[std::size_t(s)] : nullptr);
        if (progress) {
            progress->Step(1);
            if (progress->IsCancelled())
                break;
        }
    }
    if (progress) {
        progress->EndStage();
        progress->Step(1);
    }
    ReadFrets(reader);
    MergeTwoDigitFrets();
    if (progress)
        progress->Step(1);
    // Grouping has to follow the merge because a chord stores copies of its frets; a later change
    // in the fret list would not reach them.
    GroupChords();
    if (progress) {
        progress->Step(1);
        progress->EndStage();
    }
}

void CTablatureReader::ScanStave(const TStaveBlock& staves, int s, const TBarlineList* barlines)
{
    if (!barlines || s < 0 || s >= std::min(staves.ValidCount(), kMaxStaves))
        return;
    const TStaveRecord& record = staves.records[s];
    // Six lines with one uneven gap are a notes stave that took a false line, not strings to read frets on.
    if (!IsTablatureStave(record))
        return;
    // Past the rightmost barline the stave's end closes the measure: the barline stage may miss the barline
    // that ends a system (where it found it, the span is too narrow to read). A measure starts past every
    // slot before it: a system's first slot may reach over the clef's letters, with the opening barline's
    // own slot inside it.
    const int count = std::min(BarlineCount(*barlines), kBarlineSlots);
    int passed = 0;
    // Measure m lies between slot m - 1 and slot m, and the last one runs to the stave's end. With
    // three slots the spans are slot 0 to 1, slot 1 to 2, and slot 2 to the right end. A lone
    // barline gives no measure at all.
    for (int m = 1; m <= count && count > 1; ++m) {
        passed = std::max(passed, int(barlines->slots[m - 1].right));
        const int x1 = passed;
        const int x2 = m < count ? barlines->slots[m].left : record.right;
        TStaveSlice a, b;
        a.x = x1;
        b.x = x2;
        GetStaveSliceAtX(a, record);
        GetStaveSliceAtX(b, record);
        // Both ends need all six lines, since the strings are interpolated between them. The
        // skipped measure has already moved the passed position on, so the next one still starts
        // in the right place.
        if (TStaveRecord::ValidLineCount(a) != kTablatureStrings ||
            TStaveRecord::ValidLineCount(b) != kTablatureStrings)
            continue;
        // Without a stored line distance the mean gap is used: outer lines at rows 100 and 200
        // give 100 / 5 = 20.
        const int da = a.lineDistance > 0
                           ? a.lineDistance
                           : (a.lineY[kTablatureStrings - 1] - a.lineY[0]) / (kTablatureStrings - 1);
        const int db = b.lineDistance > 0
                           ? b.lineDistance
                           : (b.lineY[kTablatureStrings - 1] - b.lineY[0]) / (kTablatureStrings - 1);
        const int i = (da + db) / 2;
        // With a line distance of 20, a span under 42 pixels is skipped. This also drops spans
        // that are empty or reversed, so RowsOfStrings never divides by a zero width.
        if (i <= 0 || x2 - x1 < 2 * (i + 1))
            continue;
        // Half the line distance, rounded up, reaches about midway to the next string: 20 gives
        // 10, so a box is first 20 rows high.
        const int half = (i + 1) / 2;
        // Marks where this measure's frets begin, so that the stroke test below leaves those of
        // earlier measures and staves alone.
        const std::size_t first = m_frets.size();
        const StringRows strings = RowsOfStrings(record, a, b);
        for (int k = 0; k < kTablatureStrings; ++k)
            FindFretRegions(x1, strings[std::size_t(k)], half, s, k);
        const int top = std::min(a.lineY[0], b.lineY[0]);
        const int bottom = std::max(a.lineY[kTablatureStrings - 1], b.lineY[kTablatureStrings - 1]);
        const auto barline = [&](const TFret& f) { return CrossesStrings(f.rect, top, bottom); };
        m_frets.erase(std::remove_if(m_frets.begin() + std::ptrdiff_t(first), m_frets.end(), barline),
                      m_frets.end());
    }
}

// Gives the row of each string at every column from a.x up to, not including, b.x. Each string is
// a straight line between its two ends, shifted by the bow that the slice at that column shows.
// Where a slice lacks six lines the shift is zero and the straight line stands.
CTablatureReader::StringRows CTablatureReader::RowsOfStrings(const TStaveRecord& record, const TStaveSlice& a,
                                                             const TStaveSlice& b)
{
    StringRows rows;
    for (int x = a.x; x < b.x; ++x) {
        std::array<int, kTablatureStrings> straight{}, offsets{};
        for (int k = 0; k < kTablatureStrings; ++k)
            straight[std::size_t(k)] = a.lineY[k] + (b.lineY[k] - a.lineY[k]) * (x - a.x) / (b.x - a.x);
        TStaveSlice at;
        at.x = x;
        GetStaveSliceAtX(at, record);
        if (TStaveRecord::ValidLineCount(at) == kTablatureStrings)
            for (int k = 0; k < kTablatureStrings; ++k)
                offsets[std::size_t(k)] = at.lineY[k] - straight[std::size_t(k)];
        // The strings bow together: one line of a slice that strayed onto a fret or a beam moves none.
        std::nth_element(offsets.begin(), offsets.begin() + kTablatureStrings / 2, offsets.end());
        // The element at index 3 of the six sorted offsets. For 0, 1, 1, 2, 9, 1 it is 1, so the
        // stray 9 has no effect.
        const int offset = offsets[kTablatureStrings / 2];
        for (int k = 0; k < kTablatureStrings; ++k)
            rows[std::size_t(k)].push_back(straight[std::size_t(k)] + offset);
    }
    return rows;
}

// Tells whether a connected stroke runs down through at least three quarters of the strings'
// height at or near the box, as a barline or a stem does and a digit does not. An empty span gives
// false.
bool CTablatureReader::CrossesStrings(const TRect32& rect, int top, int bottom) const
{
    // A stroke tilted by a few degrees drifts sideways over the strings by up to an eighth of their span.
    const int drift = (bottom - top) / 8;
    const Ink ink = InkOf(TRect32{rect.left - drift, top, rect.right + drift, bottom});
    // Per column, the rows of the longest path of ink down to this row, stepping at most a column a row.
    std::vector<int> reach(std::size_t(ink.w) + 2, 0), next(reach.size(), 0);
    for (int y = 0; y < ink.h; ++y) {
        for (int x = 0; x < ink.w; ++x) {
            const std::size_t c = std::size_t(x) + 1;
            // A white pixel sets the length back to zero, so only unbroken ink adds up. With a
            // span of 100 rows, a path of 75 is enough; the strings themselves are thin and end in
            // white after a few rows.
            next[c] = ink.pixels[std::size_t(y * ink.w + x)]
                          ? 1 + std::max({reach[c - 1], reach[c], reach[c + 1]})
                          : 0;
            if (4 * next[c] >= 3 * ink.h)
                return true;
        }
        std::swap(reach, next);
    }
    return false;
}

// Counts the ink in each row or each column of the rectangle. The result has one entry per row or
// column even when the projection fails, and then all are zero; only an empty rectangle gives an
// empty vector.
std::vector<int> CTablatureReader::Project(const TRect32& rect, bool rows) const
{
    std::vector<int> counts(std::size_t(std::max(rows ? rect.bottom - rect.top : rect.right - rect.left, 0)));
    auto p = std::make_unique<TClampedProjection>();
    if (counts.empty() || !(rows ? p->Rows(m_runs, rect.left, rect.top, rect.right, rect.bottom)
                                 : p->Columns(m_runs, rect.left, rect.top, rect.right, rect.bottom)))
        return counts;
    const int first = rows ? rect.top : rect.left;
    for (std::size_t k = 0; k < counts.size(); ++k)
        counts[k] = p->At(first + int(k), !rows);
    return counts;
}

// Counts the ink per column in a band that follows the string, from and to being offsets from its
// row. Neighbouring columns on the same row are projected together: rows 50, 50, 51 with offsets
// -10 to -4 take rows 40 to 46 for two columns, then 41 to 47 for the third.
std::vector<int> CTablatureReader::ProjectAlong(int left, const std::vector<int>& rows, int from,
                                                int to) const
{
    std::vector<int> counts;
    counts.reserve(rows.size());
    for (std::size_t x = 0; x < rows.size();) {
        std::size_t end = x + 1;
        while (end < rows.size() && rows[end] == rows[x])
            ++end;
        const std::vector<int> part =
            Project(TRect32{left + int(x), rows[x] + from, left + int(end), rows[x] + to}, false);
        counts.insert(counts.end(), part.begin(), part.end());
        // Keeps entry x matched to column left + x, which the callers rely on.
        counts.resize(end, 0);
        x = end;
    }
    return counts;
}

void CTablatureReader::FindFretRegions(int left, const std::vector<int>& rows, int half, int stave,
                                       int string)
{
    // For half = 10, h is 20 and m is 4: ink is counted in the six rows from 10 to 5 above the
    // line and the six from 4 to 9 below. The eight rows between are left out so that the string's
    // own ink does not count.
    const int h = 2 * half, m = h / 6 + 1, w = int(rows.size());
    if (h <= 0 || w <= 0)
        return;
    const std::vector<int> above = ProjectAlong(left, rows, -half, -m);
    const std::vector<int> below = ProjectAlong(left, rows, m, half);
    const auto at = [](const std::vector<int>& v, int x) {
        return x >= 0 && x < int(v.size()) ? v[std::size_t(x)] : 0;
    };
    const auto rowAt = [&](int x) { return rows[std::size_t(std::clamp(x - left, 0, w - 1))]; };
    double meanA = 0, meanB = 0;
    for (int x = 0; x < w; ++x) {
        meanA += at(above, x);
        meanB += at(below, x);
    }
    // The threshold is the mean ink per column of both bands together. A column must exceed it, so
    // a measure with no ink beside the string, where it is zero, yields nothing.
    const double T = (meanA + meanB) / w;
    std::vector<TRect32> candidates;
    int start = -1;
    for (int x = 0; x < w; ++x) {
        const bool inked = at(above, x) + at(below, x) > T;
        if (inked && start < 0)
            start = x;
        if (!inked && start >= 0) {
            const int y = rowAt(left + (start + x) / 2);
            const TRect32 c{left + start, y - half, left + x, y + half};
            const std::vector<int> counts = Project(c, true);
            // Fewer than half of the box's rows may be empty; for a height of 20 at most 9. Low
            // marks that touch only a small part of the height drop out here.
            if (2 * int(std::count(counts.begin(), counts.end(), 0)) < h)
                candidates.push_back(c);
            start = -1;
        }
    }
    // A digit's strokes beside the string line (the foot of a 4's diagonal, the left end of its bar) lie
    // in the rows left out around the line, or carry too little ink to pass the mean: each candidate takes
    // in the columns beside it that hold ink above or below the line, or a run across the line's rows
    // shorter than a number (not the line itself), up to the width of one number.
    const auto inked = [&](int x) {
        if (at(above, x - left) + at(below, x - left) > 0)
            return true;
        const int y = rowAt(x);
        for (int row = y - m; row < y + m; ++row) {
            // The string line is also black in these rows, but its run is normally longer than h,
            // which tells it apart from a digit's stroke.
            const TPixelRun run = TPixelRun::InRow(m_runs, x, row);
            if (run.black && run.length() < h)
                return true;
        }
        return false;
    };
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        TRect32& c = candidates[k];
        // The left limit is the previous box after its growth, the right limit the next box before
        // its own, so growing boxes cannot overlap. The left side grows first and may use up the
        // width allowed.
        const int leftLimit = k > 0 ? candidates[k - 1].right : left;
        const int rightLimit = k + 1 < candidates.size() ? candidates[k + 1].left : left + w;
        while (c.left > leftLimit && c.right - c.left < h && inked(c.left - 1))
            --c.left;
        while (c.right < rightLimit && c.right - c.left < h && inked(c.right))
            ++c.right;
    }
    // Pieces of one number close to each other join.
    for (std::size_t k = 0; k + 1 < candidates.size(); ++k) {
        TRect32& a = candidates[k];
        TRect32& b = candidates[k + 1];
        // With h = 20 and m = 4, pieces at 100 to 106 and 109 to 117 join: the gap is 3 and the
        // joint width 17. The right piece takes over the left edge and the left one is emptied, so
        // a third piece can still join in the next turn.
        if (b.left - a.right <= m && b.right - a.left < h) {
            b.left = a.left;
            a = TRect32{};
        }
    }
    for (TRect32 c : candidates) {
        if (c.right <= c.left)
            continue;
        RefineTopBottom(c);
        m_frets.push_back(TFret{c, stave, string, -1});
    }
}

// Moves the top and bottom of a box to the rows with the least ink near its old edges. It looks at
// half a box height more on both sides, so a digit printed a little off the string is not cut. A
// box wholly off the page stays as it is.
void CTablatureReader::RefineTopBottom(TRect32& rect)
{
    const int c = (rect.bottom - rect.top) / 2;
    TRect32 rows{rect.left, rect.top - c, rect.right, rect.bottom + c};
    TRect32 clipped = rows;
    m_runs.ClampRect32ToPage(clipped);
    if (clipped.bottom <= clipped.top || clipped.right <= clipped.left)
        return;
    const std::vector<int> counts = Project(clipped, true);
    const int n = int(counts.size()), shift = clipped.top - rows.top;
    // Index j of the projected rows, j = 0 at top - c (rows off the page count nothing).
    const auto count = [&](int j) {
        return j - shift >= 0 && j - shift < n ? counts[std::size_t(j - shift)] : 0;
    };
    const int total = rows.bottom - rows.top;
    // The smallest weight wins, so little ink and a short way from the old edge both count. Two
    // pixels at the edge weigh 4 * 1 = 4, one pixel three rows away 1 * 16 = 16. An empty row
    // weighs 0 and beats any inked one.
    const auto weight = [](long long value, int distance) {
        const long long d = std::abs(distance) + 1;
        return value * value * d * d;
    };
    int best = -1;
    long long bestWeight = 0;
    // For a box 20 high, c is 10 and total 40: the search goes from row 13 up to row 3, with the
    // old top at 10. Ties keep the first hit, the one nearest the middle of the digit.
    for (int j = (total / 2 + 2 * c) / 3; j >= 3; --j)
        if (j + 1 < total && count(j) < count(j + 1) && count(j) <= count(j - 1)) {
            const long long w = weight(count(j), j - c);
            if (best < 0 || w < bestWeight) {
                best = j;
                bestWeight = w;
            }
        }
    const int oldBottom = rect.bottom - rows.top;
    // The minimum row itself stays outside the box. Without a minimum the top just moves down by
    // one row.
    rect.top = best >= 0 ? rows.top + best + 1 : rect.top + 1;
    best = -1;
    // The mirror search for the bottom: in the same example it goes from row 26 down to row 37,
    // with the old bottom at 30. The bottom is exclusive, so the minimum found becomes the bottom
    // without an added row.
    for (int j = (total / 2 + 2 * oldBottom) / 3; j <= total - 3; ++j)
        if (j >= 1 && j + 1 < total && count(j) < count(j - 1) && count(j) <= count(j + 1)) {
            const long long w = weight(count(j), j - oldBottom);
            if (best < 0 || w < bestWeight) {
                best = j;
                bestWeight = w;
            }
        }
    if (best >= 0)
        rect.bottom = rows.top + best;
    // The two searches are independent, so this keeps the box at least one row high.
    if (rect.bottom <= rect.top)
        rect.bottom = rect.top + 1;
}

void CTablatureReader::ReadFrets(const TNumberReader& reader)
{
    for (TFret& f : m_frets) {
        // Without a reader every box gets a default reading. A negative value counts as unread
        // from here on, and the nearest digit is kept only as a last resort for the likeness pass.
        const TDigitReading read = reader ? reader(f.rect) : TDigitReading();
        f.value = read.value;
        f.nearest = read.nearest;
    }
    ReadFretsByLikeness();
}

// Copies the rectangle into a bitmap of one byte per pixel, 1 for black. It steps from run to run
// within a row; the end is held to at least x + 1, so the loop always moves on, and to the width,
// so no run writes into the next row.
CTablatureReader::Ink CTablatureReader::InkOf(const TRect32& rect) const
{
    const int w = std::max(rect.right - rect.left, 0), h = std::max(rect.bottom - rect.top, 0);
    Ink ink{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h), 0)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            const TPixelRun run = TPixelRun::InRow(m_runs, rect.left + x, rect.top + y);
            const int end = std::min(std::max(run.end - rect.left, x + 1), w);
            if (run.black)
                std::fill(ink.pixels.begin() + y * w + x, ink.pixels.begin() + y * w + end, std::uint8_t(1));
            x = end;
        }
    return ink;
}

// The share of ink two boxes have in common: pixels black in both divided by pixels black in
// either. 40 common pixels out of 50 give 0.8. Boxes whose width or height differs by more than 2
// pixels score 0.
double CTablatureReader::Likeness(const Ink& a, const Ink& b)
{
    const int wa = a.w, ha = a.h, wb = b.w, hb = b.h;
    if (wa <= 0 || ha <= 0 || std::abs(wa - wb) > 2 || std::abs(ha - hb) > 2)
        return 0;
    const auto at = [](const Ink& ink, int x, int y) {
        return x >= 0 && x < ink.w && y >= 0 && y < ink.h && ink.pixels[std::size_t(y * ink.w + x)];
    };
    // Boxes of one font may differ by a pixel in where they start: the best of the shifts by one.
    double best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int both = 0, either = 0;
            // The range covers both boxes after the shift, so ink that sticks out of one of them
            // lowers the score.
            for (int y = std::min(0, dy); y < std::max(ha, hb + dy); ++y)
                for (int x = std::min(0, dx); x < std::max(wa, wb + dx); ++x) {
                    const bool p = at(a, x, y), q = at(b, x - dx, y - dy);
                    both += p && q;
                    either += p || q;
                }
            if (either > 0)
                best = std::max(best, double(both) / either);
        }
    return best;
}

// Reads the remaining boxes by comparing them with digits the reader did recognise on the same
// page. Only those serve as samples: the list is complete before the first guess, so one guess
// cannot support another.
void CTablatureReader::ReadFretsByLikeness()
{
    // One digit printed twice in a face measured 0.69 to 0.91 alike on MuseScore's pages, two different
    // digits at most 0.55.
    constexpr double kAlike = 0.68, kMargin = 0.15;
    // Each box's ink is taken once, not once for every pair it is compared in.
    std::vector<std::pair<int, Ink>> read;
    for (const TFret& f : m_frets)
        if (f.value >= 0 && f.value <= 9)
            read.emplace_back(f.value, InkOf(f.rect));
    for (TFret& f : m_frets) {
        if (f.value >= 0 || read.empty())
            continue;
        const Ink ink = InkOf(f.rect);
        std::array<double, 10> best{};
        bool sized = false;
        for (const auto& [value, readInk] : read) {
            double& b = best[std::size_t(value)];
            b = std::max(b, Likeness(ink, readInk));
            sized = sized || (std::abs(ink.w - readInk.w) <= 2 && std::abs(ink.h - readInk.h) <= 2);
        }
        const auto first = std::max_element(best.begin(), best.end());
        // The best score among the other nine digits; a box that resembles two digits almost
        // equally should not be decided by likeness.
        const double rival = [&] {
            double r = 0;
            for (auto it = best.begin(); it != best.end(); ++it)
                if (it != first)
                    r = std::max(r, *it);
            return r;
        }();
        // A best of 0.80 with a rival at 0.60 is taken; with a rival at 0.70 the margin is too
        // small. Then the reader's nearest digit is used, but only if some sample has about the
        // box's size, which suggests the box does hold a digit.
        if (*first >= kAlike && *first - rival >= kMargin) {
            f.value = int(first - best.begin());
        } else if (f.nearest >= 0 && sized) {
            f.value = f.nearest;
        }
    }
}

// Joins a 1 and the digit after it into one number, such as 1 and 2 into 12. This relies on the
// list's order: frets of one string in one measure stand from left to right, so neighbours in the
// list are neighbours on the page.
void CTablatureReader::MergeTwoDigitFrets()
{
    const auto unread = [](const TFret& f) { return f.value < 0; };
    // Unread boxes go first, because one standing between two digits would keep them from being
    // compared.
    m_frets.erase(std::remove_if(m_frets.begin(), m_frets.end(), unread), m_frets.end());
    for (std::size_t k = 0; k + 1 < m_frets.size(); ++k) {
        TFret& a = m_frets[k];
        TFret& b = m_frets[k + 1];
        // The gap must be smaller than the wider of the two boxes; digits further apart stay
        // separate frets.
        if (a.value == 1 && b.value >= 0 && b.stave == a.stave && b.string == a.string &&
            b.rect.left - a.rect.right < std::max(a.rect.right - a.rect.left, b.rect.right - b.rect.left)) {
            a.rect.right = b.rect.right;
            a.value = 10 + b.value;
            b.value = -1;
            // Skips the digit just used, so it cannot start another pair: 1, 1, 2 becomes 11 and
            // 2.
            ++k;
        }
    }
    m_frets.erase(std::remove_if(m_frets.begin(), m_frets.end(), unread), m_frets.end());
}

void CTablatureReader::GroupChords()
{
    for (const TFret& f : m_frets) {
        // A fret must reach more than an eighth of the width into the chord's box. For a chord
        // from 100 to 116 its left edge must be under 114 and its right edge over 102, so numbers
        // that barely touch stay apart.
        const auto joins = [&](const TChord& c) {
            return c.stave == f.stave && f.rect.left < (7 * c.rect.right + c.rect.left) / 8 &&
                   f.rect.right > (7 * c.rect.left + c.rect.right) / 8;
        };
        const auto chord = std::find_if(m_chords.begin(), m_chords.end(), joins);
        if (chord == m_chords.end()) {
            m_chords.push_back(TChord{f.rect, f.stave, {f}});
            continue;
        }
        // The box grows with each fret, so later frets are tested against the widened one. The
        // first chord that fits takes the fret.
        chord->rect =
            TRect32{std::min(chord->rect.left, f.rect.left), std::min(chord->rect.top, f.rect.top),
                    std::max(chord->rect.right, f.rect.right), std::max(chord->rect.bottom, f.rect.bottom)};
        chord->frets.push_back(f);
    }
}

// Adds one stem per chord and one note per fret. The stave is selected first, as the stem goes in
// at the cursor; a chord whose stave cannot be selected or whose stem is not made is passed over.
// The chords are kept, so a second call would add them again.
void CTablatureReader::Commit(CRecogPageResult& result, int cursor) const
{
    for (const TChord& c : m_chords) {
        if (!result.SelectStave(cursor, c.stave))
            continue;
        CTabulatureStemChunk* stem =
            result.AddTabStem(cursor, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, 9, 0);
        if (!stem)
            continue;
        // Strings count from the bottom line of the stem's measure; one outside its lines is no note.
        const CVerticalEventChunk* event = stem->GetVerticalEvent();
        const CMeasure* measure = event ? event->GetMeasure() : nullptr;
        const int lines = measure ? measure->GetParam(4) : kTablatureStrings;
        for (const TFret& f : c.frets) {
            // The reader numbers strings from the top, the score from the bottom: with six lines,
            // string 0 becomes 5 and string 5 becomes 0. In a measure of four lines, string 5
            // would give -1 and is skipped.
            const int string = lines - f.string - 1;
            if (string < 0 || string >= lines)
                continue;
            result.AddTabNote(cursor, stem, string, f.value, f.rect.left, f.rect.top, f.rect.right,
                              f.rect.bottom);
        }
    }
}

// Find appends to both lists without emptying them, so this has to run before the reader is used
// for another page.
void CTablatureReader::Reset()
{
    m_frets.clear();
    m_chords.clear();
}
