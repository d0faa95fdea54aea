// Score-wide commands on the selection.
#include "elements/UndoTransaction.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"

// Hands the one transaction to each part's system manager in turn, so the whole score's deletions
// share it.
void CScore::DeleteSelection(CUndoTransaction& transaction)
{
    for (int p = 0; p < GetPartCount(); ++p)
        GetPart(p)->GetSystemManager().DeleteSelectionAndEmptyColumns(&transaction);
}
