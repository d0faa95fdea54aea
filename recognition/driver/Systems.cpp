// Joining staves into systems: bars and brackets at the staves' left ends join neighbours into a
// system; bars between their right ends join them at the right; the brace test checks such bars.
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"

#include "host/QuestionSink.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Bars crossing the gap between two staves that join them into a system without a bar at their start.
constexpr int kLeastCrossingBars = 2;

// A column projection into the page-wide scratch of the system search.
struct SystemBox
{
    TRect16 rect;
    int minimum = 0, maximum = 0, mean = 0;
    bool valid = false;
};

int lineY(const TStaveSlice& slice, int line)
{
    const int n = TStaveRecord::ValidLineCount(slice);
    if (n < 1)
        return 0;
    return slice.lineY[std::clamp(line, 0, n - 1)];
}

int topLine(const TStaveSlice& slice)
{
    return lineY(slice, 0);
}

int bottomLine(const TStaveSlice& slice)
{
    return lineY(slice, TStaveRecord::ValidLineCount(slice) - 1);
}

} // namespace

int CPageRecognizer::GetSystems()
{
    TStaveBlock* block = m_staveBlock.get();
    if (!block)
        return 1;
    const int pageWidth = m_info.width;
    std::vector<std::int16_t> scratch;
    try {
        scratch.assign(std::size_t(std::max(pageWidth, 1)), 0);
    } catch (const std::bad_alloc&) {
        Ask("Get systems: Not enough memory.", "ERROR", MB_OK | MB_ICONSTOP);
        return 0;
    }
    const int u = m_pageUnit;
    const CRunLengthImage& runs = m_runs;
    std::int16_t* profile = scratch.data();
    auto project = [&](int left, int top, int right, int bottom) {
        SystemBox box;
        if (!ClampToPage(m_info, left, top, right, bottom) || right - left > int(scratch.size()))
            return box;
        SetRect16(box.rect, left, top, right, bottom);
        runs.ProjectColumns(box.rect, box.minimum, box.maximum, box.mean, profile);
        box.valid = true;
        return box;
    };
    auto lastAtLeast = [&](const SystemBox& box, int t) {
        return runs.LastIndexAtLeast(t, box.rect, profile);
    };
    auto lastBelow = [&](const SystemBox& box, int t) { return runs.LastIndexBelow(t, box.rect, profile); };
    auto setLeft = [](TStaveRecord& r, int x) { r.left = r.slices[0].x = x; };
    // The longest stroke of column x between the rows top and bottom: one black run, or two runs of at
    // least `piece` each with a white break shorter than `bridge` between them, as a speck of paper or a
    // worn scan leaves in a bar (short pieces of marks above one another do not add up to a stroke). A row
    // inked in a column beside x counts: a thin bar scanned at a tilt and turned level steps sideways.
    std::vector<char> strokeRows;
    auto longestColumnRun = [&](int x, int top, int bottom, int bridge, int piece) {
        strokeRows.assign(std::size_t(std::max(bottom - top, 0)), 0);
        for (int column = std::max(x - 1, 0); column <= std::min(x + 1, pageWidth - 1); ++column)
            for (int y = top; y < bottom;) {
                int start = 0, end = 0;
                const int white = runs.FindRunInColumn(column, y, start, end);
                if (end <= y)
                    break;
                if (white == 0)
                    std::fill(strokeRows.begin() + (std::max(start, top) - top),
                              strokeRows.begin() + (std::min(end, bottom) - top), 1);
                y = end;
            }
        int longest = 0, lastStart = -1, lastEnd = -1;
        for (int y = 0; y < bottom - top;) {
            const char ink = strokeRows[std::size_t(y)];
            int end = y;
            while (end < bottom - top && strokeRows[std::size_t(end)] == ink)
                ++end;
            if (ink) {
                longest = std::max(longest, end - y);
                if (lastStart >= 0 && y - lastEnd < bridge && lastEnd - lastStart >= piece &&
                    end - y >= piece)
                    longest = std::max(longest, end - lastStart);
                lastStart = y;
                lastEnd = end;
            }
            y = end;
        }
        return longest;
    };

    const int count = block->ValidCount();
    // Left ends: a bar standing at the stave's start, reaching above or below it.
    for (int i = 0; i < count; ++i) {
        block->currentIndex = i;
        TStaveRecord& r = block->records[i];
        r.systemFlags = r.rightEndFlags = r.barlineFlags = 0;
        const int d = r.lineDistance;
        const TStaveSlice& s0 = r.slices[0];
        SystemBox a = project(s0.x - d, topLine(s0) - 2 * d, s0.x + d, lineY(s0, 3));
        if (a.valid) {
            if (2 * a.maximum < 5 * d) {
                r.left = lastBelow(a, std::max<int>(u, 2));
            } else {
                r.systemFlags = a.maximum > 4 * d ? kStaveLeftBarline | kStaveJoinedAbove : kStaveLeftBarline;
                setLeft(r, lastAtLeast(a, (5 * d + 1) / 2) - u);
            }
        }
        SystemBox b = project(r.left - d, lineY(s0, 1), r.left + d, bottomLine(s0) + 2 * d);
        if (b.valid && b.maximum > 4 * d) {
            if (r.systemFlags == 0)
                setLeft(r, lastAtLeast(b, 4 * d) - u);
            r.systemFlags |= kStaveJoinedBelow;
        }
    }
    if (count > 0) {
        block->records[0].systemFlags &= ~kStaveJoinedAbove;
        block->records[count - 1].systemFlags &= ~kStaveJoinedBelow;
    }

    // Joining neighbours at their left ends. A stave whose lines a blur wiped at its start has its start
    // found too far in, and so has its neighbour's: the bar joining them may stand as far out as the
    // page's first stave start.
    int pageLeft = pageWidth;
    for (int i = 0; i < count; ++i)
        pageLeft = std::min<int>(pageLeft, block->records[i].left);
    int joined = 0;
    int previousBar = 0, barBefore = 0;
    for (int i = 0; i + 1 < count; ++i) {
        TStaveRecord& up = block->records[i];
        TStaveRecord& lo = block->records[i + 1];
        const int D = std::max(up.lineDistance, lo.lineDistance);
        const int upBottom = bottomLine(up.slices[0]), loTop = topLine(lo.slices[0]);
        const int g = std::max(0, loTop - upBottom - 2 * D);
        const int boxRight = std::min(pageWidth, std::max(up.left, lo.left) + 2 * D);
        if (boxRight - std::max<int>(u, pageLeft - 2 * D) >= pageWidth) {
            Ask("Get systems: Not enough memory.", "ERROR", MB_OK | MB_ICONSTOP);
            return 0;
        }
        // A bar at the staves' start lies 2D into the box: close staves (a small g) must not push it out.
        const int far = std::max(4 * g, 2 * D + 2 * u);
        SystemBox box;
        int bar = 0;
        bool stroke = false;
        // The last column at least 3g/4. A column's count may add up marks that lie above one another (a
        // bracket's hook over a chord name): the bar is the last such column that is one stroke through
        // most of the gap.
        const auto findBar = [&](int from) {
            const int boxLeft = std::max<int>(u, from - 2 * D);
            box = project(boxLeft, upBottom + g / 4, boxRight, loTop - g / 4);
            bar = box.rect.left - 1 - u;
            stroke = false;
            const int boxHeight = box.rect.bottom - box.rect.top;
            // The box is g/2 + 2D high: staves more than ten spaces apart (room made for a hairpin or words
            // between them) leave it lower than 3g/4, which no bar could then reach.
            const int reach = std::min(3 * g / 4, 3 * boxHeight / 4);
            // Past where a bar may stand, staves that nearly touch have their clefs' tails reach across
            // most of the gap: the search starts no farther in.
            const int start = std::min<int>(box.rect.right, box.rect.left + far + u) - 1;
            // The stroke is traced through the whole gap, as a bar runs on into both staves: a white speck
            // near the box's edge leaves a piece inside it shorter than a quarter of the box.
            for (int x = box.valid ? start : -1; x >= box.rect.left && !stroke; --x)
                if (profile[x - box.rect.left] >= reach &&
                    4 * longestColumnRun(x, upBottom, loTop, D / 2, boxHeight / 4) > 3 * boxHeight) {
                    bar = x - u;
                    stroke = true;
                }
        };
        findBar(std::min(up.left, lo.left));
        if (!stroke && pageLeft < std::min(up.left, lo.left) - 2 * D)
            findBar(pageLeft);
        if (!box.valid || box.maximum <= g / 2 + g / 8 || !stroke || bar - box.rect.left < u ||
            bar - box.rect.left >= far) {
            up.systemFlags &= ~kStaveJoinedBelow;
            lo.systemFlags &= ~kStaveJoinedAbove;
            joined = 0;
            continue;
        }
        ++joined;
        if (up.left < bar - 2 * u && lo.left < bar - 2 * u) {
            const int moved = lastAtLeast(box, g - g / 8) - u;
            if (moved > box.rect.left + 2 * u)
                bar = moved;
        }
        if (std::min(up.left, lo.left) > bar + 2 * u) {
            const int moved = lastAtLeast(box, g / 2) - u;
            if (moved < box.rect.right - 2 * u)
                bar = moved;
        }
        if (up.left > bar + (g + 4) / 8 || lo.left > bar + (g + 4) / 8) {
            up.endAlignFlags |= 8;
            lo.endAlignFlags |= 4;
        }
        setLeft(up, bar);
        setLeft(lo, bar);
        const int tolerance = std::max(4, 2 * u);
        if (joined >= 3 && i > 0 && std::abs(bar - previousBar) > tolerance &&
            (joined < 4 || std::abs(bar - barBefore) > tolerance)) {
            TStaveRecord& above = block->records[i - 1];
            if (above.left >= bar - 2 * u) {
                setLeft(above, bar);
                above.endAlignFlags = 4;
            }
        }
        barBefore = previousBar;
        previousBar = bar;
        up.systemFlags |= kStaveJoinedBelow;
        lo.systemFlags |= kStaveJoinedAbove;
        // Each stave's own start on the band it spans.
        const int du = up.lineDistance;
        SystemBox ub = project(bar - du / 2, lineY(up.slices[0], 2), bar + du / 2 + 1, upBottom + 2 * du);
        const int candidate = ub.valid ? lastAtLeast(ub, 3 * du) - u : bar;
        if (ub.valid && std::abs(candidate - up.left) <= 2 * u)
            setLeft(up, candidate);
        const int dl = lo.lineDistance;
        SystemBox lb =
            project(candidate - dl / 2, loTop - 2 * dl, candidate + dl / 2 + 1, lineY(lo.slices[0], 2));
        const int lower = lb.valid ? lastAtLeast(lb, 3 * dl) - u : bar;
        if (lb.valid && std::abs(lower - lo.left) <= 2 * u)
            setLeft(lo, lower);
    }

    // A page turned level loses a corner: the top or bottom system may have lost the bar at its start
    // with it. Neighbours that no bar joins at their start are still one system where bars cross the
    // whole gap between them at several places along it; one such stroke may be a stem. Tablature
    // staves are left out: the tablature stage reads a stave of notes and its tablature as the bars at
    // their start joined them. Only two systems whose staves together make no more than the page's
    // largest system joined at its start are one: between two whole systems of large staves, stems of
    // ledgered notes and slurs cross the gap too.
    std::vector<int> systemOf(std::size_t(std::max(count, 1)), 0), staves;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || !(block->records[i - 1].systemFlags & kStaveJoinedBelow))
            staves.push_back(0);
        ++staves.back();
        systemOf[std::size_t(i)] = int(staves.size()) - 1;
    }
    const int largest = staves.empty() ? 0 : *std::max_element(staves.begin(), staves.end());
    for (int i = 0; i + 1 < count && largest > 1; ++i) {
        TStaveRecord& up = block->records[i];
        TStaveRecord& lo = block->records[i + 1];
        const int above = systemOf[std::size_t(i)], below = systemOf[std::size_t(i + 1)];
        if ((up.systemFlags & kStaveJoinedBelow) || (lo.systemFlags & kStaveJoinedAbove) ||
            IsTablatureStave(up) || IsTablatureStave(lo) ||
            staves[std::size_t(above)] + staves[std::size_t(below)] > largest)
            continue;
        const int D = std::max(up.lineDistance, lo.lineDistance);
        const int gapTop = bottomLine(up.slices[0]), gapBottom = topLine(lo.slices[0]);
        const int height = gapBottom - gapTop;
        if (height <= D)
            continue;
        const SystemBox gap =
            project(std::max(up.left, lo.left), gapTop, std::min(up.right, lo.right), gapBottom);
        if (!gap.valid || 4 * gap.maximum < 3 * height)
            continue;
        int bars = 0, lastBar = -2 * D;
        for (int x = gap.rect.left; x < gap.rect.right && bars < kLeastCrossingBars; ++x)
            if (4 * profile[x - gap.rect.left] >= 3 * height && x - lastBar > D &&
                4 * longestColumnRun(x, gapTop, gapBottom, D / 2, height / 4) > 3 * height) {
                ++bars;
                lastBar = x;
            }
        if (bars < kLeastCrossingBars)
            continue;
        up.systemFlags |= kStaveJoinedBelow;
        lo.systemFlags |= kStaveJoinedAbove;
        staves[std::size_t(above)] += staves[std::size_t(below)];
        for (int j = i + 1; j < count && systemOf[std::size_t(j)] == below; ++j)
            systemOf[std::size_t(j)] = above;
    }

    // Right ends.
    std::vector<bool> barBeyond(std::size_t(std::max(count, 1)), false);
    for (int i = 0; i + 1 < count; ++i) {
        TStaveRecord& up = block->records[i];
        TStaveRecord& lo = block->records[i + 1];
        const TStaveSlice& us = up.LastSlice();
        const TStaveSlice& ls = lo.LastSlice();
        const int D = std::max(up.lineDistance, lo.lineDistance);
        const int du = up.lineDistance, dl = lo.lineDistance;
        int right = std::min(pageWidth, std::max(up.right, lo.right) + D / 2);
        for (const TStaveRecord* r : {&up, &lo})
            if (r->endStructureX != 0)
                right = std::min(right, (r->endStructureX + r->linesEndX + 1) / 2);
        const int gapTop = bottomLine(us), gapBottom = topLine(ls);
        const int gapHeight = gapBottom - gapTop;
        auto tryBox = [&](int left, bool first, SystemBox& gap, int& threshold) {
            SystemBox b1 = project(left, lineY(us, 3), right, lineY(us, 3) + 3 * du);
            SystemBox b2 = project(left, lineY(ls, 1) - 3 * dl, right, lineY(ls, 1));
            gap = project(left, gapTop, right, gapBottom);
            const bool pass1 = b1.valid && 2 * b1.maximum > b1.rect.bottom - b1.rect.top;
            const bool pass2 = b2.valid && 2 * b2.maximum > b2.rect.bottom - b2.rect.top;
            if (first)
                threshold = m_dpi < 193 ? gapHeight / 2 : gapHeight / 2 + gapHeight / 16;
            else
                threshold = m_dpi < 193 ? gapHeight / 2 : 3 * gapHeight / 4;
            return pass1 && pass2 && gap.valid && gap.maximum > threshold;
        };
        const int left0 = std::max(0, std::min(up.right, lo.right) - 4 * D);
        SystemBox gap;
        int threshold = 0;
        bool first = true;
        if (gapHeight <= 0)
            continue;
        if (!tryBox(left0, true, gap, threshold)) {
            first = false;
            if (!tryBox(std::max(0, left0 - 8 * D), false, gap, threshold))
                continue;
        }
        // Re-project the gap (the scratch holds the last box projected).
        gap = project(gap.rect.left, gap.rect.top, gap.rect.right, gap.rect.bottom);
        if (!gap.valid)
            continue;
        const int bar = lastAtLeast(gap, (3 * threshold + 3) / 4);
        if (bar < gap.rect.left)
            continue;
        auto value = [&](int x) {
            return x >= gap.rect.left && x < gap.rect.right ? profile[x - gap.rect.left] : 0;
        };
        int barLeft = bar, barRight = bar + 1;
        if (!first) {
            while (barRight < gap.rect.right && value(barRight) >= dl)
                ++barRight;
            while (barLeft > gap.rect.left && value(barLeft - 1) >= 2 * dl)
                --barLeft;
        } else {
            while (barRight < gap.rect.right && value(barRight) >= dl)
                ++barRight;
            const int level = std::max(2 * dl, gap.maximum - (gap.maximum - gap.minimum) / 3);
            while (barLeft - 1 > gap.rect.left && !(value(barLeft - 1) < level && value(barLeft - 2) < level))
                --barLeft;
        }
        const bool joinedLeft = (up.systemFlags & kStaveJoinedBelow) && (lo.systemFlags & kStaveJoinedAbove);
        if (!joinedLeft || barRight - barLeft >= u + dl)
            continue;
        if (first && lo.right - barRight >= u && lo.right - barRight <= dl + u)
            lo.right = lo.LastSlice().x = barRight;
        if (barRight > up.right)
            barBeyond[std::size_t(i)] = true;
        if (barRight > lo.right)
            barBeyond[std::size_t(i + 1)] = true;
        int positive = 0;
        for (TStaveRecord* r : {&up, &lo}) {
            TStaveSlice at;
            at.x = barLeft;
            GetStaveSliceAtX(at, *r);
            TRect16 rect;
            SetRect16(rect, std::max(0, barLeft - 2 * u), topLine(at), std::min(pageWidth, barRight + 2 * u),
                      bottomLine(at) + 1);
            if (TestBraceAt(*r, rect, r->lineThickness / 8 + r->lineDistance) > 0) {
                r->rightEndFlags |= 2;
                ++positive;
            }
        }
        if (positive == 2) {
            up.rightEndFlags |= 4;
            lo.rightEndFlags |= 8;
        }
    }

    // Stretch right ends up to a bar found beyond them.
    for (int i = 0; i + 1 < count; ++i)
        for (int k : {i, i + 1}) {
            if (k == i && i != 0)
                continue;
            TStaveRecord& r = block->records[k];
            if (!barBeyond[std::size_t(k)])
                continue;
            const TStaveSlice& last = r.LastSlice();
            const int H = bottomLine(last) - topLine(last);
            const int D = std::max(block->records[i].lineDistance, block->records[i + 1].lineDistance);
            SystemBox box = project(r.right - u, topLine(last), r.right + 2 * D, bottomLine(last) + 1);
            if (!box.valid)
                continue;
            const int x = lastAtLeast(box, (7 * H + 7) / 8);
            if (x > r.right)
                r.right = r.LastSlice().x = x;
        }

    // Groups joined by system flags.
    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && (block->records[end].systemFlags & kStaveJoinedAbove))
            ++end;
        bool lacking = false, allFour = true;
        for (int k = first; k + 1 < end; ++k) {
            lacking = lacking || !(block->records[k].rightEndFlags & 2);
            allFour = allFour && (block->records[k].rightEndFlags & 4);
        }
        if (lacking)
            for (int k = first; k < end; ++k) {
                if (k + 1 < end)
                    block->records[k].rightEndFlags |= 4 | 16;
                if (k > first)
                    block->records[k].rightEndFlags |= 8 | 16;
            }
        if (end - first > 2 && allFour)
            for (int k = first; k < end; ++k)
                block->records[k].rightEndFlags |= 16;
        first = end;
    }
    if (count % 2 == 0)
        MarkStavePairs(*block);
    return 1;
}

void MarkStavePairs(TStaveBlock& block)
{
    const int count = block.ValidCount();
    if (count < 2)
        return;
    int pattern = 0;
    for (int i = 0; i + 1 < count; i += 2) {
        const TStaveRecord& up = block.records[i];
        const TStaveRecord& lo = block.records[i + 1];
        if ((up.systemFlags & (kStaveJoinedBelow | kStaveJoinedAbove)) != kStaveJoinedBelow ||
            (lo.systemFlags & (kStaveJoinedBelow | kStaveJoinedAbove)) != kStaveJoinedAbove)
            return;
        pattern += (up.rightEndFlags & 12) == 4;
        pattern += (lo.rightEndFlags & 12) == 8;
    }
    if (2 * pattern <= count)
        return;
    for (int i = 0; i + 1 < count; i += 2) {
        block.records[i].rightEndFlags |= 4;
        block.records[i + 1].rightEndFlags |= 8;
    }
}

int CPageRecognizer::TestBraceAt(const TStaveRecord& record, const TRect16& rect, int p) const
{
    const int u = m_pageUnit;
    const int ld = record.lineDistance;
    const int L = record.left, R = record.right;
    TClampedProjection& profile = Profile(2);
    if (!profile.Columns(m_runs, rect.left, rect.top, rect.right, rect.bottom) || profile.length < 1)
        return 0;
    const int X = profile.maximum, M = profile.mean;
    const int n = profile.length;
    int k = n / 2;
    for (int step = 0; step < n; ++step) {
        const int right = n / 2 + step, left = n / 2 - step;
        if (right < n && profile.counts[right] == X) {
            k = right;
            break;
        }
        if (left >= 0 && profile.counts[left] == X) {
            k = left;
            break;
        }
    }
    const int level = (X + M + 1) / 2;
    int ia = k, ib = k;
    while (ia >= 0 && profile.counts[ia] >= level)
        --ia;
    while (ib < n && profile.counts[ib] >= level)
        ++ib;
    const int a = profile.rect.left + ia, b = profile.rect.left + ib, c = (a + b + 1) / 2;
    for (int x : {a, b, c})
        if (2 * std::abs(x - R) <= 5 * u || 2 * std::abs(x - L) <= 3 * u)
            return 1;
    const int top = profile.rect.top, bottom = profile.rect.bottom;
    auto bandMin = [&](int l, int t, int r, int bt) {
        TClampedProjection& side = Profile(3);
        return side.Columns(m_runs, l, t, r, bt) ? side.minimum : 0;
    };
    auto bandMax = [&](int l, int t, int r, int bt) {
        TClampedProjection& side = Profile(3);
        return side.Columns(m_runs, l, t, r, bt) ? side.maximum : 0;
    };
    const int sl = bandMin(a + 1 - 2 * u, top + u, a + 1, bottom - u);
    const int sr = bandMin(b, top + u, b + 2 * u, bottom - u);
    const int larger = std::max(sl, sr);
    if (larger > std::max(record.lineThickness, ld) + u && std::abs(sl - sr) > (u + 1) / 2)
        return larger < ld + (ld + 2) / 4 ? -2 : -1;
    const int D = std::abs(sl - sr);
    const int m = std::max(u, std::min(sl, sr));
    if (D >= m) {
        if (std::abs(b - R) < 2 * u)
            return 2 * bandMax(a + 1 - u / 2, top, b + u / 2, bottom) > 3 * ld + 2 * p ? 1 : 0;
        if (2 * D > 3 * u && larger > ld - D / 4 - u)
            return 0;
    }
    const int middle = (top + bottom) / 2;
    for (const auto& [t, bt] : {std::pair{top, middle}, std::pair{middle, bottom}}) {
        const int l4 = bandMin(a + 1 - 4 * u, t, a + 1, bt);
        const int r4 = bandMin(b, t, b + 4 * u, bt);
        const int band = bandMax(a + 1, t, b, bt);
        if (std::abs(l4 - r4) > ld / 2 || band <= std::max(l4, r4) + ld / 2)
            return 0;
    }
    return 1;
}
