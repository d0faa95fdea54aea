#pragma once
// The zones of one measure (above the stave, on it, below it) and the blobs of ink in them: each zone's
// column profile less the ink of symbols already known is cut into segments, the segments of the three
// zones are merged in x order, widened along the measure and split into their vertical ink runs. The
// result is list 0 of the symbol stage's work buffers.

#include <cstdint>

class CPageRecognizer;
struct TBarlineList;
struct TStaveRecord;

// A list of the work buffers: word 0 one past the last used word, word 1 the first word of the current
// measure's entries, entries of four words from word 4. At most 1000 words are used.
constexpr int kSegmentListWords = 1000;
constexpr int kWorkBufferCount = 10;

struct TZoneSegment
{
    std::int16_t x = 0, width = 0, measure = 0, y = 0;
};

// The stave a pass works on and its neighbours above and below (null when none).
struct TStaveRefs
{
    const TStaveRecord* current = nullptr;
    const TStaveRecord* above = nullptr;
    const TStaveRecord* below = nullptr;
};

// Zone array words: 2 the smallest start x (set by the caller), 4-7 zone 1, 8-11 zone 2, 12-15 zone 3.
enum : int { kZoneStartX = 2, kZoneAbove = 4, kZoneOn = 8, kZoneBelow = 12 };

// The zones of the measure that ends at barline slot i; 0 when the measure lies at the stave's end or
// the stave has no lines there.
int BuildMeasureZones(const CPageRecognizer& recognizer, int i, const TStaveRefs& staves, std::int16_t* zones,
                      const TBarlineList& list);
// The three zones of a whole stave, from its left end to its right end: above, on and below it (zone
// words as above). Returns 1, 0 without a stave.
int BuildStaveZones(const CPageRecognizer& recognizer, const TStaveRefs& staves, std::int16_t* zones);
// The blobs of the zones into list 0; 0 when zone 1 is empty. buffers: the ten work buffers.
int SegmentMeasureZones(const CPageRecognizer& recognizer, const TStaveRefs& staves,
                        std::int16_t* const* buffers, const std::int16_t* zones);

// Segments of the profile at or above t, appended to the list; the list's word count.
int AppendProfileSegments(int t, int left, int length, const std::int16_t* profile, std::int16_t* list);
// The current entries of the three zone lists merged in x order into `out`; the number of entries.
int MergeZoneSegments(int u, std::int16_t* out, std::int16_t* const* lists);
// zone[x] -= other[x] over the common columns; 0 when the ranges do not meet.
int SubtractProfile(int zoneLeft, int zoneRight, std::int16_t* zone, int otherLeft, int otherRight,
                    const std::int16_t* other);
