#pragma once
// Beam segments at the ends of a stem: from each end a beam is traced leaving to the left and to the
// right (its edge followed column by column, its thickness measured, its slope fitted), and the two sides
// are merged into the stem's beam line at that end. The beam manager (LocMgrBeam.h) joins the segments of
// neighbouring stems into the page's beams.

#include "recognition/symbols/LocStem.h"

#include <cstdint>

class CRunLengthImage;
struct TStaveContext;

class TBeamTracer
{
public:
    // The stave context gives the stave (its height, lines, spacing) and the running beam thickness
    // (its third average), which the traces update.
    TBeamTracer(const CRunLengthImage& runs, TStaveContext& context);

    // Both beam lines of the stem; true when a beam was found at either end. The stem's top (bottom) moves
    // below a detached fragment when the beam starts under it.
    bool FindBeamEnds(CLocStem& stem);
    // One side from a point on the stem's edge toward the limits (their signs give the directions).
    bool TraceSide(TLocBeamLine& line, int x, int y, int xLimit, int yLimit);
    // The edge rows of the beam column by column from x0 into the trace buffer; the columns recorded. Where
    // a white speck bites the edge away, the edge is carried on its slope to where it comes back.
    int TraceBeamEdge(int x0, int y0, int dx, bool downward);
    // Thickness and class of the traced beam; the trace may be cut (count). False when no class holds.
    // The thin columns of a notch that a white speck bit out of the beam count for nothing either way.
    bool MeasureBeamThickness(TLocBeamLine& line, int x0, int dx, int& count);
    // Slope and intercept of the traced edge; the trace may be cut (count).
    void FitBeamSlope(TLocBeamLine& line, int x0, int dx, int& count) const;
    // Least squares over n points at x0, x0 + dx, ...; both 0 when the points do not fix a line.
    static void FitLine(int x0, int dx, int n, const std::int16_t* ys, double& slope, double& intercept);
    // The line at one stem end from its two sides; false when the sides disagree in slope.
    static bool MergeBeamSides(TLocBeamLine& out, const TLocBeamLine& left, const TLocBeamLine& right);
    // A gap of the stem between rows `from` and `to` (either order): more than one row white across the
    // stem (or, relaxed, at its middle) after a black row and followed by one. First and last gap row.
    bool FindStemGap(const TRect32& stem, bool strictOnly, int from, int to, int& first, int& last) const;

    const std::int16_t* Trace() const { return m_trace; }
    int HalfSpace() const { return m_hs; }
    int GapTolerance() const { return m_g; }

private:
    bool black(int x, int y) const;
    // True when the black run [start, end) of column x is thicker than a staff line and, in the trace's
    // direction, one white row with black after it follows; a run only a row thicker than a line that
    // holds one of the stave's lines is that line.
    bool speckBeyond(int x, int start, int end, bool downward) const;
    // True when a line of the stave passes column x within the rows [start, end).
    bool holdsStaffLine(int x, int start, int end) const;
    // The edge of a run no thinner than a beam in column x within a row of y (its top tracing downward,
    // else its bottom), or -1.
    int edgeNear(int x, int y, bool downward) const;
    // Whether column x holds ink within `depth` rows of y into the beam (below y tracing downward), in a run
    // shorter than a space and no staff line: what a speck left of a beam, where a stroke across it runs on.
    bool inkWithin(int x, int y, int depth, bool downward) const;
    // Whether the edge row `found` after n traced columns lies outward of the beam's line (as the trace ran
    // before its last half space) by more than a quarter space: a mark set on the beam (a dynamic's letter)
    // that the edge climbs, however gently.
    bool leavesOutward(int n, int found, bool downward) const;
    bool traceEnd(TLocBeamLine& out, const CLocStem& stem, int y, int reach, bool top);

    const CRunLengthImage& m_runs;
    TStaveContext& m_context;
    int m_width = 0, m_height = 0;
    int m_H = 0, m_lines = 5, m_space = 0, m_lineThickness = 1;
    int m_hs = 1, m_qs = 1, m_g = 1;
    // The widest white speck of dust a beam's edge may bear (0.45 of a space), in columns.
    int m_speck = 1;
    std::int16_t* m_trace = nullptr;
    int m_capacity = 0;
};
