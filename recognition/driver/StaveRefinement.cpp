// Classic staff finder, last step: the exported records are corrected by projections of the page around
// each stave, a dark structure ending a stave on the right is looked for, slices that do not advance
// are dropped, the page skew is measured and a system that is two systems side by side is cut.
#include "recognition/driver/PageRecognizer.h"

#include "host/QuestionSink.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

int firstLineY(const TStaveSlice& slice)
{
    return slice.lineY[0];
}
// A slice without lines gives lineY[0] here, since the index is kept from falling to -1.
int lastLineY(const TStaveSlice& slice)
{
    return slice.lineY[std::max(TStaveRecord::ValidLineCount(slice) - 1, 0)];
}

// The rows a to b stand out of the paper as a staff line does: two rows off on either side the slice
// holds less than half their ink. A beam crossing the slice aslant ramps up over many rows.
bool standsApart(const std::int16_t* projection, int rows, int a, int b)
{
    // The peak over the band sets the bar: with a peak of 40, the rows a - 2 and b + 2 must each
    // hold less than 20. The rows directly beside the band are not tested, so a line with a soft
    // edge still passes. Rows outside the projection count as paper.
    int peak = 0;
    for (int r = a; r <= b; ++r)
        peak = std::max<int>(peak, projection[r]);
    const auto low = [&](int r) { return r < 0 || r >= rows || 2 * projection[r] < peak; };
    return low(a - 2) && low(b + 2);
}

// The row within one of `row` where a staff line stands out of the paper with at least half the ink of
// `level`, or -1.
int lineRowNear(const std::int16_t* projection, int rows, int row, int level)
{
    // Of rows with equal ink the upper one wins. When `row` lies more than one row outside the
    // projection the loop never runs and best stays -1.
    int best = -1;
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, rows - 1); ++r)
        if (best < 0 || projection[r] > projection[best])
            best = r;
    return best >= 0 && 2 * projection[best] >= level && standsApart(projection, rows, best, best) ? best
                                                                                                   : -1;
}

} // namespace

// Corrects each stave in a fixed order: the rows at the first slice, the left end, the inner
// slices, the rows at the last slice, then the right end. Later boxes are laid around the rows
// just corrected, so the order matters. The search for end structures follows once all staves are
// done. If the buffer can't be allocated, the records stay as they were.
void CPageRecognizer::RefineStaveRecords(TStaveBlock& block)
{
    const int u = m_pageUnit, s6 = m_dpiSixth, w = m_info.width, h = m_info.height;
    std::vector<std::int16_t> buffer;
    try {
        // Every box here lies inside the page.
        buffer.assign(std::size_t(std::max({4 * s6, w, h})) + 16, 0);
    } catch (const std::bad_alloc&) {
        Ask("Can't allocate memory for longRuns", "MESSAGE", MB_OK | MB_ICONSTOP);
        return;
    }
    // One scratch array serves every projection below, and each call overwrites it, so a result
    // must be used before the next box is projected.
    std::int16_t* projection = buffer.data();
    // Clamping can move a box's edges, so the helpers count rows and columns from the box's own
    // top and left, not from the values asked for here.
    const auto box = [&](int l, int t, int r, int b) {
        return TRect16{std::int16_t(std::clamp(l, 0, w)), std::int16_t(std::clamp(t, 0, h)),
                       std::int16_t(std::clamp(r, 0, w)), std::int16_t(std::clamp(b, 0, h))};
    };
    const int count = block.ValidCount();
    for (int index = 0; index < count; ++index) {
        block.currentIndex = index;
        TStaveRecord& record = block.records[index];
        const int n = record.ValidSliceCount();
        // A stave skipped here still goes through the search for an end structure below.
        if (n < 1 || TStaveRecord::ValidLineCount(record.slices[0]) < 1)
            continue;
        const int d = record.lineDistance;
        int minimum = 0, maximum = 0, mean = 0;
        TStaveSlice& first = record.slices[0];
        // The box reaches only rightwards from the first slice, as the last slice's box reaches
        // only leftwards, so that both take their ink from the stave and not from the margin
        // beyond its end.
        TRect16 r = box(first.x, firstLineY(first) - 4 * u, first.x + 2 * s6, lastLineY(first) + 4 * u);
        m_runs.ProjectRows(r, minimum, maximum, mean, projection);
        RefineLineRowsAtSlice(r, maximum, d, first, projection);
        // This box also reaches 8 units to the left of the slice, so that a barline or other dense
        // column standing before the lines is seen.
        r = box(first.x - 8 * u, firstLineY(first) - 4 * u, first.x + 2 * s6, lastLineY(first) + 4 * u);
        m_runs.ProjectColumns(r, minimum, maximum, mean, projection);
        RefineLeftEnd(r, maximum, record, projection);
        for (int j = 1; j < n - 1; ++j) {
            TStaveSlice& slice = record.slices[j];
            r = box(slice.x - s6, firstLineY(slice) - 4 * u, slice.x + s6, lastLineY(slice) + 4 * u);
            m_runs.ProjectRows(r, minimum, maximum, mean, projection);
            // An inner slice keeps its rows unless its fullest row is inked over more than half
            // the box's width; in a 100 pixel box that takes at least 51. The two end slices are
            // refined without this test.
            if (maximum > (r.right - r.left) / 2)
                RefineLineRowsAtSlice(r, maximum, d, slice, projection);
        }
        // With a single slice this is the first slice again, perhaps with its x already moved by
        // RefineLeftEnd.
        TStaveSlice& last = record.LastSlice();
        r = box(last.x - 2 * s6, firstLineY(last) - 4 * u, last.x, lastLineY(last) + 4 * u);
        m_runs.ProjectRows(r, minimum, maximum, mean, projection);
        RefineLineRowsAtSlice(r, maximum, d, last, projection);
        // The box for the right end is kept close to the outer lines, where the left end's reaches
        // 4 units beyond them, so less ink from above and below the stave enters the column sums.
        const int margin = std::max(2, (u + 1) / 2);
        r = box(last.x - 2 * s6, firstLineY(last) - margin, std::min(last.x + 8 * u, w),
                lastLineY(last) + margin);
        m_runs.ProjectColumns(r, minimum, maximum, mean, projection);
        RefineRightEnd(r, maximum, record, projection);
    }
    int found = 0;
    for (int index = 0; index < count; ++index)
        found += FindEndStructure(block.records[index], projection, 0);
    // A structure found on one stave makes the others likely to have one too. Those still without
    // are searched again in a box that goes 2 * s6 further right, and with that nonzero margin
    // FindEndStructure marks them even where it finds no wide dark part.
    if (found != 0)
        for (int index = 0; index < count; ++index)
            if (block.records[index].endStructureX == 0)
                FindEndStructure(block.records[index], projection, 2 * s6);
}

// Sets the first five rows of the slice to the nearest inked bands of the projection. Each line is
// looked for one distance d below the row where the one before it settled, so a correction carries
// down the stave; only the top line starts from its stored row. A line with no band in reach keeps
// its stored row, and the search goes on from the expected one.
void CPageRecognizer::RefineLineRowsAtSlice(const TRect16& box, int maximum, int d, TStaveSlice& slice,
                                            const std::int16_t* projection) const
{
    const int u = m_pageUnit;
    const int rows = box.bottom - box.top;
    if (rows <= 0)
        return;
    // A row counts as inked when it comes within 4 units of the fullest row: with a maximum of 200
    // and u = 3, it needs more than 188.
    const int level = maximum - 4 * u;
    // The reach stays under half a distance, so the search can't arrive at the neighbouring line.
    // With d = 20 it is 9 rows either way; with d below 2 it is negative and no row is examined.
    const int reach = d / 2 - 1;
    int expected = slice.lineY[0];
    for (int i = 0; i < 5; ++i) {
        const int start = i == 0 ? slice.lineY[0] : expected;
        int settled = start;
        for (int t = 0; t <= 2 * reach; ++t) {
            // The offsets run 0, +1, -1, +2, -2 and so on, so the band nearest to the expected row
            // is met first, and the lower one on a tie.
            const int offset = t % 2 == 1 ? (t + 1) / 2 : -(t / 2);
            const int r = start + offset - box.top;
            if (r < 0 || r >= rows || projection[r] <= level)
                continue;
            int a = r, b = r;
            while (a > 0 && projection[a - 1] > level)
                --a;
            while (b + 1 < rows && projection[b + 1] > level)
                ++b;
            const int height = b - a + 1;
            // Where the scan broke a thin line into dashes, a beam ramping up across the slice farther off
            // may outweigh it: the line is taken on its own row.
            const int line = standsApart(projection, rows, a, b)
                                 ? -1
                                 : lineRowNear(projection, rows, start - box.top, level);
            if (line >= 0) {
                settled = box.top + line;
                slice.lineY[i] = settled;
            } else if (height >= 1 && height < 2 * u) {
                settled = box.top + (a + b) / 2;
                slice.lineY[i] = settled;
            }
            break;
        }
        expected = settled + d;
    }
}

// Moves the left end past a dense column that stands apart from the lines. The walk goes through
// the first columns near the maximum, then their fading ink, then the blank gap, and stops at the
// next ink. With ink 0 0 30 30 5 0 0 12 12 12, maximum 30 and u = 3, the level is 28 and the walk
// stops at column 7. Without a blank gap after the dense columns it runs off the box and the
// record stays unchanged.
void CPageRecognizer::RefineLeftEnd(const TRect16& box, int maximum, TStaveRecord& record,
                                    const std::int16_t* projection) const
{
    const int u = m_pageUnit;
    const int columns = box.right - box.left;
    const int level = maximum - (u + 1) / 2;
    int i = 0;
    while (i < columns && projection[i] < level)
        ++i;
    if (i >= columns)
        return;
    while (i < columns && projection[i] >= level)
        ++i;
    while (i < columns && projection[i] != 0)
        ++i;
    while (i < columns && projection[i] == 0)
        ++i;
    if (i >= columns - 1)
        return;
    record.left = box.left + i;
    // The first slice has to start where the record does; its rows are kept as they are.
    record.slices[0].x = record.left;
}

// Starts from the rightmost dense column, usually a barline, and asks whether blank paper
// separates it from the lines on its left. If so, the stave ends where the lines resume before the
// gap; if not, it ends at the dense column or where the ink thins out beyond it.
void CPageRecognizer::RefineRightEnd(const TRect16& box, int maximum, TStaveRecord& record,
                                     const std::int16_t* projection) const
{
    const int u = m_pageUnit;
    const int d = record.lineDistance;
    const int columns = box.right - box.left;
    const int level = maximum - u + (u + 2) / 4;
    int a = columns - 1;
    while (a >= 0 && projection[a] < level)
        --a;
    if (a < 0)
        return;
    // Four weak columns in a row mark the left side of the dense part, so a narrow dip inside a
    // double or ragged barline does not.
    int b = -1;
    for (int j = a - 1; j >= 3; --j)
        if (projection[j] < level && projection[j - 1] < level && projection[j - 2] < level &&
            projection[j - 3] < level) {
            b = j;
            break;
        }
    int c = -1;
    if (b >= 0)
        for (int j = b; j >= 0; --j)
            if (projection[j] == 0) {
                c = j;
                break;
            }
    int newRight = -1;
    if (c >= 0) {
        // Going left from the blank column, faint columns are ignored and the rest are summed
        // until they exceed 2 units. With u = 4, columns of 2 or less don't count, and one column
        // of 15, over the limit of 8, settles the end at once. If the sum never gets there, the
        // record is left alone.
        const int heavy = std::max((u + 1) / 2, 1);
        int sum = 0;
        for (int j = c; j >= 0; --j) {
            if (projection[j] > heavy)
                sum += projection[j];
            if (sum > 2 * u) {
                newRight = box.left + j;
                break;
            }
        }
    } else {
        // The first two neighbouring light columns show where the lines stop. The end is not set
        // left of the dense column a, even when such a pair lies before it.
        const int light = std::max(u, (d + 2) / 4);
        newRight = box.left + a;
        for (int j = 0; j + 1 < columns; ++j)
            if (projection[j] <= light && projection[j + 1] <= light) {
                newRight = std::max(box.left + j, box.left + a);
                break;
            }
    }
    if (newRight < 0)
        return;
    record.right = newRight;
    record.LastSlice().x = newRight;
}

// Looks for a dark area closing the stave on the right and returns 1 when it marks one. A solid
// area is measured by its columns; failing that, a ragged one is estimated from the ink of its
// rows. The margin m widens the search to the right and, when nonzero, has the stave marked in any
// case once the box has been measured.
int CPageRecognizer::FindEndStructure(TStaveRecord& record, std::int16_t* projection, int m)
{
    const int u = m_pageUnit, s6 = m_dpiSixth, w = m_info.width, h = m_info.height;
    // Old results are cleared first, so a return of 0 leaves no structure marked.
    record.reserved15 = record.reserved16 = record.endStructureX = record.linesEndX = 0;
    TStaveSlice& last = record.LastSlice();
    if (TStaveRecord::ValidLineCount(last) < 1)
        return 0;
    const int d = record.lineDistance;
    const int x = last.x;
    TRect16 box{std::int16_t(std::clamp(x - 4 * s6, 0, w)),
                std::int16_t(std::clamp(firstLineY(last) - 2 * d, 0, h)), std::int16_t(std::clamp(x, 0, w)),
                std::int16_t(std::clamp(lastLineY(last) + 2 * d, 0, h))};
    if (IsRect16Empty(box))
        return 0;
    int minimum = 0, maximum = 0, mean = 0;
    m_runs.ProjectRows(box, minimum, maximum, mean, projection);
    // When the rows are almost wholly black, the structure may reach farther left than the box,
    // which is then widened by 4 * s6, at most twice and not past the page's edge.
    for (int moves = 0; moves < 2 && mean >= (box.right - box.left) - (d + 1) / 2 && box.left > 0; ++moves) {
        box.left = std::int16_t(std::max(box.left - 4 * s6, 0));
        m_runs.ProjectRows(box, minimum, maximum, mean, projection);
    }
    box.right = std::int16_t(std::clamp(x + m, int(box.left) + 1, w));
    if (IsRect16Empty(box))
        return 0;
    const int height = box.bottom - box.top;
    const int columns = box.right - box.left;
    m_runs.ProjectColumns(box, minimum, maximum, mean, projection);
    const int need = std::min(3, (u + 1) / 2);
    int c = box.left - 1;
    // Going from right to left, columns that are not black over their full height are counted, and
    // the one that reaches `need` gives c. The count isn't reset by black columns between them:
    // with u = 4 the second such column is taken, so one flawed column doesn't end the structure.
    // If too few exist, c stays just left of the box.
    for (int i = columns - 1, passed = 0; i >= 0; --i)
        if (projection[i] < height - 1 && ++passed >= need) {
            c = box.left + i;
            break;
        }
    // Only a dark part wider than two line distances counts; a barline is narrower.
    if (box.right - c > 2 * d) {
        record.endStructureX = c;
        int linesEnd;
        if (c < box.left) {
            linesEnd = c + 1;
        } else {
            int p = c - box.left;
            const auto rightMost = [&](int q) {
                int largest = 0;
                for (int k = q + 1; k <= q + 3 && k < columns; ++k)
                    largest = std::max<int>(largest, projection[k]);
                return largest;
            };
            // Left of the structure its edge may fade out over several columns. The walk goes on
            // while a column holds no more ink than the fullest of the three to its right, and
            // stops where the ink rises again.
            while (p >= 0 && projection[p] <= rightMost(p))
                --p;
            linesEnd = box.left + p + 1;
        }
        record.linesEndX = record.right = last.x = linesEnd;
        return 1;
    }
    // Here the stave is marked without a structure of its own, and its right end stays where it
    // was.
    if (m != 0) {
        record.endStructureX = box.right;
        record.linesEndX = record.right;
        return 1;
    }
    int mean1 = 0;
    m_runs.ProjectRows(box, minimum, maximum, mean1, projection);
    if (minimum <= 2 * d && mean1 <= 4 * d)
        return 0;
    // The mean ink of a row serves as a first guess of the structure's width. That many columns at
    // the right are measured again, and the box is extended left by what they fall short, less one
    // distance.
    TRect16 part = box;
    part.left = std::int16_t(std::clamp(box.right - mean1, 0, box.right - 1));
    int mean2 = 0;
    m_runs.ProjectRows(part, minimum, maximum, mean2, projection);
    TRect16 third = part;
    third.left = std::int16_t(std::max(0, part.left - std::max(0, mean1 - (mean2 + d))));
    third.right = std::int16_t(box.right - d);
    if (IsRect16Empty(third))
        return 0;
    int mean3 = 0, min3 = 0, max3 = 0;
    m_runs.ProjectRows(third, min3, max3, mean3, projection);
    const int width3 = third.right - third.left;
    // The narrowed box must be about seven eighths black: at a width of 80 the mean has to exceed
    // 70.
    if (mean3 <= width3 - (width3 + 4) / 8)
        return 0;
    // Both edges are measured back from the box's right side, one from the leaner rows and one
    // from the fuller. With third.right = 1000, min3 = 60, mean3 = 74 and max3 = 80, the structure
    // starts at 933 and the lines end at 923. The stave is then drawn back two more distances, but
    // not past its left end.
    record.endStructureX = third.right - (min3 + mean3 + 1) / 2;
    record.linesEndX = third.right - (max3 + mean3 + 1) / 2;
    record.right = last.x = std::max(record.left, std::min(record.linesEndX - 2 * d, record.right));
    return 1;
}

// Moving the end slices can carry them past inner ones, while GetStaveSliceAtX searches the slices
// in rising order of x. Each slice is compared with the last one kept and dropped unless it lies
// farther right: 10, 50, 50, 40, 90 becomes 10, 50, 90.
void CPageRecognizer::DropBackwardSlices(TStaveBlock& block)
{
    for (int index = 0; index < block.ValidCount(); ++index) {
        TStaveRecord& record = block.records[index];
        int n = record.ValidSliceCount();
        for (int j = 1; j < n;) {
            if (record.slices[j].x > record.slices[j - 1].x) {
                ++j;
                continue;
            }
            // j stays in place after a removal, because the next slice has moved into its slot and
            // must be tested too.
            std::copy(record.slices + j + 1, record.slices + n, record.slices + j);
            record.slices[--n] = TStaveSlice();
        }
        record.sliceCount = n;
        if (n > 0)
            record.right = record.slices[n - 1].x;
    }
}

// Lets the staves vote on whether the page falls or rises to the right, then averages the slope of
// those that agree. The drift stored in each record here is read again by the second loop.
int CPageRecognizer::MeasurePageSkew(TStaveBlock& block) const
{
    const int s6 = m_dpiSixth;
    int strongDown = 0, down = 0, strongUp = 0, up = 0, level = 0;
    const int count = block.ValidCount();
    for (int index = 0; index < count; ++index) {
        TStaveRecord& record = block.records[index];
        // A stave no wider than 16 * s6 gets a drift of 0 and so votes for a level page.
        record.drift = record.right - record.left > 16 * s6 && record.ValidSliceCount() > 0
                           ? record.LastSlice().lineY[0] - record.slices[0].lineY[0]
                           : 0;
        const int drift = record.drift;
        if (drift > 40)
            ++strongDown;
        else if (drift >= 16)
            ++down;
        else if (drift < -40)
            ++strongUp;
        else if (drift <= -16)
            ++up;
        else
            ++level;
    }
    // D and D2 count the staves that speak against a rising and a falling page. A direction needs
    // one vote with none against, four with one against, or seven with two: five rising staves and
    // one level one give -1.
    const int D = level + down + strongDown, U = strongUp + up;
    const int D2 = level + up + strongUp, U2 = strongDown + down;
    int direction = 0;
    if (D == 0 && U >= 1)
        direction = -1;
    else if (D2 == 0 && U2 >= 1)
        direction = 1;
    else if (D < 2 && U > 3)
        direction = -1;
    else if (D <= 2 && U >= 7)
        direction = -1;
    else if (D2 < 2 && U2 > 3)
        direction = 1;
    else if (D2 < 3 && U2 > 6)
        direction = 1;
    int skew = 0;
    if (direction != 0) {
        int sum = 0, n = 0;
        for (int index = 0; index < count; ++index) {
            const TStaveRecord& record = block.records[index];
            const int drift = record.drift;
            if (direction > 0 ? drift < 16 : drift > -16)
                continue;
            // Half the drift is added to round the quotient: a width of 2000 with a drift of -30
            // gives 2015 / -30 = -67. The test above leaves no drift between -16 and 16, so the
            // divisor is not zero.
            sum += (record.right - record.left + std::abs(drift >> 1)) / drift;
            ++n;
        }
        if (n > 0)
            skew = direction > 0 ? (sum + n / 2) / n : (sum - n / 2) / n;
    }
    block.pageSkew = skew;
    return skew;
}

// Looks in each group of joined staves for a wide vertical gap and cuts the first group that has
// one into two. It returns 0 only when the buffer can't be allocated; 1 does not tell whether a
// cut was made.
int CPageRecognizer::SplitSideBySideSystems(TStaveBlock& block)
{
    const int u = m_pageUnit, s6 = m_dpiSixth, w = m_info.width, h = m_info.height;
    std::vector<std::int16_t> buffer;
    try {
        buffer.assign(std::size_t(std::max({10000, w, h})) + 16, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::int16_t* projection = buffer.data();
    const int count = block.ValidCount();
    const int windowWidth = 4 * s6;
    if (windowWidth <= 0)
        return 1;
    for (int g0 = 0; g0 < count;) {
        int g1 = g0 + 1;
        while (g1 < count && (block.records[g1 - 1].systemFlags & kStaveJoinedBelow))
            ++g1;
        const int size = g1 - g0;
        const TStaveRecord& firstRecord = block.records[g0];
        const TStaveRecord& lastRecord = block.records[g1 - 1];
        const int xl = std::max(firstRecord.left, lastRecord.left);
        const int xr = std::min(firstRecord.right, lastRecord.right);
        int top = 32767, bottom = -32768;
        for (int j = 0; j < firstRecord.ValidSliceCount(); ++j)
            top = std::min(top, firstLineY(firstRecord.slices[j]));
        for (int j = 0; j < lastRecord.ValidSliceCount(); ++j)
            bottom = std::max(bottom, lastLineY(lastRecord.slices[j]));
        top = std::clamp(top - u, 0, h);
        bottom = std::clamp(bottom + u, 0, h);
        const int groupStart = g0;
        // The step to the next group is taken before the tests, so each `continue` below goes on
        // to it.
        g0 = g1;
        if (xr - xl <= 0 || bottom <= top)
            continue;
        // 2. A pair of neighbouring windows with little ink across their fullest rows.
        int rememberedLeft = -1, rememberedFull = 0, examineEnd = -1;
        for (int x = xl; x < xr; x += windowWidth) {
            const int end = std::min(x + windowWidth, xr);
            const TRect16 window{std::int16_t(std::clamp(x, 0, w)), std::int16_t(top),
                                 std::int16_t(std::clamp(end, 0, w)), std::int16_t(bottom)};
            int minimum = 0, maximum = 0, mean = 0;
            m_runs.ProjectRows(window, minimum, maximum, mean, projection);
            const int width = end - x;
            if (rememberedLeft >= 0) {
                // The fullest row of each window shows how much even the best line is interrupted.
                // With u = 4 and windows 200 wide, maxima of 190 and 176 miss 10 and 24 pixels,
                // together 34, which passes the limit of 32. A pair that fails lets its second
                // window start a new pair.
                if (2 * width - rememberedFull - maximum >= 8 * u) {
                    examineEnd = width - maximum >= u ? end : x;
                    break;
                }
                rememberedLeft = -1;
            }
            if (rememberedLeft < 0 && width - maximum >= u) {
                rememberedLeft = x;
                rememberedFull = maximum;
            }
        }
        if (examineEnd < 0 || examineEnd <= rememberedLeft)
            continue;
        // 3. The gap in the column projection of the examined columns.
        const TRect16 examined{std::int16_t(rememberedLeft), std::int16_t(top), std::int16_t(examineEnd),
                               std::int16_t(bottom)};
        int minimum = 0, maximum = 0, mean = 0;
        m_runs.ProjectColumns(examined, minimum, maximum, mean, projection);
        const int n = examineEnd - rememberedLeft;
        int gapStart = -1, gapEnd = -1;
        for (int i = 0; i < n;) {
            int s = i;
            while (s < n && projection[s] != 0)
                ++s;
            if (s >= n)
                break;
            int e = s;
            while (e < n && projection[e] == 0)
                ++e;
            int j = e;
            // Faint ink after the blank columns still belongs to the gap if a column above three
            // quarters of the maximum, such as the right system's opening barline, follows within
            // 16 units. The gap then ends at that column's left flank, where the ink drops to half
            // the maximum.
            while (j < n && projection[j] <= 3 * maximum / 4)
                ++j;
            if (j < n && j - e < 16 * u) {
                while (j > e && projection[j - 1] > maximum / 2)
                    --j;
                e = j;
            }
            gapStart = s;
            gapEnd = e;
            // A gap of 2 units is taken at once; a narrower one is only remembered while the
            // search goes on, and is replaced by the next.
            if (e - s >= 2 * u)
                break;
            i = std::max(e, s + 1);
        }
        if (gapStart < 0)
            continue;
        const int gs = rememberedLeft + gapStart, ge = rememberedLeft + gapEnd;
        // Both halves must keep at least 4 * s6 of stave, and the gap itself must be 2 * s6 wide.
        if (gs < xl + 4 * s6 || ge > xr - 4 * s6 || ge - gs < 2 * s6)
            continue;
        // Only the first group that qualifies is split, and only when the block has room for its copies.
        if (count + size > kMaxStaves)
            break;
        // The later records are moved up first, from the back because the ranges overlap. With
        // count 6 and a group of two at index 2, records 4 and 5 go to 6 and 7, and the copies
        // fill 4 and 5, so all left parts stand before all right parts.
        std::copy_backward(block.records + groupStart + size, block.records + count,
                           block.records + count + size);
        std::copy(block.records + groupStart, block.records + groupStart + size,
                  block.records + groupStart + size);
        for (int k = 0; k < size; ++k) {
            TStaveRecord& left = block.records[groupStart + k];
            TStaveRecord& right = block.records[groupStart + size + k];
            const int sn = left.ValidSliceCount();
            int cut = 0;
            // The first slice at or beyond the gap is pulled back to its edge with its rows
            // unchanged. Slices at 100, 500, 900 and 1300 cut at 700 leave 100, 500 and 700.
            while (cut < sn - 1 && left.slices[cut].x < gs)
                ++cut;
            left.right = gs;
            left.slices[cut].x = gs;
            for (int j = cut + 1; j < kMaxStaveSlices; ++j)
                left.slices[j] = TStaveSlice();
            left.sliceCount = cut + 1;
            left.splitFlags |=
                kSplitLeftPart | (k == 0 ? kSplitLeftFirst : 0) | (k == size - 1 ? kSplitLeftLast : 0);

            int from = 0;
            while (from < sn - 1 && right.slices[from].x < ge)
                ++from;
            TStaveSlice kept[kMaxStaveSlices];
            // One slot is kept free for the added starting slice. With the same slices and a gap
            // ending at 800, the right part gets 800, 900 and 1300, the first with the rows of the
            // slice at 900.
            const int keptCount = std::min(sn - from, kMaxStaveSlices - 1);
            std::copy(right.slices + from, right.slices + from + keptCount, kept);
            for (TStaveSlice& slice : right.slices)
                slice = TStaveSlice();
            std::copy(kept, kept + keptCount, right.slices + 1);
            right.slices[0] = right.slices[1];
            right.slices[0].x = ge;
            right.left = ge;
            right.sliceCount = keptCount + 1;
            right.splitFlags |=
                kSplitRightPart | (k == 0 ? kSplitRightFirst : 0) | (k == size - 1 ? kSplitRightLast : 0);
        }
        block.count = count + size;
        break;
    }
    return 1;
}
