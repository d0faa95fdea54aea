#pragma once
// COpNoteParam: sets one parameter of a note head (accidental, position with or without its ties,
// velocity, head type). Successive changes of one parameter of one head merge into one. A transposition
// records one for every head it moves, so they come from a pool of their own.

#include "elements/ChordOperation.h"
#include "platform/core/BlockPool.h"

#include <cstdint>

class COpNoteParam final : public vl::ChordOperation, public vl::PoolAllocated<COpNoteParam>
{
public:
    COpNoteParam(CNoteBaseChunk* head, int index, std::int32_t value);

    bool Execute() override;
    COperation* CreateInverse() const override;
    bool CanMerge(const COperation& other) const override;
    void Merge(COperation* other) override;

    static bool Apply(CNoteBaseChunk* head, int index, std::int32_t value);

private:
    COpNoteParam() = default;

    int m_index = 0;
    std::int32_t m_value = 0;
    std::int32_t m_oldValue = 0;
};
