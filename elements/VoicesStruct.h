#pragma once
// CVoicesStruct: a snapshot of the voices of one vertical event, taken in some order of its four slots,
// that the voice rebuild compares with the voices of the neighbouring event. CVoiceEntry is one occupied
// slot of it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class CDurationChunk;
class CVerticalEventChunk;

struct CVoiceEntry
{
    // Extents in staff steps (a rest has one position), times in score units.
    std::int32_t upper = 0;
    std::int32_t lower = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    // Order among the entries by end time, -1 until ranked.
    std::int32_t rank = -1;
    // +1 stem up, -1 stem down, 0 for rests, tablature, whole notes and longer, and grace events.
    std::int32_t direction = 0;
    CDurationChunk* element = nullptr;
};

class CVoicesStruct
{
public:
    static constexpr int kSlots = 4;
    using Order = std::array<int, kSlots>;
    static constexpr Order kIdentity = {0, 1, 2, 3};

    CVoicesStruct() = default;
    CVoicesStruct(const CVoicesStruct&) = delete;
    CVoicesStruct& operator=(const CVoicesStruct&) = delete;
    virtual ~CVoicesStruct() = default;

    // Entry i from slot order[i] of the event (the identity for null); empty slots give no entry.
    void Build(CVerticalEventChunk* event, const Order* order);
    // What Build(base's event, &order) gives, taken from the base's entries instead of the elements.
    void BuildPermuted(const CVoicesStruct& base, const Order& order);
    // Ranks the entries by end time, less the shift (never below 0).
    void Rank(int shift);
    // The next vertical event of the staff in slot order, unranked; empty when there is none.
    void BuildFromNext(CVerticalEventChunk* event);
    // The previous main event of the measure, its empty slots filled by earlier events' elements that
    // still sound then, ranked with the event's occupied slot count less one.
    void BuildFromPrevious(CVerticalEventChunk* event);
    bool SameElements(const CVoicesStruct& other) const;
    // The mismatch of a candidate against a reference; the default order breaks ties.
    static std::int64_t Cost(const CVoicesStruct& reference, const CVoicesStruct& candidate, const Order& defaults);
    // Bound slots keep their number, the free ones go from the highest voice to the lowest.
    static Order DefaultPermutation(CVerticalEventChunk* event);

    const CVoiceEntry* GetEntry(int index) const
    {
        if (index < 0 || index >= kSlots || !m_entries[static_cast<std::size_t>(index)])
            return nullptr;
        return &*m_entries[static_cast<std::size_t>(index)];
    }
    const Order& GetPermutation() const { return m_permutation; }
    CVerticalEventChunk* GetEvent() const { return m_event; }

private:
    std::array<std::optional<CVoiceEntry>, kSlots> m_entries;
    Order m_permutation = kIdentity;
    CVerticalEventChunk* m_event = nullptr;
};
