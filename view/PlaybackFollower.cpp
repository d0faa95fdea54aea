#include "view/PlaybackFollower.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/ScoreSelection.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutPage.h"

namespace vl::view {

namespace {

// The first bar of the part's system at the index, if the part still has it.
CMeasure* followedFirstBar(CPart* part, int systemIndex)
{
    CSystem* system = part && systemIndex >= 0 ? part->GetSystemManager().GetSystem(systemIndex) : nullptr;
    return system ? system->GetMeasureAt(0) : nullptr;
}

} // namespace

PlaybackFollower::Step PlaybackFollower::follow(CSystem* system, CPart* current, ISelectionPainter& painter)
{
    const int index = system ? static_cast<int>(system->GetIndex()) : -1;
    if (index == m_followed)
        return {};
    CPart* part = system && system->GetManager() ? system->GetManager()->GetPart() : current;
    // The mark is found again by index: edits while the song plays may have replaced the bar marked.
    if (CMeasure* old = followedFirstBar(part, m_followed))
        painter.SetObjectHighlight(old, false);
    m_followed = index;
    Step step{.moved = true};
    if (CMeasure* bar = followedFirstBar(part, index)) {
        painter.SetObjectHighlight(bar, true);
        for (int p = 0; p < part->GetPageCount() && !step.line; ++p) {
            step.page = part->GetPage(p);
            step.line = step.page ? step.page->FindLineBySystemIndex(index) : nullptr;
        }
    }
    if (!step.line)
        step.page = nullptr;
    return step;
}

} // namespace vl::view
