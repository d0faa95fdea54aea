/*
 * Decides whether a line of words is a verse and, if so, hands its syllables to the note columns
 * above them. Commit finds the stave over the line, gathers that stave's heads and matches words
 * to them without changing anything; once enough words match, it takes a verse number, writes the
 * lyric entries and marks the words used.
 */
#include "recognition/text/LyricLines.h"

#include "elements/LyricEntry.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/run/RecogStaveLayout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

namespace {

// Holds for a text made up of hyphens and tildes alone: "-~" passes, "-a" and an empty text do
// not.
bool isLyricHyphen(const CString& text)
{
    return !text.IsEmpty() && text.str().find_first_not_of("-~") == std::string::npos;
}

} // namespace

bool CLyricLines::HasAsciiLetter(const CString& text)
{
    return std::any_of(text.str().begin(), text.str().end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

int CLyricLines::staveAbove(int y) const
{
    const CRecogStaveLayout* layout = m_result.GetStaveLayout();
    if (!layout)
        return -1;
    int found = -1, bottom = INT_MIN;
    for (int n = 0; n < layout->CountEntries(); ++n) {
        const TRecogStaveEntry* entry = layout->EntryAt(n);
        // Ossia staves carry no lyrics here. With bottoms at 200, 500 and 800, y = 560 picks the
        // second stave; a bottom equal to y still counts as above.
        if (entry && !entry->ossia && entry->bottom <= y && entry->bottom > bottom)
            found = n, bottom = entry->bottom;
    }
    return found;
}

// Gives one entry per note head, so a chord yields several that share a column. Grace columns,
// voices that are not stems and heads without a page area are left out.
std::vector<CLyricLines::THead> CLyricLines::headsOfStave(int stave) const
{
    std::vector<THead> heads;
    if (!m_result.SelectStave(0, stave))
        return heads;
    std::vector<CMeasureChunk*> elements;
    m_result.CollectLineElements(0, elements);
    for (CMeasureChunk* element : elements) {
        auto* column = dynamic_cast<CVerticalEventChunk*>(element);
        if (!column || column->GetGrace())
            continue;
        std::vector<CDurationChunk*> voices;
        column->CollectVoices(voices);
        for (CDurationChunk* voice : voices)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(voice))
                for (const CNoteChunk* note : stem->GetNotes())
                    if (const CRecogRect& area = note->GetRecogRect(); area.HasPage())
                        heads.push_back(THead{int(area.m_left), int(area.m_right), column});
    }
    return heads;
}

CVerticalEventChunk* CLyricLines::columnUnder(const CGlyphRecord& word, const std::vector<THead>& heads)
{
    const int centre = int(word.rect.left + word.rect.right) / 2;
    CVerticalEventChunk* best = nullptr;
    int nearest = INT_MAX;
    for (const THead& head : heads) {
        const int width = std::max(head.right - head.left, 1);
        // The smaller of two distances counts, so a long word that begins at its head still
        // matches. For a head from 100 to 120 and a word from 98 to 180 the centres are 29 apart,
        // but the left edges 2, within the head's width of 20.
        const int distance = std::min(std::abs(centre - (head.left + head.right) / 2),
                                      std::abs(int(word.rect.left) - head.left));
        if (distance <= width && distance < nearest)
            best = head.column, nearest = distance;
    }
    return best;
}

bool CLyricLines::Commit(CTextLine& line, bool italic)
{
    if (italic || line.words.empty())
        return false;
    int top = INT_MAX;
    // The highest word decides, so the stave must end at or above the whole line.
    for (const CGlyphRecord& word : line.words)
        top = std::min(top, int(word.rect.top));
    const int stave = staveAbove(top);
    if (stave < 0)
        return false;
    const std::vector<THead> heads = headsOfStave(stave);
    struct TSyllable
    {
        std::size_t word;
        CVerticalEventChunk* column;
    };
    std::vector<TSyllable> syllables;
    std::set<const CVerticalEventChunk*> taken;
    int words = 0;
    for (std::size_t i = 0; i < line.words.size(); ++i) {
        const CGlyphRecord& word = line.words[i];
        if (word.used || isLyricHyphen(word.text) || !HasAsciiLetter(word.text))
            continue;
        ++words;
        CVerticalEventChunk* column = columnUnder(word, heads);
        // A column takes one syllable. A second word over the same column still counts in `words`
        // and so weighs against the line.
        if (column && taken.insert(column).second)
            syllables.push_back(TSyllable{i, column});
    }
    // More than half must match: 3 of 5 words pass, 3 of 6 do not.
    if (syllables.size() < 2 || 2 * int(syllables.size()) <= words)
        return false;

    // The number is taken after the last refusal, so a rejected line leaves no gap in the stave's
    // verses. A stave met for the first time starts at 0.
    const int verse = m_verses[stave]++;
    for (std::size_t k = 0; k < syllables.size(); ++k) {
        CGlyphRecord& word = line.words[syllables[k].word];
        std::string text = word.text.str();
        text.erase(std::remove(text.begin(), text.end(), '~'), text.end());
        // A hyphen stands at the syllable's end or as a word of its own before the next syllable.
        const std::size_t next = k + 1 < syllables.size() ? syllables[k + 1].word : line.words.size();
        bool hyphen = !text.empty() && text.back() == '-';
        // The search runs up to the next matched syllable, or to the line's end after the last
        // one. Hyphens found on the way are marked used; unmatched words between stay unused.
        for (std::size_t j = syllables[k].word + 1; j < next; ++j)
            if (isLyricHyphen(line.words[j].text)) {
                hyphen = true;
                line.words[j].used = true;
            }
        // The hyphen travels as the entry's separator, not in its text: "glo-" becomes "glo" with
        // '-'.
        while (!text.empty() && text.back() == '-')
            text.pop_back();
        syllables[k].column->SetLyric(CLyricEntry(CString(text), hyphen ? '-' : ' ', verse), verse);
        word.used = true;
    }
    return true;
}
