// Classic staff finder, first step: every staff line crosses the middle of the page. Bands of rows with
// horizontal ink across a window around the page's vertical centre line become candidate lines, which
// are stretched to the full length of their ink, merged when they duplicate one another and thinned to
// those at a staff's line distance.
#include "recognition/driver/PageRecognizer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

int lengthOf(const TLongRun& run)
{
    return run.w[kRunRightX] - run.w[kRunLeftX];
}

// Record 0 is a header and candidates start at record 1. In a finished list the count word is the
// index after the last candidate, so three candidates give 4 and loops run from 1 to count - 1.
// The clamp holds those loops to kLongRunRecords records whatever the word contains.
int countWord(const TLongRunList& list)
{
    return std::clamp<int>(list[0].w[kRunsCount], 0, kLongRunRecords);
}

void updateMeanLength(TLongRunList& list)
{
    const int count = countWord(list);
    // An empty list leaves here, which also avoids a division by zero; the mean word then keeps
    // its earlier value.
    if (count < 1)
        return;
    int sum = 0;
    for (int k = 1; k < count; ++k)
        sum += lengthOf(list[std::size_t(k)]);
    list[0].w[kRunsMeanLength] = std::int16_t(sum / count);
}

} // namespace

// Walks down the page and lets ScanLineBand turn each promising band into at most one record, so
// candidates end up in top to bottom order. The later steps subtract neighbouring records and
// depend on that order. Returns 0 when nothing was found, -1 with a cleared list on overflow, and
// otherwise the number of candidates plus one.
int CPageRecognizer::CollectLongRuns(TLongRunList& list)
{
    list = TLongRunList();
    const int w = m_info.width, h = m_info.height, u = m_pageUnit, s6 = m_dpiSixth;
    const int W = 2 * s6;
    // The central window is 2 * W wide around m_finderMiddle. ScanLineBand also looks at a flank
    // of width W on either side, so a row is judged over 4 * W columns.
    const int x0 = m_finderMiddle - W;
    int y = 4 * u;
    // Rows inked over more than three quarters of the width at the very top are passed over as a
    // block, but no further than s6 + 2 * u, so a page that stays dark still gets scanned.
    while (y < s6 + 2 * u && y < h && RowInk(y) > 3 * w / 4)
        ++y;
    while (y < h - u) {
        const int ink = RowInk(y);
        // A row with less than s6 of ink is not worth a band scan. Near the bottom, nearly full
        // rows are skipped as well, matching the treatment of the top edge.
        if (ink < s6 || (y >= h - 2 * u - s6 && ink > 3 * w / 4)) {
            ++y;
            continue;
        }
        // The capacity is one below the record count, which leaves room for the increment after
        // the loop: the highest index created is kLongRunRecords - 2, and the finished count word
        // is at most kLongRunRecords - 1.
        const int consumed = ScanLineBand(y, list.data(), kLongRunRecords - 1, W, x0);
        if (consumed < 0) {
            list = TLongRunList();
            return -1;
        }
        // The extra 1 guarantees progress when the band consumed no row, and otherwise steps over
        // the row that ended the band or the one after its last allowed row.
        y += consumed + 1;
    }
    // During the scan the word is the index of the last record; from here on it is one past it. A
    // right end of 0 in record 1 means no candidate was created, and the word stays 0.
    if (list[1].w[kRunRightX] != 0)
        ++list[0].w[kRunsCount];
    list[0].w[kRunsCountCopy] = list[0].w[kRunsCount];
    updateMeanLength(list);
    return list[0].w[kRunsCount];
}

// The candidate count word counts the records created so far; creating record `capacity` overflows.
int CPageRecognizer::ScanLineBand(int startRow, TLongRun* list, int capacity, int W, int x0)
{
    const int h = m_info.height, u = m_pageUnit;
    // The band height is limited so that a solid black area becomes several bands and not one
    // endless line. With m_dpiSixth at 50, a band covers at most 7 rows.
    const int lastRow = std::min(startRow + m_dpiSixth / 8, h - 1);
    TLongRun* run = nullptr;
    bool offCentre = false;
    int consumed = 0;
    for (int y = startRow; y <= lastRow; ++y) {
        const std::uint16_t* record = m_runs.GetRowRecord(y);
        if (!record)
            break;
        const int a = CountInkInSpan(x0, x0 + 2 * W, record);
        const int c = CountInkInSpan(x0 - W, x0, record);
        const int b = CountInkInSpan(x0 + 2 * W, x0 + 3 * W, record);
        const int t = a + b + c;
        // More than half of the ink lies outside the central window. The flag stays set for the
        // rest of the band, so later rows with a weak centre no longer end it.
        if (t > W && t > 2 * a)
            offCentre = true;
        // The length credited to the row: the central ink when it fills over half of the window,
        // or half of the ink over all 4 * W columns for an off-centre band. A row with neither
        // ends the band.
        int effective;
        if (a > W)
            effective = a;
        else if (offCentre)
            effective = t / 2;
        else
            break;
        ++consumed;
        // The provisional ends are not where the ink lies but a span of the credited length
        // centred in the window. With W = 100 and effective = 150 they are x0 + 25 and x0 + 175.
        // The probes below replace them with real ends where they find longer ink.
        const int left = x0 + (2 * W - effective) / 2;
        const int right = x0 + 2 * W - (2 * W - effective) / 2;
        if (!run) {
            const int index = list[0].w[kRunsCount] + 1;
            if (index >= capacity) {
                std::fill(list, list + capacity, TLongRun());
                return -1;
            }
            list[0].w[kRunsCount] = std::int16_t(index);
            run = &list[index];
            *run = TLongRun();
            run->w[kRunLeftX] = run->w[kRunCentreLeft] = std::int16_t(left);
            run->w[kRunRightX] = run->w[kRunCentreRight] = std::int16_t(right);
            // The first row sets both middle rows. A later row with more ink moves only
            // kRunMiddleY, so kRunSecondMiddleY keeps the row where the band began.
            run->w[kRunLeftY] = run->w[kRunRightY] = run->w[kRunMiddleY] = run->w[kRunSecondMiddleY] =
                std::int16_t(y);
        } else if (effective > run->w[kRunCentreRight] - run->w[kRunCentreLeft]) {
            run->w[kRunLeftX] = run->w[kRunCentreLeft] = std::int16_t(left);
            run->w[kRunRightX] = run->w[kRunCentreRight] = std::int16_t(right);
            run->w[kRunLeftY] = run->w[kRunRightY] = run->w[kRunMiddleY] = std::int16_t(y);
        }
    }
    if (!run)
        return consumed;
    // Three probes on each side, at growing distances from the window, give a broken line more
    // than one chance to be hit. Probing stops once a run of at least W is found.
    const int probesLeft[3] = {x0 - u, x0 - W / 4, x0 - W / 2};
    const int probesRight[3] = {x0 + 2 * W + u, x0 + 2 * W + W / 4, x0 + 2 * W + W / 2};
    const int stretchEnd = std::min(run->w[kRunMiddleY] + u, h - 1);
    for (int y = startRow; y <= stretchEnd; ++y) {
        for (const int* probes : {probesLeft, probesRight}) {
            int bestLength = 0, bestEnd = 0;
            for (int k = 0; k < 3; ++k) {
                int end = 0;
                const int length = FindBridgedRunAt(y, probes[k], end);
                if (length > bestLength) {
                    bestLength = length;
                    bestEnd = end;
                }
                if (bestLength >= W)
                    break;
            }
            // Only bridged runs longer than W may move an end. Such a run can reach across the
            // whole window, so a hit on one side is allowed to move both ends, and ends only ever
            // move outward.
            if (bestLength <= W)
                continue;
            const int start = bestEnd - bestLength;
            if (start < run->w[kRunLeftX]) {
                run->w[kRunLeftX] = std::int16_t(start);
                run->w[kRunLeftY] = std::int16_t(y);
            }
            if (bestEnd > run->w[kRunRightX]) {
                run->w[kRunRightX] = std::int16_t(bestEnd);
                run->w[kRunRightY] = std::int16_t(y);
            }
        }
    }
    // The product is positive only when both ends lie on the same side of the middle rows, so a
    // tilted line keeps its middle. With u = 4, both middles at 100 and ends at 103 and 102, the
    // product 6 moves the middle to 102; ends at 103 and 97 give -9 and change nothing.
    if ((run->w[kRunLeftY] - run->w[kRunMiddleY]) * (run->w[kRunRightY] - run->w[kRunSecondMiddleY]) >= u)
        run->w[kRunMiddleY] = run->w[kRunSecondMiddleY] =
            std::int16_t((run->w[kRunLeftY] + run->w[kRunRightY]) / 2);
    return consumed;
}

// Returns 0 with endX = 0 unless x lies on ink. Callers recover the start as endX minus the
// returned length.
int CPageRecognizer::FindRunLengthAt(int y, int x, int& endX) const
{
    endX = 0;
    int start = 0, end = 0;
    if (m_runs.FindRunInRow(x, y, start, end) != 0)
        return 0;
    endX = end;
    return end - start;
}

// Measures the ink run through x while tolerating small breaks. The returned length includes the
// bridged gaps, so endX minus the length is the start of the whole span. Returns 0 when x is off
// the page or lies in a gap that cannot be bridged.
int CPageRecognizer::FindBridgedRunAt(int y, int x, int& endX) const
{
    endX = 0;
    const int w = m_info.width, dpi = m_dpi;
    const std::uint16_t* record = m_runs.GetRowRecord(y);
    if (!record || x < 0 || x >= w)
        return 0;
    struct Run
    {
        int start = 0, end = 0;
        bool black = false;
        int length() const { return end - start; }
    };
    // White runs also get their start and end here, which the gap lengths below rely on. A
    // position off the page gives an empty run that is not black, so a chain of runs stops at the
    // page edge.
    const auto runAt = [&](int p) {
        Run r;
        if (p < 0 || p >= w)
            return r;
        r.black = FindRunInLine(p, r.start, r.end, record, w) == 0;
        return r;
    };
    const Run here = runAt(x);
    if (!here.black) {
        // A short gap between two runs each at least twice as long as the gap.
        const int gap = here.length();
        // A gap touching either page edge has ink on one side at most and cannot be bridged.
        if (gap >= dpi / 32 || here.start <= 0 || here.end >= w)
            return 0;
        const Run before = runAt(here.start - 1), after = runAt(here.end);
        if (!before.black || !after.black || before.length() < 2 * gap || after.length() < 2 * gap)
            return 0;
        endX = after.end;
        return after.end - before.start;
    }
    // A run this long counts by itself, without looking for neighbours.
    if (here.length() > dpi / 8) {
        endX = here.end;
        return here.length();
    }
    int spanStart = here.start, spanEnd = here.end, gaps = 0, ink = here.length();
    // Backward: the previous run, then the one before it.
    if (here.start > 0) {
        const Run white = runAt(here.start - 1);
        const Run previous = white.start > 0 ? runAt(white.start - 1) : Run();
        const int gap = white.length();
        // A gap must be small for the resolution and also less than twice each run beside it, so
        // specks cannot carry a span over wide white space. The second run back is considered only
        // after the first was joined.
        if (previous.black && gap < dpi / 16 && gap < 2 * here.length() && gap < 2 * previous.length()) {
            spanStart = previous.start;
            gaps += gap;
            ink += previous.length();
            const Run white2 = previous.start > 0 ? runAt(previous.start - 1) : Run();
            const Run earlier = white2.start > 0 ? runAt(white2.start - 1) : Run();
            const int gap2 = white2.length();
            if (earlier.black && earlier.length() >= dpi / 16 && gap2 < dpi / 16 &&
                gap2 < 2 * earlier.length()) {
                spanStart = earlier.start;
                gaps += gap2;
                ink += earlier.length();
            }
        }
    }
    // Forward: the next run, then the one after it.
    if (here.end < w) {
        const Run white = runAt(here.end);
        const Run next = white.end < w ? runAt(white.end) : Run();
        const int gap = white.length();
        if (next.black && gap < dpi / 32 && gap < 2 * here.length() && gap < 2 * next.length()) {
            spanEnd = next.end;
            gaps += gap;
            ink += next.length();
            const Run white2 = next.end < w ? runAt(next.end) : Run();
            const Run later = white2.end < w ? runAt(white2.end) : Run();
            const int gap2 = white2.length();
            if (later.black && later.length() >= dpi / 16 && gap2 < dpi / 16 && gap2 < 2 * next.length() &&
                gap2 < 2 * later.length()) {
                spanEnd = later.end;
                gaps += gap2;
                ink += later.length();
            }
        }
    }
    // The joined span stands only if it holds more ink than gaps. At 300 dpi, runs of 10, 10 and 5
    // with gaps of 17 and 8 pass the single tests, but 25 of gaps against 25 of ink fails, and
    // only the run that was hit is returned.
    if (gaps < ink) {
        endX = spanEnd;
        return spanEnd - spanStart;
    }
    endX = here.end;
    return here.length();
}

// Pushes the ends of each candidate outward along ink in nearby rows. Bit 1 of sides selects the
// right end and bit 2 the left. Returns whether any end moved, and refreshes the mean length only
// then.
bool CPageRecognizer::ExtendLongRuns(TLongRunList& list, int sides)
{
    const int u = m_pageUnit, s6 = m_dpiSixth, dpi = m_dpi, h = m_info.height;
    const int count = countWord(list);
    bool moved = false;
    for (int k = 1; k < count; ++k) {
        TLongRun& run = list[std::size_t(k)];
        for (const int side : {1, 2}) {
            if (!(sides & side))
                continue;
            const bool right = side == 1;
            const int xWord = right ? kRunRightX : kRunLeftX, yWord = right ? kRunRightY : kRunLeftY;
            const int outward = right ? 1 : -1;
            int bestX = run.w[xWord], bestY = run.w[yWord];
            // Upward and downward searches both start from the stored end, and the one reaching
            // further outward wins. The record is written only after both, so the second is not
            // affected by the first.
            for (const int step : {-1, 1}) {
                int endX = run.w[xWord], endY = run.w[yWord];
                // Each row is probed from the end reached so far, which follows a slanted line
                // like a staircase. From 1000 on row 50, a run 990 to 1200 on row 51 moves the end
                // to 1200, and a run 1190 to 1400 on row 52 then moves it to 1400.
                for (int i = 0; i <= u; ++i) {
                    const int y = run.w[yWord] + step * i;
                    if (y < 0 || y >= h)
                        break;
                    int start = 0, end = 0, length = 0;
                    const auto probe = [&](int at) {
                        int e = 0;
                        length = FindRunLengthAt(y, at, e);
                        end = e;
                        start = e - length;
                    };
                    probe(endX);
                    if (length <= dpi / 12)
                        probe(endX + outward * (dpi / 12));
                    // The furthest probe jumps a gap of up to s6, so it asks for a run longer than
                    // s6 in return. A row that fails is skipped, but the search goes on with the
                    // next row.
                    if (length <= dpi / 12) {
                        probe(endX + outward * s6);
                        if (length <= s6)
                            continue;
                    }
                    if (right && end > endX) {
                        endX = end;
                        endY = y;
                    } else if (!right && start < endX) {
                        endX = start;
                        endY = y;
                    }
                }
                if (right ? endX > bestX : endX < bestX) {
                    bestX = endX;
                    bestY = endY;
                }
            }
            if (bestX != run.w[xWord]) {
                run.w[xWord] = std::int16_t(bestX);
                run.w[yWord] = std::int16_t(bestY);
                moved = true;
            }
        }
    }
    if (moved)
        updateMeanLength(list);
    return moved;
}

// Compacts the list in place, keeping the order. The write index never passes the read index, so
// no unread record is overwritten. A length equal to the threshold is dropped, and a list left
// without candidates has a count word of 1.
void CPageRecognizer::DropShortLongRuns(TLongRunList& list, int threshold)
{
    const int count = countWord(list);
    int kept = 0;
    for (int k = 1; k < count; ++k)
        if (lengthOf(list[std::size_t(k)]) > threshold)
            list[std::size_t(++kept)] = list[std::size_t(k)];
    for (int k = kept + 1; k < count; ++k)
        list[std::size_t(k)] = TLongRun();
    list[0].w[kRunsCount] = std::int16_t(kept + 1);
}

// Votes on the distance between neighbouring candidates longer than a quarter of the page, and
// returns about three quarters of the winning distance: 20 gives 20 - 22 / 4 = 15. Returns 0 when
// no pair qualifies.
int CPageRecognizer::EstimateLineGap(const TLongRunList& list) const
{
    const int u = m_pageUnit, dpi = m_dpi, w = m_info.width;
    const int count = countWord(list);
    struct Bin
    {
        int value, count;
    };
    std::vector<Bin> bins;
    for (int k = 1; k + 1 < count && bins.size() < 20; ++k) {
        const TLongRun& a = list[std::size_t(k)];
        const TLongRun& b = list[std::size_t(k + 1)];
        if (lengthOf(a) <= w / 4 || lengthOf(b) <= w / 4)
            continue;
        const int d = ((b.w[kRunLeftY] - a.w[kRunLeftY]) + (b.w[kRunRightY] - a.w[kRunRightY])) / 2;
        if (d <= u || d >= dpi / 8)
            continue;
        auto bin = std::find_if(bins.begin(), bins.end(),
                                [&](const Bin& bin) { return std::abs(d - bin.value) <= (u + 1) / 2; });
        if (bin != bins.end()) {
            // The bin moves halfway towards each new distance, rounding up. With u = 4, a distance
            // of 22 falls into a bin at 20 and moves it to 21.
            bin->value = (d + bin->value + 1) / 2;
            ++bin->count;
        } else {
            bins.push_back(Bin{d, 1});
        }
    }
    // Sorting by value settles ties: the choice below needs strictly more votes, so the smallest
    // of equally frequent distances wins.
    std::stable_sort(bins.begin(), bins.end(), [](const Bin& a, const Bin& b) { return a.value < b.value; });
    const Bin* best = nullptr;
    for (const Bin& bin : bins)
        if (bin.value + (bin.value + 1) / 2 > u && (!best || bin.count > best->count))
            best = &bin;
    return best ? best->value - (best->value + 2) / 4 : 0;
}

// Folds duplicates of one line into the longest of them. Each candidate is compared with the last
// one kept, so the list must still run from top to bottom.
void CPageRecognizer::MergeCloseLongRuns(TLongRunList& list)
{
    const int u = m_pageUnit, dpi = m_dpi;
    const int gap = EstimateLineGap(list);
    int fallback;
    if (dpi < 206)
        fallback = dpi / 128 + dpi / 32 + 2;
    else if (dpi < 306)
        fallback = dpi / 128 + dpi / 32;
    else if (dpi < 513)
        fallback = dpi / 128 + dpi / 32 - 4 * (dpi / 256);
    else
        fallback = dpi / 128 + dpi / 32 - 8 * (dpi / 512);
    // An estimated gap is narrowed by u, while the fallback is used as it is. The header stores
    // the value before that subtraction. At 300 dpi the fallback is 2 + 9 = 11.
    const int T = gap ? gap - u : fallback;
    list[0].w[kRunsMergeGap] = std::int16_t(gap ? gap : fallback);
    const int T1 = std::max(T - T / 4, 5);
    const int count = countWord(list);
    if (count < 2)
        return;
    int kept = 1;
    for (int n = 2; n < count; ++n) {
        const TLongRun& N = list[std::size_t(n)];
        TLongRun& K = list[std::size_t(kept)];
        int score = 0;
        for (const int word : {kRunLeftY, kRunRightY, kRunMiddleY}) {
            const int difference = N.w[word] - K.w[word];
            score += difference >= T ? 2 : difference >= T1 ? 1 : 0;
        }
        // More than 4 points need two of the three rows at T or beyond and the third at T1 or
        // beyond. With T = 11 and T1 = 9, differences of 12, 11 and 9 score 5 and stay separate
        // lines; 12, 12 and 8 score 4 and are merged.
        if (score > 4)
            list[std::size_t(++kept)] = N;
        else if (lengthOf(N) > lengthOf(K))
            K = N;
    }
    for (int k = kept + 1; k < count; ++k)
        list[std::size_t(k)] = TLongRun();
    list[0].w[kRunsCount] = std::int16_t(kept + 1);
}

// Votes on the line distance of the staves, stores it in the header with 0 for unknown, then
// removes candidates that have no neighbour within reach.
void CPageRecognizer::EstimateLineDistance(TLongRunList& list)
{
    const int u = m_pageUnit, dpi = m_dpi, s6 = m_dpiSixth;
    const int r = std::max(3, u);
    const int count = countWord(list);
    struct Bin
    {
        int value, count;
    };
    std::vector<Bin> bins;
    for (int k = 1; k + 1 < count; ++k) {
        const TLongRun& a = list[std::size_t(k)];
        const TLongRun& b = list[std::size_t(k + 1)];
        const int dl = b.w[kRunLeftY] - a.w[kRunLeftY];
        const int dr = b.w[kRunRightY] - a.w[kRunRightY];
        const int dm = b.w[kRunMiddleY] - a.w[kRunMiddleY];
        const int m = (dl + dr + dm + 1) / 3;
        // All three differences must fit the same bin, so a pair that is not parallel does not
        // strengthen an existing distance. The bin value is the mean weighted by its votes.
        auto bin = std::find_if(bins.begin(), bins.end(), [&](const Bin& bin) {
            return std::abs(dl - bin.value) <= r && std::abs(dr - bin.value) <= r &&
                   std::abs(dm - bin.value) <= r;
        });
        if (bin != bins.end()) {
            bin->value = (bin->count * bin->value + m) / (bin->count + 1);
            ++bin->count;
            continue;
        }
        // With ten bins in use, the one with the fewest votes makes room, so a few stray distances
        // cannot block a common one that appears further down the page.
        if (bins.size() == 10)
            bins.erase(std::min_element(bins.begin(), bins.end(),
                                        [](const Bin& a, const Bin& b) { return a.count < b.count; }));
        bins.push_back(Bin{m, 1});
    }
    const Bin* best = nullptr;
    const Bin* second = nullptr;
    for (const Bin& bin : bins) {
        if (!best || bin.count >= best->count) {
            second = best;
            best = &bin;
        } else if (!second || bin.count >= second->count) {
            second = &bin;
        }
    }
    // A distance needs at least five votes and must lie strictly between u and s6.
    const auto usable = [&](const Bin* bin) {
        return bin && bin->count >= 5 && bin->value > u && bin->value < s6;
    };
    // Where thinning wiped every other line of many staves, twice the distance may get the most votes:
    // a usable distance that the winner is a multiple of is the distance.
    if (usable(best))
        for (const Bin& bin : bins)
            if (usable(&bin) && bin.value < best->value &&
                (std::abs(best->value - 2 * bin.value) <= r || std::abs(best->value - 3 * bin.value) <= r)) {
                second = best;
                best = &bin;
                break;
            }
    int distance = usable(best) ? best->value : 0;
    // Where thinning left few lines beside each other, the gaps of twice and three times the distance
    // vote for it together.
    if (distance == 0) {
        int votes = 4;
        for (const Bin& twice : bins)
            for (const Bin& thrice : bins) {
                // Twice and three times the distance add up to five times it. Bins at 40 and 61
                // agree, since 120 and 122 differ by 2, and give (40 + 61 + 2) / 5 = 20. Together
                // they still need at least five votes.
                const int d = (twice.value + thrice.value + 2) / 5;
                if (std::abs(3 * twice.value - 2 * thrice.value) <= 2 * r &&
                    twice.count + thrice.count > votes && d > u && d < s6) {
                    votes = twice.count + thrice.count;
                    distance = d;
                }
            }
    }
    if (usable(second))
        list[0].w[kRunsSecondDistance] = std::int16_t(std::min(distance, second->value));
    list[0].w[kRunsLineDistance] = std::int16_t(distance);

    // A line whose neighbours a blur wiped out stands up to three distances from the next line of its
    // stave. A page of one or two staves has too few lines to vote for the distance: the smallest gap
    // between its candidates stands for it then.
    int smallestGap = 0;
    for (int k = 1; distance == 0 && k + 1 < count; ++k) {
        const int gap = list[std::size_t(k + 1)].w[kRunMiddleY] - list[std::size_t(k)].w[kRunMiddleY];
        if (gap > u && (smallestGap == 0 || gap < smallestGap))
            smallestGap = gap;
    }
    const int spacing = distance > 0 ? distance : smallestGap;
    // The reach covers three and a half spacings, so a line with two missing neighbours is still
    // connected. At 300 dpi and a distance of 20, the first term is 18 + 37 = 55 and the second
    // 70, so a gap of 60 is accepted.
    const int G = std::max(dpi / 16 + std::max(dpi / 8, distance), 3 * spacing + spacing / 2);
    const auto middle = [&](int k) { return int(list[std::size_t(k)].w[kRunMiddleY]); };
    // A line along half the page at a voted distance may be the one line a thinning left of its stave:
    // the stubs of the wiped ones tell when the staves are assembled.
    const auto lone = [&](int k) {
        return distance > 0 && 2 * lengthOf(list[std::size_t(k)]) >= int(m_info.width);
    };
    int first = 1;
    // Leading candidates too far from their successor are dropped, up to the first one that has a
    // neighbour or counts as lone.
    while (first + 1 < count && std::abs(middle(first + 1) - middle(first)) > G && !lone(first))
        ++first;
    if (first + 1 >= count) {
        // A lone candidate left at the end has no neighbour either.
        for (int k = 1; k < count; ++k)
            list[std::size_t(k)] = TLongRun();
        // Unlike the other steps, which leave 1 for an emptied list, this one sets the count word
        // to 0. The distance words already stored in the header remain.
        list[0].w[kRunsCount] = 0;
        return;
    }
    std::vector<TLongRun> kept;
    int previousKept = -1;
    for (int k = first; k < count; ++k) {
        // The look back goes to the last candidate kept, not to a dropped one. A candidate kept
        // for its next neighbour becomes that neighbour's previous one, so both stay.
        const bool nearPrevious = previousKept >= 0 && std::abs(middle(k) - middle(previousKept)) <= G;
        const bool nearNext = k + 1 < count && std::abs(middle(k + 1) - middle(k)) <= G;
        if (nearPrevious || nearNext || lone(k)) {
            kept.push_back(list[std::size_t(k)]);
            previousKept = k;
        }
    }
    for (int k = 1; k < count; ++k)
        list[std::size_t(k)] = k - 1 < int(kept.size()) ? kept[std::size_t(k - 1)] : TLongRun();
    list[0].w[kRunsCount] = std::int16_t(kept.size() + 1);
}
