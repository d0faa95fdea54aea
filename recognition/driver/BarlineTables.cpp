/*
 * Measures page ink for the barline search and edits the lists that hold its results. A projection
 * is clamped to the page and then summed by column or row. Thresholding a column profile yields
 * candidate runs, and accepted strokes live in lists whose slot 0 is a header that counts itself.
 */
#include "recognition/driver/BarlineTables.h"

#include <algorithm>
#include <cstring>

int FindProfileRuns(int threshold, int left, int right, const std::int16_t* profile,
                    TBarlineCandidateTable& table)
{
    table.w[0] = table.w[1] = 0;
    int runs = 0;
    // A null profile yields no runs. With left 100, threshold 5 and entries 1 6 7 2, the table
    // reads 2, 0, 101, 2. Run 99 fills words 198 and 199, the last ones.
    for (int i = 0; profile && i < right - left && runs < kMaxCandidateRuns;) {
        if (profile[i] < threshold) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < right - left && profile[i] >= threshold)
            ++i;
        table.w[2 + 2 * runs] = std::int16_t(left + start);
        table.w[3 + 2 * runs] = std::int16_t(i - start);
        ++runs;
    }
    table.w[0] = std::int16_t(2 * runs);
    return 2 * runs;
}

int BarlineCount(const TBarlineList& list)
{
    // A zeroed header reads as 1, a list without records.
    return std::clamp<int>(list.slots[0].left, 1, kBarlineSlots);
}

void SetBarlineCount(TBarlineList& list, int count)
{
    list.slots[0].left = std::int16_t(std::clamp(count, 1, kBarlineSlots));
}

bool InsertBarlineSlot(TBarlineList& list, int at)
{
    const int count = BarlineCount(list);
    if (count >= kBarlineSlots || at < 1 || at > count)
        return false;
    // With count 5 and `at` 2, records 2 to 4 move to 3 to 5. Slot `at` keeps its old contents
    // until the caller overwrites it; `at` equal to count moves nothing and appends.
    std::memmove(&list.slots[at + 1], &list.slots[at], sizeof(TBarlineRecord) * std::size_t(count - at));
    SetBarlineCount(list, count + 1);
    return true;
}

bool RemoveBarlineSlot(TBarlineList& list, int at)
{
    const int count = BarlineCount(list);
    if (at < 1 || at >= count)
        return false;
    std::memmove(&list.slots[at], &list.slots[at + 1], sizeof(TBarlineRecord) * std::size_t(count - at - 1));
    list.slots[count - 1] = TBarlineRecord();
    SetBarlineCount(list, count - 1);
    return true;
}

bool ClampToPage(const TPageBitmapInfo& info, int& left, int& top, int& right, int& bottom)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, int(info.width));
    bottom = std::min(bottom, int(info.height));
    return left < right && top < bottom;
}

namespace {

bool project(TClampedProjection& p, const CRunLengthImage& image, int left, int top, int right, int bottom,
             bool columns)
{
    // Clearing the length first makes At and InkedSpan return 0 after a failure, although `counts`
    // keeps its earlier entries.
    p.minimum = p.maximum = p.mean = p.length = 0;
    p.rect = TRect16();
    if (!ClampToPage(image.GetInfo(), left, top, right, bottom))
        return false;
    const int length = columns ? right - left : bottom - top;
    if (length > kProfileEntries)
        return false;
    SetRect16(p.rect, left, top, right, bottom);
    if (columns)
        image.ProjectColumns(p.rect, p.minimum, p.maximum, p.mean, p.counts);
    else
        image.ProjectRows(p.rect, p.minimum, p.maximum, p.mean, p.counts);
    p.length = length;
    return true;
}

} // namespace

bool TClampedProjection::Columns(const CRunLengthImage& image, int left, int top, int right, int bottom)
{
    return project(*this, image, left, top, right, bottom, true);
}

bool TClampedProjection::Rows(const CRunLengthImage& image, int left, int top, int right, int bottom)
{
    return project(*this, image, left, top, right, bottom, false);
}

int TClampedProjection::At(int p, bool columns) const
{
    // `columns` must match the projection made last, because the struct does not record its
    // direction.
    const int i = p - (columns ? rect.left : rect.top);
    return i >= 0 && i < length ? counts[i] : 0;
}

int TClampedProjection::InkedSpan(int gap) const
{
    int longest = 0, start = -1, lastInk = -1;
    for (int i = 0; i < length; ++i) {
        if (counts[i] == 0)
            continue;
        // Counts 1 0 0 1 span 4 with `gap` 3, but only 1 with `gap` 2, where the break restarts
        // the stretch.
        if (start < 0 || i - lastInk - 1 >= gap)
            start = i;
        lastInk = i;
        longest = std::max(longest, lastInk + 1 - start);
    }
    return longest;
}
