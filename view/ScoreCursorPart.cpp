// The cursor's commands on the whole part and score.

#include "view/ScoreCursor.h"

#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "view/Velmora4View.h"

bool CScoreCursor::RunDrumTrackDialog()
{
    ResetPosition();
    return m_score && m_transaction && EditAutomaticDrumTrack(*m_score, *m_transaction, m_view);
}
