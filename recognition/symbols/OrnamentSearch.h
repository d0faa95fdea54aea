#pragma once
// The mordent search beside one stem (`TOrnamentSearch`): a short zigzag above or below the stem; with a
// vertical stroke through its middle it is a mordent (kind 2), without one an inverted mordent (kind 0).
// The shape is traced column by column into a profile of (top, bottom) rows and scored by its plateaus.

#include "recognition/driver/Rect16.h"

#include <cstdint>
#include <vector>

class CRunLengthImage;
struct TStaveContext;

class TOrnamentSearch
{
public:
    struct Plateau
    {
        std::int16_t x0 = 0, x1 = 0; // x1 one past the last column
        std::int32_t level = 0;
    };
    using PlateauList = std::vector<Plateau>;
    struct Span
    {
        std::int16_t top = 0, bottom = 0; // bottom exclusive
    };

    TOrnamentSearch(const CRunLengthImage& runs, const TStaveContext& context);

    // Above the stem (side 1), then below it (side 0), then around the stem record's rectangle grown
    // from its middle in the mode's direction (-1 above, +1 below).
    bool Search(const TRect32& stem, const TRect32& record, int mode);
    bool SearchSides(const TRect32& rect, int mode, bool keep);
    bool SearchColumn(int direction);
    int NextRunInColumn(int x, int y, int direction, int lower, int upper) const;
    bool TraceCandidate();
    bool TraceSide(bool left, int step);
    bool IsStaffLineRun(int x, int a, int b) const;
    bool EraseVerticalStroke();
    double ZigzagScore();
    void MergeThinPlateau(PlateauList& first, PlateauList& second, int k);
    static double CountScore(const PlateauList& tp, const PlateauList& tv, const PlateauList& bp,
                             const PlateauList& bv);
    static double OrderScore(const PlateauList& tp, const PlateauList& tv, const PlateauList& bp,
                             const PlateauList& bv);
    void ExtendRectFromMiddle(TRect32& rect, int direction) const;

    // The found ornament: kind 0 or 2 (3 none), side 1 above or 0 below, the rectangle (right exclusive).
    int kind = 3;
    TRect32 rect;
    int side = 0;
    // The traced profile, left to right (exposed for the tests of the scores).
    std::vector<Span> profile;

private:
    int distance() const;
    bool stopAt(int x) const;

    const CRunLengthImage& m_runs;
    const TStaveContext& m_context;
    std::vector<TRect32> m_tried;
};

// The mark bits of a found ornament (0 when none): 0x4000/0x8000 mordent above/below, 0x1000/0x2000
// inverted mordent.
std::uint32_t OrnamentMarkBits(const TOrnamentSearch& search);

// The mordent search of one stem as the note-head code runs it: by the stem's part value, 0 searches
// above with the retry, 1 below, any other value around the stem record without the retry. The found
// rectangle goes to `zone`.
std::uint32_t DetectArticulation7(const CRunLengthImage& runs, const TStaveContext& context,
                                  const TRect32& stem, const TRect32& record, int part, TRect32& zone);
