/*
 * Creates marks in measures and jump signs on barlines through undoable operations. In both
 * commands a fresh object id is taken first, the insert operation runs with it, and the new object
 * is then looked up by that id so its remaining properties can be set in the same step. When the
 * operation fails, nothing further is set.
 */
#include "edit/MeasureSymbolCommands.h"

#include "elements/BarlineChunk.h"
#include "elements/JumpChunk.h"
#include "elements/OpJumpSymbol.h"
#include "elements/OpMeasureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"

namespace vl::edit {

namespace {

constexpr UINT kSymbolStepJump = 44083;

} // namespace

CMeasureChunk* insertSimpleSymbol(const CEditContext& context, const SimpleSymbol& symbol,
                                  CSimpleMeasureChunk* replaced, SymbolPlace place, bool hidden)
{
    CEditStep step(context, symbol.stepName);
    CUndoTransaction* transaction = context.transaction();
    // The old mark's place overrides the one passed in and must be read before the mark is
    // deleted. A replaced mark that has no measure is left alone and the given place is used.
    if (replaced && replaced->GetMeasure()) {
        place = {replaced->GetMeasure(), MeasureTime(replaced->GetPosition()),
                 PitchPosition(replaced->GetPositionWord())};
        replaced->Delete(transaction, 0);
    } else if (place.measure) {
        // The flag means hidden, as for the new mark below, so false shows the measure.
        place.measure->ChangeVisibility(transaction, false);
    }
    if (!place.measure || !transaction)
        return nullptr;
    const std::uint32_t id = context.newObjectId();
    if (!transaction->Execute(
            new COpSimpleMeasureChunkIns(place.measure, symbol.tag, symbol.kind, place.time.value(), id)))
        return nullptr;
    auto* created = dynamic_cast<CMeasureChunk*>(place.measure->FindChunkById(id));
    if (created) {
        created->ChangeVisibility(transaction, hidden);
        // Only marks of this class take a height; others keep the one they were created with.
        if (auto* simple = dynamic_cast<CMeasureSimplePosChunk*>(created))
            simple->ChangePitchPosition(transaction, place.vertical.word());
    }
    return created;
}

void insertJumpSymbol(const CEditContext& context, CBarlineChunk* barline, std::int32_t kind,
                      std::uint32_t placement)
{
    if (!barline)
        return;
    CEditStep step(context, kSymbolStepJump);
    CUndoTransaction* transaction = context.transaction();
    const std::uint32_t id = context.newObjectId();
    // A placement of 0 leaves the sign where the operation put it.
    if (transaction && transaction->Execute(new COpJumpSymbolIns(barline, id, kind)))
        if (auto* jump = dynamic_cast<CJumpChunk*>(barline->FindJumpById(id)); jump && placement)
            jump->SetPosition(transaction, placement, 0);
}

} // namespace vl::edit
