// Guitar chord symbols put in and changed through the guitar chord dialog: a new chord starts from the
// last chord used and stands on a column of the bar, an existing one starts from its own definition.

#include "view/ScoreCursor.h"

#include "dialogs/MarkTextRequest.h"
#include "edit/GuitarChordCommands.h"
#include "elements/GuitarChordChunk.h"
#include "view/Velmora4View.h"

bool CScoreCursor::runGuitarChordDialog(const CGuitarChordChunk* current, CGuitarChordChunk& chosen)
{
    return m_transaction && vl::dialogs::MarkTextRequest(m_view).guitarChord(current, m_score, chosen);
}

void CScoreCursor::EditGuitarChord(CGuitarChordChunk& chord)
{
    CGuitarChordChunk chosen;
    if (!runGuitarChordDialog(&chord, chosen))
        return;
    // The chord keeps its place: a click anywhere on its diagram would otherwise move it by the offset.
    vl::edit::changeGuitarChord(editContext(), chord, chosen);
    SyncWithScore();
}

void CScoreCursor::InsertGuitarChordAt(LONG x, std::uint32_t position, bool hidden)
{
    CGuitarChordChunk chosen;
    if (!runGuitarChordDialog(nullptr, chosen))
        return;
    const vl::view::MeasureHit hit = measureAt(x);
    vl::edit::insertGuitarChord(editContext(), hit.measure, hit.time, vl::edit::PitchPosition(position),
                                chosen, hidden);
    SyncWithScore();
}
