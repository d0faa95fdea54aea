#include "view/LineScroll.h"

#include <gtest/gtest.h>

// A line 300 pixels tall starting at (500, 1000), against a window of 400 by 600 pixels.
TEST(LineScroll, ALineInSightStaysAndOneOutOfSightComesIn)
{
    const CRect line(500, 1000, 500, 1300);
    struct Case
    {
        const char* what;
        CPoint window;
        std::optional<CPoint> target;
    } cases[] = {
        {"start at the corner", {500, 1000}, std::nullopt},
        {"start in the first tenth", {480, 900}, std::nullopt},
        {"start well inside", {300, 800}, std::nullopt},
        {"start past the right edge", {0, 800}, CPoint(460, 800)},
        {"start left of the window", {600, 800}, CPoint(460, 800)},
        {"line below the window", {480, 500}, CPoint(480, 950)},
        {"line above the window", {480, 1200}, CPoint(480, 950)},
        {"line's bottom cut off", {480, 650}, CPoint(480, 950)},
    };
    for (const Case& c : cases) {
        const CRect visible(c.window, CSize(400, 600));
        EXPECT_EQ(vl::view::lineScrollTarget(line, 0, &visible), c.target) << c.what;
        // Once there, a second scroll moves nothing.
        if (c.target) {
            const CRect there(*c.target, CSize(400, 600));
            EXPECT_EQ(vl::view::lineScrollTarget(line, 0, &there), std::nullopt) << c.what;
        }
    }
    // Without the window the start (and dx past it) goes to the corner.
    EXPECT_EQ(vl::view::lineScrollTarget(line, 30, nullptr), CPoint(530, 1000));
}
