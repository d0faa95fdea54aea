#pragma once
// The words of a printed score that are marks rather than free text (letter dynamics, crescendo and
// tempo-change words, tempo names, jump words, trill and octave marks), with the forms the character
// reader typically makes of them, each with the element type it becomes and a kind within that type.

#include "platform/core/String.h"

#include <cstdint>

// Element type tags of the table's entries.
enum class ETextWordType : std::uint8_t { Dynamics, Crescendo, TempoChange, Tempo, Jump, Trill, Ottava };

struct TTextWord
{
    const char* word;
    ETextWordType type;
    std::int32_t kind;
    bool caseSensitive;
    const char* text; // the element's own text, or empty
};

// The table in its search order, ending with an entry whose word is empty.
extern const TTextWord TextWordTable[];
extern const int kTextWordCount;

// True when `text` (placeholders of unread characters removed, and in a second try without points,
// dashes, commas and underscores) is one of the table's words; `type` and `kind` are stored when given
// and `canonical` always gets the entry's text.
bool LookupTextWord(const CString& text, ETextWordType* type, std::int32_t* kind, CString& canonical);
