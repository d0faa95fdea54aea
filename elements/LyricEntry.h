#pragma once
// CLyricEntry: the syllable of one verse sung on a vertical event, with the character that links it to
// the next one: ' ' ends a word, '-' hyphenates, '_' draws an extender line.

#include "platform/core/String.h"

#include <cstdint>

class CScoreDrawContext;

class CLyricEntry
{
public:
    CLyricEntry() = default;
    CLyricEntry(const CString& text, char separator, std::int32_t verse)
        : m_text(text), m_separator(separator), m_verse(verse), m_empty(text.IsEmpty() ? 1 : 0)
    {
    }

    bool IsEmpty() const { return m_empty != 0; }
    // A lone "-" or "_" stands for a hyphen or an extender line between the neighbouring syllables.
    bool IsLoneHyphen() const { return m_text == "-"; }
    bool IsLoneExtender() const { return m_text == "_"; }
    // The drawn width of the text in the context's text style at scale 100 (0 for a lone "-" or "_", and
    // without a device or a style of that index); stored in the entry and returned.
    std::int32_t MeasureWidth(CScoreDrawContext& context, int textStyle);
    bool operator==(const CLyricEntry&) const = default;

    CString m_text;
    char m_separator = ' ';
    std::int32_t m_width = 0; // measured when drawn, never stored
    std::int32_t m_verse = 0;
    std::uint8_t m_empty = 1;
};
