// Tempo marks put in by painting the tempo controllers: the press height gives the tempo.

#include "view/ScoreCursor.h"

#include "elements/OpMarkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"

namespace {

// Packed heights the tempo scale covers: 7 steps below the staff reference (30 beats a minute) to 15
// above it (200), 33 units a beat a minute.
constexpr std::uint32_t kStaffBits = 0x2F000000, kLowestTempoHeight = 0x7FF900,
                        kHighestTempoHeight = 0x800F00;
constexpr std::int32_t kLowestTempo = 30, kUnitsPerBeat = 33;

} // namespace

CTempoMarkChunk* CScoreCursor::InsertTempoMarkAt(LONG x, std::uint32_t packedY)
{
    const std::uint32_t height = packedY & ~kStaffBits;
    if (height < kLowestTempoHeight || height > kHighestTempoHeight || !m_transaction)
        return nullptr;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!FindMeasurePosition(x, measure, position) || position < 1 || position >= 32768)
        return nullptr;
    measure->ChangeVisibility(m_transaction, false);
    const std::uint32_t id = newId();
    m_transaction->Execute(new COpMeasureChunkIns(measure, vl::makeTag("temk"), position, id, 0));
    auto* mark = dynamic_cast<CTempoMarkChunk*>(measure->FindChunkById(id));
    if (mark) {
        CTempoMarkChunk::Data data;
        data.beat = 4;
        data.dots = 0;
        data.tempo = kLowestTempo + static_cast<std::int32_t>(height - kLowestTempoHeight) / kUnitsPerBeat;
        data.display = false;
        m_transaction->Execute(new COpTempoMarkData(mark, data));
        mark->ChangeVisibility(m_transaction, true);
    }
    if (m_line)
        m_line->RelayoutRows();
    return mark;
}
