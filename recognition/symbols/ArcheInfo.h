#pragma once
// One slur, tie or hairpin found by the spanner pass (`CArcheInfo`): its core (the ink that seeded it, or
// a hairpin's whole wedge), its ends and span, or a hairpin's two lines; with the tests that prove a
// wedge, place a hairpin between staves, fold a new arc into one already kept, refuse an implausible
// arc, and the commit into the page result.

#include "recognition/driver/Rect16.h"

#include <cmath>

class CPageLocalizer;
class CRecogPageResult;
class CRunLengthImage;
struct TStaveContext;

struct TArchePoint
{
    int x = 0, y = 0;
    bool operator==(const TArchePoint&) const = default;
};

inline double ArcheDistance(TArchePoint a, TArchePoint b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// Rows of a stave's top and bottom lines at x, between the stave's slices (0 without a stave).
int StaveTopLineY(const TStaveContext& context, int x);
int StaveBottomLineY(const TStaveContext& context, int x);

class CArcheInfo
{
public:
    // Palette commands of the elements made.
    static constexpr int kTie = 16414, kSlur = 16436, kCrescendo = 16504, kDecrescendo = 16505;

    CArcheInfo(const CRunLengthImage* page, CPageLocalizer* localizer) : m_page(page), m_localizer(localizer) {}

    // Every field but the page image.
    void Assign(const CArcheInfo& source);
    int FirstLineY(int x) const;
    int SecondLineY(int x) const;
    void UpdateSpanRect();
    // A crescendo's wedge (tip left), walked from its open end; a decrescendo's (tip right).
    bool CheckWedgeFromRight(const TStaveContext& context) const;
    bool CheckWedgeFromLeft(const TStaveContext& context) const;
    // Places a hairpin found while scanning stave `stave` of `count` (neighbour contexts may be absent);
    // true when the wedge lies in no gap between staves (rejected).
    bool AssignStave(const TStaveContext& context, const TStaveContext* above, const TStaveContext* below,
                     int stave, int count);
    // True when this new arc is a duplicate of `kept` or was folded into it (which may change `kept`).
    bool AbsorbInto(CArcheInfo& kept) const;
    // True when an arc found outside the staves has no arc's shape.
    bool IsImplausible(const TStaveContext& context) const;
    // Mean ink density of the two windows between the core and the ends.
    double LegDensity() const;
    int Commit(CRecogPageResult& result, int slot, bool allowSlur);
    bool IsSameShape(const CArcheInfo& other) const;
    bool IsHairpin() const { return kind == kCrescendo || kind == kDecrescendo; }
    bool IsArc() const { return kind == kTie || kind == kSlur; }

    TRect32 core;
    int stave = 0;
    int kind = 0;
    TArchePoint first[2];
    double firstLength = 0;
    TArchePoint second[2];
    double secondLength = 0;
    int committed = 0;
    TArchePoint leftEnd, rightEnd;
    TRect32 span;
    int orientation = 0;

private:
    bool checkWedge(const TStaveContext& context, int direction) const;
    int upperY(int x, int direction) const { return direction < 0 ? FirstLineY(x) : SecondLineY(x); }
    int lowerY(int x, int direction) const { return direction < 0 ? SecondLineY(x) : FirstLineY(x); }

    const CRunLengthImage* m_page;
    CPageLocalizer* m_localizer;
};
