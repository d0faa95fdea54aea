// Merging the selected columns of a measure into one and splitting a selected column into one column per
// selected voice, for the measure, its staff and the whole part, with the part's other selection edits
// (voice numbers, default voices, half beams, articulations); folding the columns that recognition found
// close together on the page.

#include "elements/ArticulationSet.h"
#include "elements/BeamChunkData.h"
#include "elements/DurationChunk.h"
#include "elements/LineChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool hasSelectedPart(const CVerticalEventChunk& event)
{
    return event.IsSelected() || event.IsVoiceSelected(0);
}

// A column left without voices goes (recorded).
void deleteWhenEmpty(CUndoTransaction* transaction, CVerticalEventChunk* event)
{
    if (event && !event->HasVoices())
        event->Delete(transaction, 0);
}

// The column edit on every measure of the staff, then the voices rebuilt from the first measure on.
void eachMeasureThenVoices(CStaff& staff, CUndoTransaction* transaction,
                           void (CMeasure::*edit)(CUndoTransaction*))
{
    for (int i = 0; i < staff.GetMeasureCount(); ++i)
        if (CMeasure* measure = staff.GetMeasureAt(i))
            (measure->*edit)(transaction);
    if (CMeasure* first = staff.GetMeasureAt(0))
        first->RebuildVerticalEvents(transaction, false, false);
}

// Program setting: the fraction of the average gap within which recognised columns fold.
constexpr unsigned kCloseColumnsSetting = 525;
constexpr int kMaxFoldedLines = 5;
// Stems answer this left edge when none of their heads was scanned.
constexpr std::uint32_t kNoImageLeft = 0x7FFFFFFF;

struct ImageSpan
{
    std::uint32_t left;
    std::uint32_t right;
};

// Where the column's voices stand on the scanned page; nothing when none of them was scanned.
std::optional<ImageSpan> imageSpanOf(const CVerticalEventChunk& event)
{
    std::optional<ImageSpan> span;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const CDurationChunk* element = event.GetVoiceElement(slot);
        if (!element)
            continue;
        // Stems answer from their scanned heads; rests and tablature stems carry their own area.
        const bool stem = element->GetTag() == vl::makeTag("stem");
        const std::uint32_t left = element->GetImageLeft();
        const std::uint32_t right = element->GetImageRight();
        if (stem ? left == kNoImageLeft : !element->GetRecogRect().HasPage())
            continue;
        if (!span)
            span = ImageSpan{left, right};
        span->left = std::min(span->left, left);
        span->right = std::max(span->right, right);
    }
    return span;
}

// The only element of a column of one voice, else none.
const CDurationChunk* loneElement(const CVerticalEventChunk& event)
{
    const CDurationChunk* lone = nullptr;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (const CDurationChunk* element = event.GetVoiceElement(slot)) {
            if (lone)
                return nullptr;
            lone = element;
        }
    return lone;
}

// Engravers set two voices a second apart with the lower voice's head to the right of the upper's (and
// past its dot): a stem down whose top head lies a step from the bottom head of a stem up just before it
// (below it, or above it where the voices cross), less than that head's width away, sounds with it.
bool isDisplacedSecond(const CVerticalEventChunk& left, const ImageSpan& leftSpan, const CVerticalEventChunk& right,
                       std::int64_t gap)
{
    const CDurationChunk* upper = loneElement(left);
    const CDurationChunk* lower = loneElement(right);
    const auto stem = vl::makeTag("stem");
    if (!upper || !lower || upper->GetTag() != stem || lower->GetTag() != stem ||
        upper->GetDurationCode() < 3 || lower->GetDurationCode() < 3 || upper->IsStemDown() || !lower->IsStemDown())
        return false;
    const auto step = [](std::int32_t position) { return std::int64_t(std::uint32_t(position) & vl::kStepMask); };
    return std::abs(step(upper->GetBottomPosition()) - step(lower->GetTopPosition())) == 1 &&
           gap < std::int64_t(leftSpan.right) - std::int64_t(leftSpan.left);
}

std::int32_t closeColumnThreshold(std::int32_t average)
{
    static constexpr double kFractions[] = {0.0, 1.0 / 8, 1.0 / 4, 1.0 / 2, 3.0 / 4};
    const int choice = vl::programSettingInt(kCloseColumnsSetting, 1);
    const double fraction =
        choice >= 0 && choice < static_cast<int>(std::size(kFractions)) ? kFractions[choice] : 1.0;
    return static_cast<std::int32_t>(average * fraction + 0.5);
}

// 0 for the upper of two voices, 1 for the lower, -1 when the element does not tell: a stem by its
// direction, a rest by its side of the middle line.
int voiceSide(const CMeasure& measure, const CDurationChunk& element)
{
    if (element.GetTag() == vl::makeTag("stem"))
        return element.GetDurationCode() < 3 ? -1 : element.IsStemDown() ? 1 : 0;
    if (element.GetTag() != vl::makeTag("rest"))
        return -1;
    const auto step = static_cast<std::int32_t>(static_cast<const CRestChunk&>(element).GetBasePitch() & 0xFFFF);
    const std::int32_t middle = measure.GetParam(5) + measure.GetParam(4) - 1;
    return step > middle ? 0 : step < middle ? 1 : -1;
}

struct SidedColumn
{
    std::array<CDurationChunk*, 2> elements;
    std::array<int, 2> sides;
};

// Every element of a known side takes that side's slot.
void placeBySide(const std::vector<SidedColumn>& columns, CUndoTransaction* transaction)
{
    for (const SidedColumn& column : columns)
        for (std::size_t i = 0; i < column.elements.size(); ++i) {
            CDurationChunk* element = column.elements[i];
            if (element && column.sides[i] >= 0 && element->GetVoiceSlot() != column.sides[i])
                element->ChangeVoice(transaction, column.sides[i]);
        }
}

// Whether the measure, read as one voice, runs past its length but fits once its elements take their
// sides' slots. Tried without a record and put back either way.
bool fitsOnlyAsTwoVoices(CMeasure& measure, const std::vector<SidedColumn>& columns)
{
    measure.ComputeEventTimes(true);
    const auto length = static_cast<std::int32_t>(measure.GetMeasureLength());
    if (measure.GetUsedLength() <= length)
        return false;
    std::vector<std::pair<CDurationChunk*, int>> slots;
    for (const SidedColumn& column : columns)
        for (CDurationChunk* element : column.elements)
            if (element)
                slots.emplace_back(element, element->GetVoiceSlot());
    placeBySide(columns, nullptr);
    const bool fits = measure.GetUsedLength() <= length;
    for (const auto& [element, slot] : slots)
        element->ChangeVoice(nullptr, slot);
    return fits;
}

// Two folded columns that each hold an element of the upper side beside one of the lower (a stem pointing
// up beside one pointing down or a rest below the middle line, a rest above it beside a downward stem)
// show a measure of two voices set apart as engravers set them: every column's upward stems and rests
// above the middle line then take the first slot, downward stems and rests below it the second, and an
// element of unknown side beside one of known side the other slot. Times follow each voice
// on its own, so a lower voice's note standing alone starts where the lower voice ends. A measure whose
// voices meet in fewer columns is set apart the same way when, read as one voice, it would not fit its
// time signature and set apart it does; without `byColumns` only such a measure is set apart.
void separateTwoVoices(CMeasure& measure, CUndoTransaction* transaction, bool byColumns)
{
    std::vector<SidedColumn> columns;
    int evidence = 0;
    for (CVerticalEventChunk* event : measure.GetVerticalEvents()) {
        if (event->GetGrace() || event->CountVoices(false) > 2)
            continue;
        SidedColumn column{{}, {-1, -1}};
        int count = 0;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (CDurationChunk* element = event->GetVoiceElement(slot)) {
                column.elements[std::size_t(count)] = element;
                column.sides[std::size_t(count++)] = voiceSide(measure, *element);
            }
        if (count == 2) {
            if (column.sides[0] >= 0 && column.sides[1] >= 0 && column.sides[0] != column.sides[1])
                ++evidence;
            // An element of unknown side beside one of known side is the other voice.
            if (column.sides[0] < 0 && column.sides[1] >= 0)
                column.sides[0] = 1 - column.sides[1];
            else if (column.sides[1] < 0 && column.sides[0] >= 0)
                column.sides[1] = 1 - column.sides[0];
            if (column.sides[0] == column.sides[1])
                continue;
        }
        columns.push_back(column);
    }
    // One such column may be a misread symbol beside a note of a single voice.
    if ((byColumns && evidence >= 2) || fitsOnlyAsTwoVoices(measure, columns))
        placeBySide(columns, transaction);
}

// A beam's stems are one voice. Where a beamed stem shares its column with an unbeamed note (a whole note
// of the other voice, or a longer note on its own stem) and the beam's other stems all hold another slot,
// the stem takes that slot and the other note its own: read the other way, the beam's first note would
// sound in the other voice and take the other note's length.
void keepBeamsInOneVoice(CMeasure& measure, CUndoTransaction* transaction)
{
    const auto stemTag = vl::makeTag("stem");
    for (CVerticalEventChunk* event : measure.GetVerticalEvents()) {
        if (event->GetGrace() || event->CountVoices(false) != 2)
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            CDurationChunk* element = event->GetVoiceElement(slot);
            const CBeamChunkData* beam = element ? element->GetBeam() : nullptr;
            if (!beam || element->GetTag() != stemTag)
                continue;
            int target = -1;
            for (const CDurationChunk* stem : beam->GetStems()) {
                if (stem == element)
                    continue;
                if (target >= 0 && stem->GetVoiceSlot() != target) {
                    target = -1;
                    break;
                }
                target = stem->GetVoiceSlot();
            }
            if (target < 0 || target == slot)
                continue;
            const CDurationChunk* holder = event->GetVoiceElement(target);
            if (holder && (holder->GetTag() != stemTag || holder->GetBeam()))
                continue;
            element->ChangeVoice(transaction, target);
            break;
        }
    }
}

} // namespace

std::int32_t CMeasure::GetAverageEventSpacing() const
{
    std::int64_t sum = 0;
    std::int64_t count = 0;
    std::optional<std::uint32_t> previous;
    for (const CVerticalEventChunk* event : GetVerticalEvents()) {
        if (event->GetGrace())
            continue;
        const std::optional<ImageSpan> span = imageSpanOf(*event);
        if (!span)
            continue;
        if (previous && span->left >= *previous) {
            sum += span->left - *previous;
            ++count;
        }
        previous = span->left;
    }
    return count == 0 ? GetParam(2) : static_cast<std::int32_t>(sum / count);
}

void CMeasure::SeparateOverlongVoices(CUndoTransaction* transaction)
{
    if (m_lineCount <= kMaxFoldedLines)
        separateTwoVoices(*this, transaction, false);
}

void CMeasure::MergeCloseVerticalEvents(CUndoTransaction* transaction)
{
    if (m_lineCount <= kMaxFoldedLines) {
        const std::int64_t threshold = closeColumnThreshold(GetAverageEventSpacing());
        CVerticalEventChunk* current = nullptr;
        std::optional<ImageSpan> currentSpan;
        std::int32_t nextVoice = 0;
        const auto choose = [&](CVerticalEventChunk* event, const std::optional<ImageSpan>& span) {
            current = event;
            currentSpan = span;
            nextVoice = 0;
        };
        for (CVerticalEventChunk* event : GetVerticalEvents()) {
            if (event->GetGrace() || !event->HasVoices())
                continue;
            const std::optional<ImageSpan> span = imageSpanOf(*event);
            // Columns with nothing scanned have no place on the page to compare.
            if (!current || !span || !currentSpan) {
                if (span)
                    choose(event, span);
                continue;
            }
            const std::int64_t gap = std::int64_t(span->left) - std::int64_t(currentSpan->right);
            if ((gap > threshold && !isDisplacedSecond(*current, *currentSpan, *event, gap)) ||
                !event->CanMergeWith(*current)) {
                choose(event, span);
                continue;
            }
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
                CDurationChunk* element = event->GetVoiceElement(slot);
                if (!element)
                    continue;
                element->ChangeVoiceNumber(transaction, ++nextVoice);
                element->ChangeVerticalEvent(transaction, current);
            }
            // Verse by verse, a syllable of the folded column fills an empty place of the kept one.
            for (int verse = 0; verse < event->GetLyricCount(); ++verse) {
                const CLyricEntry entry = event->GetLyric(verse);
                if (!entry.IsEmpty() && current->GetLyric(verse).IsEmpty())
                    current->SetLyricEntry(transaction, verse, entry);
            }
            currentSpan->left = std::min(currentSpan->left, span->left);
            currentSpan->right = std::max(currentSpan->right, span->right);
        }
        DeleteEmptyVerticalEvents(transaction);
        keepBeamsInOneVoice(*this, transaction);
        separateTwoVoices(*this, transaction, true);
    }
    CompactLyricLines(transaction);
    ComputeEventTimes();
}

int CMeasure::CountSelectedVerticalEvents() const
{
    int count = 0;
    for (const CVerticalEventChunk* event : GetVerticalEvents())
        count += hasSelectedPart(*event) ? 1 : 0;
    return count;
}

void CMeasure::MergeSelectedVerticalEvents(CUndoTransaction* transaction)
{
    std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        CVerticalEventChunk* event = events[i];
        if (!hasSelectedPart(*event))
            continue;
        // The column takes over its selected followers while it has room and they give it something.
        while (i + 1 < events.size() && event->CountVoices(false) < CVerticalEventChunk::kSlots &&
               hasSelectedPart(*events[i + 1])) {
            CVerticalEventChunk* next = events[i + 1];
            const int moved = next->MergeInto(transaction, event);
            if (next->HasVoices() && moved == 0)
                break;
            if (next->HasVoices())
                continue;
            deleteWhenEmpty(transaction, next);
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
}

void CMeasure::SplitSelectedVerticalEvents(CUndoTransaction* transaction)
{
    for (CVerticalEventChunk* event : GetVerticalEvents()) {
        if (!hasSelectedPart(*event) || event->CountVoices(false) < 2)
            continue;
        event->SplitVoices(transaction);
        deleteWhenEmpty(transaction, event);
    }
}

void CMeasure::SwapSelectedVoiceNumbers(CUndoTransaction* transaction)
{
    for (CVerticalEventChunk* event : GetVerticalEvents())
        if (hasSelectedPart(*event))
            event->SwapVoiceNumbers(transaction);
}

void CMeasure::SetDefaultVoices(CUndoTransaction* transaction)
{
    for (CVerticalEventChunk* event : GetVerticalEvents())
        event->SetDefaultVoices(transaction, true);
}

bool CMeasure::HoldsSelection() const
{
    if (IsSelected() || HasSelection(0))
        return true;
    const std::vector<CVerticalEventChunk*> events = GetVerticalEvents();
    return std::any_of(events.begin(), events.end(),
                       [](const CVerticalEventChunk* event) { return event->IsVoiceSelected(0); });
}

void CStaff::MergeSelectedVerticalEvents(CUndoTransaction* transaction)
{
    eachMeasureThenVoices(*this, transaction, &CMeasure::MergeSelectedVerticalEvents);
}

void CStaff::SplitSelectedVerticalEvents(CUndoTransaction* transaction)
{
    eachMeasureThenVoices(*this, transaction, &CMeasure::SplitSelectedVerticalEvents);
}

void CStaff::SwapSelectedVoiceNumbers(CUndoTransaction* transaction)
{
    eachMeasureThenVoices(*this, transaction, &CMeasure::SwapSelectedVoiceNumbers);
}

void CStaff::SetDefaultVoices(CUndoTransaction* transaction)
{
    eachMeasureThenVoices(*this, transaction, &CMeasure::SetDefaultVoices);
}

void CStaff::ToggleSelectedStemFlag(CUndoTransaction* transaction)
{
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (CMeasure* measure = GetMeasureAt(i))
            measure->ToggleSelectedStemFlag(transaction);
}

void CStaff::ChangeSelectedArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations)
{
    for (int i = 0; i < GetMeasureCount(); ++i)
        if (CMeasure* measure = GetMeasureAt(i))
            measure->ChangeSelectedArticulations(transaction, articulations);
}

void CPart::MergeOrSplitSelectedEvents(CUndoTransaction* transaction)
{
    CSystemManager& grid = GetSystemManager();
    int selected = 0;
    for (int y = 0; y < grid.GetSystemCount() && selected < 2; ++y)
        if (const CSystem* system = grid.GetSystem(y))
            for (int s = 0; s < grid.GetStaffCount(); ++s)
                if (const CMeasure* measure = system->GetMeasureAt(s))
                    selected += measure->CountSelectedVerticalEvents();
    if (selected == 1)
        SplitSelectedVerticalEvents(transaction);
    else if (selected > 1)
        MergeSelectedVerticalEvents(transaction);
}

void CPart::SplitSelectedVerticalEvents(CUndoTransaction* transaction)
{
    forEachStaff([&](CStaff& staff) { staff.SplitSelectedVerticalEvents(transaction); });
}

void CPart::MergeSelectedVerticalEvents(CUndoTransaction* transaction)
{
    forEachStaff([&](CStaff& staff) { staff.MergeSelectedVerticalEvents(transaction); });
}

void CPart::SwapSelectedVoiceNumbers(CUndoTransaction* transaction)
{
    forEachStaff([&](CStaff& staff) { staff.SwapSelectedVoiceNumbers(transaction); });
}

void CPart::ToggleSelectedStemFlag(CUndoTransaction* transaction)
{
    forEachStaff([&](CStaff& staff) { staff.ToggleSelectedStemFlag(transaction); });
}

void CPart::NudgeSelection(CUndoTransaction* transaction, int steps, int staves)
{
    forEachStaff([&](CStaff& staff) {
        for (int i = 0; i < staff.GetMeasureCount(); ++i)
            if (CMeasure* measure = staff.GetMeasureAt(i))
                measure->MoveSelectedVertically(transaction, steps, staves);
    });
}

void CPart::ChangeSelectedArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations)
{
    forEachStaff([&](CStaff& staff) { staff.ChangeSelectedArticulations(transaction, articulations); });
}

void CPart::ResetVoices(CUndoTransaction* transaction)
{
    forEachStaff([&](CStaff& staff) { staff.SetDefaultVoices(transaction); });
}

void CPart::BeamSelection(CUndoTransaction* transaction)
{
    forEachStaff([&](CStaff& staff) { staff.BeamSelection(transaction); });
}

bool CPart::ChangeSelectedStems(CUndoTransaction* transaction)
{
    bool changed = false;
    forEachStaff([&](CStaff& staff) { changed = staff.ChangeSelectedStems(transaction) || changed; });
    return changed;
}
