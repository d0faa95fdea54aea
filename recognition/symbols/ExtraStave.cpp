/*
 * Looks for five evenly spaced, mostly black rows in a region and turns them into a stave record
 * in the page's block. Row counts give the line positions, the middle line's ink gives the left
 * and right ends, and only then is the block changed. A refusal at any stage leaves both the block
 * and `right` as they were.
 */
#include "recognition/symbols/ExtraStave.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr int kLines = 5;

} // namespace

bool DetectExtraStave(const CRunLengthImage& runs, const TStaveRecord& host, TRect32 region, int index,
                      int& right, TStaveBlock& block, bool insert)
{
    const int i = host.lineDistance;
    const int count = block.ValidCount();
    if (i <= 0 || count >= kMaxStaves || index < 0 || index > count)
        return false;
    region.bottom -= i;
    runs.ClampRect32ToPage(region);
    const int w = region.right - region.left;
    // A line row must be black over 70 % of the region's width, and that share must itself span
    // five interlines: at interline 20 the region has to be at least 143 wide.
    const int t = int(0.7 * w);
    if (w <= 0 || region.bottom <= region.top || t < 5 * i)
        return false;
    TRect16 rect;
    SetRect16(rect, region.left, region.top, region.right, region.bottom);
    std::vector<std::int16_t> rows;
    try {
        rows.resize(std::size_t(region.bottom - region.top));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int minimum = 0, maximum = 0, mean = 0;
    runs.ProjectRows(rect, minimum, maximum, mean, rows.data());
    if (maximum < t)
        return false;

    int lines[kLines] = {};
    int found = 0;
    for (int y = region.top; y < region.bottom; ++y) {
        if (rows[std::size_t(y - region.top)] < t)
            continue;
        // Dense rows within a quarter interline of a line's first row belong to its thickness: at
        // interline 20 a line at row 100 absorbs rows up to 105. Dense rows after the fifth line
        // are ignored.
        if (found == 0 || (y > lines[found - 1] + i / 4 && found < kLines))
            lines[found++] = y;
    }
    if (found < kLines)
        return false;
    for (int k = 2; k < kLines; ++k) {
        const int previous = lines[k - 1] - lines[k - 2], gap = lines[k] - lines[k - 1];
        // Each gap is compared with the one before it, so after a gap of 10 a gap of 12 passes and
        // 13 fails.
        if (std::abs(gap - previous) > 0.2 * previous)
            return false;
    }

    // The lines' extent: the ink of the middle line's row within the region.
    int left = region.left, end = region.right;
    int start = 0, stop = 0;
    // White runs are skipped whole from each end; breaks further inside the line are not looked
    // at.
    while (left < end && runs.FindRunInRow(left, lines[2], start, stop) != 0)
        left = std::max(stop, left + 1);
    while (end > left && runs.FindRunInRow(end - 1, lines[2], start, stop) != 0)
        end = std::min(start, end - 1);
    if (end - left < 5 * i)
        return false;
    right = end;

    TStaveRecord record;
    record.left = left;
    record.right = end;
    record.lineDistance = lines[4] - lines[3];
    record.lineThickness = 2;
    record.ossiaMark = 1;
    record.sliceCount = 2;
    // Two slices with the same line rows, one at each end, describe the stave as level.
    for (int s = 0; s < 2; ++s) {
        TStaveSlice& slice = record.slices[s];
        slice.x = s == 0 ? left : end;
        slice.lineCount = kLines;
        slice.lineDistance = record.lineDistance;
        std::copy(lines, lines + kLines, slice.lineY);
    }
    if (insert) {
        // The ranges overlap, so the copy runs from the back; the count check at the top
        // guarantees the free slot.
        std::copy_backward(block.records + index, block.records + count, block.records + count + 1);
        record.systemFlags = kStaveJoinedBelow;
        if (index + 1 <= count) {
            TStaveRecord& next = block.records[index + 1];
            // A following stave already joined above passes that link on to the new one, so the
            // chain stays unbroken.
            if (next.systemFlags & kStaveJoinedAbove)
                record.systemFlags |= kStaveJoinedAbove;
            else
                next.systemFlags |= kStaveJoinedAbove;
        }
        block.records[index] = record;
    } else {
        record.systemFlags = kStaveJoinedAbove;
        block.records[count] = record;
    }
    block.count = count + 1;
    return true;
}
