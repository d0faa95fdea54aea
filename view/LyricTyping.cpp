#include "view/LyricTyping.h"

#include "edit/LyricCommands.h"
#include "platform/msg/Messages.h"

namespace vl::view {

std::optional<LyricMove> LyricTyping::forKey(UINT key, bool shift, int line, bool caretAtStart,
                                             bool caretAtEnd)
{
    using Column = LyricMove::Column;
    const LyricMove stay{Column::none};
    switch (key) {
    case VK_RETURN:
        // The next line, from the row's first column; Shift first makes room for it in every column.
        if (line >= vl::edit::kLastLyricLine)
            return stay;
        return LyricMove{Column::rowStart, line + 1, false, shift};
    case VK_UP:
    case VK_DOWN: {
        const int to = key == VK_UP ? line - 1 : line + 1;
        if (to < 0 || to > vl::edit::kLastLyricLine)
            return stay;
        return LyricMove{Column::same, to, true};
    }
    case VK_LEFT:
        return caretAtStart ? std::optional(LyricMove{Column::previous, line, true}) : std::nullopt;
    case VK_RIGHT:
        return caretAtEnd ? std::optional(LyricMove{Column::next, line, false}) : std::nullopt;
    case VK_BACK:
        return caretAtStart ? std::optional(LyricMove{Column::previous, line, true, false, true})
                            : std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<LyricSeparator> LyricTyping::forChar(char32_t code, bool syllableEmpty)
{
    if (code != U' ' && code != U'\t' && code != U'-' && code != U'_')
        return std::nullopt;
    LyricSeparator separator;
    // A hyphen or an extender typed first is the syllable itself; otherwise the character ends it.
    separator.asText = syllableEmpty && (code == U'-' || code == U'_');
    separator.separator = separator.asText ? ' ' : static_cast<char>(code);
    separator.extends = code == U'_' && !separator.asText;
    separator.changes = code != U'\t';
    return separator;
}

} // namespace vl::view
