#pragma once
// The stem candidates of every stave the staff finder found on a prepared page, measure by measure of
// its barlines, for the symbol tests and benchmarks that need stems before any head is read.

#include "images/RasterImage.h"
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/StemCandidates.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/driver/StaffPageSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vl::test {

// A page file prepared in the recognizer, with symbol buffers of its size.
inline ::testing::AssertionResult preparePage(const std::string& file, CPageRecognizer& recognizer,
                                              CSymbolWorkBuffers& buffers)
{
    RasterImage* image = loadPage(file);
    if (!image)
        return ::testing::AssertionFailure() << "cannot read " << file;
    prepare(recognizer, image);
    DeleteImage(image);
    if (!buffers.Allocate(recognizer.GetPageInfo().width, recognizer.GetPageInfo().height))
        return ::testing::AssertionFailure() << "no buffers for " << file;
    return ::testing::AssertionSuccess();
}

// The stem candidates of every stave, measure by measure.
inline std::vector<std::vector<TRect16>> stemsOfStaves(CPageRecognizer& recognizer, CSymbolWorkBuffers& buffers)
{
    const TStaveBlock& block = *recognizer.GetStaveBlock();
    const TBarlineList* table = recognizer.GetBarlineTable();
    auto finder = std::make_unique<TStemCandidateFinder>(recognizer.GetRunLengthImage());
    std::vector<std::vector<TRect16>> stems(std::size_t(block.ValidCount()));
    for (int s = 0; s < block.ValidCount(); ++s) {
        const TStaveRefs refs{&block.records[s], s > 0 ? &block.records[s - 1] : nullptr,
                              s + 1 < block.ValidCount() ? &block.records[s + 1] : nullptr};
        buffers.ClearLists();
        finder->ResetForStave(s);
        for (int m = 1; m <= BarlineCount(table[s]); ++m) {
            std::int16_t zoneArray[16] = {};
            if (BuildMeasureZones(recognizer, m, refs, zoneArray, table[s]) &&
                SegmentMeasureZones(recognizer, refs, buffers.Data(), zoneArray))
                finder->FindStemCandidates(refs, buffers.Data(), zoneArray);
        }
        finder->RemoveContainedCandidates();
        for (int i = 0; i < finder->Count(); ++i)
            stems[std::size_t(s)].push_back(finder->At(i));
    }
    return stems;
}

} // namespace vl::test
