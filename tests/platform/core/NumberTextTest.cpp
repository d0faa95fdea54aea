/*
 * Checks that numbers are written with a decimal point and a fixed count of decimals, and that
 * text is read as a number only when all of it, outer blanks aside, is one.
 */
#include "platform/core/NumberText.h"

#include <gtest/gtest.h>

TEST(NumberText, FormatsWithOneDecimalPointRoundedAsPrintf)
{
    EXPECT_EQ(vl::formatFixed(77724 / 9144.0, 1), CString("8.5"));
    EXPECT_EQ(vl::formatFixed(11.0, 1), CString("11.0"));
    EXPECT_EQ(vl::formatFixed(100584 / 3600.0, 1), CString("27.9"));
    EXPECT_EQ(vl::formatFixed(-0.25, 1), CString("-0.2")); // to even, as "%.1f"
}

TEST(NumberText, ReadsWholeNumbersOnly)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"8.5", true, 8.5}, {" 12.25 ", true, 12.25}, {"+3", true, 3}, {"-0.5", true, -0.5},
        {"12,5", false, 0}, {"", false, 0},           {"x", false, 0}, {"1.2.3", false, 0},
        {"1e5", false, 0},  {"nan", false, 0},
    };
    for (const Case& c : cases) {
        // The -99 shows that refused text leaves the caller's value as it was.
        double value = -99;
        EXPECT_EQ(vl::parseReal(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}
