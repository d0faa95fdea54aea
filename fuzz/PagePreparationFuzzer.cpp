// A small one-bit page through page preparation, the staff finder, systems and barlines. The first four
// bytes give the width, height, resolution and the staff finder (bit 2 of the fourth: the segment
// finder); the rest are the rows (bottom-up, 0 bits black), repeated
// to fill the page.

#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/PageRecognizer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    const int width = 1 + data[0] * 8 + (data[1] & 7);
    const int height = 1 + data[2] * 4;
    const int dpis[4] = {150, 300, 600, 1200};
    const int dpi = dpis[data[3] & 3];
    static IPropertiesOwner* program = [] {
        auto* settings = new IPropertiesOwner;
        settings->CreateSettingsSet(0);
        settings->GetBuilder().AddBool(531, 0, FALSE);
        IPropertiesOwner::SetProgramSettings(settings);
        return settings;
    }();
    program->SetSettingBool(531, (data[3] & 4) != 0);
    data += 4;
    size -= 4;
    CPageRecognizer recognizer;
    recognizer.SetDpi(dpi);
    recognizer.SetPageSize(width, height);
    const TPageBitmapInfo& info = recognizer.GetPageInfo();
    std::vector<BYTE> bits(info.imageSize);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bits[i] = data[i % size];
    if (recognizer.PreparePage(bits.data()) != 0)
        recognizer.GetBarlines();
    if (TStaveBlock* block = recognizer.GetStaveBlock()) {
        TStaveSlice slice;
        for (int s = 0; s < block->count; ++s)
            for (int x = -1; x <= width; x += 1 + width / 8) {
                slice.x = x;
                GetStaveSliceAtX(slice, block->records[s]);
            }
    }
    return 0;
}
