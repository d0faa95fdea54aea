#include "platform/core/TextCodec.h"

#include <gtest/gtest.h>

#include <vector>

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

// Columns and counts read malformed bytes the way the decoder does: a byte that begins no well-formed
// sequence is one character, a well-formed sequence is never split, and nothing past the end is read.
TEST(TextCodec, MalformedUtf8CountsAndOffsets)
{
    const struct {
        const char* name;
        std::string_view text;
        std::vector<std::size_t> offsets; // byte offset of every column, 0 to the character count
    } cases[] = {
        {"empty", "", {0}},
        {"ascii", "ab", {0, 1, 2}},
        {"two bytes", "\xC3\xA9", {0, 2}},
        {"four bytes", "\xF0\x9D\x84\x9E", {0, 4}},
        {"stray continuation inside", "a\x80" "b", {0, 1, 2, 3}},
        {"stray continuations first", "\x80\xBF", {0, 1, 2}},
        {"continuation after a whole character", "\xC3\xA9\xA9", {0, 2, 3}},
        {"truncated two bytes at the end", "a\xC3", {0, 1, 2}},
        {"truncated three bytes", "\xE2\x82x", {0, 1, 2, 3}},
        {"truncated four bytes at the end", "\xF0\x9D\x84", {0, 1, 2, 3}},
        {"lead then a new lead", "\xC3\xC3\xA9", {0, 1, 3}},
        {"overlong slash", "\xC0\xAF", {0, 1, 2}},
        {"overlong three bytes", "\xE0\x80\xAF", {0, 1, 2, 3}},
        {"surrogate", "\xED\xA0\x80", {0, 1, 2, 3}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0, 1, 2, 3, 4}},
        {"euro then stray", "\xE2\x82\xAC\x80", {0, 3, 4}},
        // The view ends inside a sequence its buffer completes: the byte past the end is not read.
        {"view ends inside a character", std::string_view("x\xC3\xA9", 2), {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int count = static_cast<int>(c.offsets.size()) - 1;
        EXPECT_EQ(vl::utf8CharacterCount(c.text), count);
        for (int column = 0; column <= count; ++column)
            EXPECT_EQ(vl::utf8ByteOffset(c.text, column), c.offsets[static_cast<std::size_t>(column)]);
        EXPECT_EQ(vl::utf8ByteOffset(c.text, -1), 0u);
        EXPECT_EQ(vl::utf8ByteOffset(c.text, count + 3), c.text.size());
        // Each character saves as what it is drawn as: one Windows-1252 byte or '?' per character.
        EXPECT_EQ(vl::utf8ToWindows1252(c.text).size(), static_cast<std::size_t>(count));
    }
}

} // namespace
