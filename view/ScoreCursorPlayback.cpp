// The score cursor follows playback: the bar being played is marked and its line kept in view.

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

namespace {

// The first bar of the part's system at the index, if the part still has it.
CMeasure* firstBarOf(CPart* part, int systemIndex)
{
    CSystem* system = part && systemIndex >= 0 ? part->GetSystemManager().GetSystem(systemIndex) : nullptr;
    return system ? system->GetMeasureAt(0) : nullptr;
}

} // namespace

void CScoreCursor::FollowPlayback(CSystem* system)
{
    if (!m_score || !m_view)
        return;
    const int index = system ? static_cast<int>(system->GetIndex()) : -1;
    if (index == m_followedSystem)
        return;
    // The mark is found again by index: edits while the song plays may have replaced the bar marked.
    CPart* part = system && system->GetManager() ? system->GetManager()->GetPart() : m_part;
    if (CMeasure* old = firstBarOf(part, m_followedSystem))
        SetObjectHighlight(old, false);
    m_followedSystem = index;
    if (CMeasure* bar = firstBarOf(part, index)) {
        SetObjectHighlight(bar, true);
        for (int p = 0; part && p < part->GetPageCount(); ++p) {
            const CLayoutPage* page = part->GetPage(p);
            const CLayoutLine* line = page ? page->FindLineBySystemIndex(index) : nullptr;
            if (!line)
                continue;
            m_pageIndex = m_score->IndexOfPage(page);
            m_lineIndex = page->IndexOfLine(line);
            m_generation = 0;
            if (Refresh()) {
                CRect client;
                m_view->GetClientRect(&client);
                const CRect visible(m_view->GetScrollPosition(), client.Size());
                ScrollToLine(0, &visible);
            }
            break;
        }
    }
    m_view->Invalidate(FALSE);
}
