#pragma once
// The score's music clipboard as commands: the selected bars copied, and the clipboard's bars pasted at a
// barline or at a column's or click's place in a measure.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

#include <cstdint>
#include <optional>

class CChunk;
class CMeasure;
class CPart;
class CScore;
class CScoreClipboard;

namespace vl::edit {

/// Where a paste goes: before the part's system at `column`, or else at `time` of `measure`.
struct PastePlace
{
    int column = -1;
    CMeasure* measure = nullptr;
    MeasureTime time{};
};

/// The place a paste at a clicked element takes: a barline's column (before the system after it, else
/// after the one before it), a column's own measure and position. Nothing for any other element.
std::optional<PastePlace> pastePlaceAt(const CPart& part, const CChunk& element);

/// The clipboard's bars pasted at the place, replacing what they cover when asked, as one undo step. The
/// part is read back in place, so its objects are new ones. False when nothing was pasted or the edit
/// is not recorded.
bool paste(const CEditContext& context, CScoreClipboard& clipboard, CPart& part, const PastePlace& place,
           bool replace);

/// The selected bars of the one part holding a selection go to the clipboard; false (the clipboard kept)
/// when no part or several hold one.
bool copySelection(CScoreClipboard& clipboard, const CScore& score);

} // namespace vl::edit
