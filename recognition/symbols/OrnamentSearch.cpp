/*
 * Looks for a small zigzag ornament above or below a stem or a record's rectangle. SearchColumn
 * steps from one black run to the next along a column, and TraceCandidate follows each run
 * sideways into a profile holding one top and bottom row per column. EraseVerticalStroke then
 * flattens a stroke through the middle, and ZigzagScore rates the turning points of the two edges.
 * The steps share rect and profile, so their order matters: rect starts as a single point, grows
 * to the candidate's box and is the result on success. m_tried keeps the boxes already scored
 * during one search.
 */
#include "recognition/symbols/OrnamentSearch.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cstdlib>

TOrnamentSearch::TOrnamentSearch(const CRunLengthImage& runs, const TStaveContext& context)
    : m_runs(runs), m_context(context)
{
}

int TOrnamentSearch::distance() const
{
    // Without a stave the distance is 0, and SearchColumn then finds nothing.
    return m_context.stave ? m_context.stave->lineDistance : 0;
}

bool TOrnamentSearch::Search(const TRect32& stem, const TRect32& record, int mode)
{
    // 3 means nothing found; it stays until SearchColumn accepts a candidate and sets 0 or 2.
    kind = 3;
    const int cx = (stem.left + stem.right) / 2;
    bool found = false;
    rect = {cx, stem.top, cx, stem.top};
    // Both stem ends are tried whatever the mode is; the mode only directs the later search around
    // the record.
    if (SearchColumn(-1)) {
        side = 1;
        found = true;
    } else {
        rect = {cx, stem.bottom, cx, stem.bottom};
        if (SearchColumn(+1)) {
            side = 0;
            found = true;
        } else {
            TRect32 grown = record;
            ExtendRectFromMiddle(grown, mode);
            // An unchanged rectangle means the ink through the middle row added nothing new, and
            // the sides are not searched.
            if (grown.left != record.left || grown.top != record.top || grown.right != record.right ||
                grown.bottom != record.bottom)
                found = SearchSides(grown, mode, false);
        }
    }
    m_tried.clear();
    return found;
}

bool TOrnamentSearch::SearchSides(const TRect32& r, int mode, bool keep)
{
    kind = 3;
    const int cx = (r.left + r.right) / 2;
    bool found = false;
    // Mode -1 searches above only, 1 below only, and 0 above first and then below.
    if (mode < 1) {
        rect = {cx, r.top, cx, r.top};
        if (SearchColumn(-1)) {
            side = 1;
            found = true;
        }
    }
    if (!found && mode >= 0) {
        rect = {cx, r.bottom, cx, r.bottom};
        if (SearchColumn(+1)) {
            side = 0;
            found = true;
        }
    }
    // With keep set, the scored boxes survive, so a following search does not score them again.
    if (!keep)
        m_tried.clear();
    return found;
}

void TOrnamentSearch::ExtendRectFromMiddle(TRect32& r, int direction) const
{
    // The chosen edge is first pulled in to the middle row and then pushed out again by the runs
    // crossing that row. It therefore ends at connected ink, or at the middle when no column has
    // any there.
    const int mid = (r.top + r.bottom) / 2;
    if (direction == -1)
        r.top = mid;
    else
        r.bottom = mid;
    for (int x = r.left; x < r.right; ++x) {
        int start = 0, end = 0;
        if (m_runs.FindRunInColumn(x, mid, start, end) != 0)
            continue;
        if (direction == -1)
            r.top = std::min(r.top, start);
        else
            r.bottom = std::max(r.bottom, end);
    }
}

bool TOrnamentSearch::SearchColumn(int direction)
{
    const int d = distance();
    if (d <= 0)
        return false;
    // The column is remembered here because tracing moves rect.left.
    const int x = rect.left;
    int y = rect.top;
    // The limits are fixed from the starting row, not from the last run: with a distance of 20 the
    // search covers 54 rows in its direction.
    const int reach = int(2.7 * d);
    const int lower = y - reach, upper = y + reach;
    for (;;) {
        y = NextRunInColumn(x, y, direction, lower, upper);
        if (y < 0)
            return false;
        rect = {x, y, x, y};
        if (!TraceCandidate())
            continue;
        // Two runs of the column can belong to the same shape and trace to the same box; the
        // second is dropped without another scoring.
        const bool seen = std::any_of(m_tried.begin(), m_tried.end(), [this](const TRect32& t) {
            return t.left == rect.left && t.top == rect.top && t.right == rect.right &&
                   t.bottom == rect.bottom;
        });
        if (seen) {
            profile.clear();
            continue;
        }
        m_tried.push_back(rect);
        // The stroke has to go before scoring, since its full height would add turning points to
        // both edges. Whether one was there decides the kind.
        const bool stroke = EraseVerticalStroke();
        const double score = ZigzagScore();
        profile.clear();
        // The score averages count and order. If two of the four plateau lists miss the count of
        // three, the count score is at most 0.75 and even a perfect order gives only 0.875, so at
        // most one list may be off.
        if (score >= 0.89) {
            kind = stroke ? 2 : 0;
            return true;
        }
    }
}

int TOrnamentSearch::NextRunInColumn(int x, int y, int direction, int lower, int upper) const
{
    const int height = m_runs.GetInfo().height;
    int y1 = y + direction;
    if (y1 < 0 || y1 >= height)
        return -1;
    auto inside = [&](int v) { return v >= 0 && v < height && (direction > 0 ? v <= upper : v >= lower); };
    int start = 0, end = 0;
    if (m_runs.FindRunInColumn(x, y1, start, end) == 0) {
        // When the next row is black, the rest of that run is jumped first. Going down from row
        // 100 with ink to 104 and white from 105 to 109, the second lookup starts at 105 and the
        // result is 110.
        y1 = direction > 0 ? end : start - 1;
        if (!inside(y1))
            return -1;
    }
    // This lookup is made on white, where the bounds are those of the white gap; the row just
    // beyond it is the next run's nearest row.
    m_runs.FindRunInColumn(x, y1, start, end);
    const int next = direction > 0 ? end : start - 1;
    return inside(next) ? next : -1;
}

bool TOrnamentSearch::TraceCandidate()
{
    int start = 0, end = 0;
    profile.clear();
    if (m_runs.FindRunInColumn(rect.left, rect.top, start, end) != 0)
        return false;
    profile.push_back({std::int16_t(start), std::int16_t(end)});
    rect.top = start;
    rect.bottom = end;
    const bool left = TraceSide(true, -1);
    // The right side is traced only if the left one stayed within the size limits, which both
    // sides share through rect.
    const bool right = left && TraceSide(false, +1);
    // During tracing rect.right is the last column itself, and it becomes one past it only on
    // acceptance. With a distance of 20, columns 100 to 119 are rejected, while 100 to 120 pass
    // and give a right edge of 121.
    if (rect.right - rect.left < distance() || !right) {
        profile.clear();
        return false;
    }
    rect.right += 1;
    return true;
}

bool TOrnamentSearch::TraceSide(bool left, int step)
{
    const int d = distance();
    // True means the shape ended on this side, false that it grew too large for an ornament. At a
    // distance of 20 the limits are 50 columns and 42 rows.
    const int wmax = int(2.5 * d), hmax = int(2.1 * d);
    const int width = m_runs.GetInfo().width;
    for (;;) {
        const int e = left ? rect.left : rect.right;
        const int x = e + step;
        if (x < 0 || x >= width)
            return true;
        const Span previous = left ? profile.front() : profile.back();
        const int m = (previous.top + previous.bottom) / 2;
        int start = 0, end = 0;
        int row = m;
        if (m_runs.FindRunInColumn(x, m, start, end) != 0) {
            // The previous column's middle meets white here, so the runs bordering the gap are
            // tried, the upper one first. Either has to touch the previous span, or the trace
            // would jump to separate ink.
            if (start - 1 >= previous.top && start - 1 < previous.bottom)
                row = start - 1;
            else if (end >= previous.top && end < previous.bottom)
                row = end;
            else
                return true;
            if (m_runs.FindRunInColumn(x, row, start, end) != 0)
                return true;
        }
        // A bare stave line ends the shape; otherwise the trace would run along the line until the
        // size limit rejected it.
        if (IsStaffLineRun(x, start, end))
            return true;
        const Span span{std::int16_t(start), std::int16_t(end)};
        if (left) {
            // Inserting at the front keeps entry k of the profile at column rect.left + k, which
            // ZigzagScore relies on.
            profile.insert(profile.begin(), span);
            rect.left = x;
        } else {
            profile.push_back(span);
            rect.right = x;
        }
        rect.top = std::min(rect.top, start);
        rect.bottom = std::max(rect.bottom, end);
        if (rect.right - rect.left > wmax || rect.bottom - rect.top > hmax)
            return false;
    }
}

bool TOrnamentSearch::IsStaffLineRun(int x, int a, int b) const
{
    const TStaveRecord* stave = m_context.stave;
    if (!stave)
        return false;
    const int lines = stave->slices[0].lineCount;
    // A stave without lines has no line to cross.
    if (lines <= 0)
        return false;
    // The thickness is the sum over the lines. A total of 15 on five lines with a distance of 20
    // allows 3 + 1 = 4 rows; a taller run holds other ink, even if a line passes through it.
    if (b - a > stave->lineThickness / lines + int(0.05 * distance()))
        return false;
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, *stave);
    const int n = TStaveRecord::ValidLineCount(slice);
    for (int i = 0; i < n; ++i)
        if (slice.lineY[i] >= a && slice.lineY[i] < b)
            return true;
    return false;
}

bool TOrnamentSearch::EraseVerticalStroke()
{
    const int n = int(profile.size());
    const int T = rect.top, B = rect.bottom;
    const int tol = int(0.05 * (B - T));
    auto t = [&](int k) { return int(profile[std::size_t(k)].top); };
    auto b = [&](int k) { return int(profile[std::size_t(k)].bottom); };
    // Only the middle part is searched, columns 14 to 23 of 40. A stroke column touches the box's
    // top or bottom exactly and comes within a twentieth of the height of the other edge.
    int k = int(0.35 * n);
    const int kEnd = int(0.6 * n);
    for (; k < kEnd; ++k)
        if ((t(k) == T && b(k) >= B - tol) || (t(k) <= T + tol && b(k) == B))
            break;
    if (k >= kEnd)
        return false;
    int L = k;
    // Goes left until the next column is clear of both box edges and its top lies higher than this
    // one's, which is where the zigzag's own outline resumes. The right side does the same with
    // bottoms reaching lower.
    while (L > 0 && !(t(L - 1) != T && b(L - 1) != B && t(L - 1) < t(L)))
        --L;
    // Steps back over a level stretch so that as few columns as possible are replaced.
    if (L < k)
        while (L < k && t(L) == t(L + 1) && t(L + 1) != T && b(L + 1) != B)
            ++L;
    int R = k;
    while (R < n - 1 && !(t(R + 1) != T && b(R + 1) != B && b(R + 1) > b(R)))
        ++R;
    if (R > k)
        while (R > k && b(R) == b(R - 1) && t(R - 1) != T && b(R - 1) != B)
            --R;
    // The columns strictly between the two borders take the average of the border spans; the
    // borders keep their own. The box itself does not change.
    const Span fill{std::int16_t((t(L) + t(R)) / 2), std::int16_t((b(L) + b(R)) / 2)};
    for (int i = L + 1; i < R; ++i)
        profile[std::size_t(i)] = fill;
    return true;
}

namespace {

using PlateauList = TOrnamentSearch::PlateauList;

int leftNeighbour(const PlateauList& list, const TOrnamentSearch::Plateau& p)
{
    int found = -1;
    // The lists are filled from left to right, so the last match is the nearest one.
    for (int i = 0; i < int(list.size()); ++i)
        if (list[std::size_t(i)].x1 <= p.x0)
            found = i;
    return found;
}

int rightNeighbour(const PlateauList& list, const TOrnamentSearch::Plateau& p)
{
    for (int i = 0; i < int(list.size()); ++i)
        if (list[std::size_t(i)].x0 >= p.x1)
            return i;
    return -1;
}

int mid(const PlateauList& list, int j)
{
    const TOrnamentSearch::Plateau& p = list[std::size_t(j)];
    return (p.x0 + p.x1) / 2;
}

bool overlap(const TOrnamentSearch::Plateau& a, const TOrnamentSearch::Plateau& b)
{
    // Tests the two ends of a against b, so the order of the arguments matters.
    return (b.x0 <= a.x0 && a.x0 < b.x1) || (b.x0 < a.x1 && a.x1 <= b.x1);
}

} // namespace

void TOrnamentSearch::MergeThinPlateau(PlateauList& first, PlateauList& second, int k)
{
    PlateauList* own = &first;
    PlateauList* other = &second;
    int index = k;
    const int last = int(first.size()) - 1;
    // When the thin plateau lies one column inside the box and the other list has a plateau on the
    // border column itself, the border one is removed instead. The next branch mirrors this on the
    // right.
    if (k == 0 && !second.empty() && first[0].x0 == rect.left + 1 && second[0].x1 == first[0].x0) {
        std::swap(own, other);
        index = 0;
    } else if (k == last && !second.empty() && first[std::size_t(k)].x1 == rect.right - 1 &&
               second.back().x0 == first[std::size_t(k)].x1) {
        std::swap(own, other);
        index = int(second.size()) - 1;
    }
    // A copy, because the entry is erased below while its columns pass to the survivor.
    const Plateau e = (*own)[std::size_t(index)];
    const int l = leftNeighbour(*other, e), r = rightNeighbour(*other, e);
    int survivor = -1, absorbed = -1;
    if (l >= 0 && r >= 0) {
        const int dl = std::abs((*other)[std::size_t(l)].level - e.level);
        const int dr = std::abs((*other)[std::size_t(r)].level - e.level);
        // The neighbour whose level differs more from the removed one survives and keeps its
        // level. For a removed level of 50 between 40 and 47, the 40 stays and takes over the
        // columns of both others; a tie goes to the right.
        survivor = dl > dr ? l : r;
        absorbed = dl > dr ? r : l;
    } else {
        survivor = l >= 0 ? l : r;
    }
    if (survivor >= 0) {
        Plateau& s = (*other)[std::size_t(survivor)];
        s.x0 = std::min(s.x0, e.x0);
        s.x1 = std::max(s.x1, e.x1);
        if (absorbed >= 0) {
            s.x0 = std::min(s.x0, (*other)[std::size_t(absorbed)].x0);
            s.x1 = std::max(s.x1, (*other)[std::size_t(absorbed)].x1);
        }
    }
    // The two erasures concern different lists, so the first cannot shift the second's index.
    own->erase(own->begin() + index);
    if (absorbed >= 0)
        other->erase(other->begin() + absorbed);
}

double TOrnamentSearch::CountScore(const PlateauList& tp, const PlateauList& tv, const PlateauList& bp,
                                   const PlateauList& bv)
{
    auto score = [](const PlateauList& l) {
        // Three plateaus are the full zigzag and one more or less earns half. Sizes of 3, 3, 3 and
        // 2 average 0.875, while a single list outside two to four makes the whole score 0.
        return l.size() == 3 ? 1.0 : (l.size() == 2 || l.size() == 4) ? 0.5 : 0.0;
    };
    const double s[4] = {score(tp), score(tv), score(bp), score(bv)};
    if (std::any_of(std::begin(s), std::end(s), [](double v) { return v < 0.5; }))
        return 0.0;
    return (s[0] + s[1] + s[2] + s[3]) / 4;
}

double TOrnamentSearch::OrderScore(const PlateauList& tp, const PlateauList& tv, const PlateauList& bp,
                                   const PlateauList& bv)
{
    const std::size_t TP = tp.size(), TV = tv.size(), BP = bp.size(), BV = bv.size();
    // The full points add up to 1 and reward this order from left to right: bv0, bp0, tp0, bv1,
    // tv1, bp1, tp1, bv2, tv2. The size checks guard each index, so a short list loses points
    // instead of being read past its end.
    double o = 0.0;
    if (TP && TV && mid(tv, 0) < mid(tp, 0))
        o += 0.05;
    if (BP && BV && mid(bv, 0) < mid(bp, 0))
        o += 0.1;
    if (TP && BP && mid(bp, 0) < mid(tp, 0))
        o += 0.1;
    if (TP && BV >= 2)
        o += mid(tp, 0) < mid(bv, 1) ? 0.1 : overlap(tp[0], bv[1]) ? 0.05 : 0.0;
    if (TV >= 2 && BV >= 2 && mid(bv, 1) < mid(tv, 1))
        o += 0.1;
    if (TV >= 2 && BP >= 2 && mid(tv, 1) < mid(bp, 1))
        o += 0.1;
    if (TP >= 2 && BP >= 2 && mid(bp, 1) < mid(tp, 1))
        o += 0.1;
    if (TP >= 2 && BV >= 3)
        o += mid(tp, 1) < mid(bv, 2) ? 0.1 : overlap(tp[1], bv[2]) ? 0.05 : 0.0;
    if (TV >= 3 && BV >= 3 && mid(bv, 2) < mid(tv, 2))
        o += 0.1;
    // The closing comparisons use the last entries, so a list of four is judged by its true end.
    if (BP >= 3 && BV >= 3 && mid(bv, int(BV) - 1) < mid(bp, int(BP) - 1))
        o += 0.1;
    if (TP >= 3 && TV >= 3 && mid(tv, int(TV) - 1) < mid(tp, int(TP) - 1))
        o += 0.05;
    return o;
}

double TOrnamentSearch::ZigzagScore()
{
    const int n = int(profile.size());
    if (n == 0)
        return 0.0;
    PlateauList tp, tv, bp, bv;
    for (const bool top : {true, false}) {
        auto edge = [&](int k) {
            return top ? int(profile[std::size_t(k)].top) : int(profile[std::size_t(k)].bottom);
        };
        PlateauList& peaks = top ? tp : bp;
        PlateauList& valleys = top ? tv : bv;
        for (int k = 0; k < n;) {
            int j = k;
            while (j + 1 < n && edge(j + 1) == edge(k))
                ++j;
            const int level = edge(k);
            const bool hasLeft = k > 0, hasRight = j + 1 < n;
            // A missing neighbour at either end does not count against a plateau. Tops 5 5 7 7 6
            // give valleys at 5 and 6 and a peak at 7; a step on a slope has one smaller and one
            // larger neighbour and enters neither list.
            const bool smaller = (hasLeft && edge(k - 1) < level) || (hasRight && edge(j + 1) < level);
            const bool larger = (hasLeft && edge(k - 1) > level) || (hasRight && edge(j + 1) > level);
            const Plateau p{std::int16_t(rect.left + k), std::int16_t(rect.left + j + 1), level};
            // Rows grow downwards, so a peak of row numbers is a low place on the page and a
            // valley a high one.
            if (!smaller)
                peaks.push_back(p);
            if (!larger)
                valleys.push_back(p);
            k = j + 1;
        }
    }
    const int d = distance();
    // The gap has to be smaller than g, so at 1 the neighbours must touch. The level tolerance has
    // no such minimum: for distances under 20 it is 0 and the level passes merge nothing.
    const int g = std::max(1, int(0.05 * d));
    const int levelTolerance = int(0.05 * d);
    auto thinByGap = [&](const PlateauList& first, const PlateauList& second, int k) {
        const Plateau& p = first[std::size_t(k)];
        if (p.x1 - p.x0 > 1)
            return false;
        const int l = leftNeighbour(second, p), r = rightNeighbour(second, p);
        return (l >= 0 && std::abs(second[std::size_t(l)].x1 - p.x0) < g) ||
               (r >= 0 && std::abs(second[std::size_t(r)].x0 - p.x1) < g);
    };
    auto thinByLevel = [&](const PlateauList& first, const PlateauList& second, int k) {
        const Plateau& p = first[std::size_t(k)];
        if (p.x1 - p.x0 > 1)
            return false;
        const int l = leftNeighbour(second, p), r = rightNeighbour(second, p);
        return (l >= 0 && std::abs(second[std::size_t(l)].level - p.level) < levelTolerance) ||
               (r >= 0 && std::abs(second[std::size_t(r)].level - p.level) < levelTolerance);
    };
    auto step = [&](PlateauList& first, PlateauList& second, bool byGap) {
        if (first.size() < 2)
            return;
        // A merge changes both lists and may make other plateaus thin or neighbouring, so the scan
        // restarts from the first entry.
        for (;;) {
            int k = 0;
            const int count = int(first.size());
            while (k < count && !(byGap ? thinByGap(first, second, k) : thinByLevel(first, second, k)))
                ++k;
            if (k >= count)
                return;
            const std::size_t before = first.size() + second.size();
            MergeThinPlateau(first, second, k);
            // Every merge removes an entry; one that did not would repeat forever.
            if (first.size() + second.size() >= before)
                return;
        }
    };
    // The edges are cleaned separately, top before bottom, and in each one touching plateaus are
    // merged before those of nearly equal level.
    for (int pair = 0; pair < 2; ++pair) {
        PlateauList& peaks = pair == 0 ? tp : bp;
        PlateauList& valleys = pair == 0 ? tv : bv;
        step(peaks, valleys, true);
        step(valleys, peaks, true);
        step(peaks, valleys, false);
        step(valleys, peaks, false);
    }
    const double c = CountScore(tp, tv, bp, bv);
    // CountScore gives either 0 or at least 0.5, so this rejects exactly the shapes with a list of
    // unusable size.
    if (c < 0.5)
        return 0.0;
    const double o = OrderScore(tp, tv, bp, bv);
    if (o < 0.5)
        return 0.0;
    return (c + o) / 2;
}

std::uint32_t OrnamentMarkBits(const TOrnamentSearch& search)
{
    // Kind 2 had a stroke through its middle and kind 0 had none; kind 3, nothing found, gives no
    // bits.
    if (search.kind == 2)
        return search.side == 1 ? kMarkMordentAbove : kMarkMordentBelow;
    if (search.kind == 0)
        return search.side == 1 ? kMarkInvertedMordentAbove : kMarkInvertedMordentBelow;
    return 0;
}

std::uint32_t DetectArticulation7(const CRunLengthImage& runs, const TStaveContext& context,
                                  const TRect32& stem, const TRect32& record, int part, TRect32& zone)
{
    TOrnamentSearch search(runs, context);
    // Parts 0 and 1 start from the stem and use the record above or below as a fallback; another
    // part skips the stem and tries both sides of the record. The mark follows the side found, not
    // the part, and zone is written only on success.
    const bool found = part == 0   ? search.Search(stem, record, -1)
                       : part == 1 ? search.Search(stem, record, +1)
                                   : search.SearchSides(record, 0, false);
    if (!found)
        return 0;
    zone = search.rect;
    return OrnamentMarkBits(search);
}
