// The whole symbol stage (RecognizeSigns, with the ossia pass when the first byte asks) on a small
// mutated page with synthetic staves and barlines. The first eight bytes give the page size, the
// resolution, the stave count (0 to 4), the first stave's top row and line distance (0 included), the
// line count and the barline count; the next bytes the barlines' columns and the staves' spacing, flags
// and slices; the rest are the rows (bottom-up, 0 bits black), repeated to fill the page. A page may
// fail, but nothing may leave the stage.

#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/SymbolStage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The fuzzer's bytes, read in order; 0 once they are used up.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t next()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 12)
        return 0;
    Reader in{data, size};
    const int width = 32 + in.next() * 4;
    const int height = 32 + in.next() * 3;
    const int dpis[4] = {150, 300, 600, 1200};
    const std::uint8_t flags = in.next();
    const int dpi = dpis[flags & 3];
    const bool ossias = (flags & 4) != 0;
    const int staves = in.next() % 5;
    const int top = in.next() - 40;      // may lie off the page
    const int distance = in.next() % 40; // 0 included
    const int lines = in.next() % 8;     // 0 to 7 lines
    const int barlines = in.next() % 6;

    // Preparing the page clears the stave block and the barline table: they are filled afterwards.
    auto staged = std::make_unique<TStaveBlock>();
    auto lists = std::make_unique<TBarlineList[]>(kMaxStaves);
    TStaveBlock& block = *staged;
    block.count = staves;
    int y = top;
    for (int s = 0; s < staves; ++s) {
        TStaveRecord& r = block.records[s];
        const std::uint8_t shape = in.next();
        r.left = (shape & 1) ? -3 : 2 + in.next() % 16;
        r.right = (shape & 2) ? width + 20 : width - 3 - in.next() % 16;
        r.lineDistance = distance + (shape & 4 ? 1 : 0);
        r.lineThickness = in.next() % 6;
        r.ossiaMark = (shape & 8) ? 1 : 0;
        r.systemFlags = (shape >> 4) & 3;
        r.sliceCount = 1 + in.next() % 3;
        const int drift = int(in.next() % 9) - 4;
        for (int k = 0; k < r.sliceCount; ++k) {
            TStaveSlice& slice = r.slices[k];
            slice.x = r.left + k * (r.right - r.left) / std::max(r.sliceCount - 1, 1);
            slice.lineCount = lines;
            slice.lineDistance = r.lineDistance;
            for (int l = 0; l < lines; ++l)
                slice.lineY[l] = y + l * distance + k * drift;
        }
        y += std::max(lines - 1, 0) * distance + 3 * distance + int(in.next() % 32);
    }

    TBarlineList* table = lists.get();
    for (int s = 0; s < kMaxStaves; ++s) {
        table[s] = TBarlineList();
        SetBarlineCount(table[s], 1);
        table[s].slots[0].right = 1;
    }
    for (int s = 0; s < staves; ++s) {
        const TStaveRecord& r = block.records[s];
        TBarlineList& list = table[s];
        SetBarlineCount(list, barlines + 1);
        int x = r.left;
        for (int b = 1; b <= barlines; ++b) {
            x += 4 + int(in.next()) * width / 256;
            const int thick = 1 + in.next() % 8;
            const int lastLine = std::clamp(lines - 1, 0, kMaxSliceLines - 1);
            list.slots[b] =
                TBarlineRecord{std::int16_t(x), std::int16_t(r.slices[0].lineY[0]), std::int16_t(x + thick),
                               std::int16_t(r.slices[0].lineY[lastLine]), std::int16_t(in.next() % 8)};
        }
    }

    if (in.size == 0)
        return 0;
    CPageRecognizer recognizer;
    recognizer.SetDpi(dpi);
    recognizer.SetPageSize(width, height);
    const TPageBitmapInfo& info = recognizer.GetPageInfo();
    std::vector<BYTE> bits(info.imageSize);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = in.data[i % in.size];
    if (!recognizer.PreparePage(bits.data()) || !recognizer.GetStaveBlock() || !recognizer.GetBarlineTable())
        return 0;
    *recognizer.GetStaveBlock() = block;
    std::copy(table, table + kMaxStaves, recognizer.GetBarlineTable());

    CRecogPageResult result(nullptr, 0);
    TRecogPageJob job;
    CPageLocalizer& localizer = recognizer.GetLocalizer();
    TStaveBlock& pageBlock = *recognizer.GetStaveBlock();
    TBarlineList* pageTable = recognizer.GetBarlineTable();
    if (ossias)
        LocateOssias(recognizer, localizer, pageBlock, pageTable, nullptr);
    RecognizeSigns(recognizer, localizer, pageBlock, pageTable, job, nullptr, result);
    return 0;
}
