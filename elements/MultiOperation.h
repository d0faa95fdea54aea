#pragma once
// CMultiOperation: one undo step made of several operations, run in order. A run either completes or
// takes back what it did, so an undo or redo never leaves half a step applied.

#include "elements/Operation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CMultiOperation : public COperation
{
public:
    explicit CMultiOperation(UINT nameId);
    explicit CMultiOperation(const CString& name);

    // Appends the operation, or lets an earlier child absorb it when the later change continues it.
    void Add(COperation* operation);
    // Runs every child; when one fails, the ones already run are taken back and the result is false.
    bool Execute() override;
    // The children's inverses in reverse order, named "<name> - inverted".
    COperation* CreateInverse() const override;

    int GetCount() const { return static_cast<int>(m_children.size()); }

private:
    // The latest child of the key (index + 1), 0 for a key not seen yet, which the caller then sets.
    std::size_t& LatestOfKey(std::uint64_t key);

    std::vector<std::unique_ptr<COperation>> m_children;
    // The children that may absorb a later operation, latest first, as a chain per merge key: the latest
    // child of each key, and for each child the next older child of its key (index + 1; 0 ends a chain).
    // The latest ones sit in an open-addressed table, at most half full, {key, index + 1} a slot, 0 free:
    // a transposition adds one key for every head it moves.
    std::vector<std::pair<std::uint64_t, std::size_t>> m_latestOfKey;
    std::size_t m_keyCount = 0;
    std::vector<std::size_t> m_olderOfKey;
};
