#pragma once
// Tells whether a blob near a stave is a rest and which one (duration codes 2 whole, 3 half, 4 quarter,
// 5 eighth, 6 sixteenth, 7 thirty-second), and fits its box. Whole and half rests are solid blocks
// hanging from or sitting on a line; the others are scored, feature by feature, against a table of
// expected ranges per kind. Flagged rests are taken apart into their slanted stem and the knob of each
// flag first. Every length is measured in interlines of the blob's stave, so any scan resolution works.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"

#include <array>
#include <vector>

class CRunLengthImage;

class CRestRecognizer
{
public:
    CRestRecognizer(const CRunLengthImage& runs, const TStaveBlock& staves);

    // True when the box is a rest of the given stave: `kind` is its duration code and `score` its score
    // times 100 (0 for whole and half rests); the box becomes the rest's fitted box for the scored kinds.
    bool Recognize(TRect32& box, int stave, int& kind, int& score);

    // The parts of the last flagged candidate: the stem box and the lowest, middle and top flag boxes
    // (empty when not found).
    const TRect32& StemBox() const { return m_stem; }
    const TRect32& FlagBox(int which) const { return m_flags[std::size_t(which)]; }

    enum : int { kLowestFlag = 0, kMiddleFlag = 1, kTopFlag = 2 };

private:
    enum class ERow { White, Black, Mixed };
    struct TRun
    {
        int start = 0, end = 0;
        bool black = false;
        int length() const { return end - start; }
    };
    // The features of one scored kind, in the order of its table.
    struct TBlock
    {
        std::array<double, 15> value{};
        double score = 0;
    };
    enum EKind { kQuarter = 0, kEighth = 1, kSixteenth = 2, kThirtySecond = 3 };

    bool LoadStave(const TRect32& box, int stave);
    bool SliceAt(int x, TStaveSlice& slice) const;
    TRun RowRun(int x, int y) const;
    TRun ColumnRun(int x, int y) const;
    // Black counts per row (or column) of the box; parts off the page count nothing.
    const std::vector<int>& Project(const TRect32& box, bool rows);
    const std::vector<int>& Rows(const TRect32& box) { return Project(box, true); }
    const std::vector<int>& Columns(const TRect32& box) { return Project(box, false); }

    // Box fitting.
    bool BlankColumn(int x, int a, int b) const;
    void WidenToBlankColumns(TRect32& box, int a, int b) const;
    ERow RowState(int y, int a, int b) const;
    void TrimRows(TRect32& box, int a, int b) const;
    void FitBox(TRect32& box) const;
    bool ColumnHoldsContent(int x, const TRect32& box, const TStaveSlice& slice, int margin, bool outside) const;
    void TrimColumns(TRect32& box) const;

    bool TestBlock(TRect32& box);
    bool IsColumnProfileIrregular(const TRect32& box);

    // Scoring: a table row is the low and high end of a feature's range and its centre.
    using TFeatureRow = std::array<double, 3>;
    bool ScoreFlagged(int kind, const TFeatureRow* table, std::size_t rows, double heightUnit, double threshold,
                      const TRect32& fitted, TRect32& box);
    void CommonFeatures(const TRect32& box, double heightUnit, double* values);
    double Straightness(const TRect32& box) const;
    bool QuarterFeatures(const TRect32& box, double& score);
    bool TestQuarter(TRect32& box);

    // Flagged rests.
    void ThreeRowBottom(TRect32& box);
    bool TestEighth(TRect32& box);
    bool TestSixteenth(TRect32& box);
    bool TestThirtySecond(TRect32& box);
    void FindStem(const TRect32& box, int extensionLimit);
    bool FollowStroke(const TRect32& box, const TRun& start, int d, int& upper, double& mean, int& accepted) const;
    void FindEighthFlag(const TRect32& box);
    // The flag finders of the sixteenth and thirty-second rests: band k interlines down, a interlines tall.
    void FindStackedFlag(const TRect32& box, int kind, int slot, int k, double a, int above, int firstValue);
    void FlagRightEdge(TRect32& flag) const;
    void FlagFeatures(const TRect32& flag, double* values);
    bool LineRow(int y, int x, const TRect32& box) const;

    const CRunLengthImage& m_runs;
    const TStaveBlock& m_staves;
    TStaveRecord m_record;
    int m_i = 0;
    int m_t = 0;
    int m_S = 0;
    int m_h = 0;
    int m_w = 0;
    bool m_hangs = false;
    bool m_sits = false;
    std::array<TBlock, 4> m_blocks{};
    double m_lastScore = 0;
    TRect32 m_stem;
    std::array<TRect32, 3> m_flags{};
    std::vector<int> m_counts;
};
