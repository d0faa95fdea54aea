// The score cursor's properties mode: a click on an element asks its dialog (filled from the element and
// from the program's defaults), then runs the edit layer's command with the answer in one undo step;
// Cancel leaves the score alone.

#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"
#include "dialogs/properties/MarkPropertiesRequest.h"
#include "dialogs/properties/NotePropertiesRequest.h"
#include "dialogs/properties/SignaturePropertiesRequest.h"
#include "edit/MarkPropertyCommands.h"
#include "edit/NotePropertyCommands.h"
#include "edit/SignatureCommands.h"
#include "edit/StructureCommands.h"
#include "edit/TempoCommands.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

using vl::makeTag;

namespace {

// The element a properties click edits: a spanner piece's data, or the touched element itself.
template <typename T> T* propertiesTargetOf(CChunk* owner)
{
    if (auto* piece = dynamic_cast<CLongChunk*>(owner))
        return dynamic_cast<T*>(piece->GetData());
    return dynamic_cast<T*>(owner);
}

template <typename T, void (CScoreCursor::*Edit)(T&)>
void editPropertiesOf(CScoreCursor& cursor, CChunk* owner)
{
    if (T* target = propertiesTargetOf<T>(owner))
        (cursor.*Edit)(*target);
}

// The elements whose dialog needs nothing but the element, by tag.
struct PropertiesEdit
{
    std::uint32_t tag;
    void (*edit)(CScoreCursor&, CChunk*);
};

const PropertiesEdit kPropertiesEdits[] = {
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
};

} // namespace

bool CScoreCursor::PropertiesClick(const ViewPoint& point)
{
    if (IsEditingText() || !m_transaction)
        return false;
    ResetPosition();
    CLayoutArea* area = GetTouchedArea();
    const UINT active = static_cast<UINT>(CPalette::Instance().GetActiveTool());
    if (!area || !area->m_owner || !area->PassesFilter(GetPaletteModes() & kExclusiveModes, active, 0)) {
        // A bar of a multi-measure rest edits its count; elsewhere on the staff the staff's properties.
        if (EditMultiRestAt(point) || !m_row)
            return false;
        const int step = GetStepAt(point.deviceY) & 0xFFFF;
        if (step > m_row->GetTopStep() || step < m_row->GetBottomStep())
            return false;
        EditStaffProperties(*m_row);
        return true;
    }
    CChunk* owner = area->m_owner;
    for (const PropertiesEdit& entry : kPropertiesEdits)
        if (entry.tag == owner->GetTag()) {
            entry.edit(*this, owner);
            return true;
        }
    switch (owner->GetTag()) {
    case makeTag("brln"):
        if (auto* barline = dynamic_cast<CBarlineChunk*>(owner))
            EditBarline(*barline, area->m_flags);
        return true;
    case makeTag("note"):
        if (auto* note = dynamic_cast<CNoteChunk*>(owner); note && note->GetStem())
            EditNoteOrRest(*note->GetStem(), note);
        return true;
    case makeTag("rest"):
        if (auto* rest = dynamic_cast<CDurationChunk*>(owner))
            EditNoteOrRest(*rest, nullptr);
        return true;
    case makeTag("expr"):
        if (auto* expression = dynamic_cast<CExpressionChunk*>(owner))
            EditExpression(point.docX, 0, expression);
        return false;
    case makeTag("guch"):
        if (auto* chord = dynamic_cast<CGuitarChordChunk*>(owner))
            EditGuitarChord(*chord);
        return false;
    default:
        return false;
    }
}

void CScoreCursor::EditHairpin(CDynamicsChunkData& data)
{
    if (const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).hairpin(data)) {
        vl::edit::changeHairpin(editContext(), data, choice->first, choice->second, choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditSlur(CSlurChunkData& data)
{
    if (const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).slur(data)) {
        vl::edit::changeSlur(editContext(), data, choice->second, !choice->none, choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditCrescendoText(CDynamicsChunkData& data)
{
    if (const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).crescendoText(data)) {
        vl::edit::changeCrescendoText(editContext(), data, choice->name, choice->first, choice->second,
                                      choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditDynamicsSymbol(CDynaSymbolChunk& symbol)
{
    if (const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).dynamicsMark(symbol)) {
        vl::edit::changeDynamicsMark(editContext(), symbol, choice->name, choice->second, choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditAccelerando(CAccelerandoChunkData& data)
{
    if (const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).tempoLine(data)) {
        vl::edit::changeTempoLine(editContext(), data, choice->name, choice->first, choice->second,
                                  choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditTempoSymbol(CTempoSymbolChunk& symbol)
{
    const std::int32_t kind = symbol.GetKind();
    const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).tempoWord(
        symbol, m_score->GetDefaultTempoInQuarters(), GetTempoPreset(kind));
    if (!choice)
        return;
    if (choice->preset)
        SetTempoPreset(kind, *choice->preset);
    vl::edit::changeTempoWord(editContext(), symbol, choice->name, choice->tempo, choice->applyAll);
    SyncWithScore();
}

void CScoreCursor::EditTrill(CTrillChunkData& data)
{
    if (const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).trill(data)) {
        vl::edit::changeTrill(editContext(), data, choice->value, choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditArpeggio(CArpeggioChunk& arpeggio)
{
    if (const auto choice = vl::dialogs::MarkPropertiesRequest(m_view).arpeggio(arpeggio)) {
        vl::edit::changeArpeggio(editContext(), arpeggio, choice->value, choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditTempoMark(CTempoMarkChunk& mark)
{
    // Marks made from MIDI tempo events are not the user's to edit.
    if (!mark.GetData().display)
        return;
    if (const auto data = vl::dialogs::MarkPropertiesRequest(m_view).metronomeMark(&mark.GetData())) {
        vl::edit::changeTempoMark(editContext(), mark, data->beat, data->dots, data->tempo);
        SyncWithScore();
    }
}

void CScoreCursor::EditKeySignature(CKeySignatureChunk& key)
{
    if (const auto choice = vl::dialogs::SignaturePropertiesRequest(m_view).keySignature(key)) {
        vl::edit::changeKeySignature(editContext(), key, choice->count, choice->kind, choice->courtesy);
        afterSignatureChange();
    }
}

void CScoreCursor::EditTimeSignature(CTimeSignatureChunk& meter)
{
    if (const auto choice = vl::dialogs::SignaturePropertiesRequest(m_view).timeSignature(meter)) {
        vl::edit::changeTimeSignature(editContext(), meter, choice->beats, choice->unit, choice->courtesy);
        afterSignatureChange();
    }
}

void CScoreCursor::EditBarline(CBarlineChunk& barline, std::uint32_t areaFlags)
{
    const bool canSplit = (areaFlags & (CBarlineChunk::kAreaStartsLine | CBarlineChunk::kAreaEndsLine)) == 0;
    if (const auto properties = vl::dialogs::SignaturePropertiesRequest(m_view).barline(barline, canSplit)) {
        vl::edit::changeBarlineProperties(editContext(), barline, m_line, *properties);
        afterSignatureChange();
    }
}

void CScoreCursor::EditTuplet(CTupletChunkData& data)
{
    if (const auto choice = vl::dialogs::SignaturePropertiesRequest(m_view).tuplet(data)) {
        vl::edit::changeTuplet(editContext(), data, choice->actual, choice->normal, choice->text,
                               choice->applyAll);
        SyncWithScore();
    }
}

void CScoreCursor::EditNoteOrRest(CDurationChunk& element, CNoteChunk* note)
{
    // Breves and whole notes have no head choice.
    if (element.GetDurationCode() < 3)
        note = nullptr;
    auto choice = vl::dialogs::NotePropertiesRequest(m_view).ask(element, note);
    if (!choice)
        return;
    if (choice->headToSelected)
        choice->properties.headToStems = CollectSelectedStems();
    vl::edit::changeNoteProperties(editContext(), element, note, choice->properties);
    SyncWithScore();
}

bool CScoreCursor::EditMultiRestAt(const ViewPoint& point)
{
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!m_row || !FindMeasurePosition(point.docX, measure, position))
        return false;
    CSystem* system = measure->GetSystem();
    const int step = GetStepAt(point.deviceY) & 0xFFFF;
    if (!system || system->GetMultiRestCount() == 0 || step > m_row->GetTopStep() ||
        step < m_row->GetBottomStep())
        return false;
    if (const auto count =
            vl::dialogs::SignaturePropertiesRequest(m_view).multiRestCount(system->GetMultiRestCount())) {
        vl::edit::setMultiRest(editContext(), *system, *count);
        SyncWithScore();
    }
    return true;
}

void CScoreCursor::afterSignatureChange()
{
    if (m_part)
        m_part->GetSystemManager().ComputeEventTimes();
    SyncWithScore();
}
