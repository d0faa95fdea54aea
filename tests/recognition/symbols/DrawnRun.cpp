/*
 * Turns a drawn image into a bilevel page file and, separately, runs a page file through a
 * recognition list and manager into the caller's score; the two halves share only the file path.
 */
#include "tests/recognition/symbols/DrawnRun.h"

#include "host/SilentRecognitionProgress.h"
#include "images/ImageFiles.h"
#include "images/ImageHandle.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogManager.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "tests/images/ImageTestSupport.h"

#include <QImage>

#include <memory>

namespace vl::test {

bool saveBilevelTiff(const QImage& image, const std::string& path)
{
    ImagePtr page = blankBilevel(image.height(), image.width());
    // A grey of 127 sets the pixel's bit, 128 leaves it as the blank page had it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                SetBitsInRect(page.get(), x, y, 1, 1, 1);
    RasterImage* raw = page.get();
    SetHandleResolution(&raw, 300, 1, 300, 1, kUnitPerInch);
    RasterImage* pages[] = {page.get()};
    return SaveImagesAsFile(path.c_str(), pages, 1, kFormatTiffGroup4) == 0;
}

namespace {

bool recognizePageFile(const std::string& path, CScore& score)
{
    auto list = std::make_unique<CRecogList>();
    list->AddItem(std::make_unique<CRecogItem>("Part", 0, std::make_unique<CRecogList>()));
    list->AddItem(std::make_unique<CRecogItem>(path.c_str(), 1));
    list->MeasurePages();
    // The manager gets plain pointers, so the list and score must outlive the run.
    CRecogManager manager(list.get(), &score, 0);
    CSilentRecognitionProgress progress(1);
    return manager.Run(&progress);
}

} // namespace

// The staff is reached through `score`, so keep that alive while using the pointer.
const CStaff* recognizedStaff(const std::string& path, CScore& score)
{
    // The part count is checked before part 0 is asked for, even after a successful run.
    if (!recognizePageFile(path, score) || score.GetPartCount() < 1)
        return nullptr;
    return score.GetPart(0)->GetSystemManager().GetStaff(0);
}

} // namespace vl::test
