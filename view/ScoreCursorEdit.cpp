// The score cursor's edit commands: notes, rests, heads, dots, accidentals, articulations, fermatas,
// tremolos, measure symbols, jumps, repeat signs and endings. The cursor finds the measure under the click
// and reads the palette's tools, then runs the edit layer's command; what a user sees and hears of the
// edit (the flash, the note played) stays here.

#include "view/ScoreCursor.h"

#include "dialogs/MarkTextRequest.h"
#include "edit/MeasureSymbolCommands.h"
#include "edit/NoteCommands.h"
#include "edit/NoteMarkCommands.h"
#include "edit/RepeatCommands.h"
#include "edit/RestCommands.h"
#include "edit/SelectionCommands.h"
#include "elements/BarlineChunk.h"
#include "elements/NoteChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "score/MeasureChunk.h"
#include "score/layout/LayoutArea.h"
#include "view/PaletteToolArguments.h"
#include "view/PaletteToolState.h"
#include "view/Velmora4View.h"

namespace {

using vl::view::PaletteToolArguments;
using vl::view::ScoreHitTest;

vl::edit::RestEntry restEntry(int code, std::uint32_t step, int dots, bool hidden)
{
    return {.value = vl::edit::NoteValue(code),
            .step = vl::edit::StaffStep(step),
            .dots = dots,
            .hidden = hidden};
}

} // namespace

// --- What the commands work on ----------------------------------------------------------------------

vl::edit::CEditContext CScoreCursor::editContext() const
{
    const std::uint32_t modes = GetPaletteModes();
    // A score is a precondition: m_score is dereferenced here, while the transaction and the
    // selection go in as plain pointers. The modes are read afresh for each context, so one kept
    // for a later command would carry old options.
    return vl::edit::CEditContext(*m_score, m_transaction, m_selection.get(),
                                  {.autoBeaming = (modes & kAutoBeaming) != 0,
                                   .autoSpacing = (modes & kAutoSpacing) != 0,
                                   .flipNewStems = (modes & 0x1) != 0});
}

vl::view::MeasureHit CScoreCursor::measureAt(LONG x, bool clamp)
{
    // The position is refreshed before the search, since m_row may belong to a layout that is
    // gone. If it cannot be resolved, the hit comes back empty, and callers that must have a bar
    // test hit.measure.
    return ResetPosition() ? m_hitTest.measureAt(m_row, x, clamp) : vl::view::MeasureHit{};
}

// --- Notes --------------------------------------------------------------------------------------------

CStemChunk* CScoreCursor::afterNoteEntry(const vl::edit::EnteredNote& entered)
{
    // A zero from beamToolAfter means that the palette keeps its tool. Any other answer is the id
    // of the tool to select, so entering one note can change the tool for the next.
    if (const int next = PaletteToolArguments::beamToolAfter(entered.beamTaken); next != 0)
        selectPaletteTool(next);
    AuditionNote(entered.head);
    return entered.stem;
}

CStemChunk* CScoreCursor::InsertNoteAt(LONG x, const vl::edit::NoteEntry& note, bool stemUp, bool grace)
{
    // The click is first moved to the column of a head, which depends on whether it is a grace
    // note, and only then looked up as a time in a bar. A miss is not stopped here: the empty hit
    // goes on to insertNoteAt, unlike in InsertTabNoteAt.
    const vl::view::MeasureHit hit = measureAt(ScoreHitTest::headColumnX(m_row, x, grace));
    return afterNoteEntry(vl::edit::insertNoteAt(editContext(), hit.measure, hit.time, note, stemUp, grace));
}

CStemChunk* CScoreCursor::InsertNote(CVerticalEventChunk* event, const vl::edit::NoteEntry& note, bool stemUp)
{
    return afterNoteEntry(vl::edit::insertNote(editContext(), event, note, stemUp));
}

void CScoreCursor::afterTabNoteEntry(CTabulatureNoteChunk* note)
{
    if (note)
        FlashElement(note, true);
    AuditionNote(note);
}

void CScoreCursor::InsertTabNote(CVerticalEventChunk* event, int code, std::uint32_t step, int dots,
                                 bool upper)
{
    // The string is found from the step on m_row as it stands: nothing here refreshes the
    // position, so the caller must have done it after the last layout change.
    afterTabNoteEntry(vl::edit::insertTabNote(editContext(), event, vl::edit::NoteValue(code), dots,
                                              ScoreHitTest::tabStringAt(m_row, step), upper));
}

void CScoreCursor::InsertTabNoteAt(LONG x, int code, std::uint32_t step, int dots, bool upper)
{
    // As for a note on a staff, the click aims at the fret number's middle.
    if (const vl::view::MeasureHit hit = measureAt(ScoreHitTest::headColumnX(m_row, x, false)); hit.measure)
        afterTabNoteEntry(vl::edit::insertTabNoteAt(editContext(), hit.measure, hit.time,
                                                    vl::edit::NoteValue(code), dots,
                                                    ScoreHitTest::tabStringAt(m_row, step), upper));
}

CNoteChunk* CScoreCursor::AddNotehead(CStemChunk* stem, std::uint32_t step)
{
    // The head type comes from the palette at this moment, not from the caller. The result does
    // not go through afterNoteEntry, so adding a head leaves out the step that may select another
    // beam tool.
    CNoteChunk* note =
        vl::edit::addNotehead(editContext(), stem, vl::edit::StaffStep(step), paletteTools().headType());
    AuditionNote(note);
    return note;
}

void CScoreCursor::DeleteNotehead(CNoteChunk* note)
{
    vl::edit::deleteNotehead(editContext(), note);
}

void CScoreCursor::DeleteNote(CStemChunk* stem)
{
    vl::edit::deleteNote(editContext(), stem);
}

void CScoreCursor::DeleteNoteOnly(CDurationChunk* stem)
{
    vl::edit::deleteNoteOnly(editContext(), stem);
}

void CScoreCursor::ChangeNoteDuration(CDurationChunk* stem, int code, int dots)
{
    vl::edit::changeNoteDuration(editContext(), stem, vl::edit::NoteValue(code), dots);
}

void CScoreCursor::ChangeNote(CStemChunk* stem, const vl::edit::NoteEntry& note, bool flip)
{
    // A changed note gets the same work as a new one: the palette's beam tool may switch, and the
    // head is sounded.
    afterNoteEntry(vl::edit::changeNote(editContext(), stem, note, flip));
}

// --- Rests ----------------------------------------------------------------------------------------------

CRestChunk* CScoreCursor::InsertRestAt(LONG x, int code, std::uint32_t step, int dots, bool upper,
                                       bool hidden)
{
    const vl::view::MeasureHit hit = measureAt(x);
    return vl::edit::insertRestAt(editContext(), hit.measure, hit.time, restEntry(code, step, dots, hidden),
                                  upper);
}

// The two flags come in the opposite order to InsertRestAt: hidden before upper here, upper before
// hidden there. Both are bool, so the compiler accepts a swapped call without a word.
CRestChunk* CScoreCursor::InsertRest(CVerticalEventChunk* event, int code, std::uint32_t step, int dots,
                                     bool hidden, bool upper)
{
    return vl::edit::insertRest(editContext(), event, restEntry(code, step, dots, hidden), upper);
}

void CScoreCursor::ChangeRestDuration(CRestChunk* rest, int code, int dots, bool hidden)
{
    vl::edit::changeRestDuration(editContext(), rest, vl::edit::NoteValue(code), dots, hidden);
}

void CScoreCursor::DeleteRest(CRestChunk* rest)
{
    vl::edit::deleteRest(editContext(), rest);
}

// --- Dots, accidentals, marks ---------------------------------------------------------------------------

void CScoreCursor::ChangeDotsBy(CDurationChunk* element, int count)
{
    vl::edit::changeDotsBy(editContext(), element, count);
}

void CScoreCursor::InsertAccidental(CNoteChunk* note, std::uint8_t accidental)
{
    vl::edit::insertAccidental(editContext(), note, accidental);
}

void CScoreCursor::ChangeArticulation(CStemChunk* stem, int paletteId, int value)
{
    // The command works on the stems that stemsActedOn derives from the clicked stem and the part,
    // whereas DeleteArticulation passes its one stem. The tool's value is turned round: 0 is
    // passed as true, any other value as false.
    vl::edit::changeArticulation(editContext(), vl::edit::stemsActedOn(stem, m_part),
                                 PaletteToolArguments::articulationKind(paletteId), value == 0);
}

void CScoreCursor::DeleteArticulation(CStemChunk* stem, int paletteId)
{
    vl::edit::deleteArticulation(editContext(), stem, PaletteToolArguments::articulationIndex(paletteId));
}

void CScoreCursor::SetFermata(CDurationChunk* element, bool below)
{
    vl::edit::setFermata(editContext(), element, below);
}

void CScoreCursor::ClearFermata(CDurationChunk* element)
{
    vl::edit::clearFermata(editContext(), element);
}

void CScoreCursor::TieNoteToNext(CNoteChunk* note, bool hidden, bool invert)
{
    // The click that calls these re-lays out the score once at its end.
    vl::edit::tieNoteToNext(editContext(), note, hidden, invert);
}

void CScoreCursor::TieAllNotesOfStem(CStemChunk* stem, bool flip)
{
    vl::edit::tieAllNotesOfStem(editContext(), stem, flip);
}

void CScoreCursor::InsertTremolo(CStemChunk* stem, int strokes)
{
    vl::edit::insertTremolo(editContext(), stem, strokes);
}

void CScoreCursor::DeleteTremolo(CStemChunk* stem)
{
    vl::edit::deleteTremolo(editContext(), stem);
}

// --- Measure symbols ---------------------------------------------------------------------------------

CMeasureChunk* CScoreCursor::InsertSimpleSymbol(int paletteId, const ViewPoint& click, CLayoutArea* touched,
                                                std::uint32_t position, bool hidden)
{
    const std::optional<vl::edit::SimpleSymbol> symbol = PaletteToolArguments::simpleSymbol(paletteId);
    if (!symbol)
        return nullptr;
    // A mark clicked over is replaced in its place; else the mark goes to the measure under the click.
    auto* replaced = touched ? dynamic_cast<CSimpleMeasureChunk*>(touched->m_owner) : nullptr;
    // A replaced mark that is in a measure already says where the new one goes, so the hit stays
    // empty and the click's x is not used. With no mark touched, or one that belongs to no
    // measure, the bar and time come from the click. A touched area whose owner is some other kind
    // of element counts as no mark, because the cast gives null.
    const vl::view::MeasureHit hit =
        replaced && replaced->GetMeasure() ? vl::view::MeasureHit{} : measureAt(click.docX);
    return vl::edit::insertSimpleSymbol(editContext(), *symbol, replaced,
                                        {hit.measure, hit.time, vl::edit::PitchPosition(position)}, hidden);
}

void CScoreCursor::InsertJumpSymbol(CBarlineChunk* barline, int paletteId, std::uint32_t placement)
{
    vl::edit::insertJumpSymbol(editContext(), barline, PaletteToolArguments::jumpKind(paletteId), placement);
}

void CScoreCursor::InsertRepeatLast(LONG x)
{
    // Only x counts when inserting, so the height of the click makes no difference;
    // DeleteRepeatLast also asks for y.
    vl::edit::insertRepeatLast(editContext(), measureAt(x).measure);
}

void CScoreCursor::DeleteRepeatLast(LONG x, LONG y)
{
    // The lookup stands in a statement of its own because measureAt refreshes the position and the
    // band test below reads m_row. Inside one call the compiler could evaluate the band test
    // first, on a row that the refresh then replaces.
    CMeasure* measure = measureAt(x).measure;
    vl::edit::deleteRepeatLast(editContext(), ScoreHitTest::withinStaffBand(m_row, y) ? measure : nullptr);
}

void CScoreCursor::SetMultiRestAt(LONG x, int count)
{
    vl::edit::setMultiRest(editContext(), measureAt(x).measure, count);
}

void CScoreCursor::DeleteMultiRest(LONG x, LONG y)
{
    // As in DeleteRepeatLast, the row has to be refreshed before the band test uses it.
    CMeasure* measure = measureAt(x).measure;
    vl::edit::deleteMultiRest(editContext(), ScoreHitTest::withinStaffBand(m_row, y) ? measure : nullptr);
}

void CScoreCursor::InsertAltRepeat(CBarlineChunk* barline)
{
    vl::edit::insertAltRepeat(editContext(), barline);
}

void CScoreCursor::EditAltRepeat(CBarlineChunk* barline)
{
    // The dialog opens with the endings the barline has now. No barline gives the same empty
    // result as no answer.
    const auto endings =
        barline ? vl::dialogs::MarkTextRequest(m_view).endings(barline->GetEndingMask()) : std::nullopt;
    // The test is whether there is an answer, not its value: a mask of 0 still goes to the
    // command.
    if (endings)
        vl::edit::setAltRepeatEndings(editContext(), barline, *endings);
}

void CScoreCursor::RemoveAltRepeat(CBarlineChunk* barline)
{
    vl::edit::removeAltRepeat(editContext(), barline);
}

void CScoreCursor::RemoveAltRepeatEnd(CBarlineChunk* barline)
{
    vl::edit::removeAltRepeatEnd(editContext(), barline);
}

void CScoreCursor::DeleteElement(CChunk* element)
{
    // The element's own Delete does the work on the cursor's transaction. No edit context is made,
    // so the selection and the palette's modes are not passed on. A null element is ignored.
    if (element)
        element->Delete(m_transaction, 0);
}
