// The measure's share of drawing: its staff lines and multi-measure rest, and the hit areas of the
// barlines and line-start signatures that belong to its system rather than to one of its elements.

#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"

namespace {

// Turns a measure's state into drawing calls and hit areas without changing the score itself.
// Staff lines and multi-measure rests go straight to the drawing context, while barlines, clefs,
// keys and time signatures become areas taken from a pool and attached to a staff row. What a
// leading item shows depends on whether the measure starts a line: there the clef and key in force
// appear, elsewhere only those the measure changes itself. The start clef's width follows the same
// preference as its display, so a suppressed clef takes no room.
constexpr UINT kShowDurationErrorsSetting = 8252;
// 0 a line starts with the clef in force, 1 only a measure's own clef shows there.
constexpr UINT kShowClefsSetting = 8254;
constexpr std::int32_t kBarlineTop = 0x8800900, kBarlineBottom = 0x87FFF00;

} // namespace

// A negative mode leaves out both the error and the selection marking. The error marking also
// needs reachable document preferences and a non-zero setting.
void CMeasure::DrawStaffLines(CScoreDrawContext& context, int mode, bool fill) const
{
    bool error = false;
    if (mode >= 0 && HasDurationError()) {
        const CSystemManager* manager = GetSystemManager();
        const IPropertiesOwner* owner = manager ? manager->GetDocumentPreferences() : nullptr;
        error = owner && owner->GetPreferences() && owner->GetPrefInt(kShowDurationErrorsSetting) != 0;
    }
    const bool selected = mode >= 0 && (IsSelected() || IsMarked());
    context.RenderStaffLines(GetParam(4), GetParam(5), GetParam(6), GetSystemWidth(), IsRepeatLast() != 0,
                             selected, error, fill);
    if (m_system && m_system->GetMultiRestCount() != 0) {
        const LONG leading = m_system->GetLeadingPart();
        // The rest is centred between the leading and trailing parts: with a width of 1000, 200
        // leading and 100 trailing, inner is 700 and the centre 550.
        const LONG inner = m_system->GetJustifiedWidth() - m_system->GetTrailingPart() - leading;
        context.RenderMultiMeasureRest(inner / 2 + leading, static_cast<int>(m_system->GetMultiRestCount()));
    }
}

// Paints nothing; it only records the x at which the measure was last placed.
void CMeasure::Draw(CScoreDrawContext&, LONG x, DWORD)
{
    m_drawnOrigin = x;
}

void CMeasure::AddBarlineHitAreas(CHitAreaPool& pool, bool end, LONG x, DWORD flags, CLineStaff& row,
                                  LONG repeatX, bool showHidden) const
{
    if (!m_system)
        return;
    CBarlineChunk* barline = end ? m_system->GetEndBarline() : m_system->GetStartBarline();
    if (!barline || (barline->IsHidden() && !showHidden))
        return;
    // A quarter of the line spacing on each side of x: at spacing 8 the area runs from x - 2 to x
    // + 2.
    const LONG half = row.GetLineSpacing() / 4;
    const int index = pool.Allocate();
    CLayoutArea* area = pool.Get(index);
    area->Set(barline, x - half, kBarlineTop, x + half, kBarlineBottom, x);
    area->m_flags = flags | CBarlineChunk::kAreaLineArea;
    row.AddArea(index);
    // The jump symbols the barline carries stand once over the line, by its top row, each in the line
    // that shows it.
    if (!row.GetLine() || row.GetLine()->GetFirstStaffRow() == &row)
        barline->PlaceJumps(pool, x, row, row.GetLineSpacing(),
                            !end && (flags & CBarlineChunk::kAreaStartsLine),
                            end && (flags & CBarlineChunk::kAreaEndsLine));
    // A repeat that begins at a line start gets a second area at repeatX. It carries its own
    // flags, not the caller's.
    if (!end && (flags & CBarlineChunk::kAreaStartsLine) && barline->BeginsRepeat()) {
        const int second = pool.Allocate();
        CLayoutArea* repeat = pool.Get(second);
        repeat->Set(barline, repeatX - half, kBarlineTop, repeatX + half, kBarlineBottom, repeatX);
        repeat->m_flags = CBarlineChunk::kAreaRepeatStart | CBarlineChunk::kAreaLineArea;
        row.AddArea(second);
    }
}

LONG CMeasure::GetStartClefWidth(LONG unit) const
{
    if (!m_startClef)
        return 0;
    // A clef belonging to another measure is merely carried over, and the preference may suppress
    // it; the measure's own clef always keeps its width.
    if (m_startClef->GetMeasure() != this) {
        const CSystemManager* manager = GetSystemManager();
        const IPropertiesOwner* owner = manager ? manager->GetDocumentPreferences() : nullptr;
        if (owner && owner->GetPreferences() && owner->GetPrefInt(kShowClefsSetting) == 1)
            return 0;
    }
    return m_startClef->GetWidth(unit, false);
}

// Returns the measure's own visible clef only where it differs in effective kind from the clef
// ending the previous measure. With no previous measure or no clef there, it counts as a change.
CClefChunk* CMeasure::GetStartClefChange() const
{
    CClefChunk* own = GetOwnStartClef();
    if (!own || own->IsHidden())
        return nullptr;
    const CMeasure* previous = GetPrevMeasure();
    const CClefChunk* before = previous ? previous->GetEndClef() : nullptr;
    return !before || before->GetEffectiveKind() != own->GetEffectiveKind() ? own : nullptr;
}

// The offsets are relative to x and need three entries, in the order clef, key signature, time
// signature.
void CMeasure::LayoutLeadingItems(CHitAreaPool& pool, LONG x, const std::int32_t* offsets, bool lineStart,
                                  CLineStaff& row) const
{
    const LONG unit = row.GetLineSpacing();
    const DWORD flags = lineStart ? 1 : 0;
    // The width test applies the clef preference. When it fails at a line start, the second branch
    // yields null, so no clef is laid out.
    if (lineStart && m_startClef && !m_startClef->IsHidden() && GetStartClefWidth(unit) > 0)
        m_startClef->LayoutAt(pool, x + offsets[0], unit, flags, row);
    else if (CClefChunk* change = lineStart ? nullptr : GetStartClefChange())
        change->LayoutAt(pool, x + offsets[0], unit, flags, row);
    if (m_keySignature && !m_keySignature->IsHidden() && (lineStart || HasOwnKeySignature()))
        m_keySignature->LayoutAt(pool, x + offsets[1], unit, flags, row);
    // Unlike clef and key, a time signature is not repeated at a line start; the system must have
    // its own.
    CTimeSignatureChunk* time = m_system ? m_system->GetTimeSignature() : nullptr;
    // On a tablature staff the time signature decides when it draws whether it shows.
    if (time && !time->IsHidden() && m_system->HasOwnTimeSignature())
        time->LayoutAt(pool, x + offsets[2], unit, flags, row);
}
