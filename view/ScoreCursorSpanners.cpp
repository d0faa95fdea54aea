// Spanners made over the selection that a band drag with a spanner tool leaves: slurs, hairpins,
// cresc. texts, tempo lines, ottavas, trills, pedal lines and linked arpeggios, one undo step each. The
// palette's tool chooses the kind; the edit layer makes the spanner.

#include "view/ScoreCursor.h"

#include "edit/SpannerCommands.h"
#include "elements/LongPedalChunkData.h"
#include "score/Part.h"
#include "score/layout/LineStaff.h"
#include "view/PaletteToolArguments.h"
#include "view/PaletteToolState.h"
#include "view/ScoreClickRules.h"

using SpannerTools = vl::view::PaletteToolArguments;

// Turns a band selection into spanners on the staff of the cursor's row. Most of the Create
// methods get that staff here, which resets the position first and gives null when there is no
// row, then call the edit layer and pass its result to finishSpanner. Pedal lines and arpeggios
// work through the part's system manager instead. CreateSpannersOnRelease is where a finished band
// drag comes in, with the palette's tools.
CStaff* CScoreCursor::spannerStaff()
{
    return ResetPosition() && m_row ? m_row->GetStaff() : nullptr;
}

// Syncs only when a spanner was really made, so a refused edit costs no new layout.
void CScoreCursor::finishSpanner(bool made)
{
    if (made)
        SyncWithScore();
}

void CScoreCursor::CreateSlur(const CScoreSelection& selection, bool hidden)
{
    if (CStaff* staff = spannerStaff())
        finishSpanner(vl::edit::createSlur(editContext(), selection, *staff, hidden));
}

void CScoreCursor::CreateHairpin(const CScoreSelection& selection, int tool, bool hidden)
{
    // The tool is tested first: for one that is not a hairpin tool the position is not even reset.
    // Within the group, the crescendo tool gives true and any other false.
    if (CStaff* staff = SpannerTools::oneOf(tool, SpannerTools::kHairpinTools) ? spannerStaff() : nullptr)
        finishSpanner(vl::edit::createDynamicsLine(editContext(), selection, *staff,
                                                   vl::edit::DynamicsLine::hairpin,
                                                   tool == SpannerTools::kHairpinCrescendoTool, hidden));
}

void CScoreCursor::CreateCrescendoText(const CScoreSelection& selection, int tool, bool hidden)
{
    // Unlike CreateHairpin this does not check the tool's group, so any tool but
    // kCrescendoTextTool counts as the other direction. The caller must pass a text tool.
    if (CStaff* staff = spannerStaff())
        finishSpanner(vl::edit::createDynamicsLine(editContext(), selection, *staff,
                                                   vl::edit::DynamicsLine::text,
                                                   tool == SpannerTools::kCrescendoTextTool, hidden));
}

void CScoreCursor::CreateTempoLine(const CScoreSelection& selection, int tool, bool hidden)
{
    // The result is empty for a tool that stands for no tempo line, and then no staff is looked
    // up.
    const std::optional<vl::edit::TempoLine> line = SpannerTools::tempoLine(tool);
    if (CStaff* staff = line ? spannerStaff() : nullptr)
        finishSpanner(vl::edit::createTempoLine(editContext(), selection, *staff, *line, hidden));
}

void CScoreCursor::CreateOttava(const CScoreSelection& selection, int tool, bool hidden)
{
    if (CStaff* staff = SpannerTools::oneOf(tool, SpannerTools::kOttavaTools) ? spannerStaff() : nullptr)
        finishSpanner(vl::edit::createOttava(editContext(), selection, *staff,
                                             tool == SpannerTools::kOttavaAltaTool, hidden));
}

void CScoreCursor::CreateTrill(const CScoreSelection& selection, bool hidden)
{
    if (CStaff* staff = spannerStaff())
        finishSpanner(vl::edit::createTrill(editContext(), selection, *staff, hidden));
}

void CScoreCursor::CreatePedalLine(const CScoreSelection& selection, int tool, bool hidden)
{
    // Only a band gives the two ends of the pedal line, so a selection without one makes nothing.
    const CSelectionRect* band = selection.GetBand();
    if (!band || !ResetPosition() || !m_row || !m_part)
        return;
    // Both ends are measured on the cursor's current row, first where the drag began and then
    // where it stopped, even if the pointer ended over another row.
    finishSpanner(vl::edit::createPedalLine(
        editContext(), m_part->GetSystemManager(), m_hitTest.pedalEndAt(m_row, band->GetAnchor()),
        m_hitTest.pedalEndAt(m_row, band->GetCurrent()), tool == SpannerTools::kPedalLineTool, hidden));
}

void CScoreCursor::AddPedalStep(CLongChunkData* pedal, LONG x)
{
    // Gives null for a null pointer and for a long chunk that is not a pedal; the empty hit below
    // then ends the method.
    auto* data = dynamic_cast<CLongPedalChunkData*>(pedal);
    // With true, a click beside the row counts as its first or last bar, so a step can still be
    // added there.
    const vl::view::MeasureHit hit = data ? measureAt(x, true) : vl::view::MeasureHit{};
    if (!hit.measure)
        return;
    vl::edit::addPedalStep(editContext(), *data, *hit.measure, hit.time);
    // The edit's outcome is not asked for here, so the sync runs each time a step was requested on
    // a found measure.
    finishSpanner(true);
}

// Needs only the part, not a row: the arpeggios are made from the selection and the system
// manager, without a staff.
void CScoreCursor::CreateArpeggios(const CScoreSelection& selection)
{
    if (ResetPosition() && m_part)
        finishSpanner(vl::edit::createArpeggios(editContext(), selection, m_part->GetSystemManager()));
}

void CScoreCursor::CreateSpannersOnRelease(const CScoreSelection& selection)
{
    // The hidden-symbols bit is turned into a plain bool, so spanners drawn in that mode are asked
    // for as hidden.
    vl::view::ScoreClickRules::releaseBand(*this, selection, paletteTools(),
                                           (GetPaletteModes() & kHiddenSymbolsMode) != 0);
}
