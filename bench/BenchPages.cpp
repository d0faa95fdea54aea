/*
 * Draws a synthetic bilevel page by filling rectangles, and finds the corpus folder by probing two
 * paths relative to the source tree.
 */
#include "bench/BenchPages.h"

#include "images/ImageOps.h"

#include <filesystem>

namespace vl::bench {

RasterImage* musicLikePage()
{
    RasterImage* page = CreateBilevelImage(kA4Height, kA4Width);
    SetBitsInRect(page, 0, 0, kA4Width, kA4Height, 0);
    for (int system = 0; system < 12; ++system) {
        // The last top is 250 + 11 * 270 = 3220, so its lyrics end at 3386, inside the 3508 rows.
        const int top = 250 + system * 270;
        for (int line = 0; line < 5; ++line)
            SetBitsInRect(page, 150, top + line * 21, 2180, 3, 1);
        for (int x = 260; x < 2300; x += 61) {
            // Spreads the blocks over nine heights 10 pixels apart: x = 260 gives 1820 % 9 = 2, so
            // top + 20.
            const int y = top + (x * 7 % 9) * 10;
            SetBitsInRect(page, x, y, 22, 17, 1);
            SetBitsInRect(page, x + 20, y - 60, 3, 68, 1);
        }
        // A line of lyrics under the staff: letter-sized blobs, each its own component.
        for (int x = 200; x < 2300; x += 25)
            SetBitsInRect(page, x, top + 150, 12 + x % 5, 16, 1);
    }
    SetResolutionX(page, 300);
    SetResolutionY(page, 300);
    return page;
}

std::string sharedCorpusFolder()
{
    for (const char* relative : {"/../shared/omr", "/../../shared/omr"}) {
        const std::string folder = std::string(VELMORA_SOURCE_DIR) + relative;
        if (std::filesystem::is_directory(folder))
            return folder;
    }
    return {};
}

} // namespace vl::bench
