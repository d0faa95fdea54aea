#pragma once
// Moments of the black pixels of one page rectangle up to the third order, in units of half the
// rectangle's diagonal about its centre, and six rotation-invariant values made of them. The stemless
// head finder judges a band by its spread and elongation; the dynamics matchers use all six.

#include <array>
#include <cstdint>
#include <vector>

class CRunLengthImage;

struct TShapeMoments
{
    explicit TShapeMoments(const CRunLengthImage& runs) : runs(runs) {}

    void Compute(int left, int top, int right, int bottom);
    // The mean of x'^p y'^q over the black pixels; 0 without black pixels or for a rectangle narrower or
    // lower than 2 pixels.
    double RawMoment(int p, int q);
    double Spread() const;
    double Elongation() const;
    double Skew3() const;
    double Skew4() const;
    double Invariant5() const;
    double Invariant6() const;

    const CRunLengthImage& runs;
    double scale = 0;
    double centroidX = 0, centroidY = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t count = 0;
    double m00 = 0, m11 = 0, m20 = 0, m02 = 0, m03 = 0, m30 = 0, m12 = 0, m21 = 0;
    double mu11 = 0, mu20 = 0, mu02 = 0, mu12 = 0, mu21 = 0, mu30 = 0, mu03 = 0;

private:
    // A column's black run inside the rectangle: column j, rows [from, to).
    struct BlackRun
    {
        std::int32_t j, from, to;
    };
    // Calls visit(j, i) for every black pixel (left + j, top + i) of the rectangle, a column run at a time.
    template <typename Visit> void forBlack(Visit visit);

    // The rectangle's black runs, found once for all the moments of one rectangle.
    std::vector<BlackRun> m_black;
    std::array<std::int32_t, 4> m_blackOf{-1, -1, -1, -1}; // left, top, right, bottom
    std::vector<double> m_xPowers, m_yPowers;
};
