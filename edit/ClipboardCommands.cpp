/*
 * Turns a clicked element into a place to paste at, and passes copies and pastes on to the
 * clipboard. pastePlaceAt fills either the column or the measure and time of a PastePlace, and
 * paste chooses the clipboard call by which of them is set. No step is opened here; the clipboard
 * is handed the context's transaction.
 */
#include "edit/ClipboardCommands.h"

#include "elements/BarlineChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/ScoreClipboard.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

namespace vl::edit {

std::optional<PastePlace> pastePlaceAt(const CPart& part, const CChunk& element)
{
    if (element.GetTag() == makeTag("brln")) {
        const auto& barline = static_cast<const CBarlineChunk&>(element);
        const CSystemManager& grid = part.GetSystemManager();
        if (const CSystem* after = barline.GetSystemAfter())
            return PastePlace{.column = grid.IndexOfSystem(after)};
        // With no system after the barline, the place is one past the system before it: index 4
        // there gives column 5.
        if (const CSystem* before = barline.GetSystemBefore())
            return PastePlace{.column = grid.IndexOfSystem(before) + 1};
        return std::nullopt;
    }
    const auto* column = dynamic_cast<const CMeasureChunk*>(&element);
    if (!column || element.GetTag() != makeTag("vert") || !column->GetMeasure())
        return std::nullopt;
    return PastePlace{.measure = column->GetMeasure(), .time = MeasureTime(column->GetPosition())};
}

bool paste(const CEditContext& context, CScoreClipboard& clipboard, CPart& part, const PastePlace& place,
           bool replace)
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction)
        return false;
    // The column wins over the measure; its default of -1 is what leads to the measure branch.
    if (place.column >= 0)
        return clipboard.PasteAtBarline(part, place.column, *transaction, replace);
    return place.measure &&
           clipboard.PasteAtPosition(*place.measure, place.time.value(), *transaction, replace);
}

bool copySelection(CScoreClipboard& clipboard, const CScore& score)
{
    // The count is tested first, so the part pointer is dereferenced only when exactly one part
    // holds a selection.
    return CScoreClipboard::CountPartsWithSelection(score) == 1 &&
           clipboard.CopyPart(*CScoreClipboard::FirstPartWithSelection(score), true, true);
}

} // namespace vl::edit
