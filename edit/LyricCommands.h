#pragma once
// Commands on lyrics: the columns a line of syllables runs through, a lyric line opened in every measure
// of a row, a syllable unjoined from the next (and a line left empty dropped), and an extender carried
// over a column. Each is a "Set lyric" step of its own, or part of the step of the syllable being typed.

#include "edit/EditContext.h"

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <optional>
#include <vector>

class CLineStaff;
class CMeasure;
class CPart;
class CVerticalEventChunk;

namespace vl::edit {

/// The highest lyric line (lines count from 0).
constexpr int kLastLyricLine = 9;

/// The columns that take syllables, in the measure's order: not grace notes, not hidden, in a shown
/// measure.
std::vector<CVerticalEventChunk*> lyricColumnsOf(const CMeasure& measure);
/// The first column of the measures that takes syllables; null when none does.
CVerticalEventChunk* firstLyricColumn(const std::vector<CMeasure*>& measures);
/// The column next to this one in its staff (direction +1 or -1), across measures; null at either end.
CVerticalEventChunk* neighbourLyricColumn(const CVerticalEventChunk& column, int direction);

/// The row of the part's layout that holds the measure, where its syllables are typed; null when no line
/// shows it.
CLineStaff* rowOfMeasure(const CPart& part, const CMeasure* measure);
/// The column's x in the row (its hit area's kind word), the row laid out first; none when the column has
/// no area there.
std::optional<LONG> columnXInRow(CLineStaff& row, const CVerticalEventChunk* column);

/// The syllable on `line` of the column becomes `text` ended by `separator`, inside the caller's step.
void setSyllable(const CEditContext& context, CVerticalEventChunk& column, int line, const CString& text,
                 char separator);
/// Every measure with room for another line opens line `line`, moving the lines from there down.
void insertLyricLine(const CEditContext& context, const std::vector<CMeasure*>& measures, int line);
/// The syllable on `line` of the column no longer joins the next one; when `dropEmptyLine` and the line
/// is empty in every measure, it goes from them.
void unjoinSyllable(const CEditContext& context, CVerticalEventChunk& column, int line,
                    const std::vector<CMeasure*>& measures, bool dropEmptyLine);
/// The extender typed after a syllable runs over `next`, whose syllable on `line` becomes "_".
void extendSyllableOver(const CEditContext& context, CVerticalEventChunk& next, int line);

} // namespace vl::edit
