// Tempo marks put in by painting the tempo controllers (the press height gives the tempo) or by the
// metronome mark tool (the tempo dialog gives beat, dots and tempo).

#include "view/ScoreCursor.h"

#include "dialogs/TempoDlg.h"
#include "elements/OpMarkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "view/Velmora4View.h"

namespace {

// Packed heights the tempo scale covers: 7 steps below the staff reference (30 beats a minute) to 15
// above it (200), 33 units a beat a minute.
constexpr std::uint32_t kScoreCursorTempoStaffBits = 0x2F000000, kLowestTempoHeight = 0x7FF900,
                        kHighestTempoHeight = 0x800F00;
constexpr std::int32_t kLowestTempo = 30, kUnitsPerBeat = 33;
constexpr UINT IDS_INSERT_TEMPO_MARK = 44096;

// A new mark with the id at the measure position, given its values, hidden or shown.
CTempoMarkChunk* addTempoMark(CUndoTransaction& transaction, CMeasure& measure, std::uint32_t position,
                              std::uint32_t id, const CTempoMarkChunk::Data& data, bool hidden)
{
    transaction.Execute(new COpMeasureChunkIns(&measure, vl::makeTag("temk"), position, id, 0));
    auto* mark = dynamic_cast<CTempoMarkChunk*>(measure.FindChunkById(id));
    if (mark) {
        transaction.Execute(new COpTempoMarkData(mark, data));
        mark->ChangeVisibility(&transaction, hidden);
    }
    return mark;
}

} // namespace

void CScoreCursor::InsertTempoMark(LONG x, bool hidden)
{
    if (!m_transaction)
        return;
    CTempoDlg dlg(m_view);
    if (dlg.DoModal() != IDOK)
        return;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!FindMeasurePosition(x, measure, position))
        return;
    CTempoMarkChunk::Data data;
    data.beat = dlg.m_beat;
    data.dots = dlg.m_dots;
    data.tempo = dlg.m_tempo;
    beginStep(IDS_INSERT_TEMPO_MARK);
    measure->ChangeVisibility(m_transaction, false);
    addTempoMark(*m_transaction, *measure, position, newId(), data, hidden);
    endStep();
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
    measure->ChangeVisibility(m_transaction, false);
    CTempoMarkChunk::Data data;
    data.beat = 4;
    data.dots = 0;
    data.tempo = kLowestTempo + static_cast<std::int32_t>(height - kLowestTempoHeight) / kUnitsPerBeat;
    data.display = false;
    CTempoMarkChunk* mark = addTempoMark(*m_transaction, *measure, position, newId(), data, true);
    if (m_line)
        m_line->RelayoutRows();
    return mark;
}
