#pragma once
// COpSystemFavSysParam: one parameter of a column (0 to 4 the layout words, 5 the playback-length flag).

#include "elements/ScoreValueOperation.h"

#include <cstdint>

class COpSystemFavSysParam
    : public CScoreValueOperation<COpSystemFavSysParam, CSystem, CScoreAtomOperation::kSystemLevel, std::int32_t>
{
public:
    COpSystemFavSysParam(CSystem* system, int index, std::int32_t value);
    static bool Apply(CSystem* system, int index, std::int32_t value);

private:
    friend Base;
    COpSystemFavSysParam() = default;
};
