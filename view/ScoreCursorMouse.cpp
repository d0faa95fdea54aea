// The score cursor's mouse handling: what a press does in each editing mode with each palette tool, the
// hover and drag work of mouse moves, and the release that ends a drag.

#include "view/ScoreCursor.h"

#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "edit/HandleDragCommands.h"
#include "edit/NoteCommands.h"
#include "edit/NoteMarkCommands.h"
#include "edit/SignatureCommands.h"
#include "elements/BarlineChunk.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TextChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/dlg/MessageBox.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/InPlaceTextEditor.h"
#include "view/NoteEntryPreview.h"
#include "view/PaletteToolArguments.h"
#include "view/ScoreStatusTexts.h"
#include "view/Velmora4View.h"

#include <utility>

using vl::makeTag;

namespace {

constexpr std::uint32_t kInsert = CPalette::kModeInsert, kDeleteGroup = CPalette::kModeDeleteGroup,
                        kSelect = CPalette::kModeSelect, kZoom = CPalette::kModeZoom;
constexpr UINT kBarlineQuestion = 54055;
constexpr int kStepMargin = 11;
constexpr int kLyricTool = 16530;

using MouseTools = vl::view::PaletteToolArguments;
using vl::view::ToolFamily;

bool mouseToolIs(int tool, ToolFamily family)
{
    return MouseTools::familyOf(tool) == family;
}

bool ctrlDown(UINT keys)
{
    return (keys & MK_CONTROL) != 0;
}

// Tool ids the mouse's rules name one by one.
constexpr int kMouseClusterTool = 16409, kMouseTieTool = 16414, kMouseMultipleTieTool = 16415,
              kMouseDotTool = 16432, kMouseDoubleDotTool = 16433, kMouseFermataTool = 16439,
              kMouseEndingStartTool = 16468, kMouseEndingEndTool = 16469, kMouseGlissandoTool = 16557;

// Which tools a rule of the mouse answers.
template <ToolFamily family> bool mouseInFamily(int tool)
{
    return mouseToolIs(tool, family);
}
template <int id> bool mouseOnly(int tool)
{
    return tool == id;
}
bool mouseAnyTool(int)
{
    return true;
}
bool mouseNoteOrNone(int tool)
{
    return tool == 0 || mouseToolIs(tool, ToolFamily::note);
}
bool mouseRestOrNone(int tool)
{
    return tool == 0 || mouseToolIs(tool, ToolFamily::rest);
}
bool mouseBarlineOrNone(int tool)
{
    return tool == 0 || mouseToolIs(tool, ToolFamily::barline);
}
bool mouseDotTool(int tool)
{
    return tool == kMouseDotTool || tool == kMouseDoubleDotTool;
}
bool mouseEndingTool(int tool)
{
    return tool == kMouseEndingStartTool || tool == kMouseEndingEndTool;
}

// A delete rule's work done by a cursor command on the touched element as its kind.
template <class Element, void (CScoreCursor::*remove)(Element*)>
void mouseRemove(CScoreCursor& cursor, CLayoutArea& area, int)
{
    (cursor.*remove)(static_cast<Element*>(area.m_owner));
}

// With no tool, a head's or rest's own marks (area kinds 0x600) go through the element's own delete;
// else the element goes by the command.
template <class Element, void (CScoreCursor::*remove)(Element*)>
void mouseRemoveOrOwnMarks(CScoreCursor& cursor, CLayoutArea& area, int tool)
{
    if (tool == 0 && (area.m_flags & 0x600) != 0)
        area.m_owner->Delete(cursor.GetTransaction(), static_cast<int>(area.m_flags));
    else
        mouseRemove<Element, remove>(cursor, area, tool);
}

void mouseDeleteOwn(CScoreCursor& cursor, CLayoutArea& area, int)
{
    area.m_owner->Delete(cursor.GetTransaction(), 0);
}

} // namespace

// --- Press ------------------------------------------------------------------------------------------

CLayoutArea* CScoreCursor::touchedAreaForTool(int tool) const
{
    CLayoutArea* area = GetTouchedArea();
    return area && area->PassesFilter(GetPaletteModes() & kExclusiveModes, static_cast<UINT>(tool), 0)
               ? area
               : nullptr;
}

bool CScoreCursor::OnLButtonDown(int px, int py, UINT keys)
{
    // An open text editor takes presses inside it; a press elsewhere closes it and goes on.
    if (m_editor) {
        if (m_editor->HitTest(CPoint(px, py), true))
            return true;
        CloseTextEditor();
    }
    const bool ctrl = ctrlDown(keys) && !HasSavedViewState();
    const ViewPoint point = MakeClickPoint(px, py);
    vl::view::ScoreStatusTexts::ShowPositionStatus(point.docX, point.docY, GetPageOrigin(0));
    TrackPageAt(point);
    TrackTouchAt(point, ctrl ? 1u : 0u);
    if (!m_row)
        return true;
    m_dragKind = 0;
    m_preview->SetSkipCount(0, 1);
    const std::uint32_t modes = GetPaletteModes();
    const bool handOrZoom = (modes & (CPalette::kModeHand | kZoom)) != 0;
    // Painting controllers and picking a tool with Ctrl come with their own work; the press stops here.
    if (m_velocityMode && !handOrZoom) {
        BeginVelocityDrag(point);
        return true;
    }
    if (m_tempoMode && !handOrZoom) {
        BeginTempoDrag(point);
        return true;
    }
    if (ctrl) {
        PickToolFromElement(point);
        return true;
    }
    if (modes & kInsert)
        InsertModeClick(point, true);
    if (modes & kDeleteGroup)
        DeleteModeClick(point);
    if (modes & kNudgeMode)
        GrabHandleAt(point);
    if (modes & CPalette::kModeVoiceColour) {
        ChangeVoiceOfTouched();
        SyncWithScore();
    }
    if ((modes & kSelect) && !HasSavedViewState()) {
        m_dragKind = 2;
        if (m_selection && !ctrlDown(keys)) {
            clearPartMarks(true, false);
            m_selection.reset();
        }
        ResetPosition();
        clearPartMarks(true, false);
        CommitSelectionRect(true, false);
        BeginSelectionRect(point);
    }
    for (const auto& [mode, replace] : {std::pair{CPalette::kModePaste, false},
                                        std::pair{CPalette::kModePasteReplace, true}})
        if (modes & mode) {
            if (CLayoutArea* area = GetTouchedArea(); area && area->m_owner)
                PasteAtElement(area->m_owner, replace);
            else
                PasteAtPoint(point.docX, replace);
        }
    if (modes & kZoom) {
        m_dragKind = 6;
        BeginSelectionRect(point);
    } else {
        ResetPosition();
        clearPartMarks(false, true);
    }
    if (modes & kPropertiesMode)
        PropertiesClick(point);
    return true;
}

void CScoreCursor::OnRButtonDown(int px, int py, UINT keys)
{
    if (EditorStylePress(px, py))
        return;
    const ViewPoint point = MakeClickPoint(px, py);
    TrackPageAt(point);
    TrackTouchAt(point, 0);
    if (!m_row || AnyControllersShown())
        return;
    m_dragKind = 0;
    m_preview->SetSkipCount(0, 1);
    const std::uint32_t modes = GetPaletteModes();
    if (modes & kInsert)
        InsertModeClick(point, false);
    if (modes & kZoom)
        m_dragKind = 7;
    if ((modes & kSelect) && !HasSavedViewState()) {
        m_dragKind = 3;
        if (!ctrlDown(keys)) {
            clearPartMarks(true, false);
            m_selection.reset();
        }
        ResetPosition();
        clearPartMarks(true, false);
        BeginSelectionRect(point);
        CommitSelectionRect(false, true);
        if (m_selection && m_part)
            m_part->AddRectToSelection(*m_selection, m_context);
        if (m_view && m_view->GetSafeHwnd()) {
            if (CDocument* doc = m_view->GetDocument())
                doc->UpdateAllViews(nullptr, 0, nullptr);
            m_view->SetTimer(kDeferredUpdateTimer, 50, nullptr);
        }
    }
}

void CScoreCursor::PickToolFromElement(const ViewPoint& point)
{
    constexpr std::uint32_t kPicking = 0x4000;
    constexpr int kTimeSignatureTool = 16497, kRepeatLastTool = 16473, kMultiRestTool = 16431;
    if (!ResetPosition() || !m_view)
        return;
    CPalette& palette = CPalette::Instance();
    palette.SetFlags(kPicking, kPicking);
    if (const CLayoutArea* area = GetTouchedArea(); area && area->m_owner) {
        palette.ClearToolChecks(true);
        const UINT tool = area->m_owner->GetPaletteId(area);
        if (tool == kTimeSignatureTool)
            if (const auto* meter = dynamic_cast<const CTimeSignatureChunk*>(area->m_owner)) {
                std::uint32_t numerator = 0, denominator = 0;
                meter->GetFraction(numerator, denominator);
                palette.CustomValues()[1] = static_cast<std::uint16_t>(numerator);
                palette.CustomValues()[2] = static_cast<std::uint16_t>(denominator);
            }
        if (tool != 0)
            m_view->SendMessage(WM_COMMAND, tool, 0);
    } else if (const CMeasure* measure = measureAt(point.docX).measure) {
        const CSystem* system = measure->GetSystem();
        if (measure->IsRepeatLast()) {
            palette.ClearToolChecks(true);
            m_view->SendMessage(WM_COMMAND, kRepeatLastTool, 0);
        } else if (system && system->GetMultiRestCount() != 0) {
            palette.ClearToolChecks(true);
            palette.CustomValues()[0] = static_cast<std::uint16_t>(system->GetMultiRestCount());
            m_view->SendMessage(WM_COMMAND, kMultiRestTool, 0);
        }
    }
    palette.SetFlags(kPicking, 0);
}

void CScoreCursor::ChangeVoiceOfTouched()
{
    ResetPosition();
    CLayoutArea* area = touchedAreaForTool(CPalette::Instance().GetActiveTool());
    if (HasSavedViewState() || !m_part || !area || !area->m_owner)
        return;
    vl::edit::changeVoice(editContext(), m_part->GetSystemManager(), *area->m_owner, m_currentVoice - 1);
}

void CScoreCursor::InsertModeClick(const ViewPoint& point, bool left)
{
    if (HasSavedViewState())
        return;
    ResetPosition();
    if (!m_row)
        return;
    CPalette& palette = CPalette::Instance();
    const std::uint32_t modes = GetPaletteModes();
    const int active = palette.GetActiveTool();
    const bool hidden = (modes & kHiddenSymbolsMode) != 0;
    CLayoutArea* area = touchedAreaForTool(active);
    CChunk* touched = area ? area->m_owner : nullptr;
    const std::uint32_t tag = touched ? touched->GetTag() : 0;
    const bool tablature = !m_row->GetMeasures().empty() && m_row->GetMeasures().front()->IsTablature();
    const std::uint32_t step = static_cast<std::uint32_t>(GetStepAt(point.deviceY));
    const std::uint32_t position = m_hitTest.heightAt(m_row, point.deviceY);
    const int rawStep = static_cast<int>(step & 0xFFFF);
    const auto withinLines = [&](int margin) {
        return rawStep <= m_row->GetTopStep() + margin && rawStep >= m_row->GetBottomStep() - margin;
    };
    const int dots = isToolCurrent(kMouseDoubleDotTool) ? 2 : (isToolCurrent(kMouseDotTool) ? 1 : 0);
    const auto belowMiddle = [&] {
        return area && static_cast<LONG>(position) < (area->m_rect.top + area->m_rect.bottom) / 2;
    };

    const auto checkedOf = [&palette](ToolFamily family) {
        const auto [first, last] = MouseTools::idsOf(family);
        return palette.FindCheckedTool(first, last);
    };
    if (const int barlineTool = checkedOf(ToolFamily::barline); barlineTool && tag == makeTag("brln"))
        ChangeBarlineKind(static_cast<CBarlineChunk*>(touched), MouseTools::barlineKind(barlineTool),
                          (area->m_flags & CBarlineChunk::kAreaEndsLine) != 0);
    else if (barlineTool)
        InsertBarlineAt(point.docX, MouseTools::barlineKind(barlineTool), hidden);
    // Endings alternate between their start and end tools.
    const bool endingStart = isToolCurrent(kMouseEndingStartTool) && touched && tag == makeTag("brln");
    if (endingStart) {
        EditAltRepeat(static_cast<CBarlineChunk*>(touched));
        palette.SelectTool(kMouseEndingEndTool);
    } else if (isToolCurrent(kMouseEndingEndTool) && touched && tag == makeTag("brln")) {
        InsertAltRepeat(static_cast<CBarlineChunk*>(touched));
        palette.SelectTool(kMouseEndingStartTool);
    }

    if (const int note = checkedOf(ToolFamily::note); note && palette.IsEnabled(note)) {
        const int code = MouseTools::noteValue(note).code();
        std::uint32_t noteStep = step;
        // The preview's step while it stands where the press is.
        if (m_preview->IsEnabled() && m_preview->GetShown().step && m_preview->GetShown().y == point.deviceY)
            noteStep = static_cast<std::uint32_t>(m_preview->GetShown().step);
        const int noteRaw = static_cast<int>(noteStep & 0xFFFF);
        const int margin = tablature ? 0 : kStepMargin;
        const bool allowed =
            noteRaw <= m_row->GetTopStep() + margin && noteRaw >= m_row->GetBottomStep() - margin;
        if (tag == makeTag("tstm")) {
            ChangeNoteDuration(static_cast<CDurationChunk*>(touched), code, dots);
        } else if (allowed) {
            if (touched) {
                if (tag == makeTag("vert")) {
                    auto* event = static_cast<CVerticalEventChunk*>(touched);
                    if (tablature)
                        InsertTabNote(event, code, noteStep, dots, left);
                    else
                        InsertNote(event, code, noteStep, dots, left, hidden);
                } else if (tag == makeTag("stem")) {
                    ChangeNote(static_cast<CStemChunk*>(touched), code, noteStep, dots, false, hidden);
                } else if (tag == makeTag("tnot")) {
                    FlashElement(touched, false);
                }
                clearPartMarks(false, true);
            } else if (tablature) {
                InsertTabNoteAt(point.docX, code, noteStep, dots, left);
            } else {
                InsertNoteAt(point.docX, code, noteStep, dots, left, isToolCurrent(16413), hidden);
            }
        }
    }
    if (const int rest = checkedOf(ToolFamily::rest); rest && palette.IsEnabled(rest)) {
        const int code = MouseTools::noteValue(rest).code();
        if (tag == makeTag("vert"))
            InsertRest(static_cast<CVerticalEventChunk*>(touched), code, step, dots, hidden, left);
        else if (tag == makeTag("rest"))
            ChangeRestDuration(static_cast<CRestChunk*>(touched), code, dots, hidden);
        else if (!touched)
            InsertRestAt(point.docX, code, step, dots, left, hidden);
    }
    if (isToolCurrent(kMouseClusterTool) && tag == makeTag("stem")) {
        const int neighbour = m_hitTest.stepAt(m_row, point.deviceY, true);
        AddNotehead(static_cast<CStemChunk*>(touched), static_cast<std::uint32_t>(neighbour));
    }
    if (mouseToolIs(active, ToolFamily::articulation) && tag == makeTag("stem"))
        ChangeArticulation(static_cast<CStemChunk*>(touched), active, belowMiddle() ? 1 : 0);
    if (mouseToolIs(active, ToolFamily::tremolo) && tag == makeTag("stem"))
        InsertTremolo(static_cast<CStemChunk*>(touched), MouseTools::tremoloStrokes(active));
    if (isToolCurrent(kMouseFermataTool) && touched)
        if (auto* element = dynamic_cast<CDurationChunk*>(touched))
            SetFermata(element, belowMiddle());
    if (isToolCurrent(kMouseTieTool) && tag == makeTag("note")) {
        DrawAreaHighlight(area, false, false);
        TieNoteToNext(static_cast<CNoteChunk*>(touched), hidden, !left);
    }
    if (isToolCurrent(kMouseMultipleTieTool) && tag == makeTag("stem")) {
        DrawAreaHighlight(area, false, false);
        TieAllNotesOfStem(static_cast<CStemChunk*>(touched), !left);
    }
    if (isToolCurrent(kMouseGlissandoTool) && tag == makeTag("note")) {
        DrawAreaHighlight(area, false, false);
        static_cast<CNoteChunk*>(touched)->CreateGlissando(m_transaction);
    }
    if (!checkedOf(ToolFamily::note) && !checkedOf(ToolFamily::rest) && touched)
        if (auto* element = dynamic_cast<CDurationChunk*>(touched)) {
            if (isToolCurrent(kMouseDotTool))
                ChangeDotsBy(element, 1);
            if (isToolCurrent(kMouseDoubleDotTool))
                ChangeDotsBy(element, 2);
        }
    if (const int accidental = checkedOf(ToolFamily::accidental); accidental && palette.IsEnabled(accidental))
        if (tag == makeTag("note"))
            InsertAccidental(static_cast<CNoteChunk*>(touched),
                             MouseTools::accidental(accidental, isToolCurrent(16421)));
    if (active == CTextChunk::kPaletteCommand && left) {
        if (auto* text = dynamic_cast<CTextChunk*>(touched))
            EditTextElement(text, *area);
        else
            BeginTextEdit(point.deviceX, point.deviceY);
    }
    if (active == kLyricTool && touched && tag == makeTag("vert")) {
        EditLyricLine(*area, 3);
        return;
    }
    if (mouseToolIs(active, ToolFamily::simpleSymbol)) {
        InsertSimpleSymbol(active, point, area, position, hidden);
        SetTouchedArea(nullptr);
    }
    if (mouseToolIs(active, ToolFamily::metronomeMark))
        InsertTempoMark(point.docX, hidden);
    if (active == static_cast<int>(CExpressionChunk::kPaletteCommand))
        EditExpression(point.docX, position, dynamic_cast<CExpressionChunk*>(touched));
    if (active == static_cast<int>(CGuitarChordChunk::kPaletteCommand)) {
        if (auto* chord = dynamic_cast<CGuitarChordChunk*>(touched))
            EditGuitarChord(*chord);
        else
            InsertGuitarChordAt(point.docX, position, hidden);
    }
    if (mouseToolIs(active, ToolFamily::clef))
        SetClefAt(point.docX, active, hidden, area);
    if (active == 16534 && left && tag == makeTag("ped~"))
        if (auto* piece = dynamic_cast<CLongChunk*>(touched))
            AddPedalStep(piece->GetData(), point.docX);
    if (MouseTools::makesOverBand(active) && left && !(active == 16534 && touched)) {
        // The range is chosen by the band; the spanner is made on the release.
        DropSelection(true);
        m_dragKind = 5;
        BeginSelectionRect(point);
    }
    if (mouseToolIs(active, ToolFamily::timeSignature))
        SetTimeSignatureAt(point.docX, active, palette.CustomValues()[1], palette.CustomValues()[2], hidden);
    if (mouseToolIs(active, ToolFamily::keySignature))
        SetKeySignatureAt(point.docX, active, hidden);
    if (mouseToolIs(active, ToolFamily::jump) && tag == makeTag("brln"))
        InsertJumpSymbol(static_cast<CBarlineChunk*>(touched), active, 0);
    if (active == 16473 && withinLines(0))
        InsertRepeatLast(point.docX);
    if (active == 16431 && withinLines(0))
        SetMultiRestAt(point.docX, palette.CustomValues()[0]);
    if (active == 0 && hidden)
        ToggleHidden();
    if (m_dragKind != 5)
        SyncWithScore();
}

void CScoreCursor::DeleteModeClick(const ViewPoint& point)
{
    if (HasSavedViewState())
        return;
    ResetPosition();
    if (!m_row)
        return;
    const int active = CPalette::Instance().GetActiveTool();
    if (CLayoutArea* area = touchedAreaForTool(active); area && area->m_owner) {
        deleteTouched(*area, active);
    } else {
        const LONG step = GetStepAt(point.deviceY);
        if (active == 16473 || active == 0)
            DeleteRepeatLast(point.docX, step);
        if (active == 16431 || active == 0)
            DeleteMultiRest(point.docX, step);
    }
    SyncWithScore();
}

void CScoreCursor::deleteTouched(CLayoutArea& area, int tool)
{
    // A rule answers some tools on an element of one tag (0: any element). The first that answers
    // deletes, forgetting the touched element first when the element goes.
    using Run = void (*)(CScoreCursor&, CLayoutArea&, int);
    struct Rule
    {
        bool (*tools)(int tool);
        std::uint32_t tag;
        bool forget;
        Run run;
    };
    static const Rule rules[] = {
        {mouseInFamily<ToolFamily::accidental>, makeTag("note"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             vl::edit::deleteAccidental(cursor.editContext(), *static_cast<CNoteChunk*>(area.m_owner));
         }},
        // The trill's accidental goes with the spanner edits.
        {mouseInFamily<ToolFamily::accidental>, makeTag("tri~"), false, nullptr},
        {mouseNoteOrNone, makeTag("stem"), true,
         mouseRemoveOrOwnMarks<CStemChunk, &CScoreCursor::DeleteNote>},
        {mouseNoteOrNone, makeTag("tstm"), true, mouseRemove<CDurationChunk, &CScoreCursor::DeleteNoteOnly>},
        {mouseNoteOrNone, makeTag("tnot"), true, mouseDeleteOwn},
        {mouseRestOrNone, makeTag("rest"), true,
         mouseRemoveOrOwnMarks<CRestChunk, &CScoreCursor::DeleteRest>},
        {mouseOnly<kMouseClusterTool>, makeTag("note"), true,
         mouseRemove<CNoteChunk, &CScoreCursor::DeleteNotehead>},
        {mouseOnly<kMouseClusterTool>, makeTag("tnot"), true, mouseDeleteOwn},
        {mouseInFamily<ToolFamily::articulation>, makeTag("stem"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             cursor.DeleteArticulation(static_cast<CStemChunk*>(area.m_owner), tool);
         }},
        {mouseInFamily<ToolFamily::tremolo>, makeTag("stem"), false,
         mouseRemove<CStemChunk, &CScoreCursor::DeleteTremolo>},
        {mouseOnly<kMouseFermataTool>, 0, false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             cursor.ClearFermata(dynamic_cast<CDurationChunk*>(area.m_owner));
         }},
        {mouseDotTool, 0, false,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             cursor.ChangeDotsBy(dynamic_cast<CDurationChunk*>(area.m_owner),
                                 tool == kMouseDotTool ? -1 : -2);
         }},
        {mouseAnyTool, makeTag("guch"), true, mouseRemove<CChunk, &CScoreCursor::DeleteElement>},
        {mouseBarlineOrNone, makeTag("brln"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             cursor.DeleteBarline(&area);
             cursor.SetTouchedArea(nullptr);
             cursor.ResetPosition();
         }},
        {mouseEndingTool, 0, false,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             if (auto* barline = dynamic_cast<CBarlineChunk*>(area.m_owner)) {
                 if (tool == kMouseEndingStartTool)
                     cursor.RemoveAltRepeat(barline);
                 else
                     cursor.RemoveAltRepeatEnd(barline);
             }
             area.m_owner->Unhighlight();
         }},
        {mouseOnly<kMouseTieTool>, makeTag("note"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             cursor.DrawAreaHighlight(&area, false, false);
             static_cast<CNoteChunk*>(area.m_owner)->DeleteOutgoingTie(cursor.m_transaction);
         }},
        {mouseOnly<kMouseGlissandoTool>, makeTag("note"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             static_cast<CNoteChunk*>(area.m_owner)->DeleteOutgoingGlissando(cursor.m_transaction);
         }},
        {mouseOnly<kMouseMultipleTieTool>, makeTag("stem"), false,
         [](CScoreCursor& cursor, CLayoutArea& area, int) {
             cursor.DrawAreaHighlight(&area, false, false);
             static_cast<CStemChunk*>(area.m_owner)->DeleteMultipleTie(cursor.m_transaction);
         }},
        {MouseTools::deletesOwnElement, 0, true,
         [](CScoreCursor& cursor, CLayoutArea& area, int tool) {
             mouseDeleteOwn(cursor, area, tool);
             cursor.SyncWithScore();
         }},
    };
    for (const Rule& rule : rules)
        if (rule.tools(tool) && (rule.tag == 0 || rule.tag == area.m_owner->GetTag())) {
            if (rule.forget)
                SetTouchedArea(nullptr);
            if (rule.run)
                rule.run(*this, area, tool);
            return;
        }
}

void CScoreCursor::DeleteBarline(CLayoutArea* area)
{
    auto* barline = area ? dynamic_cast<CBarlineChunk*>(area->m_owner) : nullptr;
    if (!barline)
        return;
    if (area->m_flags & (CBarlineChunk::kAreaStartsLine | CBarlineChunk::kAreaEndsLine)) {
        if (AfxMessageBox(kBarlineQuestion, MB_OKCANCEL) != IDOK)
            return;
    }
    vl::edit::deleteBarline(editContext(), *barline, area->m_row ? area->m_row->GetLine() : nullptr);
    SyncWithScore();
    CommitSelectionRect(false, false);
}

// --- Move and release -------------------------------------------------------------------------------

bool CScoreCursor::OnMouseMove(int px, int py, UINT keys)
{
    // An open text editor takes the move: a drag with the left button extends its selection.
    if (m_editor) {
        m_editor->OnMouseMove(CPoint(px, py), keys);
        return (keys & MK_LBUTTON) != 0;
    }
    const bool ctrl = ctrlDown(keys) && !HasSavedViewState();
    ResetPosition();
    const ViewPoint point = MakeClickPoint(px, py);
    vl::view::ScoreStatusTexts::ShowPositionStatus(point.docX, point.docY, GetPageOrigin(0));
    m_preview->SetEnabled(false);
    UpdateInsertFeedback(px, py);
    switch (m_dragKind) {
    case 2:
    case 3:
    case 5:
    case 6: {
        m_dragPoint = point;
        CRect client(0, 0, 0, 0);
        CPoint scroll(0, 0);
        if (m_view && m_view->GetSafeHwnd()) {
            m_view->GetClientRect(&client);
            scroll = m_view->GetScrollPosition();
            m_view->KillTimer(kAutoScrollTimer);
            const int wx = px - scroll.x, wy = py - scroll.y;
            if (wx < client.left || wx > client.right || wy < client.top + 1 || wy > client.bottom - 2)
                m_view->SetTimer(kAutoScrollTimer, 0, nullptr);
        }
        if (m_dragKind != 6)
            selectUnderBandAt(point, ctrl);
        // The band follows a copy: the drag point stays with the pointer, also outside the window, where
        // the auto-scroll tick looks for it.
        ViewPoint corner = m_dragPoint;
        MoveSelectionRect(px - scroll.x, py - scroll.y, corner, client);
        return false;
    }
    case 8:
        return dragHandle(point);
    case 9:
        return dragVelocities(point);
    case 10:
        return dragTempo(point);
    case 0:
        break;
    default:
        m_dragPoint = point;
        return false;
    }
    m_dragPoint = point;
    const bool page = TrackPageAt(point);
    const bool row = TrackTouchAt(point, ctrl ? 1u : 0u);
    TrackStemDirection(py);
    // A new row or touched element moves the preview with it.
    if (row)
        UpdateInsertFeedback(px, py);
    return page || row;
}

void CScoreCursor::OnLButtonUp()
{
    ResetPosition();
    if (m_dragKind == 2 || m_dragKind == 5)
        CommitSelectionRect(true, false);
    if (m_dragKind == 2) {
        if (m_selection) {
            m_selection->SelectAll();
            // The band goes now; its corners stay with the selection.
            m_selection->SetBand(nullptr);
        }
        ResetPosition();
        m_selectionRect.reset();
        m_dragKind = 0;
        m_preview->SetSkipCount(0, 1);
        clearPartMarks(false, true);
    } else if (m_dragKind == 5) {
        if (GetPaletteModes() & kInsert) {
            // A pedal line needs only the band; the spanners are made from a copy of the selection,
            // which their steps may drop.
            CScoreSelection range = m_selection ? *m_selection : CScoreSelection();
            // The band's marks go while their areas still stand: the spanner's re-layout replaces them.
            range.Draw(*this, false);
            if (!range.GetBand())
                range.SetBand(m_selectionRect.get());
            CreateSpannersOnRelease(range);
        }
        DropSelection(true);
    } else if (m_dragKind == 6) {
        if (m_view && m_selectionRect)
            m_view->ZoomToRect(*m_selectionRect, 0);
        ResetPosition();
        m_selectionRect.reset();
        m_dragKind = 0;
        m_preview->SetSkipCount(0, 1);
    } else if (m_dragKind == 8 && m_transaction && m_transaction->GetNestingLevel() > 0) {
        // The nudged element's line keeps the widths it shows, and the columns are timed again.
        m_dragKind = 0;
        SyncWithScore();
        vl::edit::settleHandleDrag(editContext(), m_line, m_part ? &m_part->GetSystemManager() : nullptr);
        clearPartMarks(false, true);
        endStep();
        ResetPosition();
    } else if (m_dragKind == 9 || m_dragKind == 10) {
        const bool tempo = m_dragKind == 10;
        m_dragKind = 0;
        endStep();
        if (tempo)
            RelayoutPageRows();
        ResetPosition();
    }
    if (m_view && m_view->GetSafeHwnd())
        m_view->KillTimer(kAutoScrollTimer);
    m_dragKind = 0;
    m_preview->SetSkipCount(0, 3);
    // No drag may leave an edit step open.
    while (m_transaction && m_transaction->GetNestingLevel() > 0)
        m_transaction->End();
}
