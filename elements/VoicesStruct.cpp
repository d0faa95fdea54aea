/*
 * Takes snapshots of up to four voices of a vertical event and puts a number on how badly one
 * snapshot continues another. A snapshot is read from the event's elements or copied in another
 * order from an existing snapshot, and it keeps plain pointers to elements it does not own. The
 * reference side comes from the next or the previous event; only the previous one is ranked, and
 * those ranks weigh in the cost. The default order is worked out separately and enters the cost as
 * a tie-breaker.
 */
#include "elements/VoicesStruct.h"

#include "elements/DurationChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdlib>

using vl::makeTag;

namespace {

constexpr std::int64_t kMissingCost = 10000000;
constexpr std::int64_t kGapCap = 999;

CVoiceEntry makeEntry(CDurationChunk* element, const CVerticalEventChunk& event)
{
    CVoiceEntry entry;
    entry.upper = element->GetTopPosition();
    entry.lower = element->GetBottomPosition();
    entry.start = element->GetTime();
    // The sum is made in 64 bits and capped, so a very long element cannot wrap to a negative end
    // time.
    entry.end = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t(entry.start) + element->GetLength(true), INT32_MAX));
    if (element->GetTag() == makeTag("stem") && element->GetDurationCode() > 2 && !event.GetGrace())
        entry.direction = element->IsStemDown() ? -1 : 1;
    entry.element = element;
    return entry;
}

bool isBound(const CDurationChunk* element)
{
    return element->GetPermanentVoice() != -1;
}

} // namespace

void CVoicesStruct::Build(CVerticalEventChunk* event, const Order* order)
{
    // Cleared before the null check, so a null event leaves an empty snapshot and not the previous
    // contents.
    m_entries = {};
    m_event = event;
    m_permutation = order ? *order : kIdentity;
    if (!event)
        return;
    for (size_t i = 0; i < kSlots; ++i)
        if (CDurationChunk* element = event->GetVoiceElement(m_permutation[i]))
            m_entries[i] = makeEntry(element, *event);
}

// Looks up each slot number in the base's permutation: with a base of {2, 0, 1, 3}, order[0] = 0
// takes base entry 1. Ranks are copied too. The base must be another object, since entries are
// overwritten while it is read.
void CVoicesStruct::BuildPermuted(const CVoicesStruct& base, const Order& order)
{
    m_event = base.m_event;
    m_permutation = order;
    for (size_t i = 0; i < kSlots; ++i) {
        const auto from = std::find(base.m_permutation.begin(), base.m_permutation.end(), order[i]);
        m_entries[i] = from != base.m_permutation.end()
                           ? base.m_entries[size_t(from - base.m_permutation.begin())]
                           : std::nullopt;
    }
}

void CVoicesStruct::Rank(int shift)
{
    std::array<std::int32_t, kSlots> ends{};
    for (size_t i = 0; i < kSlots; ++i)
        ends[i] = m_entries[i] ? m_entries[i]->end : -1;
    std::sort(ends.begin(), ends.end());
    for (auto& entry : m_entries)
        if (entry) {
            // Equal ends share the first position, and empty slots sort first as -1. Ends {-1, -1,
            // 480, 960} with shift 1 give ranks 1 and 2.
            const auto first = std::find(ends.begin(), ends.end(), entry->end) - ends.begin();
            entry->rank = std::max(static_cast<std::int32_t>(first) - shift, 0);
        }
}

void CVoicesStruct::BuildFromNext(CVerticalEventChunk* event)
{
    Build(event ? event->GetNextVe(false, false) : nullptr, nullptr);
}

void CVoicesStruct::BuildFromPrevious(CVerticalEventChunk* event)
{
    CVerticalEventChunk* previous = event ? event->GetPrevVe(true, true) : nullptr;
    Build(previous, nullptr);
    if (!previous)
        return;
    // An empty slot takes the element of an earlier event that still sounds when the previous one starts.
    const std::int64_t t = previous->GetTime();
    // Walks backwards and fills only empty slots, so the nearest earlier event wins. An element
    // ending exactly at t no longer counts.
    for (const CVerticalEventChunk* earlier = previous->GetPrevVe(true, true); earlier;
         earlier = earlier->GetPrevVe(true, true))
        for (size_t slot = 0; slot < kSlots; ++slot) {
            CDurationChunk* element = earlier->GetVoiceElement(static_cast<int>(slot));
            if (!m_entries[slot] && element && std::int64_t(element->GetTime()) + element->GetLength(false) > t)
                m_entries[slot] = makeEntry(element, *earlier);
        }
    Rank(event->CountVoices(false) - 1);
}

bool CVoicesStruct::SameElements(const CVoicesStruct& other) const
{
    for (size_t i = 0; i < kSlots; ++i) {
        const std::optional<CVoiceEntry>& mine = m_entries[i];
        const std::optional<CVoiceEntry>& theirs = other.m_entries[i];
        if (mine.has_value() != theirs.has_value() || (mine && mine->element != theirs->element))
            return false;
    }
    return true;
}

// Lower is better. A stem reversal adds 20000, each reference rank 100000, and a distance at most
// 9990, so each outweighs the next smaller one. Directions 1 and -1, rank 2 and gap 3 give ((2 +
// 20) * 1000 + 9) * 10 = 220090. An unranked reference has rank -1, so the total can be negative.
std::int64_t CVoicesStruct::Cost(const CVoicesStruct& reference, const CVoicesStruct& candidate,
                                 const Order& defaults)
{
    std::int64_t cost = 0;
    for (size_t i = 0; i < kSlots; ++i) {
        const CVoiceEntry* r = reference.GetEntry(int(i));
        const CVoiceEntry* k = candidate.GetEntry(int(i));
        if (r && k) {
            // How far apart the two voices lie on the staff, when they do not overlap.
            std::int64_t gap = 0;
            if (r->upper < k->lower)
                gap = std::int64_t(k->lower) - r->upper;
            else if (r->lower > k->upper)
                gap = std::int64_t(r->lower) - k->upper;
            gap = std::min(gap * gap, kGapCap);
            cost += ((std::abs(std::int64_t(r->direction) - k->direction) + 10 * std::int64_t(r->rank)) * 1000 + gap) *
                    10;
        } else {
            // Also added when both slots are empty; it exceeds what four matched pairs can cost
            // together.
            cost += kMissingCost;
        }
        // At most 4 in total, below the step of 10 in the other terms, so it only decides between
        // otherwise equal candidates.
        if (k && candidate.m_permutation[i] != defaults[i])
            cost += 1;
    }
    return cost;
}

CVoicesStruct::Order CVoicesStruct::DefaultPermutation(CVerticalEventChunk* event)
{
    CVoicesStruct voices;
    voices.Build(event, nullptr);
    Order order = kIdentity;
    std::array<size_t, kSlots> free{};
    size_t n = 0;
    for (size_t slot = 0; slot < kSlots; ++slot)
        if (!voices.m_entries[slot] || !isBound(voices.m_entries[slot]->element))
            free[n++] = slot;
    // Free voices from the highest to the lowest, an up stem first at equal height, empty slots last.
    for (size_t i = 1; i < n; ++i)
        for (size_t j = n - 1; j >= i; --j) {
            // Here "lower" means later in the free list, not lower on the staff. With free slots 0
            // and 2 at heights 3 and 7, the swap gives {2, 1, 0, 3}; entries and order must move
            // together for later comparisons to hold.
            auto& lower = voices.m_entries[free[j]];
            auto& upper = voices.m_entries[free[j - 1]];
            if (lower && (!upper || lower->upper > upper->upper ||
                          (lower->upper == upper->upper && lower->direction == 1 && upper->direction != 1))) {
                std::swap(lower, upper);
                std::swap(order[free[j]], order[free[j - 1]]);
            }
        }
    return order;
}
