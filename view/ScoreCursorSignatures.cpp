// The score view's signature and barline clicks: a time signature, key signature or clef put in, or
// changed, where the user clicks with one of the palette's signature tools; a clicked barline's kind; and
// the hidden-symbols click, which shows or hides the element under the pointer.
#include "view/ScoreCursor.h"

#include "edit/SignatureCommands.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"
#include "view/PaletteToolArguments.h"
#include "view/PaletteToolState.h"

// Turns clicks with the signature and barline tools into edits of the measure, staff or barline
// they hit. The x position is resolved to a measure by measureAt, PaletteToolArguments translates
// the tool number into a meter, key or clef, and the edit layer makes the change. For time
// signatures a meter tied to the tool replaces the beats and unit passed in, and zero beats change
// nothing. A click that finds no target leaves the score as it is.
void CScoreCursor::SetTimeSignatureAt(LONG x, int tool, std::uint32_t beats, std::uint32_t unit, bool hidden)
{
    if (const auto meter = vl::view::PaletteToolArguments::meter(tool)) {
        beats = meter->beats;
        unit = meter->unit;
    }
    const CMeasure* measure = measureAt(x).measure;
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (system && beats != 0)
        vl::edit::setTimeSignature(editContext(), *system, beats, unit, hidden);
}

void CScoreCursor::SetKeySignatureAt(LONG x, int tool, bool hidden)
{
    ResetPosition();
    const vl::view::PaletteToolArguments::Key key = vl::view::PaletteToolArguments::key(tool);
    // The key goes to the measure under x; a click outside any measure changes nothing.
    if (CMeasure* measure = measureAt(x).measure)
        vl::edit::setKeySignature(editContext(), *measure, key.count, key.kind, hidden);
}

void CScoreCursor::SetClefAt(LONG x, int tool, bool hidden, CLayoutArea* touched)
{
    ResetPosition();
    // Looked up before m_row is read, because measureAt refreshes the row. With the order turned
    // round, the staff could come from an outdated row.
    const vl::view::MeasureHit hit = measureAt(x);
    if (const CStaff* staff = m_row ? m_row->GetStaff() : nullptr)
        vl::edit::setClefByClick(editContext(), *staff, touched, hit.measure, hit.time,
                                 vl::view::PaletteToolArguments::clefKind(tool), hidden);
}

// Works on the barline it is given, without looking up the position; a null barline is ignored.
void CScoreCursor::ChangeBarlineKind(CBarlineChunk* barline, std::int32_t kind, bool lineEndSide)
{
    if (barline)
        vl::edit::changeBarlineKind(editContext(), *barline, kind, lineEndSide);
}

void CScoreCursor::InsertBarlineAt(LONG x, std::int32_t kind, bool hidden)
{
    if (!ResetPosition() || !m_row || !m_part)
        return;
    // The click's x is converted to the row's own coordinates first, as the edit works on the row
    // and not on the document.
    vl::edit::insertBarline(editContext(), m_part->GetSystemManager(), *m_row, m_hitTest.rowX(m_row, x), kind,
                            hidden);
    SyncWithScore();
}

void CScoreCursor::ToggleHidden()
{
    ResetPosition();
    CLayoutArea* area = GetTouchedArea();
    // The palette modes are masked down to the exclusive and hidden-symbols bits, so other mode
    // bits have no say in whether the touched area passes. An area without an owner has no element
    // to toggle, and with a saved view state nothing is toggled.
    if (HasSavedViewState() || !area || !area->m_owner ||
        !area->PassesFilter(GetPaletteModes() & (kExclusiveModes | kHiddenSymbolsMode),
                            static_cast<UINT>(paletteTools().active()), 0))
        return;
    vl::edit::toggleVisibility(editContext(), *area->m_owner);
}
