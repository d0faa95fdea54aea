// The score cursor's lyric typing: the Lyric tool opens the lyric session on a column's syllable line,
// and the session has the cursor stand on the row of each column it moves to.

#include "edit/LyricCommands.h"
#include "elements/VerticalEventChunk.h"
#include "score/layout/LayoutArea.h"
#include "view/ScoreCursor.h"

namespace {

constexpr int kLyricKindBase = 3;

} // namespace

bool CScoreCursor::EditLyricLine(const CLayoutArea& area, int kind)
{
    return m_lyricEdit.open(dynamic_cast<CVerticalEventChunk*>(area.m_owner), kind - kLyricKindBase, true);
}

// The position is refreshed first: a layout rebuilt since the view's last refresh has rows of its own,
// and the old ones are gone. Standing on the row by index too keeps a later refresh on it.
CLineStaff* CScoreCursor::moveToLyricRow(const CVerticalEventChunk& column)
{
    ResetPosition();
    CLineStaff* row = m_part ? vl::edit::rowOfMeasure(*m_part, column.GetMeasure()) : nullptr;
    return row && m_context.IsStaffRegistered(row) && moveToRow(row) ? row : nullptr;
}
