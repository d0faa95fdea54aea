#pragma once
// What a key or a character does to the syllable typed in the lyric editor: whether it ends the syllable,
// and where typing goes on (another column, another line). Rules only: the cursor commits the syllable
// and opens the editor where they say.

#include "platform/core/Types.h"

#include <optional>

namespace vl::view {

/// Where typing goes on once the syllable is committed.
struct LyricMove
{
    enum class Column {
        same,
        previous,
        next,
        // The first column of the row, on the next line.
        rowStart,
        // Nowhere: the key is taken and nothing moves.
        none,
    };
    Column column = Column::same;
    int line = 0;
    bool caretAtEnd = true;
    // Every measure of the row opens the line first (Shift+Enter).
    bool openLine = false;
    // The previous syllable no longer joins this one (Backspace at the start).
    bool unjoinPrevious = false;
};

/// A character that ends a syllable, and how the syllable takes it.
struct LyricSeparator
{
    // The character is the syllable itself ("-" or "_" typed first), with a space after it.
    bool asText = false;
    char separator = ' ';
    // The next column's syllable becomes an extender ("_") and typing goes on after it.
    bool extends = false;
    // The separator changes the syllable (a tab keeps it).
    bool changes = true;
};

class LyricTyping
{
public:
    /// The move a key makes on `line`; none when the key is the editor's own (a caret move inside the
    /// syllable, any other key).
    static std::optional<LyricMove> forKey(UINT key, bool shift, int line, bool caretAtStart,
                                           bool caretAtEnd);
    /// How a character ends the syllable; none when it is text.
    static std::optional<LyricSeparator> forChar(char32_t code, bool syllableEmpty);
};

} // namespace vl::view
