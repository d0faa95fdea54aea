#pragma once
// Corpus pages for the text reader: the page image as the page holder keeps it and a stave block made
// from the page's truth staff lines, so that the text bands do not depend on the staff finder.

#include "images/RasterImage.h"
#include "recognition/driver/StaveBlock.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/driver/StaffTruth.h"

#include <cmath>
#include <memory>
#include <string>

namespace vl::test::text_corpus {

struct Page
{
    std::unique_ptr<RasterImage, void (*)(RasterImage*)> image{nullptr, DeleteImage};
    TStaveBlock block;
    QJsonObject truth;
    const BITMAPINFOHEADER* Dib() const { return GetImageDib(image.get()); }
};

// One slice at each end of every stave of the truth.
inline std::unique_ptr<Page> loadPage(const std::string& dir, const std::string& json,
                                      const std::string& file)
{
    auto page = std::make_unique<Page>();
    page->image.reset(vl::test::loadPage(dir + "/" + file));
    if (!page->image)
        return nullptr;
    page->truth = staff_truth::readJson(dir + "/" + json);
    const staff_truth::Truth truth = staff_truth::readTruth(dir + "/" + json, file);
    int n = 0;
    for (const staff_truth::TruthStave& stave : truth.staves) {
        if (n == kMaxStaves)
            break;
        TStaveRecord& record = page->block.records[n++];
        record.left = stave.left;
        record.right = stave.right;
        record.sliceCount = 2;
        for (int s = 0; s < 2; ++s) {
            TStaveSlice& slice = record.slices[s];
            slice.x = s == 0 ? stave.left : stave.right;
            slice.lineCount = int(std::min<std::size_t>(stave.rows.size(), kMaxSliceLines));
            for (int i = 0; i < slice.lineCount; ++i)
                slice.lineY[i] = int(std::lround(stave.rows[std::size_t(i)]));
        }
    }
    page->block.count = n;
    return page;
}

// The same page with the staves the staff finder finds in its image (truth rows fit clean images only).
inline std::unique_ptr<Page> loadFoundPage(const std::string& dir, const std::string& json,
                                           const std::string& file)
{
    auto page = loadPage(dir, json, file);
    if (!page)
        return nullptr;
    CPageRecognizer recognizer;
    page->block = TStaveBlock();
    if (vl::test::prepare(recognizer, page->image.get()) && recognizer.GetStaveBlock())
        page->block = *recognizer.GetStaveBlock();
    return page;
}

} // namespace vl::test::text_corpus
