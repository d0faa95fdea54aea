#pragma once
// The test of a long pedal mark below a stave (`TPedalBracketTest`): a thin horizontal line, scored by
// the columns where it is thin, with its two ends judged (plain, hooked, or a short thickening), and
// followed across the breaks of pedal changes when an end is hooked.

#include "recognition/driver/Rect16.h"

#include <vector>

class CRunLengthImage;
struct TStaveContext;

class TPedalBracketTest
{
public:
    TPedalBracketTest(const CRunLengthImage& runs, const TStaveContext& context);

    // True when the box (right and bottom exclusive) holds a bracket line; the continuations beyond a
    // hooked end are joined when that side's flag is set.
    bool TestBox(const TRect32& box);
    bool TestBox(const TRect32& box, bool extendLeft, bool extendRight);
    bool IsBelowStave(const TRect32& box) const;
    // 0 to 1: the line's thin columns against four line distances.
    double LineScore(const TRect32& box);
    // One end (direction -1 left, +1 right): 1 or 0, setting the end's state (0 a short thickening, 1
    // plain, 2 hooked).
    double EndTest(int direction);
    double CombinedScore(const TRect32& box, bool withEnds);
    bool LineOnlyTest(const TRect32& box);
    // Follows the line beyond its end on one side; true when a continuation was joined.
    bool Extend(int direction);

    const TRect32& LineBox() const { return m_lineBox; }
    const std::vector<int>& Junctions() const { return m_junctions; }
    int JoinCount() const { return m_joins; }
    int EndState(int direction) const { return direction < 0 ? m_leftState : m_rightState; }
    int Tolerance() const { return m_tolerance; }

private:
    // False for a stave without lines or line distance.
    bool setTolerance();

    const CRunLengthImage& m_runs;
    const TStaveContext& m_context;
    TRect32 m_box{};
    TRect32 m_saved{};
    TRect32 m_lineBox{};
    std::vector<int> m_junctions;
    int m_joins = 0;
    int m_leftState = 0, m_rightState = 0;
    int m_tolerance = 0;
};
