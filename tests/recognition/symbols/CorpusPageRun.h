#pragma once
// One corpus page through the whole page recognizer with a page localizer of the test's own kind, which
// `after` reads before the recognizer goes; the page in grey under what a test draws, when asked.

#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/run/RecogPageResult.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>

namespace vl::test {

template <class Localizer>
bool runCorpusPage(const std::string& file, QImage* overlay, const std::function<void(Localizer&)>& after,
                   bool tuplets = false)
{
    RasterImage* image = loadPage(file);
    if (!image)
        return false;
    RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    auto owned = std::make_unique<Localizer>(recognizer);
    Localizer& localizer = *owned;
    recognizer.SetLocalizer(std::move(owned));
    TRecogPageJob job;
    job.imageHeader = const_cast<BITMAPINFOHEADER*>(GetImageDib(image));
    job.pageNumber = 1;
    job.firstAttempt = false;
    job.tuplets = tuplets;
    CRecogPageResult result{nullptr, 0};
    result.BeginPart();
    recognizer.RecognizePage(job, nullptr, result);
    after(localizer);
    if (overlay) {
        const int width = GetImageWidth(image), height = GetImageHeight(image);
        *overlay = QImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const BYTE* row = GetImageRow(image, y);
            for (int x = 0; x < width; ++x)
                overlay->setPixel(x, y, (row[x >> 3] & (0x80 >> (x & 7))) == 0 ? qRgb(150, 150, 150)
                                                                              : qRgb(255, 255, 255));
        }
    }
    DeleteImage(image);
    return true;
}

} // namespace vl::test
