#pragma once
// COpSystemSetMultiRest: how many bars a column stands for as a multi-measure rest.

#include "elements/ScoreValueOperation.h"

#include <cstdint>

class COpSystemSetMultiRest : public CScoreValueOperation<COpSystemSetMultiRest, CSystem,
                                                          CScoreAtomOperation::kSystemLevel, std::uint32_t>
{
public:
    COpSystemSetMultiRest(CSystem* system, std::uint32_t count);
    static bool Apply(CSystem* system, int, std::uint32_t count);

private:
    friend Base;
    COpSystemSetMultiRest() = default;
};
