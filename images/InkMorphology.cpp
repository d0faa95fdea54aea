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
