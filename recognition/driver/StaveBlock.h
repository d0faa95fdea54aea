#pragma once
// The staves of a page as the staff finders hand them to every later stage: a block of at most 36 stave
// records, each describing its lines by up to nine slices (the rows of every line at one x).

#include <cstdint>

constexpr int kMaxStaves = 36;
constexpr int kMaxStaveSlices = 9;
constexpr int kMaxSliceLines = 12;
constexpr int kTablatureStrings = 6;

// System flags (word 0).
enum : std::int32_t { kStaveLeftBarline = 2, kStaveJoinedBelow = 4, kStaveJoinedAbove = 8 };
// Split flags (word 20) of side-by-side systems.
enum : std::int32_t {
    kSplitLeftPart = 1,
    kSplitLeftFirst = 2,
    kSplitLeftLast = 4,
    kSplitRightPart = 16,
    kSplitRightFirst = 32,
    kSplitRightLast = 64
};

// The geometry of a stave at one x: 15 words.
struct TStaveSlice
{
    std::int32_t x = 0;
    std::int32_t lineCount = 0;              // at most 12
    std::int32_t lineY[kMaxSliceLines] = {}; // top line first
    std::int32_t lineDistance = 0;           // 0 in records of the classic finder
};

// One stave: 159 words.
struct TStaveRecord
{
    std::int32_t systemFlags = 0;
    std::int32_t rightEndFlags = 0;
    std::int32_t barlineFlags = 0;
    std::int32_t firstLinkFlags = 0;
    std::int32_t endAlignFlags = 0;
    std::int32_t secondLinkFlags = 0;
    std::int32_t reserved6 = 0;
    std::int32_t lineThickness = 0;
    std::int32_t lineDistance = 0;
    std::int32_t drift = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t leftEndOffset = 0;
    std::int32_t rightEndOffset = 0;
    std::int32_t correctionMode = 0;
    std::int32_t reserved15 = 0;
    std::int32_t reserved16 = 0;
    std::int32_t endStructureX = 0;
    std::int32_t linesEndX = 0;
    std::int32_t sliceCount = 0;
    std::int32_t splitFlags = 0;
    std::int32_t reserved21 = 0;
    std::int32_t reserved22 = 0;
    std::int32_t ossiaMark = 0;
    TStaveSlice slices[kMaxStaveSlices];

    // The slice count and a slice's line count as far as they can index.
    int ValidSliceCount() const;
    static int ValidLineCount(const TStaveSlice& slice);
    TStaveSlice& LastSlice();
    const TStaveSlice& LastSlice() const;
};

// The page's staves: a header of six words and 36 records (22,920 bytes).
struct TStaveBlock
{
    std::int32_t count = 0;        // valid records, 0 to 36
    std::int32_t staveAbove = 0;   // set by the symbol stage
    std::int32_t currentIndex = 0; // the record the current pass works on (and the finders' write position)
    std::int32_t staveBelow = 0;   // set by the symbol stage
    std::int32_t pageSkew = 0;     // horizontal pixels per pixel of drift; 0 for a level page
    // Kept for the block's layout; the current record is always derived from the current index.
    std::int32_t reserved5 = 0;
    TStaveRecord records[kMaxStaves];

    int ValidCount() const;
    // The record at the current index, or null when the index lies outside the block.
    TStaveRecord* Current();
    const TStaveRecord* Current() const;
    void Clear();
};

static_assert(sizeof(TStaveSlice) == 15 * 4);
static_assert(sizeof(TStaveRecord) == 636);
static_assert(sizeof(TStaveBlock) == 22920);

// The stave's lines at slice.x: 1 when interpolated between two slices, 0 when an end slice was copied
// whole (also for a record of fewer than two slices); 1 with only the line count and distance set when
// the slice found has no lines.
int GetStaveSliceAtX(TStaveSlice& slice, const TStaveRecord& record);
// The same on the block's current record; 0 with no lines when the current index names no record.
int GetCurrentStaveSliceAtX(const TStaveBlock& block, TStaveSlice& slice);

// The stave's plain column weight (its lineThickness, the ink of a column crossing only its lines), read no
// lower than `lines` lines of half a page unit each: where a blur broke the lines into dashes, most columns
// cross a few of them and the weight reads low.
int PlainLineWeight(const TStaveRecord& record, int lines, int pageUnit);

// A stave of `lines` lines at even gaps on most slices and that many lines on every slice.
bool IsEvenStave(const TStaveRecord& record, int lines);
// A tablature stave: six lines at even gaps.
bool IsTablatureStave(const TStaveRecord& record);
bool HasTablatureStave(const TStaveBlock& block);

// A line that strays from its stave on some slice is set back between its neighbours, or at its inner
// neighbour's gap for a top or bottom line, where those lines keep the slice's commonest gap within
// `slack` rows: on a bowed page one line's trace can follow a sign riding on it to the stave's end, and a
// clef's stroke can lead a line's first piece a space astray, while its parallel lines hold.
void EvenStrayLines(TStaveRecord& record, int lines, int slack);
// Whether two of the first `lines` lines stand closer than `gap` rows on some slice: they cross.
bool LinesCross(const TStaveRecord& record, int lines, int gap);

// Whether two records lie on one stave of the page: their extents overlap and, at the middle of the
// overlap, so do the rows from their top to their bottom lines (within half a line distance).
bool StavesOverlap(const TStaveRecord& a, const TStaveRecord& b);
// Completes the block with another reading of the page: a stave of `other` that no stave of the block
// overlaps is added in its place on the page when it is a stave of five even lines or tablature spaced
// like the block's own staves, and a tablature stave replaces the block's five-line reading of it (or
// its two readings, overlapping one another, where the block took its lines twice).
// Without a change the block stays as it was. Returns the number of records added or replaced.
int AddMissingStaves(TStaveBlock& block, const TStaveBlock& other);
