#pragma once
// The stems of one stave (`CLocStemStore`: 256 records by value) and the description of the stave that
// the stem and note-head code reads (`TStaveContext`): its height, its tilt, three running averages of
// head and beam sizes and the symbol stage's work buffers.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/LocStem.h"

#include <array>
#include <cstdint>
#include <memory>

struct TPageBitmapInfo;
struct TStaveRecord;

constexpr int kStemStoreSlots = 256;
constexpr int kStemStoreFull = 255; // candidates and moved stems stop here
constexpr int kContextWorkBuffers = 11;
constexpr int kMaxStemCandidates = 1000;

struct TRunningAverage
{
    std::int32_t mean = 0, count = 0, sum = 0;
};

struct TStaveContext
{
    void Clear();
    // From the stave record and the page; a = the first initial mean, b = the second. Throws
    // CLocExc_BadStaveParamsCut (after setting everything else) for a missing record or one of fewer than
    // two slices.
    void Setup(const TStaveRecord* record, const TPageBitmapInfo* page, int a, int b);
    void AddFirstSample(int v);
    void AddSecondSample(int v);
    void AddThirdSampleRanked(int v, int rank);
    void ResetThirdAverage(int v);
    void ClampRect(TRect32& rect) const;
    std::int16_t* GetWorkBuffer(int k) const;
    // Words of each of the profile buffers 4 and 5: four times the page's larger side (0 without a page).
    int ProfileWords() const;

    std::int32_t setup = 0;
    const TStaveRecord* stave = nullptr;
    const TPageBitmapInfo* page = nullptr;
    std::int32_t height = 0;
    TRunningAverage first, second, third;
    std::int16_t* const* workBuffers = nullptr;
    double tilt = 0.0;
};

// The page localizer's candidate list of one stave: a count, five header words and the rectangles.
struct TStemCandidateList
{
    std::int16_t count = 0;
    std::int32_t header[5] = {};
    TRect16 rects[kMaxStemCandidates];
    void Clear()
    {
        count = 0;
        std::fill(std::begin(header), std::end(header), 0);
    }
};

class CLocStemStore
{
public:
    explicit CLocStemStore(CPageLocalizer* owner = nullptr);
    // A store is a large block (256 records): passes that need one of their own take it from the heap.
    static std::unique_ptr<CLocStemStore> Create(CPageLocalizer* owner);

    void Reset();
    int Count() const { return m_count; }
    TStaveContext& Context() { return m_context; }
    const TStaveContext& Context() const { return m_context; }

    // Slot i (0..255, not tested against the count); else throws CLocExc_BadNumStem.
    CLocStem& At(int i);
    // Opens slot i (0..count) for a copy of the record. CLocExc_BadNumStem for an index outside, and
    // CLocExc_NoEmptyStem (nothing written) when all 256 slots are in use.
    void InsertAt(int i, const CLocStem& stem);
    void RemoveAt(int i);
    // Places a copy in descending order of left x and marks both as transferred; nothing when 255 are
    // held.
    void InsertByLeft(CLocStem& stem);
    bool FindContaining(const TRect32& rect) const;
    // Appends every non-empty candidate and examines it; CLocExc_BadStaveParams before the context is set
    // up, CLocExc_NoEmptyStem once 255 are held (the stems added so far stay).
    void AddCandidates(std::int16_t* const* workBuffers, const TStemCandidateList& list);
    // Every held stem in turn; a CLocExc of one stem skips the rest of that stem only.
    void ExamineAll();
    void RecogniseHeadsAll();

private:
    std::array<CLocStem, kStemStoreSlots> m_stems;
    std::int32_t m_count = 0;
    TStaveContext m_context;
};
