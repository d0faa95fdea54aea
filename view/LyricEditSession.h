#pragma once
// Lyrics typed syllable by syllable: the text editor opened on one line of a column, and the keys and
// characters that commit the syllable and go on to the next or previous column or to another line, as
// the lyric typing rules say. Each move that commits is one "Set lyric" step; only the line's lyrics are
// laid out again between syllables. The score cursor stands on the row of the column typed under.

#include "platform/core/Types.h"

class CScoreCursor;
class CVerticalEventChunk;

namespace vl::view {

class TextEditSession;
struct LyricMove;

class LyricEditSession
{
public:
    LyricEditSession(CScoreCursor& cursor, TextEditSession& text) : m_cursor(cursor), m_text(text) {}

    // The editor on lyric line `line` (0 to 9) of the column, after a text left open is committed; false
    // for another line or when the column stands on no row the view shows.
    bool open(CVerticalEventChunk* column, int line, bool caretAtEnd);
    // A key or character for the open syllable; false when no syllable is open or the editor keeps it
    // (a caret move inside the syllable, text).
    bool onKey(UINT key, bool shift);
    bool onChar(char32_t code);

private:
    // Commits the syllable in one step (with the line opened or the syllable unjoined the move asks),
    // lays the line's lyrics out once after it and opens the editor where the move goes on.
    void run(CVerticalEventChunk& column, const LyricMove& move);

    CScoreCursor& m_cursor;
    TextEditSession& m_text;
};

} // namespace vl::view
