#pragma once
// COpStemHeight: sets a stem's length (its sign is the direction) and places the heads again. A drag's
// successive lengths merge into one change.

#include "elements/ChordOperation.h"

#include <cstdint>

class CStemChunk;

class COpStemHeight : public vl::ChordOperation
{
public:
    COpStemHeight(CStemChunk* stem, std::int32_t length);

    bool Execute() override;
    COperation* CreateInverse() const override;
    bool CanMerge(const COperation& other) const override;
    void Merge(COperation* other) override;

    static bool Apply(CStemChunk* stem, std::int32_t length);

private:
    COpStemHeight() = default;

    std::int32_t m_length = 0;
    std::int32_t m_oldLength = 0;
};
