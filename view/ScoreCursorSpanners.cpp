// Spanners made over the selection that a band drag with a spanner tool leaves: slurs, hairpins,
// cresc. texts, tempo lines, ottavas, trills, pedal lines and linked arpeggios, one undo step each.

#include "view/ScoreCursor.h"

#include "app/toolbars/Palette.h"
#include "elements/ArpeggioChunk.h"
#include "elements/LongPedalChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/ChunkListManager.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <list>

using vl::makeTag;

namespace {

constexpr UINT IDS_INSERT_LEGATO = 44054, IDS_INSERT_RITENUTO = 44056, IDS_INSERT_ACCELERANDO = 44058,
               IDS_INSERT_DECELERATION = 44060, IDS_INSERT_CRESCENDO = 44062, IDS_INSERT_DECRESCENDO = 44064,
               IDS_INSERT_OTTAVA_ALTA = 44072, IDS_INSERT_OTTAVA_BASSA = 44074, IDS_INSERT_TRILL = 44076,
               IDS_INSERT_ARPEGGIO = 44118;

std::list<CChunk*> chunksOf(const CScoreSelection& selection)
{
    return {selection.GetChunks().begin(), selection.GetChunks().end()};
}

bool drawnUpwards(const CScoreSelection& selection)
{
    return selection.GetBand() && selection.GetBand()->IsUpward();
}

const CVerticalEventChunk* eventOf(const CChunk* element)
{
    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(element))
        return event;
    const auto* duration = dynamic_cast<const CDurationChunk*>(element);
    return duration ? duration->GetVerticalEvent() : nullptr;
}

// Where a spanner over the collected elements begins and ends: one position before the first event and
// one after the last, kept inside the measure (an event at the measure's start has no position before it).
struct Span
{
    CMeasure* beginMeasure = nullptr;
    std::uint32_t beginPosition = 0;
    CMeasure* endMeasure = nullptr;
    std::uint32_t endPosition = 0;
};

bool spanOf(const CChunkListManager& manager, Span& span)
{
    const CVerticalEventChunk* first = eventOf(manager.GetFirstChunk());
    const CVerticalEventChunk* last = eventOf(manager.GetLastChunk());
    if (!first || !last || !first->GetMeasure() || !last->GetMeasure())
        return false;
    span.beginMeasure = first->GetMeasure();
    span.beginPosition = first->GetPosition() > 0 ? first->GetPosition() - 1 : 0;
    span.endMeasure = last->GetMeasure();
    span.endPosition = std::min<std::uint32_t>(last->GetPosition() + 1, 32768);
    return true;
}

} // namespace

// Packed vertical positions: step 0 (the bottom line) and step 14 of the own staff; 256 units a step. Below
// the notes a spanner never sits above step 0, above them never below step 14.
std::uint32_t CScoreCursor::placeBelow(std::int32_t lowest, int gap)
{
    return static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{lowest} - gap, 0x8800000));
}

std::uint32_t CScoreCursor::placeAbove(std::int32_t highest, int gap)
{
    return static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{highest} + gap, 0x8800E00));
}

CLongChunkData* CScoreCursor::CreateSpanner(std::uint32_t tag, CMeasure* beginMeasure,
                                            std::uint32_t beginPosition, CMeasure* endMeasure,
                                            std::uint32_t endPosition, std::int32_t kind)
{
    return CLongChunkData::CreateAnchoredInStaff(m_transaction, tag, kind, beginMeasure, beginPosition,
                                                 endMeasure, endPosition);
}

bool CScoreCursor::collectForSpanner(const CScoreSelection& selection, CChunkListManager& manager,
                                     int minimum)
{
    if (!ResetPosition() || !m_row || !m_row->GetStaff())
        return false;
    if (manager.Collect(chunksOf(selection)) < minimum)
        return false;
    if (manager.FilterByStaff(m_row->GetStaff()) < minimum)
        return false;
    manager.Sort();
    return true;
}

void CScoreCursor::finishSpanner(bool rebuildStaff)
{
    endStep();
    if (rebuildStaff && m_row && m_row->GetStaff())
        m_row->GetStaff()->RebuildSpanners();
    if (m_part)
        m_part->Repaginate();
    ResetPosition();
}

void CScoreCursor::CreateSlur(const CScoreSelection& selection, bool hidden)
{
    CStemListManager stems;
    Span span;
    if (!collectForSpanner(selection, stems, 2) || !spanOf(stems, span))
        return;
    beginStep(IDS_INSERT_LEGATO);
    if (auto* slur = dynamic_cast<CSlurChunkData*>(CreateSpanner(
            makeTag("slu-"), span.beginMeasure, span.beginPosition, span.endMeasure, span.endPosition, 0))) {
        slur->ChangeVoice(m_transaction, selection.GetCommonVoice());
        slur->ChangeVisibility(m_transaction, hidden);
        slur->PlaceAroundNotes(m_transaction, drawnUpwards(selection));
    }
    finishSpanner(false);
}

// Hairpins and cresc. texts differ in their tags, tools and gaps only.
void CScoreCursor::createDynamicsLine(const CScoreSelection& selection, std::uint32_t tag, int crescendoTool,
                                      int tool, int gap, bool hidden)
{
    CStemListManager stems;
    Span span;
    if (!collectForSpanner(selection, stems, 2) || !spanOf(stems, span))
        return;
    const bool crescendo = tool == crescendoTool;
    beginStep(crescendo ? IDS_INSERT_CRESCENDO : IDS_INSERT_DECRESCENDO);
    if (CLongChunkData* data = CreateSpanner(tag, span.beginMeasure, span.beginPosition, span.endMeasure,
                                             span.endPosition, crescendo ? 1 : 2)) {
        data->ChangeVoice(m_transaction, selection.GetCommonVoice());
        data->ChangeVisibility(m_transaction, hidden);
        data->ChangeBasePitchEx(m_transaction, drawnUpwards(selection)
                                                   ? placeBelow(stems.GetLowerExtent(), gap)
                                                   : placeAbove(stems.GetUpperExtent(), gap));
    }
    finishSpanner(true);
}

void CScoreCursor::CreateHairpin(const CScoreSelection& selection, int tool, bool hidden)
{
    if (tool == 16504 || tool == 16505)
        createDynamicsLine(selection, makeTag("dyn-"), 16504, tool, 1280, hidden);
}

void CScoreCursor::CreateCrescendoText(const CScoreSelection& selection, int tool, bool hidden)
{
    createDynamicsLine(selection, makeTag("cre-"), 16506, tool, 768, hidden);
}

void CScoreCursor::CreateTempoLine(const CScoreSelection& selection, int tool, bool hidden)
{
    struct Kind
    {
        int tool;
        std::int32_t kind;
        UINT step;
    };
    static constexpr Kind kKinds[] = {{16526, 9, IDS_INSERT_RITENUTO},
                                      {16527, 3, IDS_INSERT_ACCELERANDO},
                                      {16552, 4, IDS_INSERT_DECELERATION}};
    const auto* kind =
        std::find_if(std::begin(kKinds), std::end(kKinds), [tool](const Kind& k) { return k.tool == tool; });
    CVeListManager events;
    Span span;
    if (kind == std::end(kKinds) || !collectForSpanner(selection, events, 1) || !spanOf(events, span))
        return;
    beginStep(kind->step);
    if (CLongChunkData* data = CreateSpanner(makeTag("acc-"), span.beginMeasure, span.beginPosition,
                                             span.endMeasure, span.endPosition, kind->kind)) {
        data->ChangeBasePitchEx(m_transaction, drawnUpwards(selection)
                                                   ? placeBelow(events.GetLowerExtent(), 768)
                                                   : placeAbove(events.GetUpperExtent(), 768));
        data->ChangeVisibility(m_transaction, hidden);
    }
    finishSpanner(true);
}

void CScoreCursor::CreateOttava(const CScoreSelection& selection, int tool, bool hidden)
{
    CStemListManager stems;
    Span span;
    if ((tool != 16546 && tool != 16547) || !collectForSpanner(selection, stems, 1) || !spanOf(stems, span))
        return;
    const bool alta = tool == 16546;
    beginStep(alta ? IDS_INSERT_OTTAVA_ALTA : IDS_INSERT_OTTAVA_BASSA);
    if (CLongChunkData* data = CreateSpanner(makeTag("al8-"), span.beginMeasure, span.beginPosition,
                                             span.endMeasure, span.endPosition, alta ? 5 : 6)) {
        data->ChangeVoice(m_transaction, selection.GetCommonVoice());
        // Five steps clear below the notes, three above.
        data->ChangeBasePitchEx(m_transaction, drawnUpwards(selection)
                                                   ? placeBelow(stems.GetLowerExtent(), 1280)
                                                   : placeAbove(stems.GetUpperExtent(), 768));
        data->ChangeVisibility(m_transaction, hidden);
    }
    finishSpanner(true);
}

void CScoreCursor::CreateTrill(const CScoreSelection& selection, bool hidden)
{
    CStemListManager stems;
    Span span;
    if (!collectForSpanner(selection, stems, 1) || !spanOf(stems, span))
        return;
    beginStep(IDS_INSERT_TRILL);
    if (CLongChunkData* data = CreateSpanner(makeTag("tri-"), span.beginMeasure, span.beginPosition,
                                             span.endMeasure, span.endPosition, 0)) {
        data->ChangeVoice(m_transaction, selection.GetCommonVoice());
        data->ChangeVisibility(m_transaction, hidden);
        data->ChangeBasePitchEx(m_transaction, placeAbove(stems.GetUpperExtent(), 768));
    }
    finishSpanner(true);
}

void CScoreCursor::CreatePedalLine(const CScoreSelection& selection, int tool, bool hidden)
{
    const CSelectionRect* band = selection.GetBand();
    if (!band || !ResetPosition() || !m_row || !m_part)
        return;
    struct End
    {
        CMeasure* measure = nullptr;
        std::uint32_t position = 0;
        std::uint32_t height = 0;
    };
    End ends[2];
    const ViewPoint* points[2] = {&band->GetAnchor(), &band->GetCurrent()};
    for (int i = 0; i < 2; ++i) {
        LONG offset = 0;
        if (!m_row->FindMeasureAt(rowX(m_row, points[i]->docX), ends[i].measure, offset, true) ||
            !ends[i].measure)
            return;
        ends[i].position = MeasurePosition(offset, *ends[i].measure);
        m_context.SelectStaff(m_row);
        ends[i].height = static_cast<std::uint32_t>(m_context.GetPositionAtY(points[i]->deviceY, false, 0));
    }
    // A band drawn right to left gives the same line as one drawn left to right.
    const CSystemManager& grid = m_part->GetSystemManager();
    const auto place = [&grid](const End& end) {
        return std::pair(grid.IndexOfSystem(end.measure->GetSystem()), end.position);
    };
    if (place(ends[1]) < place(ends[0]))
        std::swap(ends[0], ends[1]);
    beginStep(CLongPedalChunkData::kInsertText);
    if (CLongPedalChunkData* pedal = CLongPedalChunkData::Create(
            m_transaction, tool == 16535 ? CLongPedalChunkData::kLine : CLongPedalChunkData::kBracket,
            ends[0].measure, ends[0].position, ends[1].measure, ends[1].position)) {
        pedal->ChangeVisibility(m_transaction, hidden);
        pedal->ChangeBasePitchEx(m_transaction, std::min(ends[0].height, ends[1].height));
        pedal->ChangeProperty(m_transaction, 0,
                              static_cast<std::int32_t>(std::max(ends[0].height, ends[1].height) -
                                                        std::min(ends[0].height, ends[1].height)));
    }
    finishSpanner(true);
}

void CScoreCursor::AddPedalStep(CLongChunkData* pedal, LONG x)
{
    auto* data = dynamic_cast<CLongPedalChunkData*>(pedal);
    if (!data || !ResetPosition() || !m_row)
        return;
    CMeasure* measure = nullptr;
    LONG offset = 0;
    if (!m_row->FindMeasureAt(rowX(m_row, x), measure, offset, true) || !measure)
        return;
    beginStep(CLongPedalChunkData::kInsertText);
    CLongPedalStepChunk::Create(m_transaction, measure, MeasurePosition(offset, *measure), data);
    endStep();
    SyncWithScore();
}

void CScoreCursor::CreateArpeggios(const CScoreSelection& selection)
{
    if (!ResetPosition() || !m_part)
        return;
    const CSystemManager& grid = m_part->GetSystemManager();
    const std::list<CChunk*> chunks = chunksOf(selection);
    const auto notesOn = [&chunks](CNoteChunkListManager& notes, const CStaff* staff) {
        return notes.Collect(chunks) > 0 && notes.FilterByStaff(staff) > 0;
    };
    int first = 0;
    for (; first < grid.GetStaffCount(); ++first) {
        CNoteChunkListManager notes;
        if (notesOn(notes, grid.GetStaff(first)))
            break;
    }
    if (first >= grid.GetStaffCount())
        return;
    beginStep(IDS_INSERT_ARPEGGIO);
    const std::int32_t arrow = drawnUpwards(selection) ? 0 : 1;
    CArpeggioChunk* previous = nullptr;
    for (int s = first; s < grid.GetStaffCount(); ++s) {
        CNoteChunkListManager notes;
        if (!notesOn(notes, grid.GetStaff(s)))
            break;
        notes.Sort();
        const auto* head = static_cast<const CNoteChunk*>(notes.GetFirstChunk());
        CVerticalEventChunk* event = head->GetStem() ? head->GetStem()->GetVerticalEvent() : nullptr;
        if (!event || notes.FilterByVerticalEvent(event) == 0)
            break;
        // A chord of a lower staff joins the chain in the same bar, the two chords brought to one place.
        CVerticalEventChunk* above = previous ? previous->GetVerticalEvent() : nullptr;
        if (above && (!above->GetMeasure() || !event->GetMeasure() ||
                      above->GetMeasure()->GetSystem() != event->GetMeasure()->GetSystem() ||
                      !above->AlignWith(m_transaction, *event)))
            break;
        CArpeggioChunk* arpeggio = CArpeggioChunk::Create(m_transaction, event, arrow);
        if (!arpeggio)
            break;
        std::int32_t lowest = 0, highest = 0;
        notes.GetPitchRange(lowest, highest);
        arpeggio->ChangePitches(m_transaction, highest, lowest);
        if (previous)
            previous->ConnectTo(m_transaction, arpeggio);
        previous = arpeggio;
    }
    endStep();
    SyncWithScore();
}

void CScoreCursor::CreateSpannersOnRelease(const CScoreSelection& selection)
{
    CPalette& palette = CPalette::Instance();
    const bool hidden = (GetPaletteModes() & kHiddenSymbolsMode) != 0;
    const int tool = palette.GetActiveTool();
    if (isToolCurrent(16436))
        CreateSlur(selection, hidden);
    if (isToolCurrent(16556))
        CreateArpeggios(selection);
    if (isToolCurrent(16504) || isToolCurrent(16505))
        CreateHairpin(selection, tool, hidden);
    if (isToolCurrent(16506) || isToolCurrent(16507))
        CreateCrescendoText(selection, tool, hidden);
    if (isToolCurrent(16526) || isToolCurrent(16527) || isToolCurrent(16552))
        CreateTempoLine(selection, tool, hidden);
    const int tuplet = palette.FindCheckedTool(16498, 16503);
    if (tuplet || isToolCurrent(16561))
        InsertTupletOnSelection(selection, tuplet ? tuplet : 16561, palette.CustomValues()[3],
                                palette.CustomValues()[4], hidden);
    if (isToolCurrent(16546) || isToolCurrent(16547))
        CreateOttava(selection, tool, hidden);
    if (isToolCurrent(16440))
        CreateTrill(selection, hidden);
    if (isToolCurrent(16534) || isToolCurrent(16535))
        CreatePedalLine(selection, tool, hidden);
}
