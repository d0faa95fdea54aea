/*
 * Lays out zones on, above and below a stave, for one measure or the whole stave, and finds the
 * inked segments in them. BuildMeasureZones or BuildStaveZones writes the zones into an array of
 * 16-bit words, which SegmentMeasureZones then reads. It projects each zone onto columns, takes
 * out the ink of known symbols, lists the columns over a threshold, merges the three lists by x
 * and splits the result into vertical runs. The lists share one layout: word 0 holds the words in
 * use, word 1 the start of the newest entries, and entries of four words begin at word 4.
 */
#include "recognition/symbols/MeasureZones.h"

#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/SignProfiles.h"

#include <algorithm>
#include <array>

namespace {

// An upper bound on the entries of a list, as its first four words hold none, so an array of this
// size takes them all.
constexpr int kMaxMeasureEntries = kSegmentListWords / 4;

struct Zone
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

Zone zoneAt(const std::int16_t* zones, int word)
{
    return Zone{zones[word], zones[word + 1], zones[word + 2], zones[word + 3]};
}

void setZone(std::int16_t* zones, int word, int l, int t, int r, int b)
{
    const auto c = [](int v) { return std::int16_t(std::clamp(v, -32768, 32767)); };
    zones[word] = c(l);
    zones[word + 1] = c(t);
    zones[word + 2] = c(r);
    zones[word + 3] = c(b);
}

struct MeasureZonesLines
{
    int top = 0, bottom = 0;
    bool ok = false;
};

MeasureZonesLines linesAt(const TStaveRecord& record, int x)
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    const int n = TStaveRecord::ValidLineCount(slice);
    MeasureZonesLines lines;
    if (n < 1)
        return lines;
    lines.top = slice.lineY[0];
    lines.bottom = slice.lineY[n - 1];
    // A stave of one to three lines is given one line distance more each way: a single line at 200
    // with a distance of 20 yields 180..220.
    if (n < 4) {
        const int d = slice.lineDistance > 0 ? slice.lineDistance : record.lineDistance;
        lines.top -= d;
        lines.bottom += d;
    }
    lines.ok = true;
    return lines;
}

// The used words of a list, kept inside the buffer.
// The mean bottom line of the stave above and top line of the stave below over [x0, x1] (0 without one).
void neighbourRows(const TStaveRefs& staves, int x0, int x1, int& aboveBottom, int& belowTop)
{
    // An output is left as it was when there is no such neighbour, so callers set both to 0 first.
    if (staves.above) {
        const MeasureZonesLines p = linesAt(*staves.above, x0), q = linesAt(*staves.above, x1);
        aboveBottom = (p.bottom + q.bottom) / 2;
    }
    if (staves.below) {
        const MeasureZonesLines p = linesAt(*staves.below, x0), q = linesAt(*staves.below, x1);
        belowTop = (p.top + q.top) / 2;
    }
}

// The count includes the four header words, so a list with 0 in word 0 reads as 4 words, which
// means no entries.
int usedWords(const std::int16_t* list)
{
    return std::clamp<int>(list[0], 4, kSegmentListWords);
}

// Clamped to the used words as well, so a start past the end gives an empty range.
int startWord(const std::int16_t* list)
{
    return std::clamp<int>(list[1], 4, usedWords(list));
}

// The rectangles of a list of known symbols (entries from word 4).
template <typename Visit> void forRects(const std::int16_t* list, Visit visit)
{
    const int end = usedWords(list);
    for (int w = 4; w + 4 <= end; w += 4)
        visit(Zone{list[w], list[w + 1], list[w + 2], list[w + 3]});
}

// Removes from a zone's profile the ink of the known symbols that meet it. Each symbol's part in the
// zone is grown by LD each way and kept right of the previous symbol; `fromTop` reaches it up to the
// zone's top, else down to its bottom.
void subtractKnown(const CRunLengthImage& runs, const Zone& zone, std::int16_t* profile,
                   const std::int16_t* list, int LD, bool fromTop, std::int16_t* scratch)
{
    const int width = runs.GetInfo().width;
    bool first = true;
    int previousRight = 0;
    forRects(list, [&](const Zone& r) {
        Zone cut{std::max(r.left, zone.left), std::max(r.top, zone.top), std::min(r.right, zone.right),
                 std::min(r.bottom, zone.bottom)};
        if (cut.empty())
            return;
        cut.left = std::max(cut.left - LD, 0);
        cut.right = std::min(cut.right + LD, width);
        // Keeps columns between close symbols from being subtracted twice. With LD at 20 and the
        // previous symbol ending at 100, its cut reached 120; a next symbol at 110 would grow back
        // to 90 and is pushed to 120. This relies on the list running from left to right.
        if (!first)
            cut.left = std::max(cut.left, previousRight + LD);
        first = false;
        previousRight = r.right;
        // Growing by LD may have passed the zone's sides, so the cut is clipped again; it may also
        // be empty by now.
        cut.left = std::max(cut.left, zone.left);
        cut.right = std::min(cut.right, zone.right);
        cut.top = std::max(cut.top, zone.top);
        cut.bottom = std::min(cut.bottom, zone.bottom);
        if (fromTop)
            cut.top = zone.top;
        else
            cut.bottom = zone.bottom;
        if (cut.empty())
            return;
        ProjectColumnsOf(runs, cut.left, cut.top, cut.right, cut.bottom, scratch);
        SubtractProfile(zone.left, zone.right, profile, cut.left, cut.right, scratch);
    });
}

TZoneSegment entryAt(const std::int16_t* list, int w)
{
    return TZoneSegment{list[w], list[w + 1], list[w + 2], list[w + 3]};
}

void putEntry(std::int16_t* list, int w, const TZoneSegment& e)
{
    list[w] = e.x;
    list[w + 1] = e.width;
    list[w + 2] = e.measure;
    list[w + 3] = e.y;
}

std::int16_t clip16(int v)
{
    return std::int16_t(std::clamp(v, -32768, 32767));
}

} // namespace

// A three-way merge by x, appended after what out already holds. Each input must be sorted by x
// from its start word on. Joining looks back only at entries added by this call, and the number of
// those is returned.
int MergeZoneSegments(int u, std::int16_t* out, std::int16_t* const* lists)
{
    int at[3], end[3];
    for (int z = 0; z < 3; ++z) {
        at[z] = startWord(lists[z]);
        end[z] = usedWords(lists[z]);
    }
    int w = usedWords(out);
    const int first = w;
    const int near = u < 4 ? 2 : u / 2;
    const int even = u & ~1;
    // Equal x: zone 2 before zone 3 before zone 1.
    const int order[3] = {1, 2, 0};
    while (w + 4 <= kSegmentListWords) {
        int best = -1;
        // The strict comparison lets the earlier zone in the order keep a tie.
        for (const int z : order)
            if (at[z] + 4 <= end[z] && (best < 0 || lists[z][at[z]] < lists[best][at[best]]))
                best = z;
        if (best < 0)
            break;
        const TZoneSegment e = entryAt(lists[best], at[best]);
        at[best] += 4;
        if (w > first) {
            TZoneSegment p = entryAt(out, w - 4);
            // Stored entries are already widened, which this test allows for. With u at 10, a
            // segment 100..120 is stored as 95..125, and the next one joins if its x is at most
            // 120, so it must touch or overlap the unwidened segment.
            if (e.x - (p.x + p.width) + u <= near) {
                const int x = std::min<int>(p.x, e.x - u / 2);
                p.width = clip16(std::max<int>(p.width, e.x + e.width + even - x));
                p.x = clip16(x);
                p.measure = clip16(std::max<int>(p.measure, e.measure / 4));
                putEntry(out, w - 4, p);
                continue;
            }
        }
        // Only a quarter of the peak is kept, and at least 2 * u: for u at 10 a peak of 60 becomes
        // 20, not 15.
        putEntry(out, w,
                 TZoneSegment{clip16(e.x - u / 2), clip16(e.width + even),
                              clip16(std::max(2 * u, e.measure / 4)), e.y});
        w += 4;
    }
    out[0] = std::int16_t(w);
    return (w - first) / 4;
}

namespace {

// Reworks the merged list in place: first each entry is widened over strong columns and joined
// with an overlapping predecessor, then each is cut into vertical runs that replace the old
// entries. It needs word 1 of the list to mark where the merged entries start.
void splitZoneSegments(const CPageRecognizer& recognizer, const TStaveRecord& stave,
                       std::int16_t* const* buffers, const std::int16_t* zones)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int LD = stave.lineDistance, T = stave.lineThickness;
    const Zone above = zoneAt(zones, kZoneAbove), below = zoneAt(zones, kZoneBelow);
    const Zone U{std::min(above.left, below.left), std::min(above.top, below.top),
                 std::max(above.right, below.right), std::max(above.bottom, below.bottom)};
    if (U.empty())
        return;
    std::int16_t* profile = buffers[4];
    std::int16_t* scratch = buffers[5];
    const TProjection p = ProjectColumnsOf(runs, U.left, U.top, U.right, U.bottom, profile);
    subtractKnown(runs, U, profile, buffers[6], LD, true, scratch);
    subtractKnown(runs, U, profile, buffers[7], LD, false, scratch);
    // The mean and maximum are those from before the known symbols were taken out. A mean of 20
    // and a maximum of 100 give 40, which beats T + LD = 23 for a thickness of 3 and a distance of
    // 20.
    const int t = std::max(T + LD, p.mean + (p.maximum - p.mean) / 4);
    const auto at = [&](int x) {
        return x >= U.left && x < U.left + p.length ? int(profile[x - U.left]) : 0;
    };

    std::int16_t* list = buffers[0];
    const int first = startWord(list), end = usedWords(list);
    std::array<TZoneSegment, kMaxMeasureEntries> entries;
    int n = 0;
    for (int w = first; w + 4 <= end; w += 4) {
        TZoneSegment e = entryAt(list, w);
        int l = std::max<int>(e.x, U.left), r = std::min<int>(e.x + e.width, U.right);
        while (r < U.right && at(r) >= t)
            ++r;
        while (l > U.left && at(l) >= t)
            --l;
        e.x = clip16(l);
        // An entry wholly outside U would come out with a negative width; at 0 it is skipped in
        // the second pass.
        e.width = clip16(std::max(r - l, 0));
        if (n > 0) {
            TZoneSegment& q = entries[std::size_t(n - 1)];
            const bool overlap = (e.x >= q.x && e.x < q.x + q.width) || (q.x >= e.x && q.x < e.x + e.width);
            if (overlap) {
                // The joined entry takes its predecessor's slot. Its measure and y come from the
                // later one, which does no harm as both are replaced below.
                const int jl = std::min(q.x, e.x), jr = std::max(q.x + q.width, e.x + e.width);
                e.x = clip16(jl);
                e.width = clip16(jr - jl);
                --n;
            }
        }
        entries[std::size_t(n++)] = e;
    }

    // One entry can give several runs, so writing back over the list is possible only because the
    // entries were copied out first.
    int w = first;
    const int half = LD - LD / 2;
    for (int k = 0; k < n; ++k) {
        const TZoneSegment& e = entries[std::size_t(k)];
        int top = U.top, bottom = U.bottom;
        // Known symbols over the same columns shrink the band: those in buffers[6] push its top
        // down to their bottom, those in buffers[7] pull its bottom up to their top. An entry left
        // with no rows is dropped.
        forRects(buffers[6], [&](const Zone& r) {
            if (r.left < e.x + e.width && r.right > e.x && r.top < bottom && r.bottom > top)
                top = std::max(top, r.bottom);
        });
        forRects(buffers[7], [&](const Zone& r) {
            if (r.left < e.x + e.width && r.right > e.x && r.top < bottom && r.bottom > top)
                bottom = std::min(bottom, r.top);
        });
        if (bottom <= top || e.width <= 0)
            continue;
        const TProjection rows = ProjectRowsOf(runs, e.x, top, e.x + e.width, bottom, scratch);
        int runStart = -1, gap = 0;
        // Goes one step past the last row so that a run reaching the band's bottom is closed too.
        for (int i = 0; i <= rows.length; ++i) {
            const bool ink = i < rows.length && scratch[i] > 0;
            if (ink) {
                if (runStart < 0)
                    runStart = i;
                gap = 0;
                continue;
            }
            if (runStart < 0)
                continue;
            ++gap;
            if (gap < 2 && i < rows.length)
                continue;                   // a single empty row is bridged
            // With ink in rows 3..9 and rows 10 and 11 empty, the run closes at i = 11 with a gap
            // of 2, so its end is 10 and its height 7.
            const int runEnd = i - gap + 1; // one past the last inked row
            const int height = runEnd - runStart;
            if (height > half && w + 4 <= kSegmentListWords) {
                // From here on measure holds the run's height and y its middle row on the page.
                putEntry(list, w,
                         TZoneSegment{e.x, e.width, clip16(height), clip16(top + (runStart + runEnd) / 2)});
                w += 4;
            }
            runStart = -1;
            gap = 0;
        }
    }
    list[0] = std::int16_t(w);
}

} // namespace

// Lists each unbroken stretch of columns at or above t. With t at 5, left at 100 and a profile of
// 0, 6, 9, 5, 2, the entry has x 101, width 3 and peak 9. The y is left 0 for the caller to fill,
// and the result is the used word count, not the number of segments.
int AppendProfileSegments(int t, int left, int length, const std::int16_t* profile, std::int16_t* list)
{
    int w = usedWords(list);
    int i = 0;
    while (i < length && w + 4 <= kSegmentListWords) {
        while (i < length && profile[i] < t)
            ++i;
        if (i >= length)
            break;
        const int start = i;
        int peak = 0;
        while (i < length && profile[i] >= t)
            peak = std::max<int>(peak, profile[i++]);
        putEntry(list, w, TZoneSegment{clip16(left + start), clip16(i - start), clip16(peak), 0});
        w += 4;
    }
    list[0] = std::int16_t(w);
    return w;
}

int SubtractProfile(int zoneLeft, int zoneRight, std::int16_t* zone, int otherLeft, int otherRight,
                    const std::int16_t* other)
{
    const int l = std::max(zoneLeft, otherLeft), r = std::min(zoneRight, otherRight);
    if (l >= r)
        return 0;
    // Each profile is indexed from its own left edge: with edges at 100 and 110, column 110 is
    // zone[10] and other[0].
    for (int x = l; x < r; ++x)
        zone[x - zoneLeft] = std::int16_t(zone[x - zoneLeft] - other[x - otherLeft]);
    return 1;
}

int BuildMeasureZones(const CPageRecognizer& recognizer, int i, const TStaveRefs& staves, std::int16_t* zones,
                      const TBarlineList& list)
{
    if (!staves.current || !zones)
        return 0;
    const TStaveRecord& stave = *staves.current;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int LD = stave.lineDistance;
    const int count = BarlineCount(list);
    if (i < 1 || i > count || i >= kBarlineSlots)
        return 0;
    int x0 = 0;
    // Slot 0's right is compared with the measure's index here, not used as a position. The
    // measure it names starts at the stave's left edge, as the first one does.
    if (i == list.slots[0].right || i <= 1) {
        x0 = stave.left + u;
    } else {
        const int previous = list.slots[i - 1].right;
        if (previous > stave.right - LD)
            return 0;
        // Reads a word of zones before anything is written there, so the caller must have filled
        // kZoneStartX for any measure after the first.
        x0 = std::max<int>(previous, zones[kZoneStartX]) + u;
    }
    const int x1 = i == count ? stave.right - u : list.slots[i].left - u;
    const MeasureZonesLines a = linesAt(stave, x0), b = linesAt(stave, x1);
    if (!a.ok || !b.ok)
        return 0;
    // For lines running from 100 to 180, mid is 140, H 80 and h 40. The zone on the stave is then
    // 60..220, the one above -60..100 and the one below 180..340, before they are limited.
    const int mid = (a.top + b.top + a.bottom + b.bottom) / 4;
    const int H = ((a.bottom - a.top) + (b.bottom - b.top)) / 2;
    const int h = H >> 1;
    const int pageHeight = recognizer.GetPageInfo().height;

    int aboveBottom = 0, belowTop = 0;
    neighbourRows(staves, x0, x1, aboveBottom, belowTop);

    int top = mid - H, bottom = mid + H;
    // Here top + h is about this stave's top line, so the limit lies a quarter of the way down to
    // it from the stave above. With that stave's bottom line at 70 and this top line at 100, the
    // limit is (210 + 100) / 4 = 77, which replaces 60.
    top = staves.above ? std::max(top, (3 * aboveBottom + top + h) / 4) : std::max(top, 0);
    // Against a stave below, a quarter of the way from its top line towards this stave's bottom line.
    bottom = staves.below ? std::min(bottom, (3 * belowTop + bottom - h) / 4) : bottom;
    bottom = std::min(bottom, pageHeight);
    setZone(zones, kZoneOn, x0, top, x1, bottom);

    bottom = mid - h;
    top = bottom - 2 * H;
    // Leaves a quarter of the stave's height free under the neighbour's bottom line.
    top = staves.above ? std::max(top, aboveBottom + (H >> 2)) : std::max(top, 0);
    setZone(zones, kZoneAbove, x0, top, x1, bottom);

    top = mid + h;
    bottom = top + 2 * H;
    if (staves.below) {
        bottom = std::min(bottom, belowTop - (H >> 2));
        // With a close neighbour the limit can rise past the zone's top; moving the top along
        // leaves an empty zone and not an inverted one.
        top = std::min(top, bottom);
    } else {
        bottom = std::min(bottom, pageHeight);
    }
    setZone(zones, kZoneBelow, x0, top, x1, bottom);
    return 1;
}

int BuildStaveZones(const CPageRecognizer& recognizer, const TStaveRefs& staves, std::int16_t* zones)
{
    if (!staves.current || !zones || staves.current->ValidSliceCount() < 1)
        return 0;
    const TStaveRecord& stave = *staves.current;
    const int x0 = stave.left, x1 = stave.right;
    const MeasureZonesLines a = linesAt(stave, x0), b = linesAt(stave, x1);
    if (!a.ok || !b.ok)
        return 0;
    const int H = ((a.bottom + b.bottom) - (a.top + b.top)) / 2, h = H / 2;
    const int mid = (a.top + b.top + a.bottom + b.bottom) / 4;
    const int pageHeight = recognizer.GetPageInfo().height;
    int aboveBottom = 0, belowTop = 0;
    neighbourRows(staves, x0, x1, aboveBottom, belowTop);
    // Uses the outermost lines of both ends, not the mean, so a slanting stave stays inside the
    // zone along its whole length.
    int top = std::min(a.top, b.top) - h, bottom = std::max(a.bottom, b.bottom) + h;
    top = staves.above ? std::max(top, (3 * aboveBottom + top + h) / 4) : std::max(top, 0);
    if (!staves.below)
        bottom = std::min(bottom, pageHeight);
    setZone(zones, kZoneOn, x0, top, x1, bottom);

    const int twice = (2 * H) & ~1;
    bottom = mid - h;
    top = bottom - twice;
    top = staves.above ? std::max(top, aboveBottom + H / 4) : std::max(top, 0);
    setZone(zones, kZoneAbove, x0, top, x1, bottom);

    top = mid + h;
    bottom = top + twice;
    bottom = staves.below ? std::min(bottom, belowTop - H / 4) : std::min(bottom, pageHeight);
    setZone(zones, kZoneBelow, x0, top, x1, bottom);
    return 1;
}

// The buffers have fixed roles: 0 takes the result, 1 to 3 the segments of each zone, 4 is the
// column profile, 5 is scratch, and 6 and 7 list the known symbols whose ink is taken out. An
// empty zone above ends the work with 0; another empty zone just adds no segments.
int SegmentMeasureZones(const CPageRecognizer& recognizer, const TStaveRefs& staves,
                        std::int16_t* const* buffers, const std::int16_t* zones)
{
    if (!staves.current || !buffers || !zones || zoneAt(zones, kZoneAbove).empty())
        return 0;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TStaveRecord& stave = *staves.current;
    const int LD = stave.lineDistance, T = stave.lineThickness;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    std::int16_t* lists[3] = {buffers[1], buffers[2], buffers[3]};
    for (int z = 0; z < 3; ++z) {
        const Zone zone = zoneAt(zones, kZoneAbove + 4 * z);
        std::int16_t* list = lists[z];
        list[0] = std::int16_t(usedWords(list));
        // Marks where this call's entries begin, so the merge passes over older ones.
        list[1] = list[0];
        if (zone.empty())
            continue;
        const TProjection p =
            ProjectColumnsOf(runs, zone.left, zone.top, zone.right, zone.bottom, buffers[4]);
        subtractKnown(runs, zone, buffers[4], z < 2 ? buffers[6] : buffers[7], LD, z < 2, buffers[5]);
        // With a distance of 20 and a thickness of 3 the threshold is 30, and 33 for the second
        // zone.
        const int t = LD + LD / 2 + (z == 1 ? T : 0);
        AppendProfileSegments(t, zone.left, p.length, buffers[4], list);
        for (int w = list[1]; w + 4 <= list[0]; w += 4)
            list[w + 3] = clip16((zone.top + zone.bottom) / 2);
    }
    std::int16_t* out = buffers[0];
    out[0] = std::int16_t(usedWords(out));
    // Must be set before the merge moves word 0 on, since splitZoneSegments starts from this word.
    out[1] = out[0];
    MergeZoneSegments(u, out, lists);
    splitZoneSegments(recognizer, stave, buffers, zones);
    return 1;
}
