#pragma once
// Octave lines above and below the staves: a label starting with "8" (or "g") followed by a dashed line
// that may end in a hook. Per stave, the zone above it and the zone below it are cut into small flat
// pieces of ink (dashes); dashes that follow each other at regular gaps form chains; the text just left
// of a chain's first dash is read, and a chain with a label becomes a record whose hook tells the side.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/GlyphReader.h"

#include <functional>
#include <vector>

class CRecogPageResult;
class CRunLengthImage;
class IProgressSink;
struct TStaveBlock;
struct TStaveRecord;


class COttavaFinder
{
public:
    struct TRecord
    {
        std::vector<TRect32> dashes;
        TRect32 rect;
        int stave = 0;
        // +1: the hook points down (the line belongs above its staff); -1: up (below); 0: no hook seen.
        int direction = 0;
    };

    explicit COttavaFinder(const CRunLengthImage& runs);

    // The search of a page; the records stay until Reset. Without a reader no label is read and nothing
    // is found.
    void Find(const TStaveBlock& staves, const TGlyphReader& reader, IProgressSink* progress);
    // True when a record's rectangle meets the rectangle.
    bool IsClaimed(const TRect32& rect) const;
    // The lines that went into the page result.
    int Commit(CRecogPageResult& result, int cursor) const;
    void Reset();
    const std::vector<TRecord>& Records() const { return m_records; }

    // The search's steps. Zones are page rectangles (right and bottom exclusive).
    std::vector<TRect32> ExtractDashes(const TRect32& zone, int interline) const;
    static std::vector<std::vector<TRect32>> ChainDashes(const std::vector<TRect32>& dashes, int interline);
    // +1, -1 or 0 from the hook at the chain's end.
    int DecideDirection(const std::vector<TRect32>& chain, int interline) const;
    void FilterRecords(const TStaveBlock& staves);

private:
    void SearchZone(const TRect32& zone, const TStaveRecord& record, int stave, const TGlyphReader& reader);
    // The boxes of the rectangle's eight-connected pieces of ink, clipped to it, in the order of their first
    // pixel (rows from the top, each from the left).
    std::vector<TRect32> Components(const TRect32& rect) const;

    const CRunLengthImage& m_runs;
    std::vector<TRecord> m_records;
};
