#include "edit/TempoCommands.h"

#include "elements/OpMarkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

namespace vl::edit {

namespace {
constexpr UINT IDS_INSERT_TEMPO_MARK = 44096;
} // namespace

CTempoMarkChunk* addTempoMark(const CEditContext& context, CMeasure& measure, std::uint32_t position,
                              const CTempoMarkChunk::Data& data, bool hidden)
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction)
        return nullptr;
    measure.ChangeVisibility(transaction, false);
    const std::uint32_t id = context.newObjectId();
    transaction->Execute(new COpMeasureChunkIns(&measure, makeTag("temk"), position, id, 0));
    auto* mark = dynamic_cast<CTempoMarkChunk*>(measure.FindChunkById(id));
    if (mark) {
        transaction->Execute(new COpTempoMarkData(mark, data));
        mark->ChangeVisibility(transaction, hidden);
    }
    return mark;
}

CTempoMarkChunk* insertTempoMark(const CEditContext& context, CMeasure& measure, std::uint32_t position,
                                 const CTempoMarkChunk::Data& data, bool hidden)
{
    CEditStep step(context, IDS_INSERT_TEMPO_MARK);
    return addTempoMark(context, measure, position, data, hidden);
}

void changeTempoMark(const CEditContext& context, CTempoMarkChunk& mark, std::int32_t beat, std::int32_t dots,
                     std::int32_t tempo)
{
    CEditStep step(context, CTempoMarkChunk::kPropertiesText);
    mark.ChangeData(context.transaction(), beat, dots, tempo);
}

} // namespace vl::edit
