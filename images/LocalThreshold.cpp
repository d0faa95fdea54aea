#include "images/LocalThreshold.h"

#include "images/ImageOps.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The share of a block's pixels at or above its paper level: music covers less than this of any block
// that holds paper at all.
constexpr int kPaperShare = 10;
// Paper is never taken darker than this share of the page's own paper, so that a dark border or a big
// blot stays dark instead of being levelled into paper.
constexpr int kDarkestPaperPercent = 30;

struct BlockGrid
{
    int columns = 0;
    int rows = 0;
    int size = 0;
    std::vector<int> paper;

    int at(int c, int r) const { return paper[std::size_t(r) * std::size_t(columns) + std::size_t(c)]; }
};

// The grey value below which fewer than kPaperShare percent of the counted pixels lie from the top.
int brightLevel(const std::array<int, 256>& histogram, int pixels)
{
    int seen = 0;
    for (int v = 255; v > 0; --v) {
        seen += histogram[std::size_t(v)];
        if (100 * seen >= kPaperShare * pixels)
            return v;
    }
    return 0;
}

BlockGrid paperLevels(const RasterImage* grey, int block)
{
    const int width = GetImageWidth(grey), height = GetImageHeight(grey);
    BlockGrid grid;
    grid.size = block;
    grid.columns = (width + block - 1) / block;
    grid.rows = (height + block - 1) / block;
    std::vector<int> own(std::size_t(grid.columns) * std::size_t(grid.rows));
    std::array<int, 256> page{};
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            std::array<int, 256> histogram{};
            const int x0 = c * block, x1 = std::min(width, x0 + block);
            const int y0 = r * block, y1 = std::min(height, y0 + block);
            for (int y = y0; y < y1; ++y) {
                const BYTE* row = GetImageRow(grey, y);
                for (int x = x0; x < x1; ++x)
                    ++histogram[row[x]];
            }
            const int level = brightLevel(histogram, (x1 - x0) * (y1 - y0));
            own[std::size_t(r) * std::size_t(grid.columns) + std::size_t(c)] = level;
            ++page[std::size_t(level)];
        }
    const int darkest = brightLevel(page, grid.columns * grid.rows) * kDarkestPaperPercent / 100;
    grid.paper.resize(own.size());
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            int level = darkest;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr >= 0 && rr < grid.rows && cc >= 0 && cc < grid.columns)
                        level = std::max(level,
                                         own[std::size_t(rr) * std::size_t(grid.columns) + std::size_t(cc)]);
                }
            grid.paper[std::size_t(r) * std::size_t(grid.columns) + std::size_t(c)] = std::max(level, 1);
        }
    return grid;
}

// Weights of the two block centres around a coordinate, in 1/256: the lower block and the share of the
// upper one.
struct Between
{
    int lower = 0;
    int upper = 0;
    int share = 0;
};

Between between(int position, int size, int count)
{
    const int scaled = std::max(0, (2 * position + 1 - size) * 128 / size);
    Between b;
    b.lower = std::min(scaled / 256, count - 1);
    b.upper = std::min(b.lower + 1, count - 1);
    b.share = b.lower == b.upper ? 0 : scaled % 256;
    return b;
}

} // namespace

int BinarizeGreyByPaperLevel(RasterImage* target, const RasterImage* grey, int block)
{
    if (GetImageBitCount(grey) != 8 || GetPixelType(grey) != kPixelGrey8)
        return kRasterUnsupported;
    const int width = GetImageWidth(grey), height = GetImageHeight(grey);
    const BlockGrid grid = paperLevels(grey, std::max(block, 8));
    RasterImage levelled;
    const int created = CreateImage(&levelled, height, width, kPixelGrey8);
    if (created != kRasterOk)
        return created;
    std::vector<Between> across(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        across[std::size_t(x)] = between(x, grid.size, grid.columns);
    // Paper levels lie in 1..255: every grey value's levelled value under every paper, divided once here
    // instead of once a pixel.
    std::vector<BYTE> scaled(256 * 256);
    for (int level = 1; level < 256; ++level)
        for (int value = 0; value < 256; ++value)
            scaled[std::size_t(level * 256 + value)] = BYTE(std::min(255, value * 255 / level));
    // The paper across a row between two rows of blocks, taken again when the row of blocks changes.
    std::vector<int> top(static_cast<std::size_t>(width)), bottom(static_cast<std::size_t>(width)),
        paper(static_cast<std::size_t>(width));
    Between blocks{-1, -1, 0};
    for (int y = 0; y < height; ++y) {
        const Between down = between(y, grid.size, grid.rows);
        if (down.lower != blocks.lower || down.upper != blocks.upper) {
            blocks = down;
            for (int x = 0; x < width; ++x) {
                const Between& a = across[std::size_t(x)];
                top[std::size_t(x)] =
                    grid.at(a.lower, down.lower) * (256 - a.share) + grid.at(a.upper, down.lower) * a.share;
                bottom[std::size_t(x)] =
                    grid.at(a.lower, down.upper) * (256 - a.share) + grid.at(a.upper, down.upper) * a.share;
            }
        }
        // The row's paper first, in a loop that runs many pixels at a time, then each pixel's value.
        const int share = down.share;
        for (int x = 0; x < width; ++x)
            paper[std::size_t(x)] =
                std::max(1, (top[std::size_t(x)] * (256 - share) + bottom[std::size_t(x)] * share) >> 16);
        const BYTE* in = GetImageRow(grey, y);
        BYTE* out = GetImageRow(&levelled, y);
        for (int x = 0; x < width; ++x)
            out[x] = scaled[std::size_t(paper[std::size_t(x)] * 256 + in[x])];
    }
    const int threshold = ComputeAutoThreshold(&levelled);
    int result = threshold < 0 ? threshold : BinarizeGrey(target, &levelled, threshold);
    if (result == kRasterOk) {
        SetResolutionX(target, GetResolutionX(grey));
        SetResolutionY(target, GetResolutionY(grey));
    }
    FreeImagePixels(&levelled);
    return result;
}

int ThresholdPageByPaperLevel(RasterImage** handle, int block)
{
    if (!handle || !*handle)
        return kRasterFailed;
    if (GetPixelType(*handle) == kPixelBilevel)
        return kRasterOk;
    auto byPaperLevel = [block](RasterImage* target, const RasterImage* grey) {
        return BinarizeGreyByPaperLevel(target, grey, block);
    };
    if (BinarizeImageWith(*handle, byPaperLevel) != kRasterOk)
        return kRasterFailed;
    NormalizeBilevelPolarity(handle, nullptr);
    return kRasterOk;
}
