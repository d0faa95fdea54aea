// The localizer's exceptions, the stem store and the stave context.
#include "recognition/symbols/StemStore.h"
#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocExc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Builds a stave whose slices are spread evenly from x 50 to 850, with all five lines level except
// in the last slice, where they sit 8 rows lower. That drop is what the tilt test measures. The
// caller must keep slices within the capacity of record.slices.
TStaveRecord fiveLineStave(int top = 100, int distance = 10, int slices = 2)
{
    TStaveRecord record;
    record.left = 50;
    record.right = 850;
    record.lineThickness = 2;
    record.lineDistance = distance;
    record.sliceCount = slices;
    for (int s = 0; s < slices; ++s) {
        TStaveSlice& slice = record.slices[s];
        // With a single slice the even spacing would divide by slices - 1 = 0, so that slice is
        // put at the left edge. Three slices land at 50, 450 and 850.
        slice.x = slices > 1 ? record.left + s * (record.right - record.left) / (slices - 1) : record.left;
        slice.lineCount = 5;
        for (int l = 0; l < 5; ++l)
            slice.lineY[l] = top + l * distance + (s == slices - 1 && slices > 1 ? 8 : 0);
    }
    return record;
}

// Stems from here differ just in their left edge, so the tests below can tell by stem.left which
// stem a slot holds.
CLocStem stemAt(int left)
{
    CLocStem stem;
    stem.stem = TRect32{left, 10, left + 3, 60};
    return stem;
}

} // namespace

TEST(LocExc, DescribeTextsAndTheCatchingRule)
{
    EXPECT_EQ(std::string(CLocExc().Describe().c_str()), "CLocExc - unknown");
    EXPECT_EQ(std::string(CLocExc_BadNumStem(300).Describe().c_str()), "CLocExc_BadNumStem(300)");
    EXPECT_EQ(std::string(CLocExc_BadNum(-2).Describe().c_str()), "CLocExc_BadNum(-2)");
    EXPECT_EQ(std::string(CLocExc_BadStaveParamsTrBufNum(11).Describe().c_str()),
              "CLocExc_BadStaveParamsTrBufNum(11)");
    EXPECT_EQ(std::string(CLocExc_NoEmptyStem().Describe().c_str()), "CLocExc_NoEmptyStem");
    EXPECT_EQ(std::string(CLocExc_BadRect(1, 2, 3, 4).Describe().c_str()), "CLocExc_BadRect(1,2,3,4)");

    // A handler for the unit's exceptions takes the members derived from CLocExc and lets the index
    // errors through.
    const auto caughtAsUnitFailure = [](auto thrown) {
        // The parameter is auto, so the throw keeps the exact exception type. The inner handler
        // stands for the unit's own, and the outer one shows that an index error passed it by. A
        // type that matched neither would escape and fail the test.
        try {
            try {
                throw thrown;
            } catch (const CLocExc&) {
                return true;
            }
        } catch (const CLocExc_BadNum&) {
            return false;
        }
    };
    EXPECT_TRUE(caughtAsUnitFailure(CLocExc_NoEmptyStem()));
    EXPECT_TRUE(caughtAsUnitFailure(CLocExc_NoStemsInBeam()));
    EXPECT_FALSE(caughtAsUnitFailure(CLocExc_BadNumStem(3)));
    EXPECT_FALSE(caughtAsUnitFailure(CLocExc_BadStaveParamsTrBufNum(12)));
}

TEST(StaveContext, SetupFromAFiveLineStave)
{
    const TStaveRecord record = fiveLineStave(100, 10, 3);
    TPageBitmapInfo page;
    page.width = 1000;
    page.height = 800;
    TStaveContext context;
    context.Setup(&record, &page, 7, 9);
    EXPECT_EQ(context.setup, 1);
    // The middle slice lies at 100 .. 140 (+4 of the drift): H = 40; t = 4, u = 3, h = 5, c = 4.
    EXPECT_EQ(context.height, 40);
    EXPECT_EQ(context.third.mean, 4);
    EXPECT_EQ(context.first.mean, 7);
    EXPECT_EQ(context.second.mean, 9);
    EXPECT_DOUBLE_EQ(context.tilt, 8.0 / 800.0);

    // The reset value counts as one sample of 4, and a ranked sample weighs 4 - rank. So 10 at
    // rank 0 adds 40 with weight 4, and 20 at rank 3 adds 20 with weight 1: sum 4 + 40 + 20 = 64,
    // count 1 + 4 + 1 = 6, and 64 / 6 rounds to 11.
    context.ResetThirdAverage(4);
    context.AddThirdSampleRanked(10, 0);
    context.AddThirdSampleRanked(20, 3);
    context.AddThirdSampleRanked(99, 4); // weight 0: no change
    EXPECT_EQ(context.third.count, 6);
    EXPECT_EQ(context.third.sum, 64);
    EXPECT_EQ(context.third.mean, 11);
    context.AddFirstSample(8);
    EXPECT_EQ(context.first.mean, 8); // (15 + 1) / 2

    TRect32 rect{-5, -7, 1200, 900};
    // The bounds are inclusive: a page of 1000 x 800 clamps to 999 and 799, the last column and
    // row.
    context.ClampRect(rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 999);
    EXPECT_EQ(rect.bottom, 799);
}

TEST(StaveContext, HeavyBeamsRaiseTheThirdMean)
{
    // The program settings are a global pointer. The old one is put back straight after Setup,
    // before the expectation, because settings is a local object and the pointer must not outlive
    // it.
    const IPropertiesOwner* before = IPropertiesOwner::GetProgramSettings();
    IPropertiesOwner settings;
    settings.CreateSettingsSet(0);
    settings.GetBuilder().AddBool(521, 0, TRUE);
    IPropertiesOwner::SetProgramSettings(&settings);
    const TStaveRecord record = fiveLineStave(100, 20);
    TStaveContext context;
    context.Setup(&record, nullptr, 10, 12);
    IPropertiesOwner::SetProgramSettings(before);
    // H = 80: t = 8, u = 6, h = 10, c = 8, raised to 8 x 13 / 10 = 10.
    EXPECT_EQ(context.third.mean, 10);
}

TEST(StaveContext, DegenerateStavesAndWorkBuffers)
{
    TStaveContext context;
    // Setup throws here, yet the height is already written: the fallback is four times the third
    // argument, 4 x 6 = 24.
    EXPECT_THROW(context.Setup(nullptr, nullptr, 6, 8), CLocExc_BadStaveParamsCut);
    EXPECT_EQ(context.height, 24); // 4 a without slices
    const TStaveRecord one = fiveLineStave(100, 10, 1);
    // One slice gives no second point to measure a drift from, so Setup throws again, but the
    // fields checked below are filled in by then and the tilt is 0.
    EXPECT_THROW(context.Setup(&one, nullptr, 6, 8), CLocExc_BadStaveParamsCut);
    EXPECT_EQ(context.setup, 1);
    EXPECT_EQ(context.height, 40);
    EXPECT_EQ(context.tilt, 0.0);

    // A one-line stave of the classic finder: its slices keep no distance, the record's is taken.
    TStaveRecord single = fiveLineStave(100, 12);
    for (TStaveSlice& slice : single.slices)
        slice.lineCount = 1;
    context.Setup(&single, nullptr, 6, 8);
    EXPECT_EQ(context.height, 24);

    EXPECT_THROW(context.GetWorkBuffer(0), CLocExc_BadStaveParamsTrBuf);
    EXPECT_THROW(context.GetWorkBuffer(11), CLocExc_BadStaveParamsTrBuf); // the missing buffers come first
    std::int16_t data[11][4] = {};
    std::int16_t* buffers[11];
    for (int k = 0; k < 11; ++k)
        buffers[k] = data[k];
    // The context is given the address of this local array, so the array has to live as long as
    // the buffers are asked for. Indexes 0 to 10 are valid.
    context.workBuffers = buffers;
    EXPECT_EQ(context.GetWorkBuffer(10), data[10]);
    // A try block is used in place of EXPECT_THROW so that the index carried by the exception can
    // be read. ADD_FAILURE reports the case where nothing is thrown.
    try {
        context.GetWorkBuffer(11);
        ADD_FAILURE();
    } catch (const CLocExc_BadStaveParamsTrBufNum& e) {
        EXPECT_EQ(e.Value(), 11);
    }
    EXPECT_THROW(context.GetWorkBuffer(-1), CLocExc_BadStaveParamsTrBufNum);
}

TEST(StemStore, IndexesInsertionsAndRemovals)
{
    auto store = CLocStemStore::Create(nullptr);
    // At accepts any of the 256 slots, held or not, and an unused one reads as an empty stem.
    // InsertAt and RemoveAt below are stricter and check against the current count.
    EXPECT_EQ(store->At(255).stem.right, 0);
    try {
        store->At(256);
        ADD_FAILURE();
    } catch (const CLocExc_BadNumStem& e) {
        EXPECT_EQ(e.Value(), 256);
    }
    EXPECT_THROW(store->At(-1), CLocExc_BadNumStem);
    EXPECT_THROW(store->InsertAt(1, stemAt(5)), CLocExc_BadNumStem);
    EXPECT_THROW(store->RemoveAt(0), CLocExc_BadNumStem);

    // InsertByLeft keeps the lefts in descending order and sets transferMark on the caller's stem
    // as well as on the stored copy.
    for (int left : {100, 80, 50}) {
        CLocStem stem = stemAt(left);
        store->InsertByLeft(stem);
        EXPECT_EQ(stem.transferMark, 1);
    }
    // Arrives out of order: 70 has to go between 80 and 50, which moves the last stem up one slot.
    CLocStem moved = stemAt(70);
    store->InsertByLeft(moved);
    ASSERT_EQ(store->Count(), 4);
    const int expected[] = {100, 80, 70, 50};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(store->At(i).stem.left, expected[i]);
        EXPECT_EQ(store->At(i).transferMark, 1);
    }

    // At returns a reference into the store, and the insertion shifts the slot it refers to. After
    // the shift slot 3 holds 70, so the value 50 must be taken before the stems move.
    store->InsertAt(0, store->At(3)); // a copy of a slot that moves
    EXPECT_EQ(store->At(0).stem.left, 50);
    EXPECT_EQ(store->At(4).stem.left, 50);
    store->RemoveAt(4);
    EXPECT_EQ(store->Count(), 4);
    EXPECT_EQ(store->At(4).stem.left, 0); // the old last slot is reset
    EXPECT_EQ(store->At(4).transferMark, 0);
}

// The two ways in have different limits. InsertByLeft stops at 255 stems and leaves the caller's
// transferMark at 0 without throwing, while InsertAt can still fill the last of the 256 slots and
// throws after that.
TEST(StemStore, FullStoreRefusesWithoutWriting)
{
    auto store = CLocStemStore::Create(nullptr);
    // Each index equals the current count, so every call appends. The lefts run from 1000 down to
    // 746.
    for (int i = 0; i < 255; ++i)
        store->InsertAt(i, stemAt(1000 - i));
    CLocStem extra = stemAt(1);
    store->InsertByLeft(extra); // 255 held: dropped
    EXPECT_EQ(store->Count(), 255);
    EXPECT_EQ(extra.transferMark, 0);
    store->InsertAt(255, stemAt(2));
    EXPECT_EQ(store->Count(), 256);
    EXPECT_THROW(store->InsertAt(0, stemAt(3)), CLocExc_NoEmptyStem);
    // The index is judged before the free space: 256 equals the count, yet the error is the bad
    // index and not the full store.
    EXPECT_THROW(store->InsertAt(256, stemAt(3)), CLocExc_BadNumStem);
    EXPECT_EQ(store->Count(), 256);
    EXPECT_EQ(store->At(0).stem.left, 1000);
    EXPECT_EQ(store->At(255).stem.left, 2);
}

TEST(StemStore, AddCandidatesExaminesAndStopsWhenFull)
{
    auto store = CLocStemStore::Create(nullptr);
    auto list = std::make_unique<TStemCandidateList>();
    list->count = 300;
    // The lefts fall from 900 to 601, which is already the store's descending order, so slots
    // follow the candidates' order.
    for (int i = 0; i < 300; ++i)
        list->rects[i] = TRect16{std::int16_t(900 - i), 10, std::int16_t(903 - i), 60};
    list->rects[3] = TRect16{5, 10, 5, 60}; // empty: no slot
    std::int16_t* buffers[11] = {};
    // The context has not been set up yet, so the call must fail before it stores a stem.
    EXPECT_THROW(store->AddCandidates(buffers, *list), CLocExc_BadStaveParams);
    EXPECT_EQ(store->Count(), 0);

    const TStaveRecord record = fiveLineStave();
    TPageBitmapInfo page;
    page.width = 800; // the candidates reach past it
    page.height = 600;
    store->Context().Setup(&record, &page, 6, 8);
    // Running out of room throws, but the stems added up to then stay. A caller that catches this
    // still has 255 usable slots.
    EXPECT_THROW(store->AddCandidates(buffers, *list), CLocExc_NoEmptyStem);
    EXPECT_EQ(store->Count(), 255);
    EXPECT_EQ(store->Context().workBuffers, buffers);
    EXPECT_EQ(store->At(0).stem.left, 799); // examined: clamped to the page
    // The second box keeps the candidate's original coordinates, while the stem box is clamped to
    // the page. That is why the checks below identify candidates by second.left.
    EXPECT_EQ(store->At(0).second.left, 900);
    EXPECT_EQ(store->At(3).second.left, 896); // candidate 3 was empty: slot 3 holds candidate 4
    // The skipped candidate 3 shifts the later ones down by one, so slot 254 holds candidate 255,
    // whose left is 645.
    EXPECT_EQ(store->At(254).second.left, 900 - 255);

    // One stem whose head recognition fails does not stop the others.
    store->At(1).stem = TRect32{10, 10, 10, 40};
    // Slot 1 now has a box of zero width (left and right both 10). Both passes must get through it
    // without throwing and without dropping a stem.
    store->ExamineAll();
    store->RecogniseHeadsAll();
    EXPECT_EQ(store->Count(), 255);
}

// A zone counts if its flag is set: zone 2 goes with the fermata above, zone 3 with the one below.
// Before the test for containment a zone grows by 10 columns and 5 rows on each side.
TEST(StemStore, FermataZonesContainMarks)
{
    auto store = CLocStemStore::Create(nullptr);
    EXPECT_FALSE(store->FindContaining(TRect32{0, 0, 1, 1}));
    CLocStem stem = stemAt(100);
    stem.markZones[2] = TRect32{100, 0, 120, 10}; // grown: 90 .. 130 x -5 .. 15
    stem.markZones[3] = TRect32{100, 100, 120, 110};
    stem.markFlags = kStemFermataBelow;
    store->InsertAt(0, stem);
    // This box fits the grown zone 2, but the flag for the fermata above is not set yet, so
    // nothing is found.
    EXPECT_FALSE(store->FindContaining(TRect32{95, 0, 125, 12}));
    // Zone 3 grows to 90 .. 130 x 95 .. 115, which holds this box. The next one starts at 89, a
    // single column outside, and is refused.
    EXPECT_TRUE(store->FindContaining(TRect32{91, 96, 129, 114}));
    EXPECT_FALSE(store->FindContaining(TRect32{89, 96, 129, 114}));
    store->At(0).markFlags |= kStemFermataAbove;
    // The box equals the grown zone 2 exactly, so touching the borders still counts as contained.
    EXPECT_TRUE(store->FindContaining(TRect32{90, -5, 130, 15}));
}
