#pragma once
// A page localizer whose stave 0 holds given stems, for the tests of the note-group passes: the stave
// context set up from the stave record with heads 1.3 spaces wide and the symbol stage's work buffers;
// and note groups filled by hand.

#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/WorkBuffers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vl::test {

inline std::unique_ptr<CPageLocalizer> localizerWithStems(CPageRecognizer& recognizer, const TStaveRecord& record,
                                                         CSymbolWorkBuffers& work, int space,
                                                         const std::vector<TRect32>& stems)
{
    const TPageBitmapInfo& info = recognizer.GetPageInfo();
    EXPECT_TRUE(work.Allocate(info.width, info.height));
    auto localizer = std::make_unique<CPageLocalizer>(recognizer);
    CLocStemStore& store = localizer->GetStemStore(0);
    store.Context().Setup(&record, &info, space * 13 / 10, space * 13 / 10);
    store.Context().workBuffers = work.Data();
    for (const TRect32& r : stems) {
        CLocStem stem(localizer.get());
        stem.stem = r;
        store.InsertAt(store.Count(), stem);
    }
    return localizer;
}

// A stem with one head per rectangle, its box measured.
inline CLocStem groupOf(const TRect32& stem, const std::vector<TRect32>& heads)
{
    CLocStem group;
    group.stem = stem;
    for (const TRect32& r : heads)
        group.AddHead(130, r);
    group.UpdateHeadBox();
    return group;
}

} // namespace vl::test
