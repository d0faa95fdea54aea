#include "tests/recognition/symbols/SymbolTestSupport.h"

#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"

namespace vl::test {

bool recognizeImage(CPageRecognizer& recognizer, RasterImage* image, TRecogPageJob& job)
{
    job.imageHeader = const_cast<BITMAPINFOHEADER*>(GetImageDib(image));
    job.pageNumber = 1;
    job.firstAttempt = false;
    CRecogPageResult result{nullptr, 0};
    result.BeginPart();
    return recognizer.RecognizePage(job, nullptr, result);
}

void setNoBarlines(TBarlineList& list)
{
    list = TBarlineList();
    SetBarlineCount(list, 1);
    list.slots[0].right = 1; // the first measure's barline
}

void setBarline(TBarlineList& list, int slot, int left, int top, int right, int bottom, int kind)
{
    if (slot < 0 || slot >= kBarlineSlots)
        return;
    list.slots[slot] = TBarlineRecord{std::int16_t(left), std::int16_t(top), std::int16_t(right),
                                      std::int16_t(bottom), std::int16_t(kind)};
}

TRect16 measureWindow(const TBarlineList& list, int m)
{
    TRect16 window;
    SetRect16(window, list.slots[m - 1].right, 0, list.slots[m].left, 0);
    return window;
}

} // namespace vl::test
