#pragma once
// The free-symbol zone search: the page is cut into horizontal zones (each stave with half its height
// above and below, and the gaps above, between and below the staves), each zone is split into blobs by
// alternating column and row projections, overlapping blobs are merged, and every blob (then pairs of
// nearby blobs) is offered to the recognizers in order; the first that accepts it takes it.

#include "recognition/driver/Rect16.h"

#include <cstdint>
#include <vector>

class CLocMgrRest;
class CRestRecognizer;
class CRunLengthImage;
class IProgressSink;
struct TStaveBlock;

// Kind mask bits.
enum : int {
    kFreeStaveZones = 1,
    kFreeGapZones = 2,
    kFreeRests = 4,
    kFreeWholeNotes = 8,
    kFreeSmallMarks = 16,
    kFreeDynamics = 64,
    kFreeMeasureRepeats = 128,
    kFreePairs = 16384,
};

// One recognizer of the search: true when it takes the blob (whose rectangle it may replace by the
// symbol's), on the page stave nearest to it.
class IBlobRecognizer
{
public:
    virtual ~IBlobRecognizer() = default;
    virtual bool Accept(TRect32& rect, int stave) = 0;
};

class CFreeSymbolSearch
{
public:
    CFreeSymbolSearch(const CRunLengthImage& runs, const TStaveBlock& staves);

    void SetMask(int mask) { m_mask = mask; }
    int Mask() const { return m_mask; }
    // Recognizers are asked in the order they were added, after the rest recognizer (with kFreeRests), whose
    // rests go to the manager.
    void AddRecognizer(IBlobRecognizer* recognizer) { m_recognizers.push_back(recognizer); }
    void SetRests(CRestRecognizer* recognizer, CLocMgrRest* manager)
    {
        m_rests = recognizer;
        m_restManager = manager;
    }

    // Zones, blobs, single blobs, then pairs; false when the user cancelled.
    bool Run(IProgressSink* progress);

    struct TZone
    {
        TRect32 rect;
        int height = 0; // the stave height the candidate scan is measured by
        bool stave = false;
    };
    std::vector<TZone> Zones() const;
    // Steps of one zone: candidates from the column profile's rises and falls, cut by row and column
    // projections into blobs that join the list.
    void CollectBlobs(const TZone& zone);
    // Joins a blob to the list: an overlapping entry is taken out and their union added again.
    void AddBlob(TRect32 blob);
    struct TBlob
    {
        TRect32 rect;
        bool consumed = false;
    };
    const std::vector<TBlob>& Blobs() const { return m_blobs; }
    int NearestStave(const TRect32& rect) const;
    bool Classify(TRect32& rect);
    int Offered() const { return m_offered; }

private:
    void CutColumns(int left, int right, int top, int bottom);
    void RowRanges(int left, int right, int top, int bottom, std::vector<std::pair<int, int>>& ranges);
    void TryPairs(IProgressSink* progress, bool& cancelled);
    // A flagged rest takes in the unconsumed blobs just above it (a flag cut off by a line gap).
    bool ClassifyRest(TRect32& rect, int stave);

    const CRunLengthImage& m_runs;
    const TStaveBlock& m_staves;
    int m_mask = ~0;
    std::vector<IBlobRecognizer*> m_recognizers;
    CRestRecognizer* m_rests = nullptr;
    CLocMgrRest* m_restManager = nullptr;
    std::vector<TBlob> m_blobs;
    std::vector<std::int16_t> m_profile;
    int m_offered = 0;
};
