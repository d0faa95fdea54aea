/*
 * Filters an editing selection down to elements of chosen tags and orders them by place in the
 * score. Collect appends matches to one shared list, the filters shrink that list in place, and
 * Sort, the extents and the pitch range work on whatever is left. The staff filter, the sorts and
 * the extents reach an element's column through the virtual GetEventOf, so a new kind of manager
 * mainly has to supply its tags and that lookup.
 */
#include "score/ChunkListManager.h"

#include "elements/DurationChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <climits>

using vl::makeTag;

namespace {

CVerticalEventChunk* eventOfVoice(const CChunk* element)
{
    // A null element or one that is not a duration element gives null, which the callers read as
    // having no place.
    const auto* voice = dynamic_cast<const CDurationChunk*>(element);
    return voice ? voice->GetVerticalEvent() : nullptr;
}

// Score order of a column: its system's index, then its position; a column outside a measure sorts last.
std::uint64_t placeOf(const CVerticalEventChunk* event)
{
    return event ? event->GetOrderKey() : UINT64_MAX;
}

std::int32_t pitchWordOf(const CChunk* element)
{
    // The cast is unchecked, so this may be used only on a list collected by the \"note\" tag.
    return static_cast<std::int32_t>(static_cast<const CNoteChunk*>(element)->GetPosition());
}

} // namespace

int CChunkListManager::CollectTags(const std::list<CChunk*>& elements,
                                   std::initializer_list<std::uint32_t> tags)
{
    int appended = 0;
    // Null entries of the selection are skipped. Nothing is cleared first and duplicates are kept,
    // so a second call adds to the first one's result.
    for (CChunk* element : elements)
        if (element && std::find(tags.begin(), tags.end(), element->GetTag()) != tags.end()) {
            m_elements.push_back(element);
            ++appended;
        }
    return appended;
}

const CVerticalEventChunk* CChunkListManager::GetEventOf(const CChunk* element) const
{
    return eventOfVoice(element);
}

std::int32_t CChunkListManager::GetUpperExtent() const
{
    // Starting from 0 means the result is never negative: extents of 40 and 70 give 70, and -5
    // alone gives 0.
    std::int32_t upper = 0;
    for (const CChunk* element : m_elements)
        if (const CVerticalEventChunk* event = GetEventOf(element))
            upper = std::max(upper, event->GetUpperExtent());
    return upper;
}

std::int32_t CChunkListManager::GetLowerExtent() const
{
    std::int32_t lower = INT32_MAX;
    for (const CChunk* element : m_elements)
        if (const CVerticalEventChunk* event = GetEventOf(element))
            lower = std::min(lower, event->GetLowerExtent());
    return lower;
}

int CChunkListManager::KeepEventsOnStaff(const CStaff* staff)
{
    // An element without a column, or in a column without a measure, is dropped whatever the
    // staff, even when the staff passed is null.
    return KeepIf([this, staff](const CChunk* element) {
        const CVerticalEventChunk* event = GetEventOf(element);
        return event && event->GetMeasure() && event->GetMeasure()->GetStaff() == staff;
    });
}

void CChunkListManager::SortByPlace()
{
    // std::list::sort is stable, so voices of one column, whose keys are equal, stay in collection
    // order.
    m_elements.sort(
        [this](const CChunk* a, const CChunk* b) { return placeOf(GetEventOf(a)) < placeOf(GetEventOf(b)); });
}

int CDurationChunkListManager::Collect(const std::list<CChunk*>& elements)
{
    return CollectTags(elements, {makeTag("stem"), makeTag("rest"), makeTag("tstm")});
}

int CDurationChunkListManager::FilterByStaff(const CStaff* staff)
{
    return KeepEventsOnStaff(staff);
}

void CDurationChunkListManager::Sort()
{
    SortByPlace();
}

int CStemListManager::Collect(const std::list<CChunk*>& elements)
{
    // Tablature stems are left out here, unlike in the base class, whose staff filter and sort are
    // used unchanged.
    return CollectTags(elements, {makeTag("stem")});
}

int CNoteChunkListManager::Collect(const std::list<CChunk*>& elements)
{
    return CollectTags(elements, {makeTag("note")});
}

int CNoteChunkListManager::FilterByStaff(const CStaff* staff)
{
    return KeepEventsOnStaff(staff);
}

int CNoteChunkListManager::FilterByVerticalEvent(const CVerticalEventChunk* event)
{
    // A null event keeps nothing; without that test it would match the heads that have no stem.
    return KeepIf([this, event](const CChunk* element) { return event && GetEventOf(element) == event; });
}

void CNoteChunkListManager::Sort()
{
    m_elements.sort([this](const CChunk* a, const CChunk* b) {
        const std::uint64_t placeA = placeOf(GetEventOf(a));
        const std::uint64_t placeB = placeOf(GetEventOf(b));
        // Place decides first and the pitch word only within a column: words 39 and 35 in one
        // column come out as 35, 39, and both precede any head of a later column.
        return placeA != placeB ? placeA < placeB : pitchWordOf(a) < pitchWordOf(b);
    });
}

void CNoteChunkListManager::GetPitchRange(std::int32_t& lowest, std::int32_t& highest) const
{
    // The bounds start crossed, so the first head sets both: a single word of 35 gives 35 and 35.
    // An empty list leaves lowest above highest, which callers can test for.
    lowest = INT32_MAX;
    highest = 0;
    for (const CChunk* element : m_elements) {
        lowest = std::min(lowest, pitchWordOf(element));
        highest = std::max(highest, pitchWordOf(element));
    }
}

const CVerticalEventChunk* CNoteChunkListManager::GetEventOf(const CChunk* element) const
{
    const auto* note = dynamic_cast<const CNoteChunk*>(element);
    // A head has no column of its own and takes its stem's; a head without a stem gives null and
    // so sorts last and fails the staff filter.
    return note && note->GetStem() ? note->GetStem()->GetVerticalEvent() : nullptr;
}

int CVeListManager::Collect(const std::list<CChunk*>& elements)
{
    return CollectTags(elements, {makeTag("vert")});
}

int CVeListManager::FilterByStaff(const CStaff* staff)
{
    return KeepEventsOnStaff(staff);
}

void CVeListManager::Sort()
{
    SortByPlace();
}

const CVerticalEventChunk* CVeListManager::GetEventOf(const CChunk* element) const
{
    // The element is itself the column. The unchecked cast relies on Collect having admitted the
    // \"vert\" tag alone.
    return static_cast<const CVerticalEventChunk*>(element);
}
