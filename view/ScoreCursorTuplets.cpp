// Tuplets made over the selection that a band drag with a tuplet tool leaves, and the question that a
// tuplet repeated over a beamed group with the same rhythm raises.

#include "view/ScoreCursor.h"

#include "dialogs/AutoTupletRequest.h"
#include "edit/TupletCommands.h"
#include "elements/TupletChunkData.h"
#include "host/ScoreHost.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LineStaff.h"
#include "view/PaletteToolArguments.h"
#include "view/Velmora4View.h"

// Anything missing ends the work before the score is touched: a tool without a ratio leaves the
// counts empty, and without counts the staff is not even looked up.
void CScoreCursor::InsertTupletOnSelection(const CScoreSelection& selection, int tool, int customActual,
                                           int customNormal, bool hidden)
{
    const std::optional<vl::edit::TupletRatio> kind = vl::view::PaletteToolArguments::tupletRatio(tool);
    const std::optional<vl::edit::TupletRatio> ratio =
        kind ? vl::edit::tupletCounts(*kind, customActual, customNormal) : std::nullopt;
    const CStaff* staff = ratio ? spannerStaff() : nullptr;
    if (!staff)
        return;
    // The label's flag is read from the tool's own ratio, because the counts in use no longer show
    // whether the tool's actual was 0.
    const CTupletChunkData* tuplet = vl::edit::insertTupletOnSelection(
        editContext(), selection, *staff, *ratio, vl::edit::tupletLabel(*ratio, kind->actual == 0), hidden);
    SyncWithScore();
    if (tuplet && m_lastTuplet.note(tool, *ratio, *tuplet)) {
        // The pattern is copied out before the selection is dropped, and the passed selection must
        // not be read after that call, since it may be the one dropped. The count offered is half
        // the pattern's length, so six characters give 3.
        const CString pattern = m_lastTuplet.pattern();
        DropSelection(true);
        OfferAutoTuplets(DescribeNoteGroup(pattern), ratio->actual, pattern.GetLength() / 2, pattern);
    }
}

CString CScoreCursor::DescribeNoteGroup(const CString& pattern)
{
    return vl::edit::describeNoteGroup(pattern);
}

void CScoreCursor::OfferAutoTuplets(const CString& description, int kind, int count, const CString& pattern)
{
    IScoreHost* host = m_score ? m_score->GetDocument() : nullptr;
    const std::optional<bool> apply =
        vl::dialogs::AutoTupletRequest(m_view ? m_view->GetSafeHwnd() : nullptr)
            .ask(host ? host->GetDocumentSettings() : nullptr,
                 vl::edit::autoTupletQuestion({kind, m_lastTuplet.last().normal}, count, description));
    // No answer and a refusal differ: an empty answer leaves at once, while false skips the other
    // groups but still syncs the cursor below.
    if (!apply)
        return;
    if (*apply && m_row && m_part && m_row->GetStaff())
        vl::edit::applyTupletToSimilarGroups(editContext(), m_part->GetSystemManager(), *m_row->GetStaff(),
                                             pattern, m_lastTuplet.last());
    SyncWithScore();
}
