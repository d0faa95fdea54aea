#pragma once
// CSpannerRebuildHold: an importer that makes thousands of spanners holds the spanner rebuilds of the
// staves it fills. Each CStaff::RebuildSpanners walks every spanner of the staff, so one rebuild per new
// tie, slur or measure column is quadratic in the length of the score; so is relinking the dynamics
// along the staff for every new mark. While a staff is held, its rebuilds and relinks only note that one
// is owed, and whoever makes a spanner rebuilds that one alone; the last release runs the owed rebuild,
// arranges every spanner and relinks the dynamics (only the relink when no rebuild was owed: spacing moves
// marks and columns but makes no spanner). Holds belong to the thread that takes them
// (an import builds its score on a worker thread while the window's thread edits other scores) and nest.

class CStaff;

class CSpannerRebuildHold
{
public:
    static void Hold(CStaff* staff);
    static void Release(CStaff* staff);
    static bool IsHeld(const CStaff* staff);
    // True when the staff is held: its rebuild is then owed.
    static bool Defer(const CStaff* staff);
    // True when the staff is held: its dynamics relink is then owed.
    static bool DeferDynamics(const CStaff* staff);
};
