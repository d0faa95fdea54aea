#pragma once
// The undoable values of a measure: a layout parameter, whether it is hidden, whether it repeats the
// last measure, and where it was found on its scanned page.

#include "elements/ScoreValueOperation.h"
#include "score/RecogRect.h"

#include <cstdint>

class COpMeasureParam
    : public CScoreValueOperation<COpMeasureParam, CMeasure, CScoreAtomOperation::kMeasureLevel, std::int32_t>
{
public:
    COpMeasureParam(CMeasure* measure, int index, std::int32_t value);
    static bool Apply(CMeasure* measure, int index, std::int32_t value);

private:
    friend Base;
    COpMeasureParam() = default;
};

// The shown flag is the negation of the hidden value.
class COpHideMeasure
    : public CScoreValueOperation<COpHideMeasure, CMeasure, CScoreAtomOperation::kMeasureLevel, bool>
{
public:
    COpHideMeasure(CMeasure* measure, bool hidden);
    static bool Apply(CMeasure* measure, int, bool hidden);

private:
    friend Base;
    COpHideMeasure() = default;
};

class COpMeasureMakeRepeatLast
    : public CScoreValueOperation<COpMeasureMakeRepeatLast, CMeasure, CScoreAtomOperation::kMeasureLevel, bool>
{
public:
    COpMeasureMakeRepeatLast(CMeasure* measure, bool repeat);
    static bool Apply(CMeasure* measure, int, bool repeat);

private:
    friend Base;
    COpMeasureMakeRepeatLast() = default;
};

class COpMeasureRecogRect
    : public CScoreValueOperation<COpMeasureRecogRect, CMeasure, CScoreAtomOperation::kMeasureLevel, CRecogRect>
{
public:
    COpMeasureRecogRect(CMeasure* measure, const CRecogRect& area);
    static bool Apply(CMeasure* measure, int, const CRecogRect& area);

private:
    friend Base;
    COpMeasureRecogRect() = default;
};
