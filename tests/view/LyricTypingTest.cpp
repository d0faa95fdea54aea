// The lyric editor's key rules: which keys end a syllable and where typing goes on.

#include "view/LyricTyping.h"

#include "edit/LyricCommands.h"
#include "platform/msg/Messages.h"

#include <gtest/gtest.h>

using vl::view::LyricMove;
using vl::view::LyricTyping;

// The answers come in three kinds: no value leaves the key to the editor, Column::none takes the
// key but goes nowhere, and any other column says where typing goes on.
TEST(LyricTyping, KeysMoveBetweenColumnsAndLines)
{
    using Column = LyricMove::Column;
    constexpr int kLast = vl::edit::kLastLyricLine;
    // The position within the syllable is given by two flags. Both are true for an empty syllable,
    // where backspace still moves to the previous one.
    struct Case
    {
        const char* what;
        UINT key;
        bool shift;
        int line;
        bool atStart, atEnd;
        // Nothing when the editor keeps the key.
        std::optional<LyricMove> move;
    };
    // The values of a move are column, line, caretAtEnd, openLine and unjoinPrevious. Left looks
    // only at atStart and right only at atEnd, so "left inside" stays with the editor although the
    // caret is at the end. Backspace at the start moves as left does and also asks to unjoin the
    // previous syllable.
    const Case cases[] = {
        {"enter", VK_RETURN, false, 2, false, false, LyricMove{Column::rowStart, 3, false, false}},
        {"shift+enter opens the line", VK_RETURN, true, 2, false, false,
         LyricMove{Column::rowStart, 3, false, true}},
        {"enter on the last line", VK_RETURN, false, kLast, false, false, LyricMove{Column::none}},
        {"up", VK_UP, false, 2, false, false, LyricMove{Column::same, 1, true}},
        {"up from the first line", VK_UP, false, 0, false, false, LyricMove{Column::none}},
        {"down from the last line", VK_DOWN, false, kLast, false, false, LyricMove{Column::none}},
        {"left at the start", VK_LEFT, false, 1, true, false, LyricMove{Column::previous, 1, true}},
        {"left inside", VK_LEFT, false, 1, false, true, std::nullopt},
        {"right at the end", VK_RIGHT, false, 1, false, true, LyricMove{Column::next, 1, false}},
        {"right inside", VK_RIGHT, false, 1, true, false, std::nullopt},
        {"backspace at the start", VK_BACK, false, 1, true, true,
         LyricMove{Column::previous, 1, true, false, true}},
        {"backspace inside", VK_BACK, false, 1, false, true, std::nullopt},
        {"home", VK_HOME, false, 1, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto move = LyricTyping::forKey(c.key, c.shift, c.line, c.atStart, c.atEnd);
        // An assertion rather than an expectation, because both values are read below.
        ASSERT_EQ(move.has_value(), c.move.has_value()) << c.what;
        if (!move)
            continue;
        EXPECT_EQ(move->column, c.move->column) << c.what;
        // With no column to go to, the line and the flags have no meaning and are not compared.
        if (move->column == Column::none)
            continue;
        EXPECT_EQ(move->line, c.move->line) << c.what;
        EXPECT_EQ(move->caretAtEnd, c.move->caretAtEnd) << c.what;
        EXPECT_EQ(move->openLine, c.move->openLine) << c.what;
        EXPECT_EQ(move->unjoinPrevious, c.move->unjoinPrevious) << c.what;
    }
}

// Space, tab, "-" and "_" end a syllable; "-" or "_" typed first is the syllable itself; "_" after text
// makes the next syllable an extender; a tab ends it unchanged.
TEST(LyricTyping, SeparatorsEndTheSyllable)
{
    // The fields after ends count only when it is true; for 'a' and é they are fillers that are
    // never compared.
    struct Case
    {
        char32_t code;
        bool empty;
        bool ends, asText, extends, changes;
        char separator;
    };
    // A "-" after text is reported as the separator itself, but typed first it becomes the
    // syllable's text and the separator is a space. The same holds for "_", which extends only
    // after text.
    const Case cases[] = {
        {U' ', false, true, false, false, true, ' '},   {U'\t', false, true, false, false, false, '\t'},
        {U'-', false, true, false, false, true, '-'},   {U'-', true, true, true, false, true, ' '},
        {U'_', false, true, false, true, true, '_'},    {U'_', true, true, true, false, true, ' '},
        {U'a', false, false, false, false, false, ' '}, {U'\u00e9', true, false, false, false, false, ' '},
    };
    for (const Case& c : cases) {
        const auto separator = LyricTyping::forChar(c.code, c.empty);
        // The character is cast so that a failure names it by its code number.
        ASSERT_EQ(separator.has_value(), c.ends) << static_cast<int>(c.code);
        if (!separator)
            continue;
        EXPECT_EQ(separator->asText, c.asText) << static_cast<int>(c.code);
        EXPECT_EQ(separator->extends, c.extends) << static_cast<int>(c.code);
        EXPECT_EQ(separator->changes, c.changes) << static_cast<int>(c.code);
        EXPECT_EQ(separator->separator, c.separator) << static_cast<int>(c.code);
    }
}
