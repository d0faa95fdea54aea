#pragma once
// A drag that edits the score while the button is down: an edit handle nudged in nudge mode, or the
// velocity or tempo controllers painted along the pointer's path. The press opens one undo step and the
// release closes it. The drag works on the cursor's row and line, found again at each move (a re-layout
// replaces them), and keeps its own point of the last move.

#include "score/SelectionRect.h"
#include "score/layout/LayoutNode.h"

#include <memory>

class CScoreCursor;

namespace vl::view {

class ScoreEditDrag
{
public:
    // The cursor's drag kinds of the three gestures.
    enum class Kind { handle = 8, velocity = 9, tempo = 10 };

    /// The press of each gesture; null when there is nothing to drag: no edit handle under the point (the
    /// touched element is let go all the same), or a tempo press off its line's first row.
    static std::unique_ptr<ScoreEditDrag> grabHandle(CScoreCursor& cursor, const ViewPoint& point);
    static std::unique_ptr<ScoreEditDrag> paintVelocities(CScoreCursor& cursor, const ViewPoint& point);
    static std::unique_ptr<ScoreEditDrag> paintTempo(CScoreCursor& cursor, const ViewPoint& point);

    Kind kind() const { return m_kind; }
    /// A move of the pointer; true when the views must be updated.
    bool moveTo(const ViewPoint& point);
    /// The handle went with the last move's re-layout: the drag ends as if released.
    bool lost() const { return m_lost; }
    /// The release: the nudged line settles, the step closes and a painted tempo lays the pages out.
    void release();

private:
    ScoreEditDrag(CScoreCursor& cursor, Kind kind, const ViewPoint& point)
        : m_cursor(cursor), m_kind(kind), m_point(point)
    {
    }
    bool moveHandle(const ViewPoint& point);
    bool moveVelocities(const ViewPoint& point);
    bool moveTempo(const ViewPoint& point);
    void openStep(UINT nameId) const;

    CScoreCursor& m_cursor;
    Kind m_kind;
    ViewPoint m_point;
    CLayoutNode::Reference m_grabbed{0u, 0, 0};
    bool m_lost = false;
};

} // namespace vl::view
