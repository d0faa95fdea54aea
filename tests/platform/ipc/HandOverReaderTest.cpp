/*
 * Feeds framed command lines to the reader in various pieces and checks what it collects and
 * whether it still accepts input. A frame is a four-byte length, lowest byte first, followed by
 * the text. Each row of the table gets a new reader, because a refusal is final for the reader
 * that met it.
 */
#include "platform/ipc/HandOverReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using vl::HandOverReader;

// The length bytes of a message that claims n bytes, none of which follow.
std::string length(std::uint32_t n)
{
    // Each cast keeps the low eight bits, so 0x00100001 becomes the bytes 01 00 10 00.
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
            static_cast<char>(n >> 24)};
}

TEST(HandOverReader, ReadsWhatAPeerWritesInAnyPieces)
{
    const std::string open = HandOverReader::frame("\"/home/u/a b.zar\" -r");
    const std::string empty = HandOverReader::frame("");
    struct Case
    {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<std::string> commandLines;
        bool good;
    };
    // The three-way split cuts after two length bytes and again after three bytes of text. Strings
    // with a NUL are built with an explicit count, as they would otherwise end at it.
    const Case cases[] = {
        {"one message", {open}, {"\"/home/u/a b.zar\" -r"}, true},
        {"split inside the length and the text",
         {open.substr(0, 2), open.substr(2, 5), open.substr(7)},
         {"\"/home/u/a b.zar\" -r"},
         true},
        {"two messages in one piece", {open + empty}, {"\"/home/u/a b.zar\" -r", ""}, true},
        {"the second message begun in the first's last piece",
         {open + empty.substr(0, 3), empty.substr(3)},
         {"\"/home/u/a b.zar\" -r", ""},
         true},
        {"an unfinished message waits", {open.substr(0, open.size() - 1)}, {}, true},
        {"the longest command line's length", {length(HandOverReader::kMaxCommandLine)}, {}, true},
        {"a length beyond it is refused at once", {length(HandOverReader::kMaxCommandLine + 1)}, {}, false},
        {"the largest length there is", {length(0xFFFFFFFFu) + "abc"}, {}, false},
        {"a NUL is no command line", {length(3) + std::string("a\0b", 3)}, {}, false},
        {"nothing is read after a refusal", {length(3) + std::string("a\0b", 3), open}, {}, false},
        {"what came before a refusal stands", {open + length(0x7FFFFFFF)}, {"\"/home/u/a b.zar\" -r"}, false},
    };
    for (const Case& c : cases) {
        HandOverReader reader;
        std::vector<std::string> commandLines;
        bool good = true;
        // Only the last result is kept, so a case with input after a refusal passes only if that
        // later read fails as well.
        for (const std::string& piece : c.pieces)
            good = reader.read(piece.data(), piece.size(), commandLines);
        EXPECT_EQ(good, c.good) << c.what;
        EXPECT_EQ(commandLines, c.commandLines) << c.what;
    }
}

} // namespace
