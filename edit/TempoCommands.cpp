/*
 * Creates tempo marks through undoable operations and changes the values of existing ones.
 * paintTempoMark turns a height into mark data with paintedTempoMark and passes it to
 * addTempoMark, which insertTempoMark also uses. addTempoMark opens no step of its own, so several
 * marks can share the caller's step, while insertTempoMark and changeTempoMark each open one.
 */
#include "edit/TempoCommands.h"

#include "elements/OpMarkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

namespace vl::edit {

namespace {
constexpr UINT IDS_INSERT_TEMPO_MARK = 44096;
// Packed heights the tempo scale covers, without the staff bits; 33 height units a beat a minute.
constexpr std::uint32_t kTempoStaffBits = 0x2F000000, kLowestTempoHeight = 0x7FF900,
                        kHighestTempoHeight = 0x800F00;
constexpr std::int32_t kLowestTempo = 30, kTempoUnitsPerBeat = 33;
} // namespace

std::optional<CTempoMarkChunk::Data> paintedTempoMark(std::uint32_t packedY)
{
    const std::uint32_t height = packedY & ~kTempoStaffBits;
    // Checked before the subtraction, which would wrap on an unsigned height below the lowest.
    // Height 0x800000 lies 1792 above the lowest; 1792 / 33 is 54 in whole numbers, so the tempo
    // is 30 + 54 = 84.
    if (height < kLowestTempoHeight || height > kHighestTempoHeight)
        return std::nullopt;
    CTempoMarkChunk::Data data;
    data.beat = 4;
    data.dots = 0;
    data.tempo = kLowestTempo + static_cast<std::int32_t>(height - kLowestTempoHeight) / kTempoUnitsPerBeat;
    data.display = false;
    return data;
}

CTempoMarkChunk* addTempoMark(const CEditContext& context, CMeasure& measure, MeasureTime time,
                              const CTempoMarkChunk::Data& data, bool hidden)
{
    CUndoTransaction* transaction = context.transaction();
    if (!transaction)
        return nullptr;
    measure.ChangeVisibility(transaction, false);
    // The id is drawn before the insertion so that the new chunk can be looked up by it
    // afterwards. Data and visibility are set just when the lookup yields a tempo mark.
    const std::uint32_t id = context.newObjectId();
    transaction->Execute(new COpMeasureChunkIns(&measure, makeTag("temk"), time.value(), id, 0));
    auto* mark = dynamic_cast<CTempoMarkChunk*>(measure.FindChunkById(id));
    if (mark) {
        transaction->Execute(new COpTempoMarkData(mark, data));
        mark->ChangeVisibility(transaction, hidden);
    }
    return mark;
}

CTempoMarkChunk* paintTempoMark(const CEditContext& context, CMeasure& measure, MeasureTime time,
                                std::uint32_t packedY)
{
    const auto data = paintedTempoMark(packedY);
    // Times 1 to 32767 pass.
    if (!data || time.value() < 1 || time.value() >= 32768)
        return nullptr;
    return addTempoMark(context, measure, time, *data, true);
}

CTempoMarkChunk* insertTempoMark(const CEditContext& context, CMeasure& measure, MeasureTime time,
                                 const CTempoMarkChunk::Data& data, bool hidden)
{
    CEditStep step(context, IDS_INSERT_TEMPO_MARK);
    return addTempoMark(context, measure, time, data, hidden);
}

void changeTempoMark(const CEditContext& context, CTempoMarkChunk& mark, std::int32_t beat, std::int32_t dots,
                     std::int32_t tempo)
{
    CEditStep step(context, CTempoMarkChunk::kPropertiesText);
    mark.ChangeData(context.transaction(), beat, dots, tempo);
}

} // namespace vl::edit
