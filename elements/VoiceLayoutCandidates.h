#pragma once
// CVoiceLayoutCandidates: the orders of a vertical event's four voice slots that one voice rebuild
// weighs, and the choice among them: the order that changes the voices least against the neighbouring
// event while keeping every element that is bound to its slot.

#include "elements/VoicesStruct.h"

#include <memory>
#include <vector>

class CVerticalEventChunk;

class CVoiceLayoutCandidates
{
public:
    using Order = CVoicesStruct::Order;

    CVoiceLayoutCandidates() = default;
    CVoiceLayoutCandidates(const CVoiceLayoutCandidates&) = delete;
    CVoiceLayoutCandidates& operator=(const CVoiceLayoutCandidates&) = delete;

    // The base's event in that order, filed as valid or set aside (a duplicate of a valid one, or an
    // order that moves an element away from the slot it is bound to).
    void AddCandidate(const CVoicesStruct& base, const Order& order);
    // All 24 orders in lexicographic order.
    void AddAllPermutations(const CVoicesStruct& base);
    // The order to apply to the event (the default one when it has no reference neighbour), chosen among
    // the valid ones of all 24 orders, each weighed as it is made and none filed; always 1.
    int ChooseVoiceOrder(CVerticalEventChunk* event, Order& order);
    void Release();

    const std::vector<std::unique_ptr<CVoicesStruct>>& GetValid() const { return m_valid; }
    const std::vector<std::unique_ptr<CVoicesStruct>>& GetSetAside() const { return m_setAside; }

private:
    std::vector<std::unique_ptr<CVoicesStruct>> m_valid;
    std::vector<std::unique_ptr<CVoicesStruct>> m_setAside;
};
