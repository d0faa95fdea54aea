// Tempo marks put in by painting the tempo controllers (the press height gives the tempo) or by the
// metronome mark tool (the tempo dialog gives beat, dots and tempo).

#include "view/ScoreCursor.h"

#include "dialogs/properties/MarkPropertiesRequest.h"
#include "edit/TempoCommands.h"
#include "score/Measure.h"
#include "score/layout/LayoutLine.h"
#include "view/Velmora4View.h"

namespace {

// Packed heights the tempo scale covers: 7 steps below the staff reference (30 beats a minute) to 15
// above it (200), 33 units a beat a minute.
constexpr std::uint32_t kScoreCursorTempoStaffBits = 0x2F000000, kLowestTempoHeight = 0x7FF900,
                        kHighestTempoHeight = 0x800F00;
constexpr std::int32_t kLowestTempo = 30, kUnitsPerBeat = 33;

} // namespace

void CScoreCursor::InsertTempoMark(LONG x, bool hidden)
{
    if (!m_transaction)
        return;
    const auto data = vl::dialogs::MarkPropertiesRequest(m_view).metronomeMark(nullptr);
    if (!data)
        return;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!FindMeasurePosition(x, measure, position))
        return;
    vl::edit::insertTempoMark(editContext(), *measure, position, *data, hidden);
}

CTempoMarkChunk* CScoreCursor::InsertTempoMarkAt(LONG x, std::uint32_t packedY)
{
    const std::uint32_t height = packedY & ~kScoreCursorTempoStaffBits;
    if (height < kLowestTempoHeight || height > kHighestTempoHeight || !m_transaction)
        return nullptr;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!FindMeasurePosition(x, measure, position) || position < 1 || position >= 32768)
        return nullptr;
    CTempoMarkChunk::Data data;
    data.beat = 4;
    data.dots = 0;
    data.tempo = kLowestTempo + static_cast<std::int32_t>(height - kLowestTempoHeight) / kUnitsPerBeat;
    data.display = false;
    CTempoMarkChunk* mark = vl::edit::addTempoMark(editContext(), *measure, position, data, true);
    if (m_line)
        m_line->RelayoutRows();
    return mark;
}
