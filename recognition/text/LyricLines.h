#pragma once
// Lyrics on a recognized page: a line of upright words under a stave whose syllables stand under that
// stave's note heads (centred on them, or beginning at the head where a melisma follows) is a verse. Each
// syllable goes to the column of its head as the verse's lyric entry; a hyphen read between two syllables
// (or at a syllable's end) joins them. Verses are numbered from the top, per stave.

#include "recognition/text/GlyphRecord.h"

#include <map>

class CRecogPageResult;
class CVerticalEventChunk;

class CLyricLines
{
public:
    explicit CLyricLines(CRecogPageResult& result) : m_result(result) {}

    // Makes the line's syllables lyrics and marks their words (and its hyphens) used; false, with nothing
    // made, when the line is no verse: italic, above every stave, or fewer than two of its words, or no more
    // than half of them, standing under heads of the stave above.
    bool Commit(CTextLine& line, bool italic);
    // Whether the text holds a letter from A to Z (a word rather than digits or punctuation).
    static bool HasAsciiLetter(const CString& text);

private:
    struct THead
    {
        int left, right;
        CVerticalEventChunk* column;
    };
    // The nearest stave whose bottom line lies above `y`; -1 when none does.
    int staveAbove(int y) const;
    std::vector<THead> headsOfStave(int stave) const;
    // The head column under the word: its centre or its left edge within a head's width of the head's.
    static CVerticalEventChunk* columnUnder(const CGlyphRecord& word, const std::vector<THead>& heads);

    CRecogPageResult& m_result;
    std::map<int, int> m_verses; // stave number -> verses made under it
};
