/*
 * Splits the page's ink into boxes and asks a chain of recognizers what they are. Run drives it:
 * Zones derives page strips from the stave lines, CollectBlobs pairs rises and falls of a strip's
 * column profile into candidates, CutColumns and RowRanges trim these to their ink, and AddBlob
 * merges the results into one list. Classify then offers the boxes, and TryPairs offers unions of
 * two that were left over. The projections share one scratch buffer, so a profile needed after the
 * next projection has to be copied first. While boxes are being classified the list must keep its
 * size, because loops hold indices and references into it.
 */
#include "recognition/symbols/FreeSymbolSearch.h"

#include "host/ProgressSink.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/RestRecognizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

TRect16 rect16InFreeSymbolSearch(int left, int top, int right, int bottom)
{
    TRect16 r;
    SetRect16(r, left, top, right, bottom);
    return r;
}

// All four edges count as inside, so two rectangles that merely share an edge or a corner point
// already count as touching when blobs are merged.
bool pointIn(int x, int y, const TRect32& r)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Looks at the corners of `a` alone. When `a` encloses `b`, no corner of `a` lies in `b`, so
// AddBlob has to ask in both orders.
bool cornerInside(const TRect32& a, const TRect32& b)
{
    return pointIn(a.left, a.top, b) || pointIn(a.right, a.top, b) || pointIn(a.left, a.bottom, b) ||
           pointIn(a.right, a.bottom, b);
}

bool inside(const TRect32& a, const TRect32& b)
{
    return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

TRect32 unite(const TRect32& a, const TRect32& b)
{
    return TRect32{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// A stave's lines reduced to what the zones and the distance measure need. `midLeft` and
// `midRight` are the rows halfway down the stave at its first and last slice; the other values
// mean nothing unless `ok` is set.
struct StaveLines
{
    int top = 0, bottom = 0, height = 0, x0 = 0, x1 = 0, midLeft = 0, midRight = 0;
    bool ok = false;
};

StaveLines linesOf(const TStaveRecord& r)
{
    StaveLines s;
    const int slices = r.ValidSliceCount();
    if (slices < 1)
        return s;
    const TStaveSlice& first = r.slices[0];
    const TStaveSlice& last = r.slices[slices - 1];
    const int a = TStaveRecord::ValidLineCount(first), b = TStaveRecord::ValidLineCount(last);
    if (a < 1 || b < 1)
        return s;
    // The higher top line and the lower bottom line of the two end slices, so that a slanting
    // stave lies wholly between them. The height comes from the first slice alone and so does not
    // grow with the slant.
    s.top = std::min(first.lineY[0], last.lineY[0]);
    s.bottom = std::max(first.lineY[a - 1], last.lineY[b - 1]);
    s.height = first.lineY[a - 1] - first.lineY[0];
    s.x0 = first.x;
    s.x1 = last.x;
    s.midLeft = (first.lineY[0] + first.lineY[a - 1]) / 2;
    s.midRight = (last.lineY[0] + last.lineY[b - 1]) / 2;
    s.ok = true;
    return s;
}

} // namespace

CFreeSymbolSearch::CFreeSymbolSearch(const CRunLengthImage& runs, const TStaveBlock& staves)
    : m_runs(runs), m_staves(staves)
{
}

std::vector<CFreeSymbolSearch::TZone> CFreeSymbolSearch::Zones() const
{
    std::vector<TZone> zones;
    const int n = std::min(m_staves.ValidCount(), kMaxStaves);
    const int pageHeight = m_runs.GetInfo().height;
    std::vector<StaveLines> lines;
    for (int s = 0; s < n; ++s)
        lines.push_back(linesOf(m_staves.records[s]));
    const auto add = [&](TRect32 rect, int height, bool stave) {
        rect.top = std::max(rect.top, 0);
        m_runs.ClampRect32ToPage(rect);
        if (rect.right > rect.left && rect.bottom > rect.top)
            zones.push_back(TZone{rect, height, stave});
    };
    // Even steps are gaps and odd steps are staves, which gives the zones from top to bottom. With
    // two staves, steps 0 to 4 are the gap above, stave 0, the gap between, stave 1 and the gap
    // below. Without staves there are no zones at all.
    for (int z = 0; n > 0 && z <= 2 * n; ++z) {
        if (z % 2 == 1) {
            const int s = z / 2;
            const StaveLines& l = lines[std::size_t(s)];
            const TStaveRecord& r = m_staves.records[s];
            // Lines from row 200 to 240 give a zone from 180 to 260. It overlaps the neighbouring
            // gap zones, so the same ink can be found twice; AddBlob joins such finds.
            if ((m_mask & kFreeStaveZones) && l.ok)
                add(TRect32{r.left, l.top - l.height / 2, r.right, l.bottom + l.height / 2}, l.height, true);
            continue;
        }
        if (!(m_mask & kFreeGapZones))
            continue;
        const int g = z / 2;
        if (g == 0) {
            const StaveLines& l = lines[0];
            if (l.ok)
                add(TRect32{m_staves.records[0].left, 0, m_staves.records[0].right, l.top}, l.height, false);
        } else if (g == n) {
            const StaveLines& l = lines[std::size_t(n - 1)];
            const TStaveRecord& r = m_staves.records[n - 1];
            if (l.ok)
                add(TRect32{r.left, l.bottom, r.right, pageHeight}, l.height, false);
        } else {
            const StaveLines& a = lines[std::size_t(g - 1)];
            const StaveLines& b = lines[std::size_t(g)];
            const TStaveRecord& ra = m_staves.records[g - 1];
            const TStaveRecord& rb = m_staves.records[g];
            // Where two staves overlap in height the top ends up below the bottom, and `add` drops
            // the zone.
            if (a.ok && b.ok)
                add(TRect32{std::min(ra.left, rb.left), a.bottom, std::max(ra.right, rb.right), b.top},
                    (a.height + b.height) / 2, false);
        }
    }
    return zones;
}

// Turns the rows of a box into half-open ranges of page rows. A range starts at a row whose value
// is at least 2 but then runs on to the next row of 0, so a lone speck starts nothing while a thin
// spot does not split a symbol. Values 0, 1, 3, 1, 0 from row 100 give the range 102 to 104.
void CFreeSymbolSearch::RowRanges(int left, int right, int top, int bottom,
                                  std::vector<std::pair<int, int>>& ranges)
{
    ranges.clear();
    if (right <= left || bottom <= top)
        return;
    m_profile.resize(std::size_t(bottom - top));
    int minimum = 0, maximum = 0, mean = 0;
    m_runs.ProjectRows(rect16InFreeSymbolSearch(left, top, right, bottom), minimum, maximum, mean,
                       m_profile.data());
    const int n = bottom - top;
    for (int y = 0; y < n;) {
        if (m_profile[std::size_t(y)] <= 1) {
            ++y;
            continue;
        }
        int end = y;
        while (end < n && m_profile[std::size_t(end)] > 0)
            ++end;
        ranges.emplace_back(top + y, top + end);
        y = end;
    }
}

// Cuts a candidate into rows, then columns, then rows again. The last cut is needed because two
// shapes side by side may share a row range that is too high for either of them once they are
// apart.
void CFreeSymbolSearch::CutColumns(int left, int right, int top, int bottom)
{
    std::vector<std::pair<int, int>> rows, inner;
    RowRanges(left, right, top, bottom, rows);
    for (const auto& [rowTop, rowBottom] : rows) {
        const int w = right - left;
        m_profile.resize(std::size_t(w));
        int minimum = 0, maximum = 0, mean = 0;
        m_runs.ProjectColumns(rect16InFreeSymbolSearch(left, rowTop, right, rowBottom), minimum, maximum,
                              mean, m_profile.data());
        // RowRanges below overwrites `m_profile`, so the column values are kept in a copy while
        // the loop still reads them.
        const std::vector<std::int16_t> columns(m_profile.begin(), m_profile.begin() + w);
        for (int x = 0; x < w;) {
            // The threshold sits above the projection's minimum, so that ink running through all
            // the columns, such as a stave line, does not tie separate shapes together. With a
            // minimum of 3, a column needs at least 6.
            if (columns[std::size_t(x)] <= minimum + 2) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && columns[std::size_t(end)] > minimum + 2)
                ++end;
            RowRanges(left + x, left + end, rowTop, rowBottom, inner);
            for (const auto& [y0, y1] : inner)
                AddBlob(TRect32{left + x, y0, left + end, y1});
            x = end;
        }
    }
}

void CFreeSymbolSearch::CollectBlobs(const TZone& zone)
{
    const TRect32& z = zone.rect;
    const int w = z.right - z.left;
    if (w < 2 || z.bottom <= z.top)
        return;
    m_profile.resize(std::size_t(w));
    int minimum = 0, maximum = 0, mean = 0;
    m_runs.ProjectColumns(rect16InFreeSymbolSearch(z.left, z.top, z.right, z.bottom), minimum, maximum, mean,
                          m_profile.data());
    // Rises and falls of the profile, each run of one sign summed into its first (rises) or last (falls)
    // entry.
    std::vector<int> d(std::size_t(w), 0);
    for (int k = 0; k + 1 < w; ++k)
        d[std::size_t(k)] = m_profile[std::size_t(k + 1)] - m_profile[std::size_t(k)];
    // The profile 0, 2, 5, 5, 1, 0 has the differences 2, 3, 0, -4, -1, 0, which become 5, 0, 0,
    // 0, -5, 0: one rise of 5 where it begins and one fall of 5 where it ends. A slanted flank
    // thus weighs as much as a steep one.
    for (int k = 0; k < w;) {
        const int sign = d[std::size_t(k)] > 0 ? 1 : d[std::size_t(k)] < 0 ? -1 : 0;
        int end = k + 1;
        while (sign != 0 && end < w &&
               (d[std::size_t(end)] > 0   ? 1
                : d[std::size_t(end)] < 0 ? -1
                                          : 0) == sign)
            ++end;
        if (sign != 0) {
            int sum = 0;
            for (int j = k; j < end; ++j) {
                sum += d[std::size_t(j)];
                d[std::size_t(j)] = 0;
            }
            d[std::size_t(sign > 0 ? k : end - 1)] = sum;
        }
        k = end;
    }
    // A candidate may be at most about half a stave height wide. The floor of 2 leaves at least
    // the next column to look at.
    const int reach = std::max(zone.height / 2, 2);
    for (int k = 0; k < w;) {
        if (d[std::size_t(k)] < 4) {
            ++k;
            continue;
        }
        // `sum` is the profile's height above its level before the rise. The fall that brings it
        // nearest to that level closes the candidate; among equals the first wins. In the example
        // above the sum returns to 0 at index 4, so columns 0 to 4 are cut.
        int sum = d[std::size_t(k)], best = INT_MAX, end = -1;
        for (int j = k + 1; j - k < reach && j < w; ++j) {
            sum += d[std::size_t(j)];
            if (d[std::size_t(j)] < 0 && std::abs(sum) < best) {
                best = std::abs(sum);
                end = j;
            }
        }
        if (end < 0) {
            ++k;
            continue;
        }
        if (end - k > 1)
            CutColumns(z.left + k, z.left + end + 1, z.top, z.bottom);
        // The search goes on just past the candidate's middle and not at its end, so that a symbol
        // starting inside it gets a candidate of its own.
        k = std::max((k + end) / 2 + 2, k + 1);
    }
}

// A union can touch entries that the blob alone did not, so the list is searched again after each
// merge. Every merge removes one entry, which ends the loop. The freed place is filled with the
// last entry, so the list has no lasting order.
void CFreeSymbolSearch::AddBlob(TRect32 blob)
{
    for (;;) {
        int found = -1;
        for (int i = int(m_blobs.size()) - 1; i >= 0; --i) {
            const TRect32& r = m_blobs[std::size_t(i)].rect;
            if (cornerInside(r, blob) || cornerInside(blob, r)) {
                found = i;
                break;
            }
        }
        if (found < 0)
            break;
        blob = unite(blob, m_blobs[std::size_t(found)].rect);
        m_blobs[std::size_t(found)] = m_blobs.back();
        m_blobs.pop_back();
    }
    m_blobs.push_back(TBlob{blob, false});
}

// Compares squared distances from the centre of the rectangle. Beside a stave the distance is
// taken to its middle row at the nearer end, and between the ends by height alone. Ties go to the
// earlier stave; -1 means that no stave has usable lines.
int CFreeSymbolSearch::NearestStave(const TRect32& rect) const
{
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const int n = std::min(m_staves.ValidCount(), kMaxStaves);
    int nearest = -1;
    long long best = 0;
    for (int s = 0; s < n; ++s) {
        const StaveLines l = linesOf(m_staves.records[s]);
        if (!l.ok)
            continue;
        long long dx = 0, dy = 0;
        if (cx < l.x0) {
            dx = cx - l.x0;
            dy = cy - l.midLeft;
        } else if (cx > l.x1) {
            dx = cx - l.x1;
            dy = cy - l.midRight;
        } else {
            dy = cy - (l.midLeft + l.midRight) / 2;
        }
        const long long distance = dx * dx + dy * dy;
        if (nearest < 0 || distance < best) {
            nearest = s;
            best = distance;
        }
    }
    return nearest;
}

// Needs a rest recognizer and a valid stave index, both of which Classify checks. `rect` is
// replaced by the rest's box only on success.
bool CFreeSymbolSearch::ClassifyRest(TRect32& rect, int stave)
{
    TRect32 rest = rect;
    int kind = 0, score = 0;
    if (!m_rests->Recognize(rest, stave, kind, score))
        return false;
    std::vector<std::size_t> merged, taken;
    TRect32 asked = rest;
    while (kind >= 5 && kind <= 7) {
        const int h = rest.bottom - rest.top, w = rest.right - rest.left;
        std::size_t above = m_blobs.size();
        // Looks for an unused blob wholly above the rest, closer than half the rest's height and
        // overhanging it by at most half its width on either side. For a rest 20 wide and 40 high
        // with its top at row 100, a blob ending at row 85 fits, one ending at row 80 does not.
        for (std::size_t i = 0; i < m_blobs.size() && above == m_blobs.size(); ++i) {
            const TRect32& b = m_blobs[i].rect;
            if (!m_blobs[i].consumed && std::find(merged.begin(), merged.end(), i) == merged.end() &&
                b.bottom <= rest.top && 2 * (rest.top - b.bottom) < h && 2 * (rest.left - b.left) <= w &&
                2 * (b.right - rest.right) <= w && b.right > b.left && b.bottom > b.top)
                above = i;
        }
        if (above == m_blobs.size())
            break;
        merged.push_back(above);
        asked = unite(asked, m_blobs[above].rect);
        TRect32 again = asked;
        int againKind = 0;
        // A refusal of the larger box ends the growth, and the last accepted rest stands. `taken`
        // follows `merged` only after an acceptance, so a blob tried in vain stays free for other
        // recognizers.
        if (!m_rests->Recognize(again, stave, againKind, score))
            break;
        rest = again;
        kind = againKind;
        taken = merged;
    }
    // A tablature stave prints no rests, and its clef's letters at the stave's start can pass for one.
    const TStaveRecord& record = m_staves.records[stave];
    if (IsTablatureStave(record) && rest.left < record.left + 2 * record.lineDistance)
        return false;
    // Blobs are marked and the rest is handed over only after the last possible refusal, so a
    // rejected rest leaves no trace.
    for (std::size_t i : taken)
        m_blobs[i].consumed = true;
    if (m_restManager)
        m_restManager->Add(stave, rest, kind);
    rect = rest;
    return true;
}

// Stops at the first taker, so the order of the recognizers settles disputes. `stave` can be -1
// here, and the recognizers must cope with that.
bool CFreeSymbolSearch::Classify(TRect32& rect)
{
    ++m_offered;
    const int stave = NearestStave(rect);
    if (m_rests && (m_mask & kFreeRests) && stave >= 0 && ClassifyRest(rect, stave))
        return true;
    for (IBlobRecognizer* recognizer : m_recognizers)
        if (recognizer->Accept(rect, stave))
            return true;
    return false;
}

void CFreeSymbolSearch::TryPairs(IProgressSink* progress, bool& cancelled)
{
    const int n = std::min(m_staves.ValidCount(), kMaxStaves);
    int sum = 0;
    for (int s = 0; s < n; ++s)
        sum += m_staves.records[s].lineDistance;
    // The mean line distance limits the size of a pair: staves of 20 and 22 give 21, so a union
    // may measure at most 84 either way. Without staves the mean is 0 and every pair is too large.
    const int a = n > 0 ? sum / n : 0;
    for (std::size_t i = 0; i < m_blobs.size(); ++i) {
        if (progress && progress->IsCancelled()) {
            cancelled = true;
            return;
        }
        // Once blob i is used the inner loop ends, so it enters no second pair.
        for (std::size_t j = i + 1; j < m_blobs.size() && !m_blobs[i].consumed; ++j) {
            if (m_blobs[j].consumed)
                continue;
            const TRect32& p = m_blobs[i].rect;
            const TRect32& q = m_blobs[j].rect;
            if (inside(p, q) || inside(q, p))
                continue;
            const TRect32 both = unite(p, q);
            if (both.right - both.left > 4 * a || both.bottom - both.top > 4 * a)
                continue;
            TRect32 taken = both;
            if (!Classify(taken))
                continue;
            // The union may cover further blobs, and the recognizer may have returned a larger
            // box. Whatever lies inside either is used up and is not offered again as part of a
            // later pair.
            for (TBlob& blob : m_blobs)
                if (inside(blob.rect, both) || inside(blob.rect, taken))
                    blob.consumed = true;
            m_blobs[i].consumed = m_blobs[j].consumed = true;
        }
    }
}

// Collects from all zones before anything is classified, because blobs of neighbouring zones may
// still merge.
bool CFreeSymbolSearch::Run(IProgressSink* progress)
{
    const auto cancelled = [&] { return progress && progress->IsCancelled(); };
    m_blobs.clear();
    for (const TZone& zone : Zones())
        CollectBlobs(zone);
    if (cancelled())
        return false;
    for (TBlob& blob : m_blobs) {
        // Recognizers may rewrite the rectangle, so they get a copy and the list keeps the blob's
        // own box.
        TRect32 rect = blob.rect;
        if (rect.right > rect.left && rect.bottom > rect.top && Classify(rect))
            blob.consumed = true;
    }
    if (cancelled())
        return false;
    if (!(m_mask & kFreePairs))
        return true;
    m_blobs.erase(std::remove_if(m_blobs.begin(), m_blobs.end(), [](const TBlob& b) { return b.consumed; }),
                  m_blobs.end());
    // Pairs are not offered as rests: a flagged rest cut in two takes in its upper piece itself, and pairs
    // found no other rest while doubling the pass's cost.
    const auto mask = m_mask;
    m_mask &= ~kFreeRests;
    bool stopped = false;
    TryPairs(progress, stopped);
    // The caller's mask is put back even when the pairs were cancelled.
    m_mask = mask;
    return !stopped;
}
