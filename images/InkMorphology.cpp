#include "images/InkMorphology.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// One row's ink as set bits, with a paper byte on either side so that neighbours need no edge tests;
// the padding bits beyond the width are paper.
void inkMorphologyLoadRow(const RasterImage* image, int y, int ink, int bytes, BYTE lastMask, BYTE* out)
{
    const BYTE* row = GetImageRow(image, y);
    out[0] = out[bytes + 1] = 0;
    for (int i = 0; i < bytes; ++i)
        out[i + 1] = ink ? row[i] : BYTE(~row[i]);
    out[bytes] &= lastMask;
}

// Rows of 3 x 3 ink counts, one row at a time from the top: `sums[x]` is the ink among the pixels
// around (x, y) and itself, `centre` is whether (x, y) itself is ink.
struct InkMorphologyWindow
{
    InkMorphologyWindow(const RasterImage* image, int ink)
        : m_image(image), m_ink(ink), m_width(GetImageWidth(image)), m_height(GetImageHeight(image)),
          m_rows(3, std::vector<BYTE>(std::size_t(m_width) + 2, 0)), sums(std::size_t(m_width), 0),
          centre(std::size_t(m_width), 0)
    {
        // At(0) moves row 0 into the middle.
        unpack(0, m_rows[2]);
    }

    // Moves to row y (called with y = 0, 1, 2, ... in order).
    void At(int y)
    {
        std::rotate(m_rows.begin(), m_rows.begin() + 1, m_rows.end());
        unpack(y + 1, m_rows[2]);
        const std::vector<BYTE>&up = m_rows[0], &mid = m_rows[1], &down = m_rows[2];
        for (int x = 0; x < m_width; ++x) {
            const std::size_t i = std::size_t(x) + 1;
            sums[std::size_t(x)] = BYTE(up[i - 1] + up[i] + up[i + 1] + mid[i - 1] + mid[i] + mid[i + 1] +
                                        down[i - 1] + down[i] + down[i + 1]);
            centre[std::size_t(x)] = mid[i];
        }
    }

    void unpack(int y, std::vector<BYTE>& out) const
    {
        if (y < 0 || y >= m_height) {
            std::fill(out.begin(), out.end(), BYTE(0));
            return;
        }
        const BYTE* row = GetImageRow(m_image, y);
        for (int x = 0; x < m_width; ++x) {
            const bool set = (row[x >> 3] >> (7 - (x & 7))) & 1;
            out[std::size_t(x) + 1] = BYTE(set == (m_ink != 0));
        }
    }

    const RasterImage* m_image;
    int m_ink, m_width, m_height;
    std::vector<std::vector<BYTE>> m_rows;
    std::vector<BYTE> sums;
    std::vector<BYTE> centre;
};

} // namespace

int ErodeInk(RasterImage* bilevel, int ink, int pixels)
{
    if (!IsBilevelImage(bilevel))
        return -1;
    const int width = GetImageWidth(bilevel), height = GetImageHeight(bilevel);
    const int bytes = (width + 7) / 8;
    if (width <= 0 || height <= 0 || pixels <= 0)
        return 0;
    const BYTE lastMask = BYTE(0xFF << ((8 - width % 8) % 8));
    const std::size_t span = std::size_t(bytes) + 2;
    std::vector<BYTE> above(span, 0), here(span), below(span, 0);
    for (int pass = 0; pass < pixels; ++pass) {
        std::fill(above.begin(), above.end(), BYTE(0));
        inkMorphologyLoadRow(bilevel, 0, ink, bytes, lastMask, here.data());
        for (int y = 0; y < height; ++y) {
            if (y + 1 < height)
                inkMorphologyLoadRow(bilevel, y + 1, ink, bytes, lastMask, below.data());
            else
                std::fill(below.begin(), below.end(), BYTE(0));
            BYTE* row = GetImageRow(bilevel, y);
            for (int i = 1; i <= bytes; ++i) {
                const std::size_t at = std::size_t(i);
                const BYTE centre = here[at];
                const BYTE left = BYTE((centre >> 1) | (here[at - 1] << 7));
                const BYTE right = BYTE((centre << 1) | (here[at + 1] >> 7));
                const BYTE kept = BYTE(centre & left & right & above[at] & below[at]);
                row[i - 1] = ink ? kept : BYTE(~kept);
            }
            above.swap(here);
            here.swap(below);
        }
    }
    return 0;
}

int SmoothInkByMajority(RasterImage* bilevel, int ink)
{
    return SmoothInk(bilevel, ink, 5, 5);
}

int SmoothInk(RasterImage* bilevel, int ink, int keepAt, int fillAt)
{
    if (!IsBilevelImage(bilevel))
        return -1;
    const int width = GetImageWidth(bilevel), height = GetImageHeight(bilevel);
    // The window keeps the rows it read before they are written over.
    InkMorphologyWindow window(bilevel, ink);
    for (int y = 0; y < height; ++y) {
        window.At(y);
        BYTE* row = GetImageRow(bilevel, y);
        for (int x = 0; x < width; ++x) {
            const bool inked =
                window.sums[std::size_t(x)] >= (window.centre[std::size_t(x)] ? keepAt : fillAt);
            const BYTE mask = BYTE(0x80 >> (x & 7));
            if (inked == (ink != 0))
                row[x >> 3] |= mask;
            else
                row[x >> 3] = BYTE(row[x >> 3] & ~mask);
        }
    }
    return 0;
}

namespace {

// One row's ink as set bits, 64 pixels a word with the first pixel in the top bit, padded with a paper
// word on either side; the bits beyond the width and the rows outside the page are paper.
void lonePixelLoadRow(const RasterImage* image, int y, int ink, int width, std::vector<std::uint64_t>& out)
{
    std::fill(out.begin(), out.end(), 0);
    if (y < 0 || y >= GetImageHeight(image))
        return;
    const BYTE* row = GetImageRow(image, y);
    const int bytes = (width + 7) / 8;
    int i = 0;
    // Whole words in one load where the row has eight more bytes.
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word = 0;
        for (int k = 0; k < 8; ++k)
            word = word << 8 | row[i + k];
        out[std::size_t(i / 8) + 1] = ink ? word : ~word;
    }
    for (; i < bytes; ++i)
        out[std::size_t(i / 8) + 1] |= std::uint64_t(ink ? row[i] : BYTE(~row[i])) << (56 - 8 * (i % 8));
    if (const int tail = width % 64)
        out[std::size_t(width / 64) + 1] &= ~std::uint64_t(0) << (64 - tail);
}

// The pixels left of (before) and right of (after) each pixel of word i, as words.
std::uint64_t lonePixelLeft(const std::vector<std::uint64_t>& row, std::size_t i)
{
    return (row[i] >> 1) | (row[i - 1] << 63);
}

std::uint64_t lonePixelRight(const std::vector<std::uint64_t>& row, std::size_t i)
{
    return (row[i] << 1) | (row[i + 1] >> 63);
}

} // namespace

double LonePixelShare(const RasterImage* bilevel, int ink)
{
    if (!IsBilevelImage(bilevel))
        return 0.0;
    const int width = GetImageWidth(bilevel), height = GetImageHeight(bilevel);
    if (width <= 0 || height <= 0)
        return 0.0;
    // Sixty-four pixels at a time: a lone ink pixel has no ink around it, a lone hole nothing but ink.
    const std::size_t words = std::size_t(width + 63) / 64;
    std::vector<std::uint64_t> up(words + 2, 0), mid(words + 2), down(words + 2);
    lonePixelLoadRow(bilevel, 0, ink, width, mid);
    lonePixelLoadRow(bilevel, 1, ink, width, down);
    long lone = 0;
    for (int y = 0; y < height; ++y) {
        if (y > 0) {
            up.swap(mid);
            mid.swap(down);
            lonePixelLoadRow(bilevel, y + 1, ink, width, down);
        }
        for (std::size_t i = 1; i <= words; ++i) {
            const std::uint64_t around[8] = {lonePixelLeft(up, i),
                                             up[i],
                                             lonePixelRight(up, i),
                                             lonePixelLeft(mid, i),
                                             lonePixelRight(mid, i),
                                             lonePixelLeft(down, i),
                                             down[i],
                                             lonePixelRight(down, i)};
            std::uint64_t any = 0, all = ~std::uint64_t(0);
            for (const std::uint64_t neighbours : around) {
                any |= neighbours;
                all &= neighbours;
            }
            // Padding bits are paper with paper around them: never lone ink, never a hole.
            // Mostly none: the count is a library call on plain x86-64.
            if (const std::uint64_t loneInk = mid[i] & ~any, holes = ~mid[i] & all; loneInk | holes)
                lone += std::popcount(loneInk) + std::popcount(holes);
        }
    }
    return double(lone) / (double(width) * double(height));
}

namespace {

// A component of one colour's pixels, by its box and pixel count.
struct InkComponent
{
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive
    long pixels = 0;
    bool atEdge = false;
};

// One colour's runs along the rows with the component each belongs to.
struct InkComponentRuns
{
    struct Run
    {
        int y = 0, start = 0, end = 0; // [start, end)
        int component = 0;
    };
    std::vector<Run> runs;
    std::vector<InkComponent> components;
};

bool inkPixel(const RasterImage* image, int ink, int x, int y)
{
    if (x < 0 || y < 0 || x >= GetImageWidth(image) || y >= GetImageHeight(image))
        return false;
    const bool set = (GetImageRow(image, y)[x >> 3] >> (7 - (x & 7))) & 1;
    return set == (ink != 0);
}

// Turns the runs of the components marked in `fill` to ink.
void inkComponents(RasterImage* bilevel, int ink, const InkComponentRuns& found,
                   const std::vector<bool>& fill)
{
    for (const auto& run : found.runs) {
        if (!fill[std::size_t(run.component)])
            continue;
        BYTE* row = GetImageRow(bilevel, run.y);
        for (int x = run.start; x < run.end; ++x) {
            const BYTE mask = BYTE(0x80 >> (x & 7));
            if (ink)
                row[x >> 3] |= mask;
            else
                row[x >> 3] = BYTE(row[x >> 3] & ~mask);
        }
    }
}

int findRoot(std::vector<int>& parent, int i)
{
    while (parent[std::size_t(i)] != i) {
        parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
        i = parent[std::size_t(i)];
    }
    return i;
}

// The components of the pixels that are ink (`wantInk`) or paper; runs of neighbouring rows join where they
// overlap, or also where they touch at a corner (`corners`).
InkComponentRuns labelComponents(const RasterImage* image, int ink, bool wantInk, bool corners)
{
    InkComponentRuns out;
    const int width = GetImageWidth(image), height = GetImageHeight(image);
    std::vector<int> parent;
    std::size_t previousFrom = 0, previousTo = 0;
    // The wanted pixels' bit value, and whole bytes of them or of none, which the scan steps over at once.
    const int wanted = wantInk == (ink != 0) ? 1 : 0;
    const BYTE full = wanted ? 0xFF : 0x00, empty = BYTE(~full);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = GetImageRow(image, y);
        const auto at = [&](int x) { return ((row[x >> 3] >> (7 - (x & 7))) & 1) == wanted; };
        const std::size_t rowFrom = out.runs.size();
        for (int x = 0; x < width;) {
            if ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == empty) {
                x += 8;
                continue;
            }
            if (!at(x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width) {
                if ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == full)
                    x += 8;
                else if (at(x))
                    ++x;
                else
                    break;
            }
            const int id = int(parent.size());
            parent.push_back(id);
            out.runs.push_back({y, start, x, id});
            // The row above's runs lie in order: those ending before this one are passed for good.
            const int reach = corners ? 1 : 0;
            while (previousFrom < previousTo && out.runs[previousFrom].end + reach <= start)
                ++previousFrom;
            for (std::size_t k = previousFrom; k < previousTo && out.runs[k].start < x + reach; ++k) {
                const int a = findRoot(parent, out.runs[k].component), b = findRoot(parent, id);
                if (a != b)
                    parent[std::size_t(std::max(a, b))] = std::min(a, b);
            }
        }
        previousFrom = rowFrom;
        previousTo = out.runs.size();
    }
    std::vector<int> index(parent.size(), -1);
    for (auto& run : out.runs) {
        const int root = findRoot(parent, run.component);
        if (index[std::size_t(root)] < 0) {
            index[std::size_t(root)] = int(out.components.size());
            out.components.push_back({run.start, run.y, run.end - 1, run.y, 0, false});
        }
        run.component = index[std::size_t(root)];
        InkComponent& c = out.components[std::size_t(run.component)];
        c.left = std::min(c.left, run.start);
        c.right = std::max(c.right, run.end - 1);
        c.top = std::min(c.top, run.y);
        c.bottom = std::max(c.bottom, run.y);
        c.pixels += run.end - run.start;
        c.atEdge = c.atEdge || run.start == 0 || run.end == width || run.y == 0 || run.y == height - 1;
    }
    return out;
}

// The ink pixels of the box (inclusive), clipped to the page.
long inkInBox(const RasterImage* image, int ink, int left, int top, int right, int bottom)
{
    long count = 0;
    for (int y = std::max(top, 0); y <= std::min(bottom, GetImageHeight(image) - 1); ++y)
        for (int x = std::max(left, 0); x <= std::min(right, GetImageWidth(image) - 1); ++x)
            count += inkPixel(image, ink, x, y) ? 1 : 0;
    return count;
}

// Ink met going from (x, y) in direction (dx, dy) past the paper there: at least `wall` pixels deep?
bool inkWallAtLeast(const RasterImage* image, int ink, int x, int y, int dx, int dy, int wall)
{
    while (!inkPixel(image, ink, x, y)) {
        x += dx;
        y += dy;
        if (x < 0 || y < 0 || x >= GetImageWidth(image) || y >= GetImageHeight(image))
            return false;
    }
    for (int k = 0; k < wall; ++k, x += dx, y += dy)
        if (!inkPixel(image, ink, x, y))
            return false;
    return true;
}

// Ink followed from (x, y) sideways (dx) past the paper there, stepping a row up or down where the stroke
// slants: at least `reach` columns of it? A beam runs on; a head's ring or a letter's stroke ends soon.
bool inkRunsOnAtLeast(const RasterImage* image, int ink, int x, int y, int dx, int reach)
{
    while (!inkPixel(image, ink, x, y)) {
        x += dx;
        if (x < 0 || x >= GetImageWidth(image))
            return false;
    }
    for (int k = 0; k < reach; ++k, x += dx) {
        if (inkPixel(image, ink, x, y))
            continue;
        if (inkPixel(image, ink, x, y - 1))
            --y;
        else if (inkPixel(image, ink, x, y + 1))
            ++y;
        else
            return false;
    }
    return true;
}

} // namespace

int CountClearSpecks(const RasterImage* bilevel, int ink, int largest, int clearance)
{
    if (!IsBilevelImage(bilevel) || largest <= 0)
        return 0;
    const InkComponentRuns found = labelComponents(bilevel, ink, true, true);
    int specks = 0;
    for (const InkComponent& c : found.components) {
        if (c.right - c.left >= largest || c.bottom - c.top >= largest)
            continue;
        if (inkInBox(bilevel, ink, c.left - clearance, c.top - clearance, c.right + clearance,
                     c.bottom + clearance) == c.pixels)
            ++specks;
    }
    return specks;
}

int FillPinholes(RasterImage* bilevel, int ink, int largest, int wall, int reach)
{
    if (!IsBilevelImage(bilevel))
        return -1;
    if (largest <= 0 || wall <= 0)
        return 0;
    const InkComponentRuns found = labelComponents(bilevel, ink, false, false);
    std::vector<bool> fill(found.components.size(), false);
    int filled = 0;
    for (std::size_t i = 0; i < found.components.size(); ++i) {
        const InkComponent& c = found.components[i];
        const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
        if (c.atEdge || w > largest || h > largest || std::abs(w - h) > 1 + std::max(w, h) / 4)
            continue;
        const int x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
        if (inkPixel(bilevel, ink, x, y))
            continue;
        const bool deep = inkWallAtLeast(bilevel, ink, x, y, -1, 0, wall) &&
                          inkWallAtLeast(bilevel, ink, x, y, 1, 0, wall) &&
                          inkWallAtLeast(bilevel, ink, x, y, 0, -1, wall) &&
                          inkWallAtLeast(bilevel, ink, x, y, 0, 1, wall);
        if (deep || (reach > 0 && inkRunsOnAtLeast(bilevel, ink, x, y, -1, reach) &&
                     inkRunsOnAtLeast(bilevel, ink, x, y, 1, reach))) {
            fill[i] = true;
            ++filled;
        }
    }
    inkComponents(bilevel, ink, found, fill);
    return filled;
}

int FillEnclosedPaper(RasterImage* bilevel, int ink, int left, int top, int right, int bottom, int largest)
{
    if (!IsBilevelImage(bilevel))
        return -1;
    const InkComponentRuns found = labelComponents(bilevel, ink, false, false);
    std::vector<bool> fill(found.components.size(), false);
    int filled = 0;
    for (std::size_t i = 0; i < found.components.size(); ++i) {
        const InkComponent& c = found.components[i];
        if (c.left >= left && c.top >= top && c.right < right && c.bottom < bottom &&
            c.right - c.left < largest && c.bottom - c.top < largest) {
            fill[i] = true;
            ++filled;
        }
    }
    inkComponents(bilevel, ink, found, fill);
    return filled;
}
