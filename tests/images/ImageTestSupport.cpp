/*
 * Turns rows of '#' and '.' into one-bit images and back, compares two images pixel by pixel, and
 * gathers the raster library's reports in one list. bilevelFrom and rowsOf agree that the highest
 * bit of a byte is its leftmost pixel, so a picture survives the round trip. The list is shared by
 * every ReportCatcher and emptied when one is built, so only one should be alive at a time. The
 * last function looks for the folder of recognition pages.
 */
#include "tests/images/ImageTestSupport.h"

#include "images/ImageOps.h"

#include <cstring>

namespace vl::test {

namespace {
std::vector<std::string> g_reports;
void catchReport(const char* label, int level, const char* message)
{
    // Gives lines such as "1 AddImage: Out of memory", the form that saw() searches.
    g_reports.push_back(std::to_string(level) + " " + label + ": " + message);
}
} // namespace

ImagePtr blankBilevel(int height, int width)
{
    ImagePtr image(CreateBilevelImage(height, width));
    if (image)
        SetBitsInRect(image.get(), 0, 0, width, height, 0);
    return image;
}

ImagePtr bilevelFrom(const std::vector<std::string>& rows)
{
    // The first row sets the width, so no later row may be longer; at(0) throws on an empty list.
    ImagePtr image(CreateBilevelImage(int(rows.size()), int(rows.at(0).size())));
    for (int y = 0; y < int(rows.size()); ++y) {
        BYTE* row = GetImageRow(image.get(), y);
        // Clears the whole stride, padding included, because the loop below only ever sets bits: x
        // = 10 sets 0x20 in byte 1.
        std::memset(row, 0, image->stride);
        for (int x = 0; x < int(rows[y].size()); ++x)
            if (rows[y][x] == '#')
                row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
    return image;
}

std::vector<std::string> rowsOf(const RasterImage* bilevel)
{
    std::vector<std::string> rows;
    for (int y = 0; y < GetImageHeight(bilevel); ++y) {
        std::string s;
        const BYTE* row = GetImageRow(bilevel, y);
        for (int x = 0; x < GetImageWidth(bilevel); ++x)
            s += (row[x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

bool samePixels(const RasterImage* a, const RasterImage* b)
{
    if (GetImageWidth(a) != GetImageWidth(b) || GetImageHeight(a) != GetImageHeight(b) ||
        GetImageBitCount(a) != GetImageBitCount(b))
        return false;
    const std::size_t bytes = (std::size_t(GetImageBitCount(a)) * GetImageWidth(a) + 7) / 8;
    // Unused low bits in the last byte of a bilevel row: width 11 takes 2 bytes and leaves 5
    // spare, so the mask is 0xE0 and padding cannot cause a mismatch.
    const int spare = GetImageBitCount(a) == 1 ? (8 - GetImageWidth(a) % 8) % 8 : 0;
    for (int y = 0; y < GetImageHeight(a); ++y) {
        const BYTE* ra = GetImageRow(a, y);
        const BYTE* rb = GetImageRow(b, y);
        if (std::memcmp(ra, rb, bytes - 1) != 0)
            return false;
        const BYTE mask = BYTE(0xff << spare);
        if ((ra[bytes - 1] & mask) != (rb[bytes - 1] & mask))
            return false;
    }
    return true;
}

ReportCatcher::ReportCatcher()
{
    g_reports.clear();
    SetRasterReportHook(catchReport);
    SetRasterReportThreshold(9);
}

ReportCatcher::~ReportCatcher()
{
    // Goes back to the default hook and the error threshold, not to whatever was set before the
    // catcher.
    SetRasterReportHook(DefaultRasterReportHook);
    SetRasterReportThreshold(kReportError);
}

const std::vector<std::string>& ReportCatcher::lines() const { return g_reports; }

bool ReportCatcher::saw(const std::string& text) const
{
    for (const auto& line : g_reports)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace vl::test

#include "tests/support/TempDir.h"

#include <filesystem>

namespace vl::test {

std::string omrDir()
{
    // A worktree sits one folder deeper than the main checkout.
    for (const char* relative : {"/../shared/omr", "/../../shared/omr"}) {
        const std::filesystem::path dir = sourceDir() + relative;
        if (std::filesystem::is_directory(dir))
            return std::filesystem::canonical(dir).string();
    }
    return {};
}

} // namespace vl::test
