/*
 * Changes a value of a mark that stands directly in a measure and keeps what is needed to change
 * it back. Each constructor passes the new value and the mark's current one to the base, then
 * records the measure and the mark as the locator. On a run, FindTarget turns the resolved locator
 * into the concrete mark, and Apply writes the value into it.
 */
#include "elements/OpMarkValues.h"

#include "elements/DynaSymbolChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "score/Measure.h"

// The element must not be null, and its present tempo is read here as the old value, before
// anything is applied.
COpChangeTempo::COpChangeTempo(CTempoSymbolChunk* element, std::int32_t tempo)
    : Base(0, tempo, element->GetTempo())
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    // One level below the measure is enough, since the mark is itself the measure's element.
    SetDepth(1);
}

bool COpChangeTempo::Apply(CTempoSymbolChunk* symbol, int, std::int32_t tempo)
{
    symbol->SetTempo(tempo);
    return true;
}

CTempoSymbolChunk* COpChangeTempo::FindTarget()
{
    // The cast gives null when the object at this level is missing or of another kind.
    return dynamic_cast<CTempoSymbolChunk*>(Target<CScoreObject>(kElementLevel));
}

COpDynamicsSymbolVolume::COpDynamicsSymbolVolume(CDynaSymbolChunk* element, std::int32_t volume)
    : Base(0, volume, element->GetVolume())
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

bool COpDynamicsSymbolVolume::Apply(CDynaSymbolChunk* symbol, int, std::int32_t volume)
{
    symbol->SetVolume(volume);
    return true;
}

CDynaSymbolChunk* COpDynamicsSymbolVolume::FindTarget()
{
    return dynamic_cast<CDynaSymbolChunk*>(Target<CScoreObject>(kElementLevel));
}

COpTempoMarkData::COpTempoMarkData(CTempoMarkChunk* element, const CTempoMarkChunk::Data& data)
    : Base(0, data, element->GetData())
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

bool COpTempoMarkData::Apply(CTempoMarkChunk* mark, int, const CTempoMarkChunk::Data& data)
{
    // The four fields are written together, so a caller who wants to change one must fill the
    // others with their current values.
    mark->SetData(data.beat, data.dots, data.tempo, data.display);
    return true;
}

CTempoMarkChunk* COpTempoMarkData::FindTarget()
{
    return dynamic_cast<CTempoMarkChunk*>(Target<CScoreObject>(kElementLevel));
}

COpTextChangeData::COpTextChangeData(CTextChunk* element, const CTextLines& lines)
    : Base(0, lines, element->GetText())
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

bool COpTextChangeData::Apply(CTextChunk* text, int, const CTextLines& lines)
{
    // The whole set of lines is replaced, and undo likewise brings back the complete former text.
    text->SetText(lines);
    return true;
}

CTextChunk* COpTextChangeData::FindTarget()
{
    return dynamic_cast<CTextChunk*>(Target<CScoreObject>(kElementLevel));
}
