#pragma once
// COpSystemSetMultiRest: how many bars a column stands for as a multi-measure rest.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class COpSystemSetMultiRest : public CScoreAtomOperation
{
public:
    COpSystemSetMultiRest(CSystem* system, std::uint32_t count);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpSystemSetMultiRest() = default;

    std::uint32_t m_count = 0;
    std::uint32_t m_oldCount = 0;
};
