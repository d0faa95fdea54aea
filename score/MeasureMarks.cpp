// The measure's changes to all its marks of a kind: tempo marks and words, dynamics symbols, arpeggios
// and the text styles of its texts. Each element makes its own change, recorded when the transaction
// keeps undo.

#include "score/Measure.h"

#include "elements/ArpeggioChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/LongPedalChunkData.h"
#include "elements/PedalChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cmath>
#include <vector>

using vl::makeTag;

namespace {

constexpr int kSlowestCompressed = 30;
constexpr int kFastestCompressed = 200;

// The elements of one class and tag in list order; a copy, as a change may reorder the list.
template <class T> std::vector<T*> elementsOf(const std::vector<CMeasureChunk*>& chunks, std::uint32_t tag)
{
    std::vector<T*> found;
    for (CMeasureChunk* element : chunks)
        if (element->GetTag() == tag)
            if (auto* typed = dynamic_cast<T*>(element))
                found.push_back(typed);
    return found;
}

} // namespace

bool CMeasure::CompressTempos(CUndoTransaction* transaction, double factor)
{
    if (!(factor >= 0.0 && factor < 1.0))
        return false;
    const std::vector<CTempoMarkChunk*> marks = elementsOf<CTempoMarkChunk>(m_chunks, makeTag("temk"));
    int lo = kFastestCompressed, hi = kSlowestCompressed;
    for (const CTempoMarkChunk* mark : marks) {
        lo = std::min(lo, mark->GetTempoInQuarters());
        hi = std::max(hi, mark->GetTempoInQuarters());
    }
    if (lo >= hi)
        return false;
    const int mid = (lo + hi) / 2;
    bool changed = false;
    for (CTempoMarkChunk* mark : marks) {
        const int tempo = mark->GetTempoInQuarters();
        const int step = static_cast<int>(std::trunc((mid - tempo) * factor + 0.5));
        const int compressed = std::clamp(tempo + step, kSlowestCompressed, kFastestCompressed);
        if (compressed != tempo && mark->SetTempoInQuarters(transaction, compressed))
            changed = true;
    }
    return changed;
}

bool CMeasure::DeleteUnsetTempoMarks(CUndoTransaction* transaction)
{
    bool deleted = false;
    for (CTempoMarkChunk* mark : elementsOf<CTempoMarkChunk>(m_chunks, makeTag("temk")))
        if (!mark->IsDisplayed() && mark->Delete(transaction, 0))
            deleted = true;
    return deleted;
}

void CMeasure::ChangeDynamicsVolume(CUndoTransaction* transaction, std::int32_t volume, std::int32_t kind)
{
    for (CDynaSymbolChunk* symbol : elementsOf<CDynaSymbolChunk>(m_chunks, makeTag("dyns")))
        if (symbol->GetKind() == kind)
            symbol->ChangeVolume(transaction, volume);
}

void CMeasure::ChangeTempoSymbols(CUndoTransaction* transaction, std::int32_t tempo, std::int32_t kind)
{
    for (CTempoSymbolChunk* word : elementsOf<CTempoSymbolChunk>(m_chunks, makeTag("temp")))
        if (word->GetKind() == kind)
            word->ChangeTempo(transaction, tempo);
}

void CMeasure::ChangeArpeggios(CUndoTransaction* transaction, std::int32_t value)
{
    for (CVerticalEventChunk* column : elementsOf<CVerticalEventChunk>(m_chunks, makeTag("vert")))
        // A chain takes the spread as one: its other arpeggios have it already.
        if (CArpeggioChunk* arpeggio = column->GetArpeggio(); arpeggio && arpeggio->GetSpread() != value)
            arpeggio->ChangeProperty(transaction, value);
}

void CMeasure::ResetTextStyle(CUndoTransaction* transaction, std::uint16_t style)
{
    for (CTextChunk* text : elementsOf<CTextChunk>(m_chunks, makeTag("text")))
        text->ResetStyle(transaction, style);
}

void CMeasure::SetSelectedTextStyle(CUndoTransaction* transaction, std::uint16_t style)
{
    for (CTextChunk* text : elementsOf<CTextChunk>(m_chunks, makeTag("text")))
        if (text->IsSelected())
            text->SetStyle(transaction, style);
}

void CMeasure::RemapTextStyles(CUndoTransaction* transaction,
                               const std::map<std::uint16_t, std::uint16_t>& styles)
{
    for (CTextChunk* text : elementsOf<CTextChunk>(m_chunks, makeTag("text"))) {
        const auto mapped = styles.find(text->GetStyle());
        if (mapped == styles.end())
            continue;
        CTextLines lines = text->GetText();
        lines.SetAttribute(mapped->second);
        text->ChangeText(transaction, lines);
    }
}

void CMeasure::RefreshPedals()
{
    // The owners first: refreshing touches only copies in other staves' measures.
    std::vector<CPedalChunk*> marks;
    std::vector<CLongPedalStepChunk*> steps;
    // Told by tag first: every measure is refreshed after a load, and most hold no pedal at all.
    for (CMeasureChunk* element : m_chunks) {
        if (element->GetTag() == makeTag("pedl")) {
            if (auto* mark = dynamic_cast<CPedalChunk*>(element))
                marks.push_back(mark);
        } else if (element->GetTag() == makeTag("ped^")) {
            if (auto* step = dynamic_cast<CLongPedalStepChunk*>(element))
                steps.push_back(step);
        }
    }
    for (CPedalChunk* mark : marks)
        mark->RefreshVisitors();
    for (CLongPedalStepChunk* step : steps)
        step->RefreshVisitors();
}
