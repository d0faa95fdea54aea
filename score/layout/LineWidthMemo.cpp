/*
 * Rescales a part's systems after its page layout has changed. Record must run before the change
 * and Apply after it. The two share m_records, matched to systems by a running count: each record
 * covers as many systems as it has widths, so the order of systems has to stay the same.
 */
#include "score/layout/LineWidthMemo.h"

#include "host/ProgressSink.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"

CLineWidthMemo::CLineWidthMemo(IProgressSink* progress, CPart* part) : m_progress(progress), m_part(part) {}

int CLineWidthMemo::Record(bool relayoutFirst)
{
    if (relayoutFirst)
        m_part->Repaginate();
    m_records.clear();
    for (int p = 0; p < m_part->GetPageCount(); ++p) {
        const CLayoutPage* page = m_part->GetPage(p);
        for (int l = 0; l < page->GetLineCount(); ++l) {
            const CLayoutLine* line = page->GetLine(l);
            LineRecord record;
            record.lineWidth = line->GetContentWidth();
            for (int s = 0; s < line->GetSystemCount(); ++s)
                record.systemWidths.push_back(line->GetSystemAt(s)->GetJustifiedWidth());
            m_records.push_back(std::move(record));
        }
    }
    return m_part->GetPageCount();
}

void CLineWidthMemo::Apply(CUndoTransaction* transaction)
{
    if (m_progress)
        m_progress->BeginStage(static_cast<int>(m_records.size()));
    const CSystemManager& grid = m_part->GetSystemManager();
    // Index in the part of the record's first system. It moves on by the recorded count even when
    // no line was found: records of 3 and 4 systems start at 0 and 3.
    int first = 0;
    for (const LineRecord& record : m_records) {
        // Systems resized for the previous record can shift the line breaks, so the layout is
        // renewed before this line is looked up.
        m_part->Repaginate();
        const CSystem* system = grid.GetSystem(first);
        const CLayoutLine* line = nullptr;
        for (int p = 0; system && !line && p < m_part->GetPageCount(); ++p)
            line = m_part->GetPage(p)->FindLineBySystem(system);
        // A system that is no longer on a line (the change removed systems) keeps its width.
        if (line && record.lineWidth > 0) {
            // A line of 1000 that is now 800 wide gives 0.8, and a system of 250 becomes 200.
            const double ratio = static_cast<double>(line->GetContentWidth()) / record.lineWidth;
            for (size_t k = 0; k < record.systemWidths.size(); ++k)
                if (CSystem* recorded = grid.GetSystem(first + static_cast<int>(k)))
                    recorded->Resize(transaction, static_cast<LONG>(record.systemWidths[k] * ratio));
        }
        first += static_cast<int>(record.systemWidths.size());
        if (m_progress)
            m_progress->Step(1);
    }
    if (m_progress)
        m_progress->EndStage();
}
