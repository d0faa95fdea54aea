#include "recognition/symbols/FlagCount.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/WavyStroke.h"
#include "recognition/symbols/StaveLines.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <vector>

namespace {

// In line distances: how far right of its stem a flag may reach.
constexpr int kMaxFlagReach = 2;

void unite(TRect32& into, const TRect32& r, bool first)
{
    if (first) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// The black run of row y through column x: [start, end), or false for white or off the page.
bool blackInRow(const CRunLengthImage& runs, int x, int y, int& start, int& end)
{
    return runs.FindRunInRow(x, y, start, end) == 0 && end > start;
}

// How far the ink reaches from row y down (direction 1) or up (0) in column x.
int verticalExtent(const CRunLengthImage& runs, int x, int y, int direction)
{
    int start = 0, end = 0;
    if (runs.FindRunInColumn(x, y, start, end) != 0)
        return 0;
    return direction == 1 ? end - y : y - start + 1;
}

// The probe of one column in row y: the black run there, or, when the column is white, the one just after
// (preferred) or just before that white run when that pixel lies strictly between e and e + d.
bool probe(const CRunLengthImage& runs, int column, int y, int e, int d, int& start, int& end)
{
    if (runs.FindRunInRow(column, y, start, end) == 0)
        return end > start;
    const int after = end, before = start - 1;
    if (after > e && after < e + d)
        return blackInRow(runs, after, y, start, end);
    if (before > e && before < e + d)
        return blackInRow(runs, before, y, start, end);
    return false;
}

} // namespace

int BuildFlagProfile(const CRunLengthImage& runs, int x, int first, int last, int limit, std::int16_t* profile,
                     int words)
{
    int n = 0;
    for (int y = first; y <= last && n < words; ++y, ++n) {
        int start = 0, end = 0;
        const bool black = runs.FindRunInRow(x, y, start, end) == 0;
        profile[n] = std::int16_t(black ? std::max(end - std::max(start, limit), 0) : 0);
    }
    return n;
}

int FindNextPeak(const std::int16_t* p, int start, int& end)
{
    const int e = end;
    if (start < 0 || start >= e)
        return -1;
    int i = start;
    while (i < e - 1 && p[i] <= p[i + 1])
        ++i;
    int k = i, j = i + 1;
    for (; j < e - 1; ++j) {
        if (p[j] > p[k])
            k = j;
        if (p[j + 1] > p[j] && (p[j] <= p[k] / 3 + 1 || p[j] < 2))
            break;
    }
    end = std::min(j, e - 1);
    return k;
}

bool IsDistinctPeak(const std::int16_t* p, int peak, int n, int direction)
{
    const int step = direction == 1 ? -1 : 1;
    const int low = std::max(p[peak] / 2, 1);
    for (int i = peak;; i += step) {
        if (i <= 0 || i >= n - 1)
            return true;
        const int c = p[i], v = p[i + step];
        if (c - v > std::max(c / 2, 1))
            return false;
        if (v > c || v <= low)
            return true;
    }
}

bool TraceFlag(const CRunLengthImage& runs, const TFlagStem& stem, int peak, int value, TRect32& flag)
{
    const int x = stem.x, y0 = stem.top, dy = stem.direction == 1 ? 1 : -1;
    const int height = runs.GetInfo().height;
    int y = y0 + peak, e = x, d = std::max(value, 1), drift = 0, length = 1, misses = 0, pending = 0;
    int reach = value;
    const bool farFirst = verticalExtent(runs, x + d, y, stem.direction) >
                          verticalExtent(runs, x + d / 2, y, stem.direction);
    const int stemMiddle = x + stem.width / 2;
    for (bool firstRow = true;; firstRow = false) {
        const int next = y + dy;
        if (next < 0 || next >= height)
            break;
        int columns[3] = {e + d, e + d / 2, e};
        if (firstRow && !farFirst)
            std::swap(columns[0], columns[1]);
        const int probes = firstRow ? 2 : 3;
        int start = 0, end = 0;
        bool found = false;
        for (int i = 0; i < probes && !found; ++i)
            found = probe(runs, columns[i], next, e, d, start, end);
        if (!found)
            break;
        const bool clipped = start < stemMiddle;
        start = std::max(start, stemMiddle);
        const int width = end - start;
        y = next;
        if (!clipped && width > 0 && width <= value + 1 && 2 * width <= 3 * d) {
            const int oldMiddle = e + d / 2;
            e = (e + 3 * start) / 4;
            d = std::max((d + 3 * width) / 4, 1);
            drift = drift / 2 + (e + d / 2 - oldMiddle);
            length += 1 + pending;
            misses += pending;
            pending = 0;
            reach = std::max(reach, end - x);
            continue;
        }
        ++pending;
        const int missed = misses + pending;
        if (missed > stem.lineThickness)
            break;
        if (missed % 3 == 0)
            ++d;
        else if (drift != 0)
            e += drift > 0 ? 1 : -1;
    }
    const int from = y0 + peak;
    flag = TRect32{x, stem.direction == 1 ? from : from - length, x + reach,
                   stem.direction == 1 ? from + length : from};
    if (misses > length / 2)
        return false;
    // The tail may run on beside the head at the stem's head end. A flag reaches about a line distance
    // right of its stem; a slur or tie passing over the stem's free end runs on much further.
    const int below = stem.direction == 1 ? stem.headRoom : 0,
              above = stem.direction == 1 ? 0 : stem.headRoom;
    if (stem.lines >= 4) {
        const int H = stem.staveHeight, q = H / (stem.lines - 1);
        return length > H / stem.lines && flag.top >= y0 - q - above &&
               flag.bottom <= y0 + stem.height + q + below && reach >= H / (2 * (stem.lines - 1)) &&
               reach <= kMaxFlagReach * q;
    }
    const int LD = stem.lineDistance;
    return length > (4 * LD * 2 / 5) / 2 && flag.top >= y0 - LD - above &&
           flag.bottom <= y0 + stem.height + LD + below && reach >= LD / 2 && reach <= kMaxFlagReach * LD;
}

bool EnclosesHole(const CRunLengthImage& runs, const TFlagStem& stem, const TRect32& flag)
{
    const int LD = std::max(stem.lineDistance, 1), freeEnd = stem.top + stem.height;
    // The area stops a third of a line distance short of the head: a flag may run on to the head, which
    // with the stem closes the white beside it, and the head's box can fall short of its ink by a few rows.
    TRect32 area{stem.x - stem.width - 1, flag.top - 2, flag.right + 2, flag.bottom + 2};
    if (stem.direction == 1)
        area.bottom = std::min(flag.bottom + LD / 2, freeEnd - LD / 3);
    else
        area.top = std::max(flag.top - LD / 2, stem.top + LD / 3);
    const TPageBitmapInfo& info = runs.GetInfo();
    const int w = area.right - area.left, h = area.bottom - area.top;
    const int margin = stem.lineThickness + 1;
    const bool clearOfLines = stem.topLine < stem.bottomLine &&
                              (area.bottom < stem.topLine - margin || area.top > stem.bottomLine + margin);
    if (!clearOfLines || area.left < 0 || area.top < 0 || area.right > int(info.width) ||
        area.bottom > int(info.height) || w < 3 || h < 3 || w > 4 * LD || h > 4 * LD)
        return false;
    // 0 white, 1 ink, 2 white that reaches the area's border. A run across the whole area is a line that
    // crosses the stem and the flag (a staff line, another stave's, a hairpin's): it closes no bowl.
    std::vector<std::uint8_t> cells(std::size_t(w) * std::size_t(h), 0);
    const auto at = [&](int cx, int cy) -> std::uint8_t& {
        return cells[std::size_t(cy) * std::size_t(w) + std::size_t(cx)];
    };
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w;) {
            int start = 0, end = 0;
            const bool black = runs.FindRunInRow(area.left + cx, area.top + cy, start, end) == 0 &&
                               (start > area.left || end < area.right);
            const int stop = std::clamp(end - area.left, cx + 1, w);
            for (; cx < stop; ++cx)
                at(cx, cy) = black ? 1 : 0;
        }
    std::vector<int> open;
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx)
            if ((cx == 0 || cy == 0 || cx == w - 1 || cy == h - 1) && at(cx, cy) == 0) {
                at(cx, cy) = 2;
                open.push_back(cy * w + cx);
            }
    while (!open.empty()) {
        const int cx = open.back() % w, cy = open.back() / w;
        open.pop_back();
        const int next[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto& n : next)
            if (n[0] >= 0 && n[0] < w && n[1] >= 0 && n[1] < h && at(n[0], n[1]) == 0) {
                at(n[0], n[1]) = 2;
                open.push_back(n[1] * w + n[0]);
            }
    }
    // A speck of white inside a thick flag is no hole: the bowl's is half a line distance of pixels at least.
    const auto enclosed = std::count(cells.begin(), cells.end(), std::uint8_t(0));
    return enclosed >= std::max(LD / 2, 4);
}

bool StrokeCrossesStemDown(const CRunLengthImage& runs, const TFlagStem& stem, int from)
{
    const int left = stem.x - stem.width, column = left - std::max(stem.lineDistance / 6, 2);
    const int last = stem.top + stem.height - 1, LD = std::max(stem.lineDistance, 1);
    // A short run from left of the stem into it, whose ink left of the stem meets no line (a broken staff
    // line's piece beside the stem would cross too).
    const auto crossed = [&](int y) {
        int start = 0, end = 0;
        if (column < 0 || !blackInRow(runs, column, y, start, end) || end < left || end > stem.x + 1 ||
            start < left - LD / 2)
            return false;
        int top = 0, bottom = 0;
        if (runs.FindRunInColumn(column, y, top, bottom) != 0)
            return false;
        for (int r = std::max(top, y - LD); r < std::min(bottom, y + LD); ++r)
            if (blackInRow(runs, column, r, start, end) && end - start >= LD)
                return false;
        return true;
    };
    // The stroke beside the stem, wider than the stem with a pixel of noise, goes on; so does one through the
    // stem's first column (an f's stroke crossing the stem from its right, down to the left).
    const auto onStem = [&](int y) {
        int start = 0, end = 0;
        return (blackInRow(runs, stem.x - 1, y, start, end) && end > stem.x &&
                end - start >= stem.width + 2) ||
               (blackInRow(runs, left, y, start, end) && end - start >= stem.width + 2);
    };
    for (int y = std::max(from, stem.top); y <= last; ++y) {
        // Crossed on two rows: a speck left of the stem's end is no stroke.
        if (y < last && crossed(y) && crossed(y + 1))
            return true;
        if (!onStem(y))
            return false;
    }
    return false;
}

int CollectFlags(const CRunLengthImage& runs, const TFlagStem& stem, const std::int16_t* profile, int n,
                 TRect32& flags)
{
    // A loop is looked for at a stem down's end only: a dynamic stands below the stave, where stems down
    // end, while above it slurs and ties cross a stem up's flag and close loops of their own. The profile
    // runs from the stem's top, so the head is above a flag of a stem down: a loop closed by the next flag
    // toward the head is a ring of flags, as a sixteenth's may make, so only the first flag can be a
    // letter's bowl, closed by ink that is no flag, or a letter's stroke drawn across the stem's end. Such a
    // letter reaches about a line distance up beside the stem; a flag runs on twice as far, and stays a flag
    // where a letter set under it touches its end.
    int count = 0, kept = 0, cursor = 0;
    while (cursor < n - 1 && count < kMaxFlags) {
        const int start = cursor + 1;
        int end = n;
        const int peak = FindNextPeak(profile, start, end);
        if (peak < 0)
            break;
        cursor = end;
        if (!IsDistinctPeak(profile, peak, n, stem.direction) || end == start || peak < 1)
            continue;
        // A slur or tie crossing the flag where it is widest makes the peak's row the arc's, whose trace
        // follows the arc away: the flag is traced again from the row before it, toward the stem's free
        // end, where the flag's own width is at least half the peak's.
        TRect32 flag;
        const int root = peak - (stem.direction == 1 ? 1 : -1);
        if (!TraceFlag(runs, stem, peak, profile[peak], flag) &&
            (root < 0 || root >= n || 2 * profile[root] < profile[peak] ||
             !TraceFlag(runs, stem, root, profile[root], flag)))
            continue;
        if (count++ == 0 && stem.direction == 0 && 2 * (flag.bottom - flag.top) < 3 * stem.lineDistance &&
            (EnclosesHole(runs, stem, flag) || StrokeCrossesStemDown(runs, stem, stem.top + peak)))
            continue;
        unite(flags, flag, kept == 0);
        ++kept;
    }
    return kept;
}

int CountFlags(const CPageRecognizer& recognizer, const TRect32& stem, int direction, TRect32& flags,
               const TStaveContext& context, int headRoom)
{
    const TStaveRecord* record = context.stave;
    const TPageBitmapInfo* page = context.page;
    if (!record || !page || record->ValidSliceCount() < 1 || stem.right <= stem.left || stem.bottom <= stem.top)
        return 0;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int lines = TStaveRecord::ValidLineCount(record->slices[0]);
    TFlagStem trace{stem.right, stem.top, stem.bottom - stem.top, std::max(stem.right - stem.left, 1),
                    direction, context.height, lines, record->lineDistance,
                    std::max(PlainLineWeight(*record, lines, recognizer.GetPageUnit()), 1)};
    trace.headRoom = std::clamp(headRoom, 0, std::max(record->lineDistance, 0));
    if (lines == 5) {
        const TFiveLines five = FiveLinesAt(*record, stem.right);
        if (five.ok) {
            trace.topLine = five.y[0];
            trace.bottomLine = five.y[4];
        }
    }
    // The profile lives in the stave's profile buffer, four times the page's larger side long.
    std::int16_t* profile = context.GetWorkBuffer(4);
    const int words = 4 * std::max(int(page->width), int(page->height));
    const int n = BuildFlagProfile(runs, stem.right - 1, stem.top, stem.bottom - 1, stem.right - 1, profile,
                                   std::min(trace.height, words));
    const int limit = (lines == 5 ? context.height : 4 * record->lineDistance) / 5;
    CleanProfile(profile, n, limit, true);
    return CollectFlags(runs, trace, profile, n, flags);
}

int CountFlagsHymnal(const CRunLengthImage& runs, const TRect32& stem, int direction, TRect32& flags,
                     const TStaveContext& context)
{
    const int H = context.height, a = context.first.mean;
    // Bands are counted in quarter stave heights: none below a stave of 4 pixels.
    if (H < 4 || a < 1)
        return 0;
    const int first = direction == 1 ? stem.top : stem.top + H / 4;
    const int last = direction == 1 ? stem.bottom - H / 4 : stem.bottom;
    const TPageBitmapInfo& info = runs.GetInfo();
    const TRect16 strip{std::int16_t(std::clamp<int>(stem.right, 0, info.width)),
                        std::int16_t(std::clamp(first, 0, int(info.height))),
                        std::int16_t(std::clamp<int>(stem.right + a, 0, info.width)),
                        std::int16_t(std::clamp(last, 0, int(info.height)))};
    const int n = strip.bottom - strip.top;
    if (n <= 0 || strip.right <= strip.left)
        return 0;
    std::vector<std::int16_t> counts(std::size_t(n), 0);
    int minimum = 0, maximum = 0, mean = 0;
    runs.ProjectRows(strip, minimum, maximum, mean, counts.data());
    const int t = a / 3;
    int count = 0;
    for (int i = 0; i < n && count < kMaxFlags;) {
        if (counts[std::size_t(i)] <= t) {
            ++i;
            continue;
        }
        int j = i + 1, black = counts[std::size_t(i)];
        while (j < n && counts[std::size_t(j)] >= t)
            black += counts[std::size_t(j++)];
        const int rows = j - i;
        if (rows > H / 8 && 4 * black <= 3 * a * rows) {
            unite(flags, TRect32{strip.left, strip.top + i, strip.right, strip.top + j}, count == 0);
            count = std::min(count + (H / 8 + rows) / (H / 4), kMaxFlags);
        }
        i = j;
    }
    return count;
}
