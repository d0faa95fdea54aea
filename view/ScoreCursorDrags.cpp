// Drags that edit the score while the button is down (vl::view::ScoreEditDrag): the press starts one,
// whose kind is then the cursor's drag kind; the moves and the release go to it.

#include "view/ScoreCursor.h"

#include "view/ScoreEditDrag.h"

using vl::view::ScoreEditDrag;

bool CScoreCursor::GrabHandleAt(const ViewPoint& point)
{
    return startEditDrag(ScoreEditDrag::grabHandle(*this, point));
}

void CScoreCursor::BeginVelocityDrag(const ViewPoint& point)
{
    startEditDrag(ScoreEditDrag::paintVelocities(*this, point));
}

void CScoreCursor::BeginTempoDrag(const ViewPoint& point)
{
    startEditDrag(ScoreEditDrag::paintTempo(*this, point));
}

int CScoreCursor::GetDragKind() const
{
    return m_editDrag ? static_cast<int>(m_editDrag->kind()) : static_cast<int>(m_bandDrag.kind());
}

bool CScoreCursor::startEditDrag(std::unique_ptr<ScoreEditDrag> drag)
{
    m_editDrag = std::move(drag);
    return m_editDrag != nullptr;
}

bool CScoreCursor::moveEditDrag(const ViewPoint& point)
{
    const bool update = m_editDrag && m_editDrag->moveTo(point);
    if (m_editDrag && m_editDrag->lost())
        OnLButtonUp();
    return update;
}
