/*
 * Searches three zones of a measure for upright black strokes that may be stems. A zone is
 * projected on its columns, a jump in the black count gives an x, and the column there is split
 * into segments; each is measured for length and width, weighed against the neighbour staves and
 * cut at excluded symbols before it enters the sorted list. SetStave supplies the limits these
 * steps share, so it must come before a scan. The list grows from call to call until ResetForStave
 * names another stave.
 */
#include "recognition/symbols/StemCandidates.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cmath>

namespace {

struct ColumnRun
{
    int start = 0, end = 0;
    bool black = false;
};

ColumnRun runAt(const CRunLengthImage& runs, int x, int y)
{
    ColumnRun r;
    r.black = runs.FindRunInColumn(x, y, r.start, r.end) == 0;
    if (r.end <= r.start)
        r.end = r.start + 1;
    return r;
}

bool contains(const TRect16& outer, const TRect16& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

bool overlaps(const TRect16& a, const TRect16& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

struct LineRows
{
    int top = 0, bottom = 0;
};

LineRows rowsAt(const TStaveRecord& record, int x)
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    const int n = TStaveRecord::ValidLineCount(slice);
    if (n < 1)
        return LineRows{};
    return LineRows{slice.lineY[0], slice.lineY[n - 1]};
}

} // namespace

void TStemCandidateFinder::SetExclusions(const std::vector<TRect32>* clefs,
                                         const std::vector<TRect32>* guitarChords,
                                         const std::vector<TRect32>* marks)
{
    m_clefs = clefs;
    m_guitar = guitarChords;
    m_marks = marks;
}

void TStemCandidateFinder::ResetForStave(int stave)
{
    // The measures of one stave arrive in separate calls, so the same number must leave the list
    // alone or earlier measures would be lost.
    if (stave == m_stave)
        return;
    m_count = 0;
    m_staves = TStaveRefs();
    m_stave = stave;
}

void TStemCandidateFinder::SetStave(const TStaveRefs& staves)
{
    m_staves = staves;
    // A line distance of 20 bridges white breaks of up to 6 rows and takes a change of more than 8
    // black rows as an edge. A thickness of 10 gives int(1.3 * 4) = 5, raised to 6; one of 20
    // gives 7.
    const int ld = staves.current ? staves.current->lineDistance : 0;
    const int thickness = staves.current ? staves.current->lineThickness : 0;
    m_lineDistance = ld;
    m_probes = 4;
    m_gap = int(0.3 * ld);
    m_drop = int(0.4 * ld);
    m_widthLimit = std::max(int(1.3 * (thickness / 5 + 2)), 6);
}

int TStemCandidateFinder::FindStemCandidates(const TStaveRefs& staves, std::int16_t* const* buffers,
                                             const std::int16_t* zones)
{
    if (!staves.current || !buffers || !zones)
        return 1;
    SetStave(staves);
    // A stave whose lines touch leaves nothing to tell a stem from the lines.
    if (m_lineDistance <= 0)
        return 1;
    // The buffers must differ: ScanZone is still reading the first while MeasureStemWidth fills
    // the second.
    m_profile = buffers[4];
    m_profile2 = buffers[5];
    // The three zones are set before the first scan, because MeasureStemWidth reads the right edge
    // of the middle one whichever zone is being scanned.
    for (int z = 0; z < 3; ++z)
        SetRect16(m_zones[z], zones[kZoneAbove + 4 * z], zones[kZoneAbove + 4 * z + 1],
                  zones[kZoneAbove + 4 * z + 2], zones[kZoneAbove + 4 * z + 3]);
    for (const TRect16& zone : m_zones)
        ScanZone(zone);
    return 1;
}

int TStemCandidateFinder::ScanZone(const TRect16& zone)
{
    if (!m_profile || zone.right <= zone.left || zone.bottom <= zone.top)
        return 0;
    const TProjection p = ProjectColumnsOf(m_runs, zone.left, zone.top, zone.right, zone.bottom, m_profile);
    if (p.length <= 0 || p.maximum < m_drop)
        return 0;
    const std::int16_t* P = m_profile;
    int lastX = -1;
    // Starts where i + m_lookAhead still lies inside the profile. Counts of 12 and then 60, with a
    // drop limit of 8, put x on the column of 60, the left edge of the stroke.
    for (int i = p.length - 1 - m_lookAhead; i >= 0; --i) {
        int x = -1;
        if (i <= m_lookAhead && P[i] > m_drop) {
            x = zone.left + i; // a stroke at the zone's left edge
        } else {
            for (int j = 1; j <= m_lookAhead && i + j < p.length; ++j)
                if (P[i] < P[i + j] - m_drop) {
                    x = zone.left + i + j;
                    break;
                }
        }
        // Both tests can name one column: counts 2 and 60 at the zone's left edge give left + 1
        // twice.
        if (x < 0 || x == lastX)
            continue;
        lastX = x;
        int y = zone.top;
        while (y < zone.bottom) {
            int top = y, bottom = y;
            if (FindStrokeSegment(x, top, bottom)) {
                y = std::max(bottom, y + 1);
                continue;
            }
            TRect16 candidate;
            SetRect16(candidate, x, top, x + 1, bottom);
            bool keep = MeasureStrokeExtent(candidate);
            // A stroke that fails on width is measured again with no white row bridged, since
            // bridging can join it to other marks and spoil the width test. The normal gap limit
            // is put back afterwards because later segments depend on it.
            if (keep && !MeasureStemWidth(candidate)) {
                const int gap = m_gap;
                m_gap = 0;
                SetRect16(candidate, x, top, x + 1, bottom);
                keep = MeasureStrokeExtent(candidate) && MeasureStemWidth(candidate);
                m_gap = gap;
            }
            if (keep && BelongsToStave(candidate) && ClipAgainstGuitarChords(candidate) &&
                ClipAgainstClefs(candidate))
                InsertCandidate(candidate);
            // bottom is still the end of the segment in column x, not of the cut candidate, so the
            // same stroke is not found again.
            y = std::max(bottom + 2, y + 1);
        }
    }
    return 1;
}

// On entry top is the probe row; both ends are overwritten. With a gap limit of 6, black parts 4
// white rows apart form one segment and 7 white rows end it, so on result 0 the probe row itself
// may be white.
int TStemCandidateFinder::FindStrokeSegment(int x, int& top, int& bottom) const
{
    const int height = m_runs.GetInfo().height;
    const int y = top;
    ColumnRun run = runAt(m_runs, x, y);
    if (!run.black && run.end - run.start > m_gap) {
        top = run.start;
        bottom = run.end;
        return 1;
    }
    // Upward to the nearest long white run (two rows below the probe start when there is none).
    int start = std::min(y + 2, height);
    for (int at = run.start - 1; at >= 0;) {
        const ColumnRun r = runAt(m_runs, x, at);
        if (!r.black && r.end - r.start > m_gap) {
            start = r.end;
            break;
        }
        // A column off the page gives empty runs: every step moves at least one row.
        at = std::min(r.start, at) - 1;
    }
    // Downward to the next long white run.
    int end = std::max(height - 2, 0);
    {
        int at = run.end;
        while (at < height) {
            const ColumnRun r = runAt(m_runs, x, at);
            if (!r.black && r.end - r.start > m_gap) {
                end = r.start;
                break;
            }
            at = std::max(r.end, at + 1);
        }
    }
    top = start;
    // Near the foot of the page the fallback ends can cross: height 100 and probe row 99 can give
    // start 100 and end 98, which becomes an empty segment.
    bottom = std::max(end, start);
    return 0;
}

// Joins the segments that the neighbouring columns show at the middle row, so a leaning stroke
// that leaves its first column is still followed. Columns with a long white gap there add nothing.
bool TStemCandidateFinder::MeasureStrokeExtent(TRect16& candidate) const
{
    const int middle = (candidate.top + candidate.bottom) / 2;
    int top = candidate.top, bottom = candidate.bottom;
    for (int x = candidate.left; x <= candidate.left + m_probes; ++x) {
        int t = middle, b = middle;
        if (FindStrokeSegment(x, t, b))
            continue;
        top = std::min(top, t);
        bottom = std::max(bottom, b);
    }
    candidate.top = std::int16_t(top);
    candidate.bottom = std::int16_t(bottom);
    return bottom - top > m_lineDistance;
}

bool TStemCandidateFinder::MeasureStemWidth(TRect16& candidate) const
{
    if (!m_profile2)
        return false;
    const int limit = std::max<int>(m_zones[1].right, candidate.left + 1);
    const TProjection p =
        ProjectColumnsOf(m_runs, candidate.left, candidate.top, limit, candidate.bottom, m_profile2);
    if (p.length <= 0)
        return false;
    const std::int16_t* P = m_profile2;
    int right = candidate.left + p.length;
    // The column before the first fall is the stroke's last: counts 70, 72, 71, 15 with a limit of
    // 8 give three columns. Without a fall the right edge stays at the profile's end.
    for (int i = 0; i < p.length; ++i) {
        bool drop = false;
        for (int j = 1; j <= m_lookAhead && i + j < p.length; ++j)
            drop = drop || P[i + j] < P[i] - m_drop;
        if (drop) {
            right = candidate.left + i + 1;
            break;
        }
    }
    int left = candidate.left;
    // Only a black run that covers the candidate's rows from top to bottom widens it, so shorter
    // shapes touching the stroke do not.
    while (left > 0) {
        const ColumnRun r = runAt(m_runs, left - 1, candidate.top);
        if (!r.black || r.end < candidate.bottom)
            break;
        --left;
    }
    candidate.left = std::int16_t(left);
    candidate.right = std::int16_t(right);
    const int width = right - left;
    return width > 0 && width < m_widthLimit;
}

// Outside the lines, the stroke must be no farther from this stave than from either neighbour.
// With lines from 200 to 280, a stroke from 150 to 190 is 10 away; a stave above ending at 100 is
// 50 away, so the stroke stays.
int TStemCandidateFinder::BelongsToStave(const TRect16& candidate) const
{
    if (!m_staves.current)
        return 0;
    const int x = (candidate.left + candidate.right) / 2;
    const int t = candidate.top, b = candidate.bottom;
    const LineRows own = rowsAt(*m_staves.current, x);
    const int y0 = own.top, y4 = own.bottom;
    if (t >= y0 && b <= y4)
        return 1;
    int d = 0;
    // A stroke crossing the top line gives zero or less, which only one reaching into a neighbour
    // stave can beat.
    if (b < y0 || (t < y0 && y0 <= b && b <= y4))
        d = y0 - b;
    else if (t >= y0 && b > y4)
        d = t - y4;
    else
        d = std::min(y0 - t, b - y4);
    int above = 1000, below = 1000;
    if (m_staves.above) {
        const LineRows a = rowsAt(*m_staves.above, x);
        above = t <= a.top ? a.top - t : t - a.bottom;
    }
    if (m_staves.below) {
        const LineRows c = rowsAt(*m_staves.below, x);
        below = b < c.bottom ? c.top - b : b - c.bottom;
    }
    return d <= above && d <= below ? 1 : 0;
}

bool TStemCandidateFinder::clipAgainst(const std::vector<TRect32>* symbols, TRect16& candidate) const
{
    if (!symbols)
        return true;
    // Each cut works on what earlier symbols left. A symbol in the middle leaves the longer side:
    // rows 100 to 200 against 120 to 140 leave 20 above and 60 below, so top becomes 140.
    for (const TRect32& s : *symbols) {
        if (s.right < candidate.left || s.left > candidate.right)
            continue;
        const bool topInside = candidate.top >= s.top && candidate.top <= s.bottom;
        const bool bottomInside = candidate.bottom >= s.top && candidate.bottom <= s.bottom;
        if (topInside && bottomInside)
            return false;
        if (bottomInside) {
            candidate.bottom = std::int16_t(s.top);
        } else if (topInside) {
            candidate.top = std::int16_t(s.bottom);
        } else if (s.top > candidate.top && s.bottom < candidate.bottom) {
            if (s.top - candidate.top >= candidate.bottom - s.bottom)
                candidate.bottom = std::int16_t(s.top);
            else
                candidate.top = std::int16_t(s.bottom);
        }
    }
    return candidate.bottom - candidate.top > m_lineDistance;
}

bool TStemCandidateFinder::ClipAgainstClefs(TRect16& candidate) const
{
    return clipAgainst(m_clefs, candidate) && clipAgainst(m_marks, candidate);
}

bool TStemCandidateFinder::ClipAgainstGuitarChords(TRect16& candidate) const
{
    return clipAgainst(m_guitar, candidate);
}

// Walks from the smallest left x at the end of the list towards the candidate's place and merges
// it into a matching entry on the way, so that one stroke does not get two boxes. The result is 0
// when the list is full.
int TStemCandidateFinder::InsertCandidate(const TRect16& candidate)
{
    if (m_count >= kMaxCandidates)
        return 0;
    if (m_count == 0) {
        m_candidates[0] = candidate;
        m_count = 1;
        return 1;
    }
    const auto before = [](const TRect16& held, const TRect16& c) {
        return held.left > c.left || (held.left == c.left && held.top > c.top);
    };
    int k = m_count - 1;
    for (; k >= 0; --k) {
        TRect16& held = m_candidates[std::size_t(k)];
        if (overlaps(held, candidate)) {
            const int heights = std::max(held.bottom - held.top, candidate.bottom - candidate.top);
            // Boxes 100 and 90 rows high may differ by less than 20 rows at each end.
            const double limit = 0.2 * heights;
            if (std::abs(held.bottom - candidate.bottom) < limit &&
                std::abs(held.top - candidate.top) < limit) {
                TRect16 merged;
                UnionRect16(merged, held, candidate);
                const bool moved = merged.left != held.left;
                held = merged;
                // A union can only lower the left x, which may put the entry behind its
                // successors, and later insertions rely on the order.
                if (moved) {
                    // Back to its sorted place.
                    const TRect16 item = held;
                    std::move(m_candidates + k + 1, m_candidates + m_count, m_candidates + k);
                    int at = 0;
                    while (at < m_count - 1 && before(m_candidates[std::size_t(at)], item))
                        ++at;
                    std::move_backward(m_candidates + at, m_candidates + m_count - 1, m_candidates + m_count);
                    m_candidates[std::size_t(at)] = item;
                }
                return 1;
            }
            if (std::abs(held.left - candidate.left) < 2 && std::abs(held.right - candidate.right) < 2) {
                held.top = std::min(held.top, candidate.top);
                held.bottom = std::max(held.bottom, candidate.bottom);
                return 1;
            }
        }
        if (before(held, candidate))
            break;
    }
    const int at = k + 1;
    std::move_backward(m_candidates + at, m_candidates + m_count, m_candidates + m_count + 1);
    m_candidates[std::size_t(at)] = candidate;
    ++m_count;
    return 1;
}

int TStemCandidateFinder::RemoveContainedCandidates()
{
    for (int i = 0; i + 1 < m_count; ++i) {
        const TRect16& a = m_candidates[std::size_t(i)];
        const TRect16& b = m_candidates[std::size_t(i + 1)];
        int removed = -1;
        if (contains(b, a))
            removed = i;
        else if (contains(a, b))
            removed = i + 1;
        if (removed >= 0) {
            std::move(m_candidates + removed + 1, m_candidates + m_count, m_candidates + removed);
            --m_count;
        }
    }
    return 1;
}

void TStemCandidateFinder::CopyTo(TStemCandidateList& list) const
{
    list.Clear();
    // The list runs from right to left, so a cut to kMaxStemCandidates leaves out the leftmost
    // strokes.
    const int n = std::min(m_count, kMaxStemCandidates);
    std::copy(m_candidates, m_candidates + n, list.rects);
    list.count = std::int16_t(n);
}
