// Tempo marks put in by painting the tempo controllers (the press height gives the tempo) or by the
// metronome mark tool (the tempo dialog gives beat, dots and tempo).

#include "view/ScoreCursor.h"

#include "dialogs/properties/MarkPropertiesRequest.h"
#include "edit/TempoCommands.h"
#include "score/layout/LayoutLine.h"
#include "view/Velmora4View.h"

void CScoreCursor::InsertTempoMark(LONG x, bool hidden)
{
    if (!m_transaction)
        return;
    const auto data = vl::dialogs::MarkPropertiesRequest(m_view).metronomeMark(nullptr);
    if (!data)
        return;
    if (const vl::view::MeasureHit hit = measureAt(x); hit.measure)
        vl::edit::insertTempoMark(editContext(), *hit.measure, hit.time, *data, hidden);
}

CTempoMarkChunk* CScoreCursor::InsertTempoMarkAt(LONG x, std::uint32_t packedY)
{
    const vl::view::MeasureHit hit = m_transaction ? measureAt(x) : vl::view::MeasureHit{};
    CTempoMarkChunk* mark =
        hit.measure ? vl::edit::paintTempoMark(editContext(), *hit.measure, hit.time, packedY) : nullptr;
    if (mark && m_line)
        m_line->RelayoutRows();
    return mark;
}
