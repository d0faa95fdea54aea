// Drags that edit the score while the button is down (vl::view::ScoreEditDrag): the press starts one,
// whose kind is then the cursor's drag kind; the moves and the release go to it.

#include "view/ScoreCursor.h"

#include "view/ScoreEditDrag.h"

using vl::view::ScoreEditDrag;

int CScoreCursor::GetDragKind() const
{
    return m_editDrag ? static_cast<int>(m_editDrag->kind()) : static_cast<int>(m_bandDrag.kind());
}

void CScoreCursor::startEditDrag(std::unique_ptr<ScoreEditDrag> drag)
{
    m_editDrag = std::move(drag);
}

bool CScoreCursor::moveEditDrag(const ViewPoint& point)
{
    const bool update = m_editDrag && m_editDrag->moveTo(point);
    if (m_editDrag && m_editDrag->lost())
        OnLButtonUp();
    return update;
}
