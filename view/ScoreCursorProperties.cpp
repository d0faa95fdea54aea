// The score cursor's properties mode: a click on an element asks its dialog (filled from the element and
// from the program's defaults), then runs the edit layer's command with the answer in one undo step;
// Cancel leaves the score alone.

#include "view/ScoreCursor.h"

#include "dialogs/properties/PropertiesEdit.h"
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
#include "view/PaletteToolState.h"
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
struct PropertiesClickEdit
{
    std::uint32_t tag;
    void (*edit)(CScoreCursor&, CChunk*);
};

const PropertiesClickEdit kPropertiesClickEdits[] = {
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
    CLayoutArea* area = touchedAreaForTool(paletteTools().active());
    if (!area || !area->m_owner) {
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
    for (const PropertiesClickEdit& entry : kPropertiesClickEdits)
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

vl::dialogs::PropertiesEdit CScoreCursor::propertiesEdit() const
{
    return vl::dialogs::PropertiesEdit(m_view, editContext());
}

void CScoreCursor::EditHairpin(CDynamicsChunkData& data)
{
    if (propertiesEdit().hairpin(data))
        SyncWithScore();
}

void CScoreCursor::EditSlur(CSlurChunkData& data)
{
    if (propertiesEdit().slur(data))
        SyncWithScore();
}

void CScoreCursor::EditCrescendoText(CDynamicsChunkData& data)
{
    if (propertiesEdit().crescendoText(data))
        SyncWithScore();
}

void CScoreCursor::EditDynamicsSymbol(CDynaSymbolChunk& symbol)
{
    if (propertiesEdit().dynamicsMark(symbol))
        SyncWithScore();
}

void CScoreCursor::EditAccelerando(CAccelerandoChunkData& data)
{
    if (propertiesEdit().tempoLine(data))
        SyncWithScore();
}

void CScoreCursor::EditTempoSymbol(CTempoSymbolChunk& symbol)
{
    const std::int32_t kind = symbol.GetKind();
    const auto choice =
        propertiesEdit().tempoWord(symbol, m_score->GetDefaultTempoInQuarters(), GetTempoPreset(kind));
    if (choice && choice->preset)
        SetTempoPreset(kind, *choice->preset);
    if (choice)
        SyncWithScore();
}

void CScoreCursor::EditTrill(CTrillChunkData& data)
{
    if (propertiesEdit().trill(data))
        SyncWithScore();
}

void CScoreCursor::EditArpeggio(CArpeggioChunk& arpeggio)
{
    if (propertiesEdit().arpeggio(arpeggio))
        SyncWithScore();
}

void CScoreCursor::EditTempoMark(CTempoMarkChunk& mark)
{
    if (propertiesEdit().metronomeMark(mark))
        SyncWithScore();
}

void CScoreCursor::EditKeySignature(CKeySignatureChunk& key)
{
    if (propertiesEdit().keySignature(key))
        afterSignatureChange();
}

void CScoreCursor::EditTimeSignature(CTimeSignatureChunk& meter)
{
    if (propertiesEdit().timeSignature(meter))
        afterSignatureChange();
}

void CScoreCursor::EditBarline(CBarlineChunk& barline, std::uint32_t areaFlags)
{
    if (propertiesEdit().barline(barline, areaFlags, m_line))
        afterSignatureChange();
}

void CScoreCursor::EditTuplet(CTupletChunkData& data)
{
    if (propertiesEdit().tuplet(data))
        SyncWithScore();
}

void CScoreCursor::EditNoteOrRest(CDurationChunk& element, CNoteChunk* note)
{
    if (propertiesEdit().noteOrRest(element, note, m_part))
        SyncWithScore();
}

bool CScoreCursor::EditMultiRestAt(const ViewPoint& point)
{
    const CMeasure* measure = m_row ? measureAt(point.docX).measure : nullptr;
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    const int step = GetStepAt(point.deviceY) & 0xFFFF;
    if (!system || system->GetMultiRestCount() == 0 || step > m_row->GetTopStep() ||
        step < m_row->GetBottomStep())
        return false;
    if (propertiesEdit().multiRestCount(*system))
        SyncWithScore();
    return true;
}

void CScoreCursor::afterSignatureChange()
{
    if (m_part)
        m_part->GetSystemManager().ComputeEventTimes();
    SyncWithScore();
}
