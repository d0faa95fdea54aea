#pragma once
// Running statistics of one text line while its characters are assigned: gaps and heights in two
// clusters each, the reference band of the last full-height character, the capital and small letter
// heights and two baseline points, from which the position of points, commas, dashes and capitals on
// the line is judged.

#include "platform/core/Geometry.h"
#include "recognition/text/GlyphRecord.h"

#include <optional>

class CTextLineModel
{
public:
    // A new line of id `id` starting with `g`.
    void InitFromGlyph(int id, const CGlyphRecord& g);
    void AddGlyph(CGlyphRecord& g);
    // A mark set above the line's letters (a chord's raised extension, an apostrophe): it belongs to the
    // line but measures none of its heights, gaps or baseline.
    void AddRaisedMark(CGlyphRecord& g);
    void AddGap(int v);
    void AddHeight(int v);

    // The baseline's y at x; with one point its y, with none the reference bottom.
    double BaselineAt(int x) const;
    bool IsBelowBaseline(const CGlyphRecord& g) const;
    bool IsCapitalHeight(const CGlyphRecord& g) const;
    int GetFontHeight() const;
    int GetReferenceY() const { return reference.x < 0 ? refTop : reference.y; }

    void ResolveCommaApostrophe(CGlyphRecord& g) const;
    void ResolveDash(CGlyphRecord& g) const;
    void ResolveDot(CGlyphRecord& g) const;
    void ResolveP(CGlyphRecord& g) const;

    int id = 0;
    double smallGap = 0.0, largeGap = 0.0;
    int smallGaps = 0, largeGaps = 0;
    int left = 0, refTop = 0, right = 0, refBottom = 0;
    CGlyphRecord last;
    int averageWidth = 0;
    int lowHeight = 0, highHeight = 0, lowHeights = 0, highHeights = 0;
    int samples = 0;
    int averageHeight = 0;
    int capitalSum = 0, capitals = 0;
    int smallSum = 0, smalls = 0;
    POINT baseline1{0, 0}, baseline2{0, 0}; // x 0: unset
    POINT reference{-1, -1};                // top left of the first character that is no punctuation

    // Full-height characters take part in the average height and width and the reference band.
    static bool IsFullHeight(const CGlyphRecord& g);

private:
    int baselinePoints() const { return baseline1.x != 0 ? (baseline2.x != 0 ? 2 : 1) : 0; }
    bool nearerBottomThanMiddle(const CGlyphRecord& g) const;
    // Whether the glyph's bottom lies within its height of the baseline; none without baseline points.
    std::optional<bool> reachesBaseline(const CGlyphRecord& g) const;
};
