#pragma once
// The segment staff finder: finds staves without relying on lines that cross the page centre. The
// content area is cut into 16 overlapping strips, thin ink segments are collected in each, chained into
// lines across the page, and the lines are grouped into staves of any number of lines (one-line
// percussion, five lines, six-line tablature), repaired and exported into the stave block.
//
// Every measurement is a row or column projection of the run-length image into one of nine buffers
// that only grow. Segment rectangles are inclusive (right and bottom are the last inked column and row).

#include "recognition/driver/Rect16.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CRunLengthImage;
struct TStaveBlock;
struct TStaveRecord;
struct TSegmentStave;

struct TInkSegment
{
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    double Middle() const { return (top + bottom) / 2.0; }
};

// A chain of segments believed to be one staff line.
struct TStaffLineCandidate
{
    std::vector<TInkSegment> segments; // left to right
    TSegmentStave* stave = nullptr;
    double meanRow = 0;

    // The union of the segments, recomputed after a change.
    TInkSegment Bounds() const;
    int SegmentCount() const { return int(segments.size()); }
    void UpdateMeanRow();
};

struct TSegmentStave
{
    TInkSegment rect;
    std::vector<TStaffLineCandidate*> lines; // in order of mean row; the finder's line list owns them
    int rowRank = 0;
    int group = 0;
    int splitFlags = 0;
    // The two halves of a group of more than six lines share a number, so that no merge joins them again.
    int splitPair = 0;
    int LineCount() const { return int(lines.size()); }
};

class TSegmentFinder
{
public:
    static constexpr int kStrips = 16;
    static constexpr int kBuffers = 9;
    static constexpr int kMaxLinesPerStave = 12;
    // A line shorter than this many times the mean line thickness is no staff line.
    static constexpr int kShortestLineThicknesses = 25;
    // A stave shorter than this many of its spaces is no stave; one shorter than kCheckedStaveSpaces must
    // have lines that are mostly ink (a stack of ledger lines chained from note to note is broken).
    static constexpr int kShortestStaveSpaces = 6;
    static constexpr int kCheckedStaveSpaces = 16;

    TSegmentFinder(const CRunLengthImage& runs, int width, int height);
    ~TSegmentFinder();
    TSegmentFinder(const TSegmentFinder&) = delete;
    TSegmentFinder& operator=(const TSegmentFinder&) = delete;

    // True when staves were found: false without a content area or a five-line stave, or when a
    // projection buffer could not grow (OutOfMemory() then tells).
    bool RunSegmentFinder();
    // Writes at most 36 staves into the block; the number written.
    int ExportSegmentStaves(TStaveBlock& block) const;
    bool OutOfMemory() const { return m_outOfMemory; }

    // The steps, in the order RunSegmentFinder takes them.
    bool FindContentArea();
    void CollectSegments();
    void BuildLines();
    void NormalizeLine(TStaffLineCandidate& line) const;
    void MergeLineInto(TStaffLineCandidate& line, const TStaffLineCandidate& other) const;
    void AssembleSegmentStaves();
    void SplitWideGapStaves();
    void DropShortStaves();
    bool ValidateStaves();
    void CompleteStaves();
    bool FillStaveGap(TSegmentStave& stave);
    bool ExtendStaveByLine(TSegmentStave& stave);
    void MergeNeighbourStaves();
    // A stave's top or bottom line that covers less than half the stave's width is no staff line (a beam
    // chained under a stave, which made a five-line stave look like tablature): it is dropped.
    void DropShortOuterLines();
    // An inner line that cuts one space of an otherwise even stave in two is no staff line (a clef's or a
    // slur's stroke chained along a space): it is dropped.
    void DropSplittingInnerLines();
    // Two lines of a stave on one row, side by side, are one staff line the chaining broke in two (a
    // trace that left its line along a head or a beam stepping to the next one): the right piece joins the
    // left one.
    void JoinBrokenStaveLines();
    void RankStaves();
    void GroupStaveColumns();
    void SetSplitFlags();
    int EstimatePageLineDistance();
    void DropEdgeLines();
    void TrimAllStaveEnds();

    bool IsThinLine(const TInkSegment& band);
    void ExportSegmentStave(const TSegmentStave& stave, int distance, TStaveRecord& record) const;
    static int MeanLineThickness(const TSegmentStave& stave);
    static int MeanGap(const TSegmentStave& stave);

    const TInkSegment& ContentArea() const { return m_content; }
    const std::vector<TInkSegment>& Segments() const { return m_segments; }
    std::vector<TInkSegment>& Segments() { return m_segments; }
    const std::vector<std::unique_ptr<TStaffLineCandidate>>& Lines() const { return m_lines; }
    std::vector<std::unique_ptr<TStaffLineCandidate>>& Lines() { return m_lines; }
    const std::vector<std::unique_ptr<TSegmentStave>>& Staves() const { return m_staves; }
    std::vector<std::unique_ptr<TSegmentStave>>& Staves() { return m_staves; }
    double MeanThickness() const { return m_meanThickness; }
    int LineDistance() const { return m_lineDistance; }

    // A new stave holding the given lines (each taken from its former stave).
    TSegmentStave* AddStave(const std::vector<TStaffLineCandidate*>& lines);
    void AddLineToStave(TSegmentStave& stave, TStaffLineCandidate& line) const;

private:
    // A line found by FindGapLine; `merged` are the pieces right of it taken into it, removed only when
    // the caller keeps the line.
    struct TGapLine
    {
        TStaffLineCandidate* line = nullptr;
        std::vector<TStaffLineCandidate*> merged;
    };

    std::int16_t* Buffer(int index, int entries);
    // Projections of an inclusive rectangle, clamped to the page; null when empty or out of memory.
    const std::int16_t* ProjectRows(int index, const TInkSegment& rect, int& minimum, int& maximum,
                                    int& mean);
    const std::int16_t* ProjectColumns(int index, const TInkSegment& rect, int& minimum, int& maximum,
                                       int& mean);
    TInkSegment Clamp(TInkSegment rect) const;

    void CollectStripSegments(const TInkSegment& band);
    void ExtractSegments(const TInkSegment& piece);
    void ChainSegments();
    bool SplitStaveAtGap(TSegmentStave& stave);
    // Joins the first two lines of the stave that lie on one row side by side; false when none do.
    bool JoinBrokenStaveLine(TSegmentStave& stave);
    TGapLine FindGapLine(int left, int right, double target, int tolerance, double maximum, double above,
                         double below);
    void TakeGapLine(const TGapLine& found);
    void SetStaveRect(TSegmentStave& stave, const TInkSegment& rect);
    /// Clips the stave's lines to rect and takes the emptied ones out of the stave without deleting them.
    std::vector<TStaffLineCandidate*> ClipStaveLines(TSegmentStave& stave, const TInkSegment& rect);
    bool HasInkAboveLine(const TSegmentStave& stave);
    void TrimStaveEnds(TSegmentStave& stave);
    void DeleteStave(TSegmentStave* stave);
    void DeleteLine(TStaffLineCandidate* line);
    void RemoveMarked();
    static void SortLines(TSegmentStave& stave);
    static void GapRange(const TSegmentStave& stave, double& smallest, double& widest, int& widestIndex);

    const CRunLengthImage& m_runs;
    int m_width, m_height;
    std::array<std::vector<std::int16_t>, kBuffers> m_buffers;
    bool m_outOfMemory = false;
    TInkSegment m_content{0, 0, -1, -1};
    std::vector<TInkSegment> m_segments;
    std::vector<std::unique_ptr<TStaffLineCandidate>> m_lines;
    std::vector<std::unique_ptr<TSegmentStave>> m_staves;
    double m_meanThickness = -1;
    int m_lineDistance = -1;
    int m_splitPairs = 0;
};
