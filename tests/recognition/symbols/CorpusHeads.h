#pragma once
// Filled note heads of a corpus stave for the symbol tests and benchmarks, whose truth gives no head
// positions: solid ovals of a head's size centred on the stave's line and space rows (ledger positions
// included), the fullest kept where they crowd, each with its left edge off the staff lines. Hollow
// heads are not found.

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vl::test {

struct SolidHead
{
    int x = 0, left = 0, position = 0;
    double row = 0;
    double fill = 0;
};

// The heads right of x = from, left to right.
inline std::vector<SolidHead> findSolidHeads(const CRunLengthImage& runs, const TStaveRecord& record,
                                             int from)
{
    const TStaveSlice& slice = record.slices[0];
    if (TStaveRecord::ValidLineCount(slice) < 5)
        return {};
    const double bottom = slice.lineY[4], space = (slice.lineY[4] - slice.lineY[0]) / 4.0;
    const int top = std::max(int(slice.lineY[0] - 5 * space), 0);
    const int height = std::min(int(bottom + 5 * space), int(runs.GetInfo().height)) - top;
    const int width = std::min(record.right + 1, int(runs.GetInfo().width));
    if (height <= 0 || space < 4)
        return {};
    // Summed ink of the band.
    std::vector<int> sum(std::size_t((height + 1) * (width + 1)), 0);
    const auto at = [&](int x, int y) -> int& { return sum[std::size_t(y * (width + 1) + x)]; };
    std::vector<char> ink(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            int start = 0, end = 0;
            const bool black = runs.FindRunInRow(x, top + y, start, end) == 0;
            end = std::max(std::min(end, width), x + 1);
            std::fill(ink.begin() + x, ink.begin() + end, char(black));
            x = end;
        }
        int row = 0;
        for (int x = 0; x < width; ++x) {
            row += ink[std::size_t(x)];
            at(x + 1, y + 1) = at(x + 1, y) + row;
        }
    }
    const int a = int(std::lround(0.45 * space)), b = int(std::lround(0.3 * space));
    std::vector<SolidHead> found;
    for (int p = 120; p <= 144; ++p) {
        const double yRow = bottom - (p - 128) * space / 2;
        const int y = int(std::lround(yRow)) - top;
        if (y - b < 0 || y + b + 1 > height)
            continue;
        for (int x = std::max(from, a); x + a + 1 < width; ++x) {
            const int ink =
                at(x + a + 1, y + b + 1) - at(x - a, y + b + 1) - at(x + a + 1, y - b) + at(x - a, y - b);
            const double fill = double(ink) / ((2 * a + 1) * (2 * b + 1));
            if (fill >= 0.88)
                found.push_back(SolidHead{x, 0, p, yRow, fill});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const SolidHead& l, const SolidHead& r) { return l.fill > r.fill; });
    std::vector<SolidHead> heads;
    for (const SolidHead& h : found) {
        const bool taken = std::any_of(heads.begin(), heads.end(), [&](const SolidHead& k) {
            return std::abs(k.x - h.x) < space && std::abs(k.row - h.row) < 0.75 * space;
        });
        if (!taken)
            heads.push_back(h);
    }
    for (SolidHead& h : heads) {
        const int q = int(0.25 * space);
        int s1 = 0, e1 = 0, s2 = 0, e2 = 0;
        runs.FindRunInRow(h.x, int(h.row) - q, s1, e1);
        runs.FindRunInRow(h.x, int(h.row) + q, s2, e2);
        h.left = std::max(s1, s2);
    }
    std::sort(heads.begin(), heads.end(), [](const SolidHead& l, const SolidHead& r) { return l.x < r.x; });
    return heads;
}

} // namespace vl::test
