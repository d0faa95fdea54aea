#pragma once
// Commands on texts and expression marks: a text typed into a measure, a text's lines changed or (when
// blanked) the text deleted, and an expression mark put in or given another text.

#include "edit/EditContext.h"
#include "edit/EditValues.h"
#include "platform/core/String.h"

#include <cstdint>

class CExpressionChunk;
class CMeasure;
class CTextChunk;
class CTextLines;

namespace vl::edit {

/// A new text of the lines at `time` and the vertical `position` of the measure, in one step; nothing
/// for blank lines or lines too long for the text's record.
CTextChunk* insertText(const CEditContext& context, CMeasure& measure, MeasureTime time,
                       PitchPosition position, const CTextLines& lines);
/// The text takes the lines; blank lines delete it; the same lines change nothing.
void changeText(const CEditContext& context, CTextChunk& text, const CTextLines& lines);

/// The expression takes the text and keeps its own measure (`measure` where it has none); without an
/// expression a new one comes in at `time` and the vertical `position` of `measure`. The measure is shown.
/// One step; nothing without a measure.
void setExpression(const CEditContext& context, CExpressionChunk* expression, CMeasure* measure,
                   MeasureTime time, PitchPosition position, const CString& text);

} // namespace vl::edit
