/*
 * Keeps running measurements of one text line and uses them to settle characters whose shape alone
 * is ambiguous. InitFromGlyph starts the line, and AddGlyph then updates height and gap clusters,
 * averages, reference edges and up to two baseline points. The queries and Resolve methods read
 * that state, so their answers depend on the glyphs added so far. AddGlyph resolves commas and
 * apostrophes itself; dashes, dots and p are left to the caller.
 */
#include "recognition/text/TextLineModel.h"

#include "recognition/classify/PictureInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The sets are matched with FindOneOf, so one listed character is enough for a longer text. "*" is
// among them, which keeps unreadable glyphs out of the measurements.
constexpr const char* kPunctuation = "* .,-_'";
constexpr const char* kSigns = "()?!/=:;#$&";
constexpr const char* kDescenders = "qypjgJQ";
constexpr const char* kCapitals = "ABEFGHKMNRTY";
constexpr const char* kSmall = "aemn";
constexpr const char* kNarrow = "iIl* .,-_'";

int centreInTextLineModel(const CGlyphRecord& g)
{
    return int((g.rect.left + g.rect.right) / 2);
}

// Two running clusters of values (gaps or heights): a value joins the nearer one, or, when it lies
// farther beyond one end than the clusters lie apart, the two merge and it starts a cluster of its own.
template <typename T> void addToClusters(T& low, int& nLow, T& high, int& nHigh, int v, bool equalStartsLow)
{
    auto mean = [](double sum, int count) { return T(std::trunc(sum * (1.0 / count))); };
    // Zero marks an empty cluster. That works because AddGlyph passes on positive gaps and
    // AddHeight drops heights up to 7.
    if (high == 0) {
        high = v;
        ++nHigh;
        return;
    }
    // With equalStartsLow, a second value equal to the first fills the low cluster too, as heights
    // want; for gaps the low cluster stays empty until a different gap comes.
    if (low == 0 && (v != high || equalStartsLow)) {
        if (v <= high) {
            low = v;
        } else {
            low = high;
            high = v;
        }
        ++nLow;
    }
    const double s = double(high - low);
    auto joinLow = [&] {
        low = nLow == 0 ? T(v) : mean(double(nLow) * low + v, nLow + 1);
        ++nLow;
    };
    auto joinHigh = [&] {
        high = mean(double(nHigh) * high + v, nHigh + 1);
        ++nHigh;
    };
    // With clusters 4 and 10 of one value each, 14 lies 4 beyond, less than their distance of 6,
    // and pulls the high one to 12. 18 lies 8 beyond, so the two merge into a low cluster of 7 and
    // 18 becomes the high one.
    if (v > high) {
        if (v - high < s) {
            joinHigh();
        } else {
            low = nLow == 0 ? high : mean(double(nLow) * low + double(nHigh) * high, nLow + nHigh);
            nLow += nHigh;
            high = v;
            nHigh = 1;
        }
    } else if (v < low) {
        if (low - v < s) {
            joinLow();
        } else {
            high = mean(double(nLow) * low + double(nHigh) * high, nLow + nHigh);
            nHigh += nLow;
            low = v;
            nLow = 1;
        }
    } else if (std::abs(v - low) < std::abs(high - v)) {
        joinLow();
    } else {
        joinHigh();
    }
}

} // namespace

bool CTextLineModel::IsFullHeight(const CGlyphRecord& g)
{
    return !g.IsRejected() && !g.Holds(kNarrow) && g.Height() > 4;
}

void CTextLineModel::InitFromGlyph(int newId, const CGlyphRecord& g)
{
    *this = CTextLineModel();
    id = newId;
    left = int(g.rect.left);
    refTop = int(g.rect.top);
    right = int(g.rect.right);
    refBottom = int(g.rect.bottom);
    last = g;
    baseline1 = POINT{0, g.rect.bottom};
    if (!g.Holds(kPunctuation) && !g.IsRejected()) {
        samples = 1;
        averageHeight = g.Height();
        averageWidth = g.Width();
        reference = POINT{g.rect.left, g.rect.top};
        // A descender's bottom lies under the baseline, so such a glyph gives no baseline column.
        if (!g.Holds(kDescenders))
            baseline1.x = centreInTextLineModel(g);
    }
    if (g.Holds(kCapitals)) {
        capitals = 1;
        capitalSum = g.Height();
    } else if (g.Holds(kSmall)) {
        smalls = 1;
        smallSum = g.Height();
    }
}

void CTextLineModel::AddGlyph(CGlyphRecord& g)
{
    // This must come before the rejection test: it can turn a rejected glyph into a recognized
    // comma or apostrophe, which then goes through the full update.
    ResolveCommaApostrophe(g);
    g.lineId = id;
    if (g.IsRejected()) {
        // A rejected glyph still moves the right edge, so the next gap is measured from it.
        right = int(g.rect.right);
        return;
    }
    last = g;
    const int h = g.Height();
    if (!g.Holds(kPunctuation) && !g.Holds(kSigns)) {
        AddHeight(h);
        if (!g.Holds(kDescenders)) {
            const POINT point{centreInTextLineModel(g), g.rect.bottom};
            // While the two points share a column the new one replaces the first, otherwise the
            // second. The baseline thus runs from an early glyph to the latest one.
            if (baseline1.x == baseline2.x)
                baseline1 = point;
            else
                baseline2 = point;
        }
    }
    const int gap = int(g.rect.left) - right;
    // The gap is taken before `right` moves on. Touching or overlapping glyphs add none, and the
    // cap makes a gap of 35 count as 20, so that one wide space cannot drag the clusters far.
    if (gap > 0)
        AddGap(std::min(gap, 20));
    right = std::max(right, int(g.rect.right));
    if (g.Holds(kCapitals)) {
        capitalSum += h;
        ++capitals;
    } else if (g.Holds(kSmall)) {
        smallSum += h;
        ++smalls;
    }
    if (IsFullHeight(g)) {
        // Running means: an average of 20 over 3 samples and a height of 24 give 21. `samples`
        // goes up after both, since both need the old count.
        averageHeight = (averageHeight * samples + h) / (samples + 1);
        averageWidth = (averageWidth * samples + g.Width()) / (samples + 1);
        refTop = int(g.rect.top);
        refBottom = int(g.rect.bottom);
        ++samples;
    }
    if (reference.x < 0 && !g.Holds(" .,-_"))
        reference = POINT{g.rect.left, g.rect.top};
}

// Puts the mark on the line and extends its right edge, but leaves heights, gaps and baseline
// alone.
void CTextLineModel::AddRaisedMark(CGlyphRecord& g)
{
    ResolveCommaApostrophe(g);
    g.lineId = id;
    right = std::max(right, int(g.rect.right));
}

void CTextLineModel::AddGap(int v)
{
    addToClusters(smallGap, smallGaps, largeGap, largeGaps, v, false);
}

void CTextLineModel::AddHeight(int v)
{
    if (v <= 7)
        return;
    addToClusters(lowHeight, lowHeights, highHeight, highHeights, v, true);
}

// The line through both points is also extended beyond them. Points (100, 200) and (300, 204) give
// 202 at x = 200; without points the bottom of the last full-height glyph serves.
double CTextLineModel::BaselineAt(int x) const
{
    switch (baselinePoints()) {
    case 2:
        // Two points on one column give no slope: the first one's height.
        if (baseline2.x != baseline1.x)
            return baseline1.y + double((baseline2.y - baseline1.y) * (x - baseline1.x)) /
                                     double(baseline2.x - baseline1.x);
        return baseline1.y;
    case 1:
        return baseline1.y;
    default:
        return refBottom;
    }
}

bool CTextLineModel::IsBelowBaseline(const CGlyphRecord& g) const
{
    switch (baselinePoints()) {
    case 2:
        // y grows downward: on a baseline of 200 a bottom of 205 is below it, 204 is not.
        return g.rect.bottom >= BaselineAt(centreInTextLineModel(g)) + 5;
    case 1:
        return g.rect.bottom >= baseline1.y + 5;
    default:
        return std::abs(int(g.rect.bottom) - refBottom) >= 0.1 * g.Height();
    }
}

bool CTextLineModel::IsCapitalHeight(const CGlyphRecord& g) const
{
    const int h = g.Height();
    // Five capitals make their mean reliable enough: a mean of 30 accepts 27 and up. With fewer,
    // the height clusters decide if they differ by over a fifth, as 20 and 26 do; there 24 is
    // nearer the tall one and passes.
    if (capitals >= 5)
        return h >= 0.9 * capitalSum / capitals;
    if (highHeight - lowHeight > 0.2 * lowHeight)
        return std::abs(h - highHeight) < std::abs(h - lowHeight);
    return capitals > 0;
}

int CTextLineModel::GetFontHeight() const
{
    // A capital mean of twice the tall cluster or more is not believed. Straight after
    // InitFromGlyph no height is clustered yet, so even a capital falls through to the average.
    if (capitals > 0 && capitalSum / capitals < 2 * highHeight)
        return capitalSum / capitals;
    if (highHeights > 0 && highHeight > 1.2 * lowHeight)
        return highHeight;
    return RoundFeature(1.029 * averageHeight + 0.2);
}

bool CTextLineModel::nearerBottomThanMiddle(const CGlyphRecord& g) const
{
    const int mid = int((g.rect.top + g.rect.bottom) / 2), lineMiddle = (refTop + refBottom) / 2;
    return std::abs(mid - lineMiddle) > std::abs(mid - refBottom);
}

// Judges by position and shape, whatever the text was. In a line from 100 to 140 a narrow, small
// glyph centred at 104 is nearer the top than the middle and becomes an apostrophe; at 136 it
// becomes a comma. Status 1 also lifts a rejection.
void CTextLineModel::ResolveCommaApostrophe(CGlyphRecord& g) const
{
    const int mid = int((g.rect.top + g.rect.bottom) / 2), lineMiddle = (refTop + refBottom) / 2;
    const bool small = g.Height() >= 1.5 * g.Width() && g.Height() <= 0.8 * averageHeight;
    if (std::abs(mid - lineMiddle) > std::abs(mid - refTop)) {
        if (small) {
            g.text = "'";
            g.status = 1;
        }
    } else if (nearerBottomThanMiddle(g) && small) {
        g.text = ",";
        g.status = 1;
    }
}

// True when the space under the glyph is less than its own height: on a baseline of 200 a glyph 4
// high passes with its bottom at 197, not at 196. Without baseline points there is no answer, and
// callers fall back on the reference edges.
std::optional<bool> CTextLineModel::reachesBaseline(const CGlyphRecord& g) const
{
    const int h = g.Height(), bottom = int(g.rect.bottom);
    switch (baselinePoints()) {
    case 2:
        return BaselineAt(centreInTextLineModel(g)) - h < bottom;
    case 1:
        return baseline1.y - h < bottom;
    default:
        return std::nullopt;
    }
}

void CTextLineModel::ResolveDash(CGlyphRecord& g) const
{
    if (!(g.text == "-"))
        return;
    const std::optional<bool> low = reachesBaseline(g);
    if (low ? *low : nearerBottomThanMiddle(g) && std::abs(int(g.rect.bottom) - refBottom) < g.Height())
        g.text = "_";
}

void CTextLineModel::ResolveDot(CGlyphRecord& g) const
{
    if (!(g.text == "."))
        return;
    const std::optional<bool> low = reachesBaseline(g);
    // A dot that hangs too high over the baseline is turned into the unreadable mark; its status
    // stays as it was.
    if (!(low ? *low : !nearerBottomThanMiddle(g) || std::abs(int(g.rect.bottom) - refBottom) < g.Height()))
        g.text = "*";
}

void CTextLineModel::ResolveP(CGlyphRecord& g) const
{
    // The two letters share a shape, so the position decides: a p that does not reach below the
    // baseline is a capital. Two samples are required first.
    if (g.text == "p" && samples >= 2 && !IsBelowBaseline(g))
        g.text = "P";
}
