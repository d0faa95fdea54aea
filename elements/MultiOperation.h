#pragma once
// CMultiOperation: one undo step made of several operations, run in order. A run either completes or
// takes back what it did, so an undo or redo never leaves half a step applied.

#include "elements/Operation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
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
    std::vector<std::unique_ptr<COperation>> m_children;
    // The children that may absorb a later operation, latest first, as a chain per merge key: the latest
    // child of each key, and for each child the next older child of its key (index + 1; 0 ends a chain).
    std::unordered_map<std::uint64_t, std::size_t> m_latestOfKey;
    std::vector<std::size_t> m_olderOfKey;
};
