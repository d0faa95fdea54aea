#include "platform/core/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, Windows1252AndUtf8ConvertBothWays)
{
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80 \x93x\x94 \x9F", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC5\xB8"},
        // Bytes the code page leaves undefined travel as C1 characters and come back unchanged.
        {"\x81\x8D", "\xC2\x81\xC2\x8D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vl::windows1252ToUtf8(c.bytes), c.utf8);
        EXPECT_EQ(vl::utf8ToWindows1252(c.utf8), c.bytes);
    }
    // What the code page cannot hold becomes '?'; a stray byte is read as Windows-1252.
    EXPECT_EQ(vl::utf8ToWindows1252("\xE6\x97\xA5 \xF0\x9D\x84\x9E"), "? ?");
    EXPECT_EQ(vl::utf8ToWindows1252("caf\xE9"), "caf\xE9");
}

TEST(TextCodec, Utf8ToAnsiStopsAtTheFirstZero)
{
    std::string out = "stale";
    Utf8ToAnsi(out, "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(out, "caf\xE9 \x80");
    Utf8ToAnsi(out, std::string_view("ab\0cd", 5));
    EXPECT_EQ(out, "ab");
    Utf8ToAnsi(out, "\xE6\x97\xA5x");
    EXPECT_EQ(out, "?x");
    Utf8ToAnsi(out, "");
    EXPECT_EQ(out, "");
}

} // namespace
