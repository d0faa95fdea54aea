#pragma once
// One corpus page through the whole page recognizer with a page localizer of the test's own kind, which
// `after` reads before the recognizer goes; the page in grey under what a test draws, when asked. With
// `levelled` the page is first levelled and scaled as the run prepares it (a degraded page is read so).

#include "images/Gear.h"
#include "images/RasterImage.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/PageLevelling.h"
#include "recognition/run/RecogPageJob.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>

namespace vl::test {

template <class Localizer>
bool runCorpusPage(const std::string& file, QImage* overlay, const std::function<void(Localizer&)>& after,
                   bool tuplets = false, bool levelled = false)
{
    CGear holder;
    vl::TPageLevelling levelling;
    RasterImage* loaded = nullptr;
    RasterImage* image = loadRunPage(file, levelled, holder, levelling, loaded);
    if (!image)
        return false;
    RecordingQuestions questions;
    CPageRecognizer recognizer(&questions);
    auto owned = std::make_unique<Localizer>(recognizer);
    Localizer& localizer = *owned;
    recognizer.SetLocalizer(std::move(owned));
    TRecogPageJob job;
    job.tuplets = tuplets;
    const bool recognized = recognizeImage(recognizer, image, job);
    after(localizer);
    if (overlay)
        *overlay = overlayOf(image);
    DeleteImage(loaded);
    return recognized;
}

} // namespace vl::test
