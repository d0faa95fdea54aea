#include "elements/VoiceLayoutCandidates.h"

#include "elements/DurationChunk.h"
#include "elements/VerticalEventChunk.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The orders of four slots.
constexpr std::size_t kVoiceLayoutOrders = 24;

// The first stem of the element's two-note tremolo, or null outside one.
const CDurationChunk* tremoloStart(const CDurationChunk* element)
{
    const CDurationChunk* partner = element->IsInTwoNoteTremolo() ? element->GetTremoloPartner() : nullptr;
    if (!partner)
        return nullptr;
    return partner->GetTime() < element->GetTime() ? partner : element;
}

// Whether the element may sit in the slot: not against its own binding, nor away from the voice of the
// tremolo or tie chain that it continues.
bool fitsSlot(const CDurationChunk* element, int slot)
{
    if (element->GetPermanentVoice() != -1 && element->GetPermanentVoice() != slot)
        return false;
    if (const CDurationChunk* first = tremoloStart(element); first && first != element && first->GetVoiceSlot() != slot)
        return false;
    if (const CDurationChunk* from = element->GetTiedStem(0); from && from->GetTiedStem(1) && from->GetVoiceSlot() != slot)
        return false;
    return true;
}

// Whether every element of the candidate may sit where the candidate puts it.
bool fitsSlots(const CVoicesStruct& candidate)
{
    for (int i = 0; i < CVoicesStruct::kSlots; ++i)
        if (const CVoiceEntry* entry = candidate.GetEntry(i); entry && !fitsSlot(entry->element, i))
            return false;
    return true;
}

// Orders that differ only in where they send the empty slots make the same candidate. The first of them in
// lexicographic order, the one that keeps the empty slots rising, stands for them all.
bool firstOfItsCandidate(const CVoicesStruct& base, const CVoicesStruct::Order& order)
{
    int lastEmpty = -1;
    for (const int from : order) {
        if (base.GetEntry(from))
            continue;
        if (from < lastEmpty)
            return false;
        lastEmpty = from;
    }
    return true;
}

} // namespace

void CVoiceLayoutCandidates::AddCandidate(const CVoicesStruct& base, const Order& order)
{
    auto candidate = std::make_unique<CVoicesStruct>();
    candidate->BuildPermuted(base, order);
    const bool valid = std::none_of(m_valid.begin(), m_valid.end(),
                                    [&](const auto& filed) { return filed->SameElements(*candidate); }) &&
                       fitsSlots(*candidate);
    (valid ? m_valid : m_setAside).push_back(std::move(candidate));
}

void CVoiceLayoutCandidates::AddAllPermutations(const CVoicesStruct& base)
{
    Order order = CVoicesStruct::kIdentity;
    m_valid.reserve(m_valid.size() + kVoiceLayoutOrders);
    m_setAside.reserve(m_setAside.size() + kVoiceLayoutOrders);
    do
        AddCandidate(base, order);
    while (std::next_permutation(order.begin(), order.end()));
}

int CVoiceLayoutCandidates::ChooseVoiceOrder(CVerticalEventChunk* event, Order& order)
{
    const Order defaults = CVoicesStruct::DefaultPermutation(event);
    order = defaults;
    CVoicesStruct reference;
    if (!event)
        return 1;
    if (event->GetGrace()) {
        if (!event->GetNextVe(false, false))
            return 1;
        reference.BuildFromNext(event);
    } else {
        if (!event->GetPrevVe(true, true))
            return 1;
        reference.BuildFromPrevious(event);
    }
    CVoicesStruct base;
    base.Build(event, nullptr);
    // The orders are weighed as they are made, in place: filing each on the heap was most of the voice
    // rebuild that every note of an import runs. The valid ones are those AddCandidate files: the first
    // order of each candidate (a later one is its duplicate) that keeps every element where it may sit.
    CVoicesStruct candidate;
    std::int64_t best = INT64_MAX;
    Order permutation = CVoicesStruct::kIdentity;
    do {
        if (!firstOfItsCandidate(base, permutation))
            continue;
        candidate.BuildPermuted(base, permutation);
        if (!fitsSlots(candidate))
            continue;
        const std::int64_t cost = CVoicesStruct::Cost(reference, candidate, defaults);
        if (cost < best) {
            best = cost;
            order = permutation;
        }
    } while (std::next_permutation(permutation.begin(), permutation.end()));
    return 1;
}

void CVoiceLayoutCandidates::Release()
{
    m_valid.clear();
    m_valid.shrink_to_fit();
    m_setAside.clear();
    m_setAside.shrink_to_fit();
}
