/*
 * Decides what a click in the score does, given the palette's tools and the element under the
 * mouse. ScoreClick::on gathers the facts of the press once; insert, remove and properties then
 * look them up in static tables that pair a tool test or an element tag with a handler, and the
 * handlers pass the work on to the cursor or the element. Insert runs each rule that answers, in
 * table order, and then chooses how much to lay out again, while deleting and properties stop at
 * the first match. A press with a spanner tool only begins a band, and releaseBand makes the
 * elements when the band ends. The tag test in the tables is what makes the unchecked casts in the
 * handlers valid.
 */
#include "view/ScoreClickRules.h"

#include "edit/NoteMarkCommands.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "view/NoteEntryPreview.h"
#include "view/ScoreCursor.h"
#include "view/SelectionBandDrag.h"

namespace vl::view {

namespace {

using ClickTools = PaletteToolArguments;

// How far above and below its lines a note may be entered on a staff.
constexpr int kClickNoteMargin = 11;

// The line as an undo step names it.
CUndoList::LineReach lineReachOf(const CLayoutLine& line)
{
    // A line with no page, or whose page has no part, gives a reach with no systems in it.
    CUndoList::LineReach reach;
    const CLayoutPage* page = line.GetPage();
    if (const CPart* part = page ? page->GetPart() : nullptr) {
        reach.partId = part->GetId();
        for (const CLayoutLine::SystemEntry& entry : line.GetSystems())
            reach.systemIds.push_back(entry.system->GetId());
    }
    return reach;
}

// --- Which tools a rule answers ---------------------------------------------------------------------

template <int id> bool clickCurrent(const ScoreClick& click)
{
    // The tool id is a template argument so that each test is a plain function without state,
    // whose address fits the rule table.
    return click.tools.isCurrent(id);
}
template <int id> bool clickActive(const ScoreClick& click)
{
    return click.tools.active() == id;
}
template <ToolFamily family> bool clickActiveIn(const ScoreClick& click)
{
    return ClickTools::familyOf(click.tools.active()) == family;
}
template <ToolFamily family> bool clickCurrentIn(const ScoreClick& click)
{
    return click.tools.currentOf(family) != 0;
}
bool clickBarlineChecked(const ScoreClick& click)
{
    return click.tools.checkedOf(ToolFamily::barline) != 0;
}
// The ending tools alternate: the end tool answers only when the start tool did not.
bool clickEndingEnd(const ScoreClick& click)
{
    return click.tools.isCurrent(ClickTools::kEndingEndTool) &&
           !click.tools.isCurrent(ClickTools::kEndingStartTool);
}
bool clickDotsWithoutValue(const ScoreClick& click)
{
    // With a note or rest value checked, the note and rest rules already take the dots through
    // click.dots(). This test holds back then, so that one press does not apply them twice.
    return !click.tools.checkedOf(ToolFamily::note) && !click.tools.checkedOf(ToolFamily::rest) &&
           (click.tools.isCurrent(ClickTools::kDotTool) || click.tools.isCurrent(ClickTools::kDoubleDotTool));
}
bool clickLeftText(const ScoreClick& click)
{
    return click.left && click.tools.active() == static_cast<int>(CTextChunk::kPaletteCommand);
}
bool clickLeftPedal(const ScoreClick& click)
{
    return click.left && click.tools.active() == ClickTools::kPedalTool;
}
// Spanner and tuplet tools take a band; a pressed pedal line takes a pedal step instead.
bool clickBeginsBand(const ScoreClick& click)
{
    const int tool = click.tools.active();
    // With the pedal tool, any touched element rules the band out, whatever its kind.
    return click.left && ClickTools::makesOverBand(tool) &&
           !(tool == ClickTools::kPedalTool && click.touched());
}
template <int id> bool clickActiveOnLines(const ScoreClick& click)
{
    return click.tools.active() == id && click.onLines;
}
bool clickHiddenWithoutTool(const ScoreClick& click)
{
    return click.tools.active() == 0 && click.hidden;
}

// The touched element as the kind its tag names (a rule's tag was checked), or as a kind that it may be.
template <class Element> Element* clickAs(const ScoreClick& click)
{
    // Nothing is checked here, so use it only in a rule with a nonzero tag or after comparing the
    // tag. Such a match also proves that an element is touched, since tag() gives 0 without one.
    return static_cast<Element*>(click.touched());
}
template <class Element> Element* clickTouched(const ScoreClick& click)
{
    // For rules with tag 0, which run on any element or on none. The result is null both when
    // nothing is touched and when the element is of another kind, so callers test it.
    return dynamic_cast<Element*>(click.touched());
}

// --- What insert rules do ---------------------------------------------------------------------------

void clickBarline(CScoreCursor& cursor, const ScoreClick& click)
{
    const std::int32_t kind = ClickTools::barlineKind(click.tools.checkedOf(ToolFamily::barline));
    // The tag comparison must come first: it proves that click.area is not null before its flags
    // are read. A press on anything other than a barline inserts one at the press's x instead.
    if (click.tag() == makeTag("brln"))
        cursor.ChangeBarlineKind(clickAs<CBarlineChunk>(click), kind,
                                 (click.area->m_flags & CBarlineChunk::kAreaEndsLine) != 0);
    else
        cursor.InsertBarlineAt(click.point.docX, kind, click.hidden);
}

void clickEndingStart(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.EditAltRepeat(clickAs<CBarlineChunk>(click));
    // Starting an ending selects the end tool and closing one selects the start tool again, so two
    // clicks on barlines in turn open and close an ending.
    cursor.selectPaletteTool(ClickTools::kEndingEndTool);
}

void clickEndingClose(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.InsertAltRepeat(clickAs<CBarlineChunk>(click));
    cursor.selectPaletteTool(ClickTools::kEndingStartTool);
}

void clickNote(CScoreCursor& cursor, const ScoreClick& click)
{
    const int code = ClickTools::noteValue(click.tools.currentOf(ToolFamily::note)).code();
    // Here only the duration changes, not the pitch, so this case returns before the step is
    // worked out and checked against the staff.
    if (click.tag() == makeTag("tstm")) {
        cursor.ChangeNoteDuration(clickAs<CDurationChunk>(click), code, click.dots());
        return;
    }
    // The preview's step while it stands where the press is.
    std::uint32_t step = click.step;
    // The preview's step replaces the press's own only if the preview is enabled, has a nonzero
    // step and was shown at the very same device y. A preview left from another mouse height must
    // not decide the pitch.
    CNoteEntryPreview& preview = cursor.GetNoteEntryPreview();
    if (preview.IsEnabled() && preview.GetShown().step && preview.GetShown().y == click.point.deviceY)
        step = static_cast<std::uint32_t>(preview.GetShown().step);
    const CLineStaff* row = cursor.GetCursorRow();
    // Only the low 16 bits of the step are compared with the staff. With a top step of 40 and a
    // bottom step of 32, steps 21 to 51 are accepted on an ordinary staff, but only 32 to 40 on
    // tablature, where the margin is 0.
    const int raw = static_cast<int>(step & 0xFFFF), margin = click.tablature ? 0 : kClickNoteMargin;
    if (raw > row->GetTopStep() + margin || raw < row->GetBottomStep() - margin)
        return;
    const std::uint32_t tag = click.tag();
    // The head and beam look come from the palette as the press read it, as the value did.
    const edit::NoteEntry note =
        click.tools.noteEntry(edit::NoteValue(code), edit::StaffStep(step), click.dots(), click.hidden);
    // With nothing touched the note goes in by its x position, and the function returns before the
    // clearing of marks at its end.
    if (!click.touched()) {
        if (click.tablature)
            cursor.InsertTabNoteAt(click.point.docX, code, step, click.dots(), click.left);
        else
            cursor.InsertNoteAt(click.point.docX, note, click.left,
                                click.tools.isCurrent(ClickTools::kGraceTool));
        return;
    }
    // The tablature case has to precede the plain one, as both have the same tag. An element with
    // a tag not listed here is left unchanged, though a right press still clears the part's marks.
    if (tag == makeTag("vert") && click.tablature)
        cursor.InsertTabNote(clickAs<CVerticalEventChunk>(click), code, step, click.dots(), click.left);
    else if (tag == makeTag("vert"))
        cursor.InsertNote(clickAs<CVerticalEventChunk>(click), note, click.left);
    else if (tag == makeTag("stem"))
        cursor.ChangeNote(clickAs<CStemChunk>(click), note, false);
    else if (tag == makeTag("tnot"))
        cursor.FlashElement(click.touched(), false);
    // A left press clears the part's marks when it is done (a walk over every measure); a right press
    // leaves that to this.
    if (!click.left)
        cursor.clearPartMarks(false, true);
}

void clickRest(CScoreCursor& cursor, const ScoreClick& click)
{
    const int code = ClickTools::noteValue(click.tools.currentOf(ToolFamily::rest)).code();
    // Only two kinds of element accept a rest. On any other touched element nothing happens,
    // because the insertion by x needs an empty spot.
    if (click.tag() == makeTag("vert"))
        cursor.InsertRest(clickAs<CVerticalEventChunk>(click), code, click.step, click.dots(), click.hidden,
                          click.left);
    else if (click.tag() == makeTag("rest"))
        cursor.ChangeRestDuration(clickAs<CRestChunk>(click), code, click.dots(), click.hidden);
    else if (!click.touched())
        cursor.InsertRestAt(click.point.docX, code, click.step, click.dots(), click.left, click.hidden);
}

void clickClusterHead(CScoreCursor& cursor, const ScoreClick& click)
{
    // The step is asked for again because the last argument differs from the call that filled
    // click.step; the two answers need not agree.
    const int neighbour = cursor.GetHitTest().stepAt(cursor.GetCursorRow(), click.point.deviceY, true);
    cursor.AddNotehead(clickAs<CStemChunk>(click), static_cast<std::uint32_t>(neighbour));
}

void clickArticulation(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.ChangeArticulation(clickAs<CStemChunk>(click), click.tools.active(), click.belowMiddle() ? 1 : 0);
}

void clickTremolo(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.InsertTremolo(clickAs<CStemChunk>(click), ClickTools::tremoloStrokes(click.tools.active()));
}

void clickFermata(CScoreCursor& cursor, const ScoreClick& click)
{
    // The rule has tag 0, so the touched element may be absent or have no duration; the press then
    // does nothing here.
    if (auto* element = clickTouched<CDurationChunk>(click))
        cursor.SetFermata(element, click.belowMiddle());
}

void clickTie(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.DrawAreaHighlight(click.area, false, false);
    cursor.TieNoteToNext(clickAs<CNoteChunk>(click), click.hidden, !click.left);
}

void clickMultipleTie(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.DrawAreaHighlight(click.area, false, false);
    cursor.TieAllNotesOfStem(clickAs<CStemChunk>(click), !click.left);
}

void clickGlissando(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.DrawAreaHighlight(click.area, false, false);
    clickAs<CNoteChunk>(click)->CreateGlissando(cursor.GetTransaction());
}

void clickDots(CScoreCursor& cursor, const ScoreClick& click)
{
    // The two dot tools are tested separately, so if both are current the element gets two calls,
    // one with 1 and one with 2. This differs from click.dots(), which gives 2 alone in that case.
    if (auto* element = clickTouched<CDurationChunk>(click))
        for (const auto& [tool, count] :
             {std::pair{ClickTools::kDotTool, 1}, std::pair{ClickTools::kDoubleDotTool, 2}})
            if (click.tools.isCurrent(tool))
                cursor.ChangeDotsBy(element, count);
}

void clickAccidental(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.InsertAccidental(clickAs<CNoteChunk>(click),
                            ClickTools::accidental(click.tools.currentOf(ToolFamily::accidental),
                                                   click.tools.isCurrent(ClickTools::kCautionaryTool)));
}

void clickText(CScoreCursor& cursor, const ScoreClick& click)
{
    // A text found here also proves that click.area is set, which makes the dereference below
    // valid.
    if (auto* text = clickTouched<CTextChunk>(click))
        cursor.EditTextElement(text, *click.area);
    else
        cursor.BeginTextEdit(click.point.deviceX, click.point.deviceY);
}

void clickLyric(CScoreCursor& cursor, const ScoreClick& click)
{
    // The rule's tag guarantees an area, which is dereferenced without a test.
    cursor.EditLyricLine(*click.area, 3);
}

void clickSimpleSymbol(CScoreCursor& cursor, const ScoreClick& click)
{
    // The area is passed on first and the cursor forgets it afterwards, so that it does not keep
    // pointing at what was touched before the insertion.
    cursor.InsertSimpleSymbol(click.tools.active(), click.point, click.area, click.position, click.hidden);
    cursor.SetTouchedArea(nullptr);
}

void clickTempoMark(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.InsertTempoMark(click.point.docX, click.hidden);
}

void clickExpression(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.EditExpression(click.point.docX, click.position, clickTouched<CExpressionChunk>(click));
}

void clickGuitarChord(CScoreCursor& cursor, const ScoreClick& click)
{
    if (auto* chord = clickTouched<CGuitarChordChunk>(click))
        cursor.EditGuitarChord(*chord);
    else
        cursor.InsertGuitarChordAt(click.point.docX, click.position, click.hidden);
}

void clickClef(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.SetClefAt(click.point.docX, click.tools.active(), click.hidden, click.area);
}

void clickPedalStep(CScoreCursor& cursor, const ScoreClick& click)
{
    // The touched element is one piece of the spanner; the step is added to the data behind it,
    // not to the piece.
    if (auto* piece = clickTouched<CLongChunk>(click))
        cursor.AddPedalStep(piece->GetData(), click.point.docX);
}

void clickBand(CScoreCursor& cursor, const ScoreClick& click)
{
    // This only starts the drag. Insert then sees the spanner drag and returns without a layout,
    // and releaseBand creates the elements.
    cursor.BeginSpannerBand(click.point);
}

void clickTimeSignature(CScoreCursor& cursor, const ScoreClick& click)
{
    // The palette's custom values are shared by slot: 1 and 2 serve here, 0 serves the multi-rest
    // and 3 and 4 the tuplets. A new use needs a slot of its own.
    cursor.SetTimeSignatureAt(click.point.docX, click.tools.active(), click.tools.custom(1),
                              click.tools.custom(2), click.hidden);
}

void clickKeySignature(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.SetKeySignatureAt(click.point.docX, click.tools.active(), click.hidden);
}

void clickJump(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.InsertJumpSymbol(clickAs<CBarlineChunk>(click), click.tools.active(), 0);
}

void clickRepeatLast(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.InsertRepeatLast(click.point.docX);
}

void clickMultiRest(CScoreCursor& cursor, const ScoreClick& click)
{
    cursor.SetMultiRestAt(click.point.docX, click.tools.custom(0));
}

void clickToggleHidden(CScoreCursor& cursor, const ScoreClick&)
{
    cursor.ToggleHidden();
}

// --- What delete rules do ---------------------------------------------------------------------------

// A delete rule's work done by a cursor command on the touched element as its kind.
template <class Element, void (CScoreCursor::*remove)(Element*)>
void clickRemove(CScoreCursor& cursor, CLayoutArea& area, int)
{
    (cursor.*remove)(static_cast<Element*>(area.m_owner));
}

// With no tool, a head's or rest's own marks (area kinds 0x600) go through the element's own delete;
// else the element goes by the command.
template <class Element, void (CScoreCursor::*remove)(Element*)>
void clickRemoveOrOwnMarks(CScoreCursor& cursor, CLayoutArea& area, int tool)
{
    // Either bit of 0x600 is enough: flags of 0x200 or 0x400 both pass. The flags go along so that
    // the element can tell which part of it was pressed. With a tool chosen, the same press
    // removes the whole element.
    if (tool == 0 && (area.m_flags & 0x600) != 0)
        area.m_owner->Delete(cursor.GetTransaction(), static_cast<int>(area.m_flags));
    else
        clickRemove<Element, remove>(cursor, area, tool);
}

void clickDeleteOwn(CScoreCursor& cursor, CLayoutArea& area, int)
{
    // Passes 0 where clickRemoveOrOwnMarks passes the area's flags, so the element is not told
    // which of its areas was pressed.
    area.m_owner->Delete(cursor.GetTransaction(), 0);
}

template <ToolFamily family> bool clickToolIn(int tool)
{
    return ClickTools::familyOf(tool) == family;
}
template <int id> bool clickToolIs(int tool)
{
    return tool == id;
}
bool clickAnyTool(int)
{
    return true;
}
template <ToolFamily family> bool clickToolInOrNone(int tool)
{
    // Tool 0 means that no tool is active. Rules built on this test therefore also serve a plain
    // delete click on their element.
    return tool == 0 || clickToolIn<family>(tool);
}
bool clickDotTool(int tool)
{
    return tool == ClickTools::kDotTool || tool == ClickTools::kDoubleDotTool;
}
bool clickEndingTool(int tool)
{
    return tool == ClickTools::kEndingStartTool || tool == ClickTools::kEndingEndTool;
}

// Delete by group on the touched element: a rule answers some tools on an element of one tag (0: any
// element). The first that answers deletes, forgetting the touched element first when the element goes.
void clickDeleteTouched(CScoreCursor& cursor, CLayoutArea& area, int tool)
{
    using Run = void (*)(CScoreCursor&, CLayoutArea&, int);
    struct Rule
    {
        // Receives the active tool's id alone, unlike the insert rules, whose tests see the whole
        // click.
        bool (*tools)(int tool);
        std::uint32_t tag;
        // Set where the rule may take the touched element itself away: the cursor must drop its
        // pointer before that happens. Left false where the element stays, as when only an
        // articulation or a tie goes.
        bool forget;
        // May be null. The rule then still ends the search, so that no later rule acts on the
        // element.
        Run run;
    };
    // The order matters, as only the first match runs. The fermata and dot rules have tag 0 and
    // stand above the guitar chord rule, so with those tools they take a press on a chord symbol
    // before it does.
    static const Rule rules[] = {
        {clickToolIn<ToolFamily::accidental>, makeTag("note"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             vl::edit::deleteAccidental(cursor.editContext(), *static_cast<CNoteChunk*>(area.m_owner));
         }},
        // The trill's accidental goes with the spanner edits.
        {clickToolIn<ToolFamily::accidental>, makeTag("tri~"), false, nullptr},
        {clickToolInOrNone<ToolFamily::note>, makeTag("stem"), true,
         clickRemoveOrOwnMarks<CStemChunk, &CScoreCursor::DeleteNote>},
        {clickToolInOrNone<ToolFamily::note>, makeTag("tstm"), true,
         clickRemove<CDurationChunk, &CScoreCursor::DeleteNoteOnly>},
        {clickToolInOrNone<ToolFamily::note>, makeTag("tnot"), true, clickDeleteOwn},
        {clickToolInOrNone<ToolFamily::rest>, makeTag("rest"), true,
         clickRemoveOrOwnMarks<CRestChunk, &CScoreCursor::DeleteRest>},
        {clickToolIs<ClickTools::kClusterTool>, makeTag("note"), true,
         clickRemove<CNoteChunk, &CScoreCursor::DeleteNotehead>},
        {clickToolIs<ClickTools::kClusterTool>, makeTag("tnot"), true, clickDeleteOwn},
        {clickToolIn<ToolFamily::articulation>, makeTag("stem"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             cursor.DeleteArticulation(static_cast<CStemChunk*>(area.m_owner), tool);
         }},
        {clickToolIn<ToolFamily::tremolo>, makeTag("stem"), false,
         clickRemove<CStemChunk, &CScoreCursor::DeleteTremolo>},
        {clickToolIs<ClickTools::kFermataTool>, 0, false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             cursor.ClearFermata(dynamic_cast<CDurationChunk*>(area.m_owner));
         }},
        {clickDotTool, 0, false,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             cursor.ChangeDotsBy(dynamic_cast<CDurationChunk*>(area.m_owner),
                                 tool == ClickTools::kDotTool ? -1 : -2);
         }},
        {clickAnyTool, makeTag("guch"), true, clickRemove<CChunk, &CScoreCursor::DeleteElement>},
        {clickToolInOrNone<ToolFamily::barline>, makeTag("brln"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             // The command needs the area itself, so the cursor forgets it here, after the
             // deletion, and the rule's own flag stays false.
             cursor.DeleteBarline(&area);
             cursor.SetTouchedArea(nullptr);
             cursor.ResetPosition();
         }},
        {clickEndingTool, 0, false,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             // The rule has tag 0, so the element may be something other than a barline; then
             // nothing is removed and only its highlight goes.
             if (auto* barline = dynamic_cast<CBarlineChunk*>(area.m_owner)) {
                 if (tool == ClickTools::kEndingStartTool)
                     cursor.RemoveAltRepeat(barline);
                 else
                     cursor.RemoveAltRepeatEnd(barline);
             }
             area.m_owner->Unhighlight();
         }},
        {clickToolIs<ClickTools::kTieTool>, makeTag("note"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             cursor.DrawAreaHighlight(&area, false, false);
             static_cast<CNoteChunk*>(area.m_owner)->DeleteOutgoingTie(cursor.GetTransaction());
         }},
        {clickToolIs<ClickTools::kGlissandoTool>, makeTag("note"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             static_cast<CNoteChunk*>(area.m_owner)->DeleteOutgoingGlissando(cursor.GetTransaction());
         }},
        {clickToolIs<ClickTools::kMultipleTieTool>, makeTag("stem"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             cursor.DrawAreaHighlight(&area, false, false);
             static_cast<CStemChunk*>(area.m_owner)->DeleteMultipleTie(cursor.GetTransaction());
         }},
        {ClickTools::deletesOwnElement, 0, true,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             // The element was forgotten before this runs. Unlike the other rules of this table,
             // this one brings the cursor into step with the score itself.
             clickDeleteOwn(cursor, area, tool);
             cursor.SyncWithScore();
         }},
    };
    for (const Rule& rule : rules)
        if (rule.tools(tool) && (rule.tag == 0 || rule.tag == area.m_owner->GetTag())) {
            if (rule.forget)
                cursor.SetTouchedArea(nullptr);
            if (rule.run)
                rule.run(cursor, area, tool);
            return;
        }
}

// --- What a properties click edits --------------------------------------------------------------------

// The element a properties click edits: a spanner piece's data, or the touched element itself.
template <typename T> T* propertiesTargetOf(CChunk& owner)
{
    // A spanner piece is judged by its data alone: if that is not a T the result is null, and the
    // piece itself is not tried.
    if (auto* piece = dynamic_cast<CLongChunk*>(&owner))
        return dynamic_cast<T*>(piece->GetData());
    return dynamic_cast<T*>(&owner);
}

template <typename T, bool (CScoreCursor::*Edit)(T&)>
bool editPropertiesOf(CScoreCursor& cursor, CChunk& owner, const CLayoutArea&)
{
    // Returns false both when the element is not a T and when the edit command returns false; the
    // caller cannot tell the two apart.
    T* target = propertiesTargetOf<T>(owner);
    return target && (cursor.*Edit)(*target);
}

bool editBarlineProperties(CScoreCursor& cursor, CChunk& owner, const CLayoutArea& area)
{
    auto* barline = dynamic_cast<CBarlineChunk*>(&owner);
    return barline && cursor.EditBarline(*barline, area.m_flags);
}

// A head edits its stem, with the head's own choices; a rest edits itself.
bool editNoteOrRestProperties(CScoreCursor& cursor, CChunk& owner, const CLayoutArea&)
{
    // A rest has no head, so the command gets a null note and the rest itself as the element. A
    // head without a stem gives false.
    auto* note = dynamic_cast<CNoteChunk*>(&owner);
    CDurationChunk* element = note ? note->GetStem() : dynamic_cast<CDurationChunk*>(&owner);
    return element && cursor.EditNoteOrRest(*element, note);
}

} // namespace

ScoreClick ScoreClick::on(const CLineStaff& row, const ScoreHitTest& hitTest, const ViewPoint& point,
                          bool left, const PaletteToolState& tools, CLayoutArea* area, bool hidden)
{
    ScoreClick click{.point = point, .left = left, .tools = tools, .area = area, .hidden = hidden};
    // The step is kept whole, since the edit commands take it so; only its low 16 bits are
    // compared with the staff's lines below.
    click.step = static_cast<std::uint32_t>(hitTest.stepAt(&row, point.deviceY));
    click.position = hitTest.heightAt(&row, point.deviceY);
    const int step = static_cast<int>(click.step & 0xFFFF);
    // Both outer lines count as on the lines: with a top step of 40 and a bottom step of 32, steps
    // 32 and 40 pass while 31 and 41 do not.
    click.onLines = step <= row.GetTopStep() && step >= row.GetBottomStep();
    // The row's first measure speaks for the whole row, and a row without measures counts as
    // ordinary notation. The emptiness test must come first, because front() on an empty list is
    // undefined.
    click.tablature = !row.GetMeasures().empty() && row.GetMeasures().front()->IsTablature();
    return click;
}

CChunk* ScoreClick::touched() const
{
    return area ? area->m_owner : nullptr;
}

std::uint32_t ScoreClick::tag() const
{
    // 0 here means that nothing is touched, whereas 0 in a rule table means that the rule does not
    // care. The tables therefore test the rule's own tag for 0 before comparing.
    return touched() ? touched()->GetTag() : 0;
}

int ScoreClick::dots() const
{
    // The double dot wins if both tools are current, giving 2 and not 3.
    return tools.isCurrent(ClickTools::kDoubleDotTool) ? 2 : (tools.isCurrent(ClickTools::kDotTool) ? 1 : 0);
}

bool ScoreClick::belowMiddle() const
{
    // A smaller height counts as below. For an area with edges at 120 and 80 the middle is 100: a
    // position of 90 is below, 100 itself is not. Without an area the answer is false.
    return area && static_cast<LONG>(position) < (area->m_rect.top + area->m_rect.bottom) / 2;
}

void ScoreClickRules::releaseBand(CScoreCursor& cursor, const CScoreSelection& selection,
                                  const PaletteToolState& tools, bool hidden)
{
    // Each test below stands on its own, so one band can make several kinds of element. Where a
    // group has several tools, the active tool tells the command which variety to make.
    const int tool = tools.active();
    if (tools.isCurrent(ClickTools::kSlurTool))
        cursor.CreateSlur(selection, hidden);
    if (tools.isCurrent(ClickTools::kArpeggioTool))
        cursor.CreateArpeggios(selection);
    if (tools.anyCurrent(ClickTools::kHairpinTools))
        cursor.CreateHairpin(selection, tool, hidden);
    if (tools.anyCurrent(ClickTools::kCrescendoTextTools))
        cursor.CreateCrescendoText(selection, tool, hidden);
    if (tools.anyCurrent(ClickTools::kTempoLineTools))
        cursor.CreateTempoLine(selection, tool, hidden);
    // The septuplet tool is tested on its own and is used only when the range yields 0; a tool
    // checked within the range takes precedence.
    const int tuplet = tools.checkedIn(ClickTools::kFirstTupletTool, ClickTools::kCustomTupletTool);
    if (tuplet || tools.isCurrent(ClickTools::kSeptupletTool))
        cursor.InsertTupletOnSelection(selection, tuplet ? tuplet : ClickTools::kSeptupletTool,
                                       tools.custom(3), tools.custom(4), hidden);
    if (tools.anyCurrent(ClickTools::kOttavaTools))
        cursor.CreateOttava(selection, tool, hidden);
    if (tools.isCurrent(ClickTools::kTrillTool))
        cursor.CreateTrill(selection, hidden);
    if (tools.anyCurrent(ClickTools::kPedalTools))
        cursor.CreatePedalLine(selection, tool, hidden);
}

bool ScoreClickRules::entersHead(const PaletteToolState& tools)
{
    // Rest values do not count, as a rest has no head. The cluster tool does, since it adds a head
    // to an existing stem.
    return tools.checkedOf(ToolFamily::note) != 0 || tools.isChecked(ClickTools::kClusterTool);
}

// An empty result means that the touched kind has no properties rule, while false means that a
// rule was found but its edit did not succeed or did not apply. Callers have to keep the two
// apart.
std::optional<bool> ScoreClickRules::properties(CScoreCursor& cursor, CChunk& touched,
                                                const CLayoutArea& area)
{
    struct Rule
    {
        std::uint32_t tag;
        bool (*edit)(CScoreCursor&, CChunk&, const CLayoutArea&);
    };
    // Each tag occurs once, so the order is free here. Hairpins and crescendo texts share one data
    // class, so the tag, not the type, picks the right command for them.
    static const Rule rules[] = {
        {makeTag("dyn~"), &editPropertiesOf<CDynamicsChunkData, &CScoreCursor::EditHairpin>},
        {makeTag("slu~"), &editPropertiesOf<CSlurChunkData, &CScoreCursor::EditSlur>},
        {makeTag("cre~"), &editPropertiesOf<CDynamicsChunkData, &CScoreCursor::EditCrescendoText>},
        {makeTag("dyns"), &editPropertiesOf<CDynaSymbolChunk, &CScoreCursor::EditDynamicsSymbol>},
        {makeTag("tri~"), &editPropertiesOf<CTrillChunkData, &CScoreCursor::EditTrill>},
        {makeTag("acc~"), &editPropertiesOf<CAccelerandoChunkData, &CScoreCursor::EditAccelerando>},
        {makeTag("temp"), &editPropertiesOf<CTempoSymbolChunk, &CScoreCursor::EditTempoSymbol>},
        {makeTag("temk"), &editPropertiesOf<CTempoMarkChunk, &CScoreCursor::EditTempoMark>},
        {makeTag("arpg"), &editPropertiesOf<CArpeggioChunk, &CScoreCursor::EditArpeggio>},
        {makeTag("kysg"), &editPropertiesOf<CKeySignatureChunk, &CScoreCursor::EditKeySignature>},
        {makeTag("tmsg"), &editPropertiesOf<CTimeSignatureChunk, &CScoreCursor::EditTimeSignature>},
        {makeTag("tup~"), &editPropertiesOf<CTupletChunkData, &CScoreCursor::EditTuplet>},
        {makeTag("brln"), &editBarlineProperties},
        {makeTag("note"), &editNoteOrRestProperties},
        {makeTag("rest"), &editNoteOrRestProperties},
    };
    for (const Rule& rule : rules)
        if (rule.tag == touched.GetTag())
            return rule.edit(cursor, touched, area);
    return std::nullopt;
}

void ScoreClickRules::insert(CScoreCursor& cursor, const ScoreClick& click)
{
    // A rule answers some tools on an element of one tag (0: with or without an element); every rule
    // that answers runs. Then the click lays out the part again, or only the line it edited when every
    // rule that ran edits inside the measures of one system (that of the touched element, else the one
    // under the click on the cursor's row); after a rule that stops, nothing.
    enum class Then { layOutPart, layOutLine, stop };
    struct Rule
    {
        bool (*tools)(const ScoreClick&);
        std::uint32_t tag;
        void (*run)(CScoreCursor&, const ScoreClick&);
        // The default is the wider layout. A new rule may ask for the line alone only if its edits
        // stay inside the measures of one system; otherwise other lines would keep an outdated
        // layout.
        Then then = Then::layOutPart;
    };
    // Order matters here too, as several rules can run on one click. The stopping rule returns at
    // once, which skips the rules below it as well as the layout.
    static const Rule rules[] = {
        {clickBarlineChecked, 0, clickBarline},
        {clickCurrent<ClickTools::kEndingStartTool>, makeTag("brln"), clickEndingStart},
        {clickEndingEnd, makeTag("brln"), clickEndingClose},
        {clickCurrentIn<ToolFamily::note>, 0, clickNote, Then::layOutLine},
        {clickCurrentIn<ToolFamily::rest>, 0, clickRest, Then::layOutLine},
        {clickCurrent<ClickTools::kClusterTool>, makeTag("stem"), clickClusterHead, Then::layOutLine},
        {clickActiveIn<ToolFamily::articulation>, makeTag("stem"), clickArticulation},
        {clickActiveIn<ToolFamily::tremolo>, makeTag("stem"), clickTremolo},
        {clickCurrent<ClickTools::kFermataTool>, 0, clickFermata, Then::layOutLine},
        {clickCurrent<ClickTools::kTieTool>, makeTag("note"), clickTie},
        {clickCurrent<ClickTools::kMultipleTieTool>, makeTag("stem"), clickMultipleTie},
        {clickCurrent<ClickTools::kGlissandoTool>, makeTag("note"), clickGlissando},
        {clickDotsWithoutValue, 0, clickDots, Then::layOutLine},
        {clickCurrentIn<ToolFamily::accidental>, makeTag("note"), clickAccidental, Then::layOutLine},
        {clickLeftText, 0, clickText},
        {clickActive<ClickTools::kLyricTool>, makeTag("vert"), clickLyric, Then::stop},
        {clickActiveIn<ToolFamily::simpleSymbol>, 0, clickSimpleSymbol},
        {clickActiveIn<ToolFamily::metronomeMark>, 0, clickTempoMark},
        {clickActive<CExpressionChunk::kPaletteCommand>, 0, clickExpression},
        {clickActive<CGuitarChordChunk::kPaletteCommand>, 0, clickGuitarChord},
        {clickActiveIn<ToolFamily::clef>, 0, clickClef},
        {clickLeftPedal, makeTag("ped~"), clickPedalStep},
        {clickBeginsBand, 0, clickBand},
        {clickActiveIn<ToolFamily::timeSignature>, 0, clickTimeSignature},
        {clickActiveIn<ToolFamily::keySignature>, 0, clickKeySignature},
        {clickActiveIn<ToolFamily::jump>, makeTag("brln"), clickJump},
        {clickActiveOnLines<ClickTools::kRepeatLastTool>, 0, clickRepeatLast},
        {clickActiveOnLines<ClickTools::kMultiRestTool>, 0, clickMultiRest},
        {clickHiddenWithoutTool, 0, clickToggleHidden},
    };
    // Taken before any rule runs: a rule may lay the part out, and the line goes with the old layout.
    CLayoutLine* line = click.area && click.area->m_row ? click.area->m_row->GetLine() : cursor.GetLine();
    // Read together with the line pointer, before any rule runs, so that both describe the same
    // layout when they are handed to SyncWithLine. It is 0 without a score.
    const std::uint32_t generation = cursor.GetScore() ? cursor.GetScore()->GetLayoutGeneration() : 0;
    CUndoList* history = cursor.GetTransaction() ? cursor.GetTransaction()->GetUndoList() : nullptr;
    // The count before the click shows later whether exactly one step was added. From 12, only 13
    // lets the newest step be tied to this line; at 12 there is no new step and at 14 one of the
    // two would stay untied.
    const int steps = history ? history->GetUndoCount() : 0;
    bool ran = false, lineOnly = true;
    for (const Rule& rule : rules)
        if (rule.tools(click) && (rule.tag == 0 || rule.tag == click.tag())) {
            rule.run(cursor, click);
            if (rule.then == Then::stop)
                return;
            ran = true;
            // One rule that needs the whole part settles it for the click: line and line stays
            // line, while line and part becomes part, in either order.
            lineOnly = lineOnly && rule.then == Then::layOutLine;
        }
    // A band has only been started and no element made yet, so there is nothing to lay out.
    if (cursor.GetDragKind() == int(SelectionBandDrag::Kind::spanner))
        return;
    // lineOnly is still true when no rule answered, so ran has to be tested as well. A click that
    // matched nothing takes the full synchronisation.
    if (!ran || !lineOnly) {
        cursor.SyncWithScore();
        return;
    }
    // The one step of this click changed the line alone: its undo and redo lay out just that line too.
    if (cursor.SyncWithLine(line, generation) && history && history->GetUndoCount() == steps + 1)
        history->SetLineOfNewestStep(lineReachOf(*line));
}

void ScoreClickRules::remove(CScoreCursor& cursor, const ScoreClick& click)
{
    const int tool = click.tools.active();
    // A touched element settles the click, even if no delete rule answers it; the measure commands
    // below are only for presses on empty space.
    if (click.touched()) {
        clickDeleteTouched(cursor, *click.area, tool);
        return;
    }
    const LONG step = static_cast<LONG>(click.step);
    // Without a tool both deletions are tried in turn, with one of the two tools only its own, and
    // with any other tool neither. Unlike insert, this function makes no layout call of its own at
    // the end.
    if (tool == ClickTools::kRepeatLastTool || tool == 0)
        cursor.DeleteRepeatLast(click.point.docX, step);
    if (tool == ClickTools::kMultiRestTool || tool == 0)
        cursor.DeleteMultiRest(click.point.docX, step);
}

} // namespace vl::view
