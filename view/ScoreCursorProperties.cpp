// The score cursor's properties mode: a click on an element asks its dialog (filled from the element and
// from the program's defaults), then runs the edit layer's command with the answer in one undo step;
// Cancel leaves the score alone.

#include "view/ScoreCursor.h"

#include "dialogs/properties/PropertiesEdit.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "view/PaletteToolState.h"
#include "view/ScoreClickRules.h"
#include "view/Velmora4View.h"

namespace {

// The properties dialogs of the cursor's view, their edits going through its context.
vl::dialogs::PropertiesEdit propertiesEditOf(const CScoreCursor& cursor)
{
    return vl::dialogs::PropertiesEdit(cursor.GetView(), cursor.editContext());
}

} // namespace

bool CScoreCursor::PropertiesClick(const ViewPoint& point)
{
    if (IsEditingText() || !m_transaction)
        return false;
    ResetPosition();
    CLayoutArea* area = touchedAreaForTool(paletteTools().active());
    CChunk* owner = area ? area->m_owner : nullptr;
    const int step = GetStepAt(point.deviceY) & 0xFFFF;
    if (!owner && m_row && step <= m_row->GetTopStep() && step >= m_row->GetBottomStep()) {
        // A bar of a multi-measure rest edits its count; elsewhere on the staff the staff's properties.
        const CMeasure* measure = measureAt(point.docX).measure;
        CSystem* system = measure ? measure->GetSystem() : nullptr;
        if (!system || system->GetMultiRestCount() == 0) {
            EditStaffProperties(*m_row);
            return true;
        }
        if (EditMultiRest(*system))
            SyncWithScore();
    }
    if (const auto edited =
            owner ? vl::view::ScoreClickRules::properties(*this, *owner, *area) : std::nullopt) {
        if (*edited)
            SyncWithScore();
        return true;
    }
    if (auto* expression = dynamic_cast<CExpressionChunk*>(owner))
        EditExpression(point.docX, 0, expression);
    else if (auto* chord = dynamic_cast<CGuitarChordChunk*>(owner))
        EditGuitarChord(*chord);
    // Under the tempo controllers the line's rows are laid out afresh, their tempo curve built again from
    // the marks at the next paint.
    if (m_line && m_tempoMode)
        m_line->RelayoutRows();
    return false;
}

bool CScoreCursor::EditHairpin(CDynamicsChunkData& data)
{
    return propertiesEditOf(*this).hairpin(data);
}

bool CScoreCursor::EditSlur(CSlurChunkData& data)
{
    return propertiesEditOf(*this).slur(data);
}

bool CScoreCursor::EditCrescendoText(CDynamicsChunkData& data)
{
    return propertiesEditOf(*this).crescendoText(data);
}

bool CScoreCursor::EditDynamicsSymbol(CDynaSymbolChunk& symbol)
{
    return propertiesEditOf(*this).dynamicsMark(symbol);
}

bool CScoreCursor::EditAccelerando(CAccelerandoChunkData& data)
{
    return propertiesEditOf(*this).tempoLine(data);
}

bool CScoreCursor::EditMultiRest(CSystem& system)
{
    return propertiesEditOf(*this).multiRestCount(system);
}

bool CScoreCursor::EditTrill(CTrillChunkData& data)
{
    return propertiesEditOf(*this).trill(data);
}

bool CScoreCursor::EditArpeggio(CArpeggioChunk& arpeggio)
{
    return propertiesEditOf(*this).arpeggio(arpeggio);
}

bool CScoreCursor::EditTempoMark(CTempoMarkChunk& mark)
{
    return propertiesEditOf(*this).metronomeMark(mark);
}

bool CScoreCursor::EditTempoSymbol(CTempoSymbolChunk& symbol)
{
    const std::int32_t kind = symbol.GetKind();
    return propertiesEditOf(*this).tempoWord(symbol, m_score->GetDefaultTempoInQuarters(),
                                             GetTempoPreset(kind),
                                             [kind](int preset) { SetTempoPreset(kind, preset); });
}

bool CScoreCursor::EditKeySignature(CKeySignatureChunk& key)
{
    return propertiesEditOf(*this).keySignature(key);
}

bool CScoreCursor::EditTimeSignature(CTimeSignatureChunk& meter)
{
    return propertiesEditOf(*this).timeSignature(meter);
}

bool CScoreCursor::EditBarline(CBarlineChunk& barline, std::uint32_t areaFlags)
{
    return propertiesEditOf(*this).barline(barline, areaFlags, m_line);
}

bool CScoreCursor::EditTuplet(CTupletChunkData& data)
{
    return propertiesEditOf(*this).tuplet(data);
}

bool CScoreCursor::EditNoteOrRest(CDurationChunk& element, CNoteChunk* note)
{
    return propertiesEditOf(*this).noteOrRest(element, note, m_part);
}
