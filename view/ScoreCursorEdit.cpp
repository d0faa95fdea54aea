// The score cursor's edit commands: notes, rests, heads, dots, accidentals, articulations, fermatas,
// tremolos, measure symbols, jumps, repeat signs and endings. Each runs as one step of the document's
// transaction, followed by the palette's automatic beaming and spacing when they are on.

#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"
#include "dialogs/commands/AltEndRepDlg.h"
#include "elements/ArticulationSet.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/JumpChunk.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpJumpSymbol.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

#include <algorithm>

using vl::makeTag;

namespace {

// Undo step names.
constexpr UINT IDS_ADD_NOTEHEAD = 44007, IDS_DELETE_NOTEHEAD = 44008, IDS_INSERT_NOTE_AT = 44009,
               IDS_INSERT_NOTE = 44010, IDS_DELETE_NOTE = 44011, IDS_INSERT_REST_AT = 44013,
               IDS_INSERT_REST = 44014, IDS_DELETE_REST = 44015, IDS_CHANGE_ARTICULATION = 44041,
               IDS_DELETE_ARTICULATION = 44042, IDS_INSERT_ACCIDENTAL = 44046, IDS_INSERT_JUMP = 44083,
               IDS_CHANGE_DOTS = 44085, IDS_REPEAT_LAST = 44086, IDS_DELETE_REPEAT_LAST = 44087,
               IDS_MULTI_REST = 44088, IDS_DELETE_MULTI_REST = 44089, IDS_FLIP_STEMS = 44092,
               IDS_INSERT_ALT_REPEAT = 44122, IDS_REMOVE_ALT_REPEAT = 44123, IDS_CHANGE_NOTE = 44158,
               IDS_CHANGE_REST = 44159, IDS_DELETE_FERMATA = 44161, IDS_INSERT_TREMOLO = 44192,
               IDS_DELETE_TREMOLO = 44193;

// A step word above the middle line of the own staff turns a note's stem down.
constexpr std::uint32_t kMiddleLineStep = 557060;

// The palette's notehead tools and the head parameter each sets.
constexpr std::pair<int, int> kNoteheadTools[] = {{16569, 1}, {16571, 3}, {16572, 4}, {16570, 2}, {16573, 5}};

// Deletes a note or rest, and its column too when nothing else is left in it.
void deleteWithEmptiedColumn(CDurationChunk* element, CUndoTransaction* transaction)
{
    CVerticalEventChunk* event = element->GetVerticalEvent();
    element->Delete(transaction, 0);
    if (event && !event->HasVoices())
        event->Delete(transaction, 0);
}

int articulationKind(int paletteId, int value)
{
    switch (paletteId) {
    case 16434:
        return 1;
    case 16435:
        return 2;
    case 16437:
        return 3;
    case 16438:
        return 4;
    case 16443:
    case 16444:
    case 16445:
    case 16446:
        return 5 + paletteId - 16443;
    case 16549:
        return 9;
    case 16550:
        return 10;
    case 16517:
        return 11;
    case 16516:
        return 12;
    case 16548:
        return 13;
    case 16441:
        return 14;
    case 16442:
        return 15;
    default:
        return value;
    }
}

int articulationByte(int paletteId)
{
    switch (paletteId) {
    case 16434:
        return 0;
    case 16437:
        return 1;
    case 16438:
        return 2;
    case 16548:
        return 3;
    case 16435:
        return 4;
    case 16441:
        return 5;
    case 16442:
        return 6;
    case 16443:
    case 16444:
    case 16445:
    case 16446:
        return 7;
    case 16549:
    case 16550:
        return 8;
    case 16516:
    case 16517:
        return 9;
    default:
        return -1;
    }
}

struct SimpleSymbol
{
    int first, last;
    UINT step;
    std::uint32_t tag;
    int kind;
};

// Palette ids of the simple measure symbols: the undo step, the tag and the kind.
constexpr SimpleSymbol kSimpleSymbols[] = {
    {16508, 16515, 44018, makeTag("dyns"), 3},  {16554, 16554, 44017, makeTag("dyns"), 13},
    {16555, 16555, 44027, makeTag("dyns"), 14}, {16558, 16558, 44022, makeTag("dyns"), 15},
    {16518, 16525, 44028, makeTag("temp"), 1},  {16562, 16562, 44185, makeTag("temp"), 9},
    {16532, 16532, 44036, makeTag("pedl"), 1},  {16533, 16533, 44037, makeTag("pedl"), 0},
    {16536, 16545, 44039, makeTag("fing"), 0},  {16551, 16551, 44038, makeTag("brth"), 0},
};

} // namespace

// --- Step frame and follow-ups ----------------------------------------------------------------------

void CScoreCursor::beginStep(UINT nameId)
{
    if (m_transaction)
        m_transaction->Begin(nameId);
}

void CScoreCursor::endStep()
{
    if (m_transaction && m_transaction->GetNestingLevel() > 0)
        m_transaction->End();
}

bool CScoreCursor::isToolCurrent(int id) const
{
    const CPalette& palette = CPalette::Instance();
    return palette.IsChecked(id) && palette.IsEnabled(id);
}

std::uint32_t CScoreCursor::newId()
{
    return m_transaction ? m_transaction->NewObjectId() : 0;
}

vl::edit::CEditContext CScoreCursor::editContext() const
{
    const std::uint32_t modes = GetPaletteModes();
    return vl::edit::CEditContext(*m_score, m_transaction, m_selection.get(),
                                  {.autoBeaming = (modes & kAutoBeaming) != 0,
                                   .autoSpacing = (modes & kAutoSpacing) != 0,
                                   .flipNewStems = (modes & 0x1) != 0});
}

void CScoreCursor::followUps(CMeasure* measure, bool beams, vl::edit::Respace respace)
{
    editContext().followUp(measure, beams, respace);
}

std::uint32_t CScoreCursor::MeasurePosition(LONG rowX, const CMeasure& measure)
{
    const LONG inner = measure.GetSystemInnerWidth();
    // A measure without inner room has only its start.
    if (inner <= 0)
        return 0;
    const long long offset = static_cast<long long>(rowX) - measure.GetSystemLeftPart();
    const long long position = offset * 32768 / inner;
    return static_cast<std::uint32_t>(std::clamp<long long>(position, 0, 32768));
}

bool CScoreCursor::FindMeasurePosition(LONG x, CMeasure*& measure, std::uint32_t& position)
{
    measure = nullptr;
    position = 0;
    if (!ResetPosition() || !m_row)
        return false;
    LONG offset = 0;
    if (!m_row->FindMeasureAt(rowX(m_row, x), measure, offset, false) || !measure)
        return false;
    position = MeasurePosition(offset, *measure);
    return true;
}

// --- Notes --------------------------------------------------------------------------------------------

CStemChunk* CScoreCursor::InsertNoteAt(LONG x, int code, std::uint32_t step, int dots, bool stemUp,
                                       bool grace, bool hidden)
{
    beginStep(IDS_INSERT_NOTE_AT);
    CStemChunk* stem = nullptr;
    // The click aims at the head's middle; the column stands at its left edge.
    const int space = m_row ? m_row->GetLineSpacing() : 0;
    x -= grace ? space * 9 / 16 : space * 9 / 8;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    const bool found = FindMeasurePosition(x, measure, position);
    if (found) {
        measure->ChangeVisibility(m_transaction, false);
        if (measure->IsRepeatLast())
            measure->ChangeRepeatLast(m_transaction, false);
        if (CSystem* system = measure->GetSystem(); system && system->GetMultiRestCount() != 0)
            system->SetMultiRest(m_transaction, 0);
        if (CVerticalEventChunk* event =
                InsertVerticalEvent(m_transaction, measure, std::max(position, 1u))) {
            event->ChangeGrace(m_transaction, grace ? 1 : 0);
            stem = InsertNote(event, code, step, dots, stemUp, hidden);
        }
    }
    endStep();
    return stem;
}

CStemChunk* CScoreCursor::InsertNote(CVerticalEventChunk* event, int code, std::uint32_t step, int dots,
                                     bool stemUp, bool hidden)
{
    if (!event || event->GetFreeVoiceSlot() < 0)
        return nullptr;
    beginStep(IDS_INSERT_NOTE);
    if (editContext().modes().flipNewStems)
        stemUp = !stemUp;
    CStemChunk* stem = CStemChunk::CreateInVoice(m_transaction, event, event->GetFreeVoiceSlot(), code);
    CMeasure* measure = event->GetMeasure();
    if (stem) {
        if (hidden)
            stem->ChangeHidden(m_transaction, true);
        AddNotehead(stem, step);
        stem->ChangeDots(m_transaction, dots, false);
        if (step > kMiddleLineStep)
            stemUp = !stemUp;
        const std::int32_t length = std::abs(stem->GetStemLength());
        if (event->GetGrace())
            stem->ChangeHeight(m_transaction, stemUp ? -length / 2 : length / 2);
        else if (stem->IsStemDown() == stemUp)
            stem->FlipStem(m_transaction, true);
        // The new stem already carries its slot's voice number (one-based, as the loader gives it); a
        // stem pointing down sorts after the stems of its column.
        if (stem->IsStemDown())
            stem->ChangeVoiceNumber(m_transaction, stem->GetVoiceNumber() + 4);
        if (measure)
            measure->RebuildVerticalEvents(m_transaction, false, false);
        applyBeamTools(stem);
        followUps(measure, true, vl::edit::Respace::none);
    }
    endStep();
    if (measure && measure->GetStaff())
        measure->GetStaff()->RebuildSpanners();
    return stem;
}

void CScoreCursor::InsertTabNote(CVerticalEventChunk* event, int code, std::uint32_t step, int dots,
                                 bool upper)
{
    if (!event)
        return;
    beginStep(IDS_INSERT_NOTE);
    const int slot = upper ? 0 : 1;
    CMeasure* measure = event->GetMeasure();
    CDurationChunk* held = event->GetVoiceElement(slot);
    auto* stem = dynamic_cast<CTabulatureStemChunk*>(held);
    if (!stem) {
        if (held)
            held->Delete(m_transaction, 0);
        stem = CTabulatureStemChunk::CreateInVoice(m_transaction, event, slot, code);
        if (stem)
            stem->ChangeDots(m_transaction, dots, false);
    }
    if (stem)
        AddTabNotehead(stem, step);
    followUps(measure, true, vl::edit::Respace::always);
    endStep();
    if (measure && measure->GetStaff())
        measure->GetStaff()->RebuildSpanners();
}

CNoteChunk* CScoreCursor::AddNotehead(CStemChunk* stem, std::uint32_t step)
{
    if (!stem)
        return nullptr;
    beginStep(IDS_ADD_NOTEHEAD);
    CNoteChunk* note = CNoteChunk::CreateInStem(m_transaction, stem, step | vl::kNoteOwnStaff);
    if (note) {
        if (CBeamChunkData* beam = stem->GetBeam())
            beam->PlaceBeamEnds(m_transaction);
        for (const auto& [tool, value] : kNoteheadTools)
            if (CPalette::Instance().IsChecked(tool) &&
                (CPalette::Instance().GetToolState(tool) & CPalette::kExclusive))
                note->ChangeHeadType(m_transaction, value);
        followUps(stem->GetMeasure(), false, vl::edit::Respace::none);
    }
    endStep();
    AuditionNote(note);
    return note;
}

void CScoreCursor::AddTabNotehead(CTabulatureStemChunk* stem, std::uint32_t step)
{
    if (!stem)
        return;
    beginStep(IDS_ADD_NOTEHEAD);
    const LONG base = m_row ? m_row->GetBottomStep() : CLineStaff::kFiveLineBottom;
    const int string = (static_cast<int>(step & 0xFFFF) - static_cast<int>(base)) / 2;
    CTabulatureNoteChunk* note = CTabulatureNoteChunk::CreateInStem(m_transaction, stem, std::max(string, 0));
    followUps(stem->GetMeasure(), false, vl::edit::Respace::always);
    if (note)
        FlashElement(note, true);
    AuditionNote(note);
    endStep();
}

void CScoreCursor::DeleteNotehead(CNoteChunk* note)
{
    CStemChunk* stem = note ? note->GetStem() : nullptr;
    if (!stem)
        return;
    beginStep(IDS_DELETE_NOTEHEAD);
    CMeasure* measure = stem->GetMeasure();
    note->Delete(m_transaction, 0);
    if (!stem->HasHeads())
        DeleteNote(stem);
    else
        followUps(measure, false, vl::edit::Respace::none);
    endStep();
}

void CScoreCursor::DeleteNote(CStemChunk* stem)
{
    if (!stem)
        return;
    beginStep(IDS_DELETE_NOTE);
    CMeasure* measure = stem->GetMeasure();
    deleteWithEmptiedColumn(stem, m_transaction);
    if (measure) {
        measure->RebuildVerticalEvents(m_transaction, false, false);
        followUps(measure, true, vl::edit::Respace::none);
    }
    endStep();
}

void CScoreCursor::DeleteNoteOnly(CDurationChunk* stem)
{
    if (!stem)
        return;
    beginStep(IDS_DELETE_NOTE);
    CMeasure* measure = stem->GetMeasure();
    deleteWithEmptiedColumn(stem, m_transaction);
    followUps(measure, false, vl::edit::Respace::tablatureOnly);
    endStep();
}

void CScoreCursor::ChangeNoteDuration(CDurationChunk* stem, int code, int dots)
{
    if (!stem)
        return;
    CMeasure* measure = stem->GetMeasure();
    if (stem->GetDurationCode() != code || stem->GetDots() != dots) {
        beginStep(IDS_CHANGE_NOTE);
        stem->ChangeDurationCode(m_transaction, code);
        stem->ChangeDots(m_transaction, dots, false);
        followUps(measure, true, vl::edit::Respace::always);
        endStep();
    }
    if (measure && measure->GetStaff())
        measure->GetStaff()->RebuildSpanners();
}

void CScoreCursor::ChangeNote(CStemChunk* stem, int code, std::uint32_t step, int dots, bool flip,
                              bool hidden)
{
    if (!stem)
        return;
    CMeasure* measure = stem->GetMeasure();
    if (flip) {
        beginStep(IDS_FLIP_STEMS);
        stem->FlipStem(m_transaction, false);
        endStep();
    } else if (stem->GetDurationCode() == code && !stem->FindNoteByPosition(step | vl::kNoteOwnStaff)) {
        // The same value on a stem: the click adds a chord note.
        beginStep(IDS_ADD_NOTEHEAD);
        AddNotehead(stem, step);
        followUps(measure, true, vl::edit::Respace::none);
        endStep();
        return;
    } else {
        beginStep(IDS_CHANGE_NOTE);
        const int oldCode = stem->GetDurationCode();
        stem->ChangeDurationCode(m_transaction, code);
        if (hidden)
            stem->ChangeHidden(m_transaction, true);
        stem->ChangeDots(m_transaction, dots, false);
        if (oldCode <= 2) {
            // A stemless note gets a stem: up exactly when the note lies above the middle line.
            stem->ChangeHeight(m_transaction, code <= 2 ? 0 : 1792);
            const bool up = step > kMiddleLineStep;
            if (stem->IsStemDown() == up)
                stem->FlipStem(m_transaction, true);
        }
        if (CBeamChunkData* beam = stem->GetBeam()) {
            beam->DeassociateChunk(m_transaction, stem);
            beam->PlaceBeamEnds(m_transaction);
        }
        if (measure)
            measure->RebuildVerticalEvents(m_transaction, false, false);
        applyBeamTools(stem);
        followUps(measure, true, vl::edit::Respace::none);
        endStep();
    }
    if (measure && measure->GetStaff())
        measure->GetStaff()->RebuildSpanners();
}

void CScoreCursor::applyBeamTools(CStemChunk* stem)
{
    CPalette& palette = CPalette::Instance();
    if (!stem || stem->GetDurationCode() < 5)
        return;
    if (palette.IsChecked(16412)) {
        stem->BeamToNext(m_transaction);
        palette.SelectTool(16410);
    } else if (palette.IsChecked(16410)) {
        stem->BeamToPrevious(m_transaction);
        palette.SelectTool(16412);
    } else if (palette.IsChecked(16411)) {
        stem->BeamToBoth(m_transaction);
    }
}

// --- Rests ----------------------------------------------------------------------------------------------

CRestChunk* CScoreCursor::InsertRestAt(LONG x, int code, std::uint32_t step, int dots, bool upper,
                                       bool hidden)
{
    beginStep(IDS_INSERT_REST_AT);
    CRestChunk* rest = nullptr;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (FindMeasurePosition(x, measure, position)) {
        measure->ChangeVisibility(m_transaction, false);
        if (measure->IsRepeatLast())
            measure->ChangeRepeatLast(m_transaction, false);
        if (CSystem* system = measure->GetSystem(); system && system->GetMultiRestCount() != 0)
            system->SetMultiRest(m_transaction, 0);
        if (CVerticalEventChunk* event = InsertVerticalEvent(m_transaction, measure, std::max(position, 1u)))
            rest = InsertRest(event, code, step, dots, hidden, upper);
    }
    endStep();
    return rest;
}

CRestChunk* CScoreCursor::InsertRest(CVerticalEventChunk* event, int code, std::uint32_t step, int dots,
                                     bool hidden, bool upper)
{
    if (!event || event->GetFreeVoiceSlot() < 0)
        return nullptr;
    const bool tablature = event->HasTablatureStem();
    int slot = event->GetFreeVoiceSlot();
    if (tablature) {
        slot = upper ? 0 : 1;
        if (event->GetVoiceElement(slot))
            return nullptr;
    }
    beginStep(IDS_INSERT_REST);
    CMeasure* measure = event->GetMeasure();
    CRestChunk* rest = CRestChunk::CreateInVoice(m_transaction, event, slot, code);
    if (rest) {
        rest->ChangeDots(m_transaction, dots, false);
        if (hidden)
            rest->ChangeHidden(m_transaction, true);
        if (event->CountVoices(false) > 1)
            rest->ChangeBasePitch(m_transaction, (step & 0xFFFF) | CRestChunk::kOwnStaff);
        if (!tablature && measure) {
            measure->RebuildVerticalEvents(m_transaction, false, false);
            followUps(measure, true, vl::edit::Respace::tablatureOnly);
        } else {
            followUps(measure, false, vl::edit::Respace::tablatureOnly);
        }
    }
    endStep();
    return rest;
}

void CScoreCursor::ChangeRestDuration(CRestChunk* rest, int code, int dots, bool hidden)
{
    if (!rest)
        return;
    beginStep(IDS_CHANGE_REST);
    CMeasure* measure = rest->GetMeasure();
    rest->ChangeDurationCode(m_transaction, code);
    rest->ChangeDots(m_transaction, dots, false);
    if (hidden)
        rest->ChangeHidden(m_transaction, true);
    if (measure)
        measure->RebuildVerticalEvents(m_transaction, false, false);
    followUps(measure, true, vl::edit::Respace::tablatureOnly);
    endStep();
}

void CScoreCursor::DeleteRest(CRestChunk* rest)
{
    if (!rest)
        return;
    beginStep(IDS_DELETE_REST);
    CMeasure* measure = rest->GetMeasure();
    deleteWithEmptiedColumn(rest, m_transaction);
    if (measure)
        measure->RebuildVerticalEvents(m_transaction, false, false);
    followUps(measure, true, vl::edit::Respace::tablatureOnly);
    endStep();
}

// --- Dots, accidentals, marks ---------------------------------------------------------------------------

void CScoreCursor::ChangeDotsBy(CDurationChunk* element, int count)
{
    if (!element)
        return;
    beginStep(IDS_CHANGE_DOTS);
    element->ChangeDots(m_transaction, count, true);
    followUps(element->GetMeasure(), true, vl::edit::Respace::tablatureOnly);
    endStep();
}

void CScoreCursor::InsertAccidental(CNoteChunk* note, std::uint8_t accidental)
{
    if (!note)
        return;
    beginStep(IDS_INSERT_ACCIDENTAL);
    note->ChangeAccidental(m_transaction, accidental);
    followUps(note->GetStem() ? note->GetStem()->GetMeasure() : nullptr, false, vl::edit::Respace::none);
    endStep();
}

void CScoreCursor::ChangeArticulation(CStemChunk* stem, int paletteId, int value)
{
    if (!stem)
        return;
    const int kind = articulationKind(paletteId, value);
    // A selected stem stands for every selected stem of its part.
    if (stem->IsSelected() && m_part) {
        beginStep(IDS_CHANGE_ARTICULATION);
        for (CStemChunk* selected : CollectSelectedStems())
            selected->ChangeArticulation(m_transaction, kind, value == 0);
        endStep();
        return;
    }
    stem->ChangeArticulation(m_transaction, kind, value == 0);
}

void CScoreCursor::DeleteArticulation(CStemChunk* stem, int paletteId)
{
    if (!stem)
        return;
    CArticulationSet record = stem->GetArticulations();
    const int index = articulationByte(paletteId);
    if (index >= 0)
        record.Set(index, 0);
    beginStep(IDS_DELETE_ARTICULATION);
    stem->ChangeArticulations(m_transaction, record);
    endStep();
}

void CScoreCursor::SetFermata(CDurationChunk* element, bool below)
{
    if (!element)
        return;
    // The step keeps the name the program has always shown for fermata changes.
    beginStep(IDS_DELETE_FERMATA);
    element->ChangeFermata(m_transaction, below ? -1 : 1);
    endStep();
}

void CScoreCursor::ClearFermata(CDurationChunk* element)
{
    if (!element)
        return;
    beginStep(IDS_DELETE_FERMATA);
    element->ChangeFermata(m_transaction, 0);
    endStep();
}

void CScoreCursor::TieNoteToNext(CNoteChunk* note, bool hidden, bool invert)
{
    // The click that calls these re-lays out the score once at its end.
    if (note && m_transaction)
        note->CreateTieToNext(m_transaction, hidden, note->TiesBelowByDefault() != invert);
}

void CScoreCursor::TieAllNotesOfStem(CStemChunk* stem, bool flip)
{
    if (stem)
        stem->InsertMultipleTie(m_transaction, flip);
}

void CScoreCursor::InsertTremolo(CStemChunk* stem, int strokes)
{
    if (!stem)
        return;
    if (CLongTremoloChunkData* own = stem->GetTremolo()) {
        beginStep(IDS_INSERT_TREMOLO);
        own->ChangeProperty(m_transaction, CLongTremoloChunkData::kPropertyStrokes, strokes);
        followUps(stem->GetMeasure(), false, vl::edit::Respace::none);
        endStep();
        return;
    }
    // Without a partner stem there is nothing to alternate with.
    CStemChunk* partner = stem->FindTremoloPartner();
    if (!partner)
        return;
    beginStep(IDS_INSERT_TREMOLO);
    if (CLongTremoloChunkData* created =
            CLongTremoloChunkData::CreateForStems(m_transaction, stem, partner)) {
        created->ChangeProperty(m_transaction, CLongTremoloChunkData::kPropertyStrokes, strokes);
        if (CMeasure* measure = stem->GetMeasure())
            measure->ComputeEventTimes();
    }
    followUps(stem->GetMeasure(), false, vl::edit::Respace::none);
    endStep();
}

void CScoreCursor::DeleteTremolo(CStemChunk* stem)
{
    CLongTremoloChunkData* tremolo = stem ? stem->GetTremolo() : nullptr;
    if (!tremolo)
        return;
    beginStep(IDS_DELETE_TREMOLO);
    CMeasure* measure = stem->GetMeasure();
    tremolo->Delete(m_transaction, 0);
    followUps(measure, false, vl::edit::Respace::none);
    endStep();
}

// --- Measure symbols ---------------------------------------------------------------------------------

CMeasureChunk* CScoreCursor::InsertSimpleSymbol(int paletteId, const ViewPoint& click, CLayoutArea* touched,
                                                std::uint32_t position, bool hidden)
{
    const SimpleSymbol* symbol = nullptr;
    for (const SimpleSymbol& candidate : kSimpleSymbols)
        if (paletteId >= candidate.first && paletteId <= candidate.last)
            symbol = &candidate;
    if (!symbol)
        return nullptr;
    // Dynamics and tempo words name their own steps ("mf" skips the "fp" step); rehearsal marks share one.
    UINT step = symbol->step + static_cast<UINT>(paletteId - symbol->first);
    if (symbol->step == 44018 && paletteId > 16511)
        step = 44023 + static_cast<UINT>(paletteId - 16512);
    else if (symbol->tag == makeTag("fing"))
        step = symbol->step;
    const int kind = symbol->kind + (paletteId - symbol->first);
    beginStep(step);
    CMeasure* measure = nullptr;
    std::uint32_t time = 0;
    std::uint32_t vertical = position;
    auto* replaced = touched ? dynamic_cast<CSimpleMeasureChunk*>(touched->m_owner) : nullptr;
    if (replaced && replaced->GetMeasure()) {
        // A mark clicked over is replaced in its place.
        measure = replaced->GetMeasure();
        time = replaced->GetPosition();
        vertical = replaced->GetPositionWord();
        replaced->Delete(m_transaction, 0);
    } else if (FindMeasurePosition(click.docX, measure, time)) {
        measure->ChangeVisibility(m_transaction, false);
    }
    CMeasureChunk* created = nullptr;
    if (measure) {
        const std::uint32_t id = newId();
        if (m_transaction && m_transaction->Execute(new COpSimpleMeasureChunkIns(
                                 measure, symbol->tag, static_cast<std::uint32_t>(kind), time, id)))
            created = dynamic_cast<CMeasureChunk*>(measure->FindChunkById(id));
        if (created) {
            created->ChangeVisibility(m_transaction, hidden);
            if (auto* simple = dynamic_cast<CMeasureSimplePosChunk*>(created))
                simple->ChangePitchPosition(m_transaction, vertical);
        }
    }
    endStep();
    return created;
}

void CScoreCursor::InsertJumpSymbol(CBarlineChunk* barline, int paletteId, std::uint32_t placement)
{
    if (!barline)
        return;
    int kind = 1;
    switch (paletteId) {
    case 16462:
        kind = 1;
        break;
    case 16464:
        kind = 2;
        break;
    case 16463:
        kind = 3;
        break;
    case 16465:
        kind = 4;
        break;
    case 16466:
        kind = 5;
        break;
    case 16467:
        kind = 6;
        break;
    case 16470:
        kind = 7;
        break;
    case 16471:
        kind = 8;
        break;
    case 16472:
        kind = 9;
        break;
    case 16559:
        kind = 11;
        break;
    case 16560:
        kind = 12;
        break;
    default:
        break;
    }
    beginStep(IDS_INSERT_JUMP);
    const std::uint32_t id = newId();
    if (m_transaction && m_transaction->Execute(new COpJumpSymbolIns(barline, id, kind)))
        if (auto* jump = dynamic_cast<CJumpChunk*>(barline->FindJumpById(id)); jump && placement)
            jump->SetPosition(m_transaction, placement, 0);
    endStep();
}

void CScoreCursor::InsertRepeatLast(LONG x)
{
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!FindMeasurePosition(x, measure, position))
        return;
    // The part's first system has nothing to repeat.
    const CSystem* system = measure->GetSystem();
    if (!system || system->GetIndex() == 0)
        return;
    beginStep(IDS_REPEAT_LAST);
    measure->ChangeRepeatLast(m_transaction, true);
    endStep();
}

namespace {

// y (a step word's low 16 bits) within the measure's staff lines, from the top line's step down.
bool withinStaffBand(const CLineStaff* row, LONG y)
{
    if (!row)
        return false;
    const LONG step = y & 0xFFFF;
    return step >= row->GetBottomStep() - 1 && step <= row->GetTopStep() + 1;
}

} // namespace

void CScoreCursor::DeleteRepeatLast(LONG x, LONG y)
{
    beginStep(IDS_DELETE_REPEAT_LAST);
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (FindMeasurePosition(x, measure, position) && withinStaffBand(m_row, y) && measure->IsRepeatLast())
        measure->ChangeRepeatLast(m_transaction, false);
    endStep();
}

void CScoreCursor::SetMultiRestAt(LONG x, int count)
{
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!FindMeasurePosition(x, measure, position) || !measure->GetSystem())
        return;
    beginStep(IDS_MULTI_REST);
    measure->GetSystem()->SetMultiRest(m_transaction, static_cast<std::uint32_t>(std::max(count, 0)));
    endStep();
}

void CScoreCursor::DeleteMultiRest(LONG x, LONG y)
{
    beginStep(IDS_DELETE_MULTI_REST);
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (FindMeasurePosition(x, measure, position) && withinStaffBand(m_row, y))
        if (CSystem* system = measure->GetSystem(); system && system->GetMultiRestCount() != 0)
            system->SetMultiRest(m_transaction, 0);
    endStep();
}

void CScoreCursor::InsertAltRepeat(CBarlineChunk* barline)
{
    if (!barline)
        return;
    beginStep(IDS_INSERT_ALT_REPEAT);
    barline->SetAltRepeatEnd(m_transaction, true);
    endStep();
}

void CScoreCursor::EditAltRepeat(CBarlineChunk* barline)
{
    if (!barline)
        return;
    CAltEndRepDlg dlg(m_view);
    dlg.m_mask = static_cast<std::uint8_t>(barline->GetEndingMask() & 0xFF);
    if (dlg.DoModal() != IDOK)
        return;
    // Endings beyond the dialog's eight (from a file) are kept.
    beginStep(IDS_INSERT_ALT_REPEAT);
    barline->SetAltRepeatNum(m_transaction, (barline->GetEndingMask() & ~0xFFu) | dlg.m_mask);
    endStep();
}

void CScoreCursor::RemoveAltRepeat(CBarlineChunk* barline)
{
    if (!barline)
        return;
    beginStep(IDS_REMOVE_ALT_REPEAT);
    CBarlineChunk* end = barline->FindEndingEnd();
    barline->SetAltRepeatNum(m_transaction, 0);
    if (end)
        end->SetAltRepeatEnd(m_transaction, false);
    endStep();
}

void CScoreCursor::RemoveAltRepeatEnd(CBarlineChunk* barline)
{
    if (!barline)
        return;
    beginStep(IDS_REMOVE_ALT_REPEAT);
    barline->SetAltRepeatEnd(m_transaction, false);
    endStep();
}

void CScoreCursor::DeleteElement(CChunk* element)
{
    if (element)
        element->Delete(m_transaction, 0);
}
