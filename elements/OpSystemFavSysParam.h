#pragma once
// COpSystemFavSysParam: one parameter of a column (0 to 4 the layout words, 5 the playback-length flag).

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class COpSystemFavSysParam : public CScoreAtomOperation
{
public:
    COpSystemFavSysParam(CSystem* system, int index, std::int32_t value);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CSystem* system, int index, std::int32_t value);

private:
    COpSystemFavSysParam() = default;

    int m_index = 0;
    std::int32_t m_value = 0;
    std::int32_t m_oldValue = 0;
};
