// The score cursor follows playback (vl::view::PlaybackFollower): the bar being played is marked and its
// line kept in view.

#include "score/Score.h"
#include "score/layout/LayoutPage.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

void CScoreCursor::FollowPlayback(CSystem* system)
{
    if (!m_score || !m_view)
        return;
    const vl::view::PlaybackFollower::Step step = m_follower.follow(system, m_part, *this);
    if (!step.moved)
        return;
    if (step.line) {
        SetIndices(m_score->IndexOfPage(step.page), step.page->IndexOfLine(step.line), m_rowIndex);
        if (Refresh()) {
            CRect client;
            m_view->GetClientRect(&client);
            const CRect visible(m_view->GetScrollPosition(), client.Size());
            ScrollToLine(0, &visible);
        }
    }
    m_view->Invalidate(FALSE);
}
