/*
 * Builds slurs, hairpins, tempo lines, ottavas, trills, pedal lines and arpeggios as undoable
 * edits. The commands over one staff share one path, spannerOverSelection: a list manager collects
 * and sorts the staff's elements, the first and last give the span, the data is created inside one
 * edit step, and the command's lambda then sets it up. Pedal lines and arpeggios open their own
 * step, because they start from two points or run across several staves. Where a command rebuilds
 * the staff's spanners, it does so after the step has closed.
 */
#include "edit/SpannerCommands.h"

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
#include "score/ScoreSelection.h"
#include "score/SelectionRect.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <list>
#include <utility>

namespace vl::edit {

namespace {

constexpr UINT IDS_INSERT_LEGATO = 44054, IDS_INSERT_RITENUTO = 44056, IDS_INSERT_ACCELERANDO = 44058,
               IDS_INSERT_DECELERATION = 44060, IDS_INSERT_CRESCENDO = 44062, IDS_INSERT_DECRESCENDO = 44064,
               IDS_INSERT_OTTAVA_ALTA = 44072, IDS_INSERT_OTTAVA_BASSA = 44074, IDS_INSERT_TRILL = 44076,
               IDS_INSERT_ARPEGGIO = 44118;

// Copies only the pointers, into the list that Collect is given; the elements stay where they are.
std::list<CChunk*> spannerChunksOf(const CScoreSelection& selection)
{
    return {selection.GetChunks().begin(), selection.GetChunks().end()};
}

// A selection without a band counts as not drawn upwards, so its spanner goes above the notes.
bool spannerDrawnUpwards(const CScoreSelection& selection)
{
    return selection.GetBand() && selection.GetBand()->IsUpward();
}

// An event stands for itself and a duration chunk for the event it belongs to. Anything else, null
// included, gives null, which spannerSpanOf takes as no span.
const CVerticalEventChunk* spannerEventOf(const CChunk* element)
{
    if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(element))
        return event;
    const auto* duration = dynamic_cast<const CDurationChunk*>(element);
    return duration ? duration->GetVerticalEvent() : nullptr;
}

// Where a spanner over the collected elements begins and ends: one position before the first event and
// one after the last, kept inside the measure (an event at the measure's start has no position before it).
struct SpannerSpan
{
    CMeasure* beginMeasure = nullptr;
    std::uint32_t beginPosition = 0;
    CMeasure* endMeasure = nullptr;
    // At most 32768, the cap spannerSpanOf applies.
    std::uint32_t endPosition = 0;
};

// Relies on a sorted manager, so that the first and last chunks are also the earliest and latest.
// On false the span is left as it was.
bool spannerSpanOf(const CChunkListManager& manager, SpannerSpan& span)
{
    const CVerticalEventChunk* first = spannerEventOf(manager.GetFirstChunk());
    const CVerticalEventChunk* last = spannerEventOf(manager.GetLastChunk());
    if (!first || !last || !first->GetMeasure() || !last->GetMeasure())
        return false;
    span.beginMeasure = first->GetMeasure();
    // The field is unsigned, so position 0 less one would wrap to 4294967295. An event at 480
    // begins the span at 479, one at 0 begins it at 0.
    span.beginPosition = first->GetPosition() > 0 ? first->GetPosition() - 1 : 0;
    span.endMeasure = last->GetMeasure();
    // An event at 480 ends the span at 481; events at 32767 and 32768 both end it at 32768.
    span.endPosition = std::min<std::uint32_t>(last->GetPosition() + 1, 32768);
    return true;
}

// The result can be null, so the caller tests it before setting anything on it.
CLongChunkData* createSpannerData(const CEditContext& context, std::uint32_t tag, const SpannerSpan& span,
                                  std::int32_t kind)
{
    return CLongChunkData::CreateAnchoredInStaff(context.transaction(), tag, kind, span.beginMeasure,
                                                 span.beginPosition, span.endMeasure, span.endPosition);
}

// Below the notes for a selection drawn upwards, else above them.
std::uint32_t spannerHeight(const CScoreSelection& selection, const CChunkListManager& manager, int gapBelow,
                            int gapAbove)
{
    // The direction picks the extent and the gap together: the lower extent goes with gapBelow,
    // the upper with gapAbove.
    return spannerDrawnUpwards(selection) ? placeBelowNotes(manager.GetLowerExtent(), gapBelow)
                                          : placeAboveNotes(manager.GetUpperExtent(), gapAbove);
}

// What a spanner over the selection is: how many elements it wants, its step's name, its tag and kind,
// and whether the staff's spanners are rebuilt after it.
struct SpannerKind
{
    // The commands fill this struct by position in a braced list, so the order of the fields must
    // match those lists.
    int minimum;
    UINT name;
    std::uint32_t tag;
    std::int32_t kind;
    bool rebuildStaff;
};

// The selection's elements of the manager's kind on the staff and, in one step, the spanner over them,
// which `finish` sets up; false when too few elements (or no span) make nothing.
template <class Manager, class Finish>
bool spannerOverSelection(const CEditContext& context, const CScoreSelection& selection, CStaff& staff,
                          const SpannerKind& kind, Finish&& finish)
{
    Manager manager;
    SpannerSpan span;
    // The order matters: collectOnStaff sorts the manager, and the span is read from its first and
    // last chunk. Both tests come before the step opens, so a rejected selection records nothing.
    if (!collectOnStaff(manager, selection, staff, kind.minimum) || !spannerSpanOf(manager, span))
        return false;
    {
        // The inner block ends the step before the staff's spanners are rebuilt.
        CEditStep step(context, kind.name);
        if (CLongChunkData* data = createSpannerData(context, kind.tag, span, kind.kind))
            finish(*data, manager, context.transaction());
    }
    if (kind.rebuildStaff)
        staff.RebuildSpanners();
    return true;
}

} // namespace

// Packed vertical positions: step 0 (the bottom line) and step 14 of the own staff; 256 units a step.
std::uint32_t placeBelowNotes(std::int32_t lowest, int gap)
{
    // The subtraction runs in 64 bits so it cannot overflow, and the result is capped at step 0.
    // With a gap of 768 (three steps), a lowest note at step 2 gives 0x87FFF00, one step under the
    // bottom line; one at step 10 would give step 7 and is brought down to 0x8800000.
    return static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{lowest} - gap, 0x8800000));
}

std::uint32_t placeAboveNotes(std::int32_t highest, int gap)
{
    // The mirror case, with step 14 as the floor. With a gap of 768, a highest note at step 8
    // would give step 11 and is raised to 0x8800E00, while one at step 12 gives step 15 and keeps
    // it.
    return static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{highest} + gap, 0x8800E00));
}

// The minimum is tested twice, since the staff filter can drop elements. Two stems on different
// staves pass the first test for a slur but fail the second. On false the manager is left
// unsorted.
bool collectOnStaff(CChunkListManager& manager, const CScoreSelection& selection, const CStaff& staff,
                    int minimum)
{
    if (manager.Collect(spannerChunksOf(selection)) < minimum)
        return false;
    if (manager.FilterByStaff(&staff) < minimum)
        return false;
    manager.Sort();
    return true;
}

bool createSlur(const CEditContext& context, const CScoreSelection& selection, CStaff& staff, bool hidden)
{
    return spannerOverSelection<CStemListManager>(
        context, selection, staff, {2, IDS_INSERT_LEGATO, makeTag("slu-"), 0, false},
        [&](CLongChunkData& data, const CChunkListManager&, CUndoTransaction* transaction) {
            // The shared path hands over the base type, while placing around the notes needs the
            // slur's own class. A slur takes no height from spannerHeight.
            if (auto* slur = dynamic_cast<CSlurChunkData*>(&data)) {
                slur->ChangeVoice(transaction, selection.GetCommonVoice());
                slur->ChangeVisibility(transaction, hidden);
                slur->PlaceAroundNotes(transaction, spannerDrawnUpwards(selection));
            }
        });
}

bool createDynamicsLine(const CEditContext& context, const CScoreSelection& selection, CStaff& staff,
                        DynamicsLine line, bool crescendo, bool hidden)
{
    // Hairpins and cresc. texts differ in their tags and gaps only.
    const bool hairpin = line == DynamicsLine::hairpin;
    // Five steps of clearance for a hairpin, three for a text, at 256 units a step.
    const int gap = hairpin ? 1280 : 768;
    // The kind is 1 for a crescendo and 2 for a decrescendo in both forms; the tag alone tells a
    // hairpin from a text.
    return spannerOverSelection<CStemListManager>(
        context, selection, staff,
        {2, crescendo ? IDS_INSERT_CRESCENDO : IDS_INSERT_DECRESCENDO, makeTag(hairpin ? "dyn-" : "cre-"),
         crescendo ? 1 : 2, true},
        [&](CLongChunkData& data, const CChunkListManager& stems, CUndoTransaction* transaction) {
            data.ChangeVoice(transaction, selection.GetCommonVoice());
            data.ChangeVisibility(transaction, hidden);
            data.ChangeBasePitchEx(transaction, spannerHeight(selection, stems, gap, gap));
        });
}

bool createTempoLine(const CEditContext& context, const CScoreSelection& selection, CStaff& staff,
                     TempoLine line, bool hidden)
{
    // All three tempo lines share the tag "acc-", so this number is what tells them apart.
    const std::int32_t kind = line == TempoLine::ritenuto ? 9 : line == TempoLine::accelerando ? 3 : 4;
    const UINT name = line == TempoLine::ritenuto      ? IDS_INSERT_RITENUTO
                      : line == TempoLine::accelerando ? IDS_INSERT_ACCELERANDO
                                                       : IDS_INSERT_DECELERATION;
    // One event is enough, because the span reaches one position to each side of it. Unlike the
    // stem-based spanners, a tempo line is given no voice.
    return spannerOverSelection<CVeListManager>(
        context, selection, staff, {1, name, makeTag("acc-"), kind, true},
        [&](CLongChunkData& data, const CChunkListManager& events, CUndoTransaction* transaction) {
            data.ChangeBasePitchEx(transaction, spannerHeight(selection, events, 768, 768));
            data.ChangeVisibility(transaction, hidden);
        });
}

bool createOttava(const CEditContext& context, const CScoreSelection& selection, CStaff& staff, bool alta,
                  bool hidden)
{
    // `alta` picks only the step's name and the kind, 5 or 6. The side of the notes comes from the
    // direction the selection was drawn in.
    return spannerOverSelection<CStemListManager>(
        context, selection, staff,
        {1, alta ? IDS_INSERT_OTTAVA_ALTA : IDS_INSERT_OTTAVA_BASSA, makeTag("al8-"), alta ? 5 : 6, true},
        [&](CLongChunkData& data, const CChunkListManager& stems, CUndoTransaction* transaction) {
            data.ChangeVoice(transaction, selection.GetCommonVoice());
            // Five steps clear below the notes, three above.
            data.ChangeBasePitchEx(transaction, spannerHeight(selection, stems, 1280, 768));
            data.ChangeVisibility(transaction, hidden);
        });
}

bool createTrill(const CEditContext& context, const CScoreSelection& selection, CStaff& staff, bool hidden)
{
    return spannerOverSelection<CStemListManager>(
        context, selection, staff, {1, IDS_INSERT_TRILL, makeTag("tri-"), 0, true},
        [&](CLongChunkData& data, const CChunkListManager& stems, CUndoTransaction* transaction) {
            data.ChangeVoice(transaction, selection.GetCommonVoice());
            data.ChangeVisibility(transaction, hidden);
            // Uses the upper extent directly, so a trill stands above the notes even for a
            // selection drawn upwards.
            data.ChangeBasePitchEx(transaction, placeAboveNotes(stems.GetUpperExtent(), 768));
        });
}

bool createPedalLine(const CEditContext& context, const CSystemManager& grid, PedalEnd first, PedalEnd second,
                     bool line, bool hidden)
{
    if (!first.measure || !second.measure)
        return false;
    // A line drawn right to left gives the same line as one drawn left to right.
    const auto place = [&grid](const PedalEnd& end) {
        // Pairs compare the system's index first and the time second, so an end in system 3 comes
        // before one in system 5 whatever their times.
        return std::pair(grid.IndexOfSystem(end.measure->GetSystem()), end.time);
    };
    // The ends are copies, so swapping them leaves the caller's alone. Each height moves with its
    // end.
    if (place(second) < place(first))
        std::swap(first, second);
    {
        CEditStep step(context, CLongPedalChunkData::kInsertText);
        CUndoTransaction* transaction = context.transaction();
        if (CLongPedalChunkData* pedal = CLongPedalChunkData::Create(
                transaction, line ? CLongPedalChunkData::kLine : CLongPedalChunkData::kBracket, first.measure,
                first.time.value(), second.measure, second.time.value())) {
            pedal->ChangeVisibility(transaction, hidden);
            // Larger values stand higher, so the smaller height is the base and property 0 takes
            // the difference. Ends at 0x8800000 and 0x8800300 give a base of 0x8800000 and a
            // property of 768, whichever end is the higher.
            pedal->ChangeBasePitchEx(transaction, std::min(first.height, second.height));
            pedal->ChangeProperty(transaction, 0,
                                  static_cast<std::int32_t>(std::max(first.height, second.height) -
                                                            std::min(first.height, second.height)));
        }
    }
    if (CStaff* staff = first.measure->GetStaff())
        staff->RebuildSpanners();
    return true;
}

void addPedalStep(const CEditContext& context, CLongPedalChunkData& pedal, CMeasure& measure,
                  MeasureTime time)
{
    CEditStep step(context, CLongPedalChunkData::kInsertText);
    CLongPedalStepChunk::Create(context.transaction(), &measure, time.value(), &pedal);
}

bool createArpeggios(const CEditContext& context, const CScoreSelection& selection,
                     const CSystemManager& grid)
{
    const std::list<CChunk*> chunks = spannerChunksOf(selection);
    // Filtering narrows the manager to one staff, so each staff tried needs a fresh manager filled
    // from the whole selection.
    const auto notesOn = [&chunks](CNoteChunkListManager& notes, const CStaff* staff) {
        return notes.Collect(chunks) > 0 && notes.FilterByStaff(staff) > 0;
    };
    // The first staff with a selected note is looked for before the step opens, so a selection
    // without notes records nothing.
    int first = 0;
    for (; first < grid.GetStaffCount(); ++first) {
        CNoteChunkListManager notes;
        if (notesOn(notes, grid.GetStaff(first)))
            break;
    }
    if (first >= grid.GetStaffCount())
        return false;
    CEditStep step(context, IDS_INSERT_ARPEGGIO);
    CUndoTransaction* transaction = context.transaction();
    const std::int32_t arrow = spannerDrawnUpwards(selection) ? 0 : 1;
    CArpeggioChunk* previous = nullptr;
    for (int s = first; s < grid.GetStaffCount(); ++s) {
        CNoteChunkListManager notes;
        // A gap ends the chain: with notes selected on staves 1, 2 and 4, only 1 and 2 are linked.
        if (!notesOn(notes, grid.GetStaff(s)))
            break;
        notes.Sort();
        const auto* head = static_cast<const CNoteChunk*>(notes.GetFirstChunk());
        CVerticalEventChunk* event = head->GetStem() ? head->GetStem()->GetVerticalEvent() : nullptr;
        // Only the notes on the earliest note's event stay, so the pitch range below covers that
        // one chord and not the staff's whole selection.
        if (!event || notes.FilterByVerticalEvent(event) == 0)
            break;
        // A chord of a lower staff joins the chain in the same bar, the two chords brought to one place.
        CVerticalEventChunk* above = previous ? previous->GetVerticalEvent() : nullptr;
        // AlignWith takes the transaction and comes last, so it runs only once both chords are
        // known to lie in the same system. The first chord has none above it and skips the test.
        if (above && (!above->GetMeasure() || !event->GetMeasure() ||
                      above->GetMeasure()->GetSystem() != event->GetMeasure()->GetSystem() ||
                      !above->AlignWith(transaction, *event)))
            break;
        CArpeggioChunk* arpeggio = CArpeggioChunk::Create(transaction, event, arrow);
        if (!arpeggio)
            break;
        std::int32_t lowest = 0, highest = 0;
        notes.GetPitchRange(lowest, highest);
        // The highest pitch goes first here, the reverse of the order in GetPitchRange.
        arpeggio->ChangePitches(transaction, highest, lowest);
        // The link runs from the upper staff's arpeggio to this one, which then becomes the upper
        // one for the next staff.
        if (previous)
            previous->ConnectTo(transaction, arpeggio);
        previous = arpeggio;
    }
    return true;
}

} // namespace vl::edit
