/*
 * Turns depth profiles into counts and picks out the first strong depth. BuildValueHistogram
 * clears and fills a record, the caller then sets its words 6 and 7, and FindHistogramPeak reads
 * the result. CountColumnsReaching stands apart and gives cumulative counts instead.
 */
#include "recognition/driver/Profiles.h"

#include <algorithm>

void CountColumnsReaching(const TRect16& rect, int first, int end, const std::int16_t* profile,
                          std::int16_t* counts)
{
    const int h = rect.bottom - rect.top;
    if (h < 0 || !profile || !counts)
        return;
    std::fill(counts, counts + h, std::int16_t(0));
    // Columns left of the rectangle have no profile entry.
    for (int x = std::max(first, int(rect.left)); x < end && x < rect.right; ++x)
        for (int i = 0; rect.top + i < rect.bottom && i <= profile[x - rect.left]; ++i)
            ++counts[i];
}

int BuildValueHistogram(const TRect16& rect, const std::int16_t* profile, std::int16_t* record)
{
    const int h = rect.bottom - rect.top;
    if (!record || h < 0)
        return 0;
    // Words 6 and 7 are cleared here too, so the caller has to set them after this call.
    std::fill(record, record + kHistogramHeaderWords + h, std::int16_t(0));
    record[0] = rect.left;
    record[1] = rect.top;
    record[2] = rect.right;
    record[3] = rect.bottom;
    for (int i = 0; profile && i < rect.right - rect.left; ++i)
        if (profile[i] >= 0 && profile[i] < h)
            ++record[kHistogramHeaderWords + profile[i]];
    int largest = 0;
    for (int v = 2; v < h; ++v)
        largest = std::max<int>(largest, record[kHistogramHeaderWords + v]);
    return largest;
}

int FindHistogramPeak(const std::int16_t* record)
{
    const int a = record[kHistogramFloorWord], b = record[kHistogramReferenceWord];
    const int h = record[3] - record[1];
    const std::int16_t* count = record + kHistogramHeaderWords;
    const int floor = a + (a >> 2);
    if (floor + 8 >= 4095)
        return 4087;
    int r = 4087;
    // The threshold starts at three quarters of b and drops by an eighth before each search: b =
    // 80 tries 50, 40 and 30, then stops because 30 is below 40.
    int threshold = b - (b >> 2);
    // Without a step (b below 8) the same threshold would be tried forever once a peak is found, the
    // result swinging between two values; the first peak found is the answer then.
    for (int pass = 0; pass <= 4096; ++pass) {
        if (threshold < (b >> 1))
            break;
        threshold -= b >> 3;
        const int previous = r;
        int v = 2;
        while (v < h && count[v] <= threshold)
            ++v;
        // A first crossing at the last value is refused, since the peak search starts at v + 1,
        // which would lie past the counts.
        if (v >= h || v == h - 1) {
            --r;
        } else {
            r = v + 1;
            int peak = count[v + 1];
            for (int w = v + 2; w < h && count[w] > threshold; ++w)
                if (count[w] > peak) {
                    peak = count[w];
                    r = w;
                }
            if (r == previous)
                --r;
            if ((b >> 3) == 0)
                break;
        }
        if (r <= floor)
            break;
    }
    return r;
}
