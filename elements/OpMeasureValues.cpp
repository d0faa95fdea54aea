/*
 * Four value operations on a measure, built alike: the constructor passes the base the new value
 * and the one now in force, and Apply writes a value through the measure's setter.
 */
#include "elements/OpMeasureValues.h"

#include "score/Measure.h"

// The old value is read at the same index that Apply writes.
COpMeasureParam::COpMeasureParam(CMeasure* measure, int index, std::int32_t value)
    : Base(index, value, measure->GetParam(index))
{
    SetTargetFromMeasure(measure);
}

bool COpMeasureParam::Apply(CMeasure* measure, int index, std::int32_t value)
{
    measure->SetParam(index, value);
    return true;
}

// The current value is negated too, so old and new both mean hidden: true ends in SetShown(false).
COpHideMeasure::COpHideMeasure(CMeasure* measure, bool hidden) : Base(0, hidden, !measure->IsShown())
{
    SetTargetFromMeasure(measure);
}

bool COpHideMeasure::Apply(CMeasure* measure, int, bool hidden)
{
    measure->SetShown(!hidden);
    return true;
}

COpMeasureMakeRepeatLast::COpMeasureMakeRepeatLast(CMeasure* measure, bool repeat)
    : Base(0, repeat, measure->IsRepeatLast() != 0)
{
    SetTargetFromMeasure(measure);
}

bool COpMeasureMakeRepeatLast::Apply(CMeasure* measure, int, bool repeat)
{
    measure->SetRepeatLast(repeat);
    return true;
}

COpMeasureRecogRect::COpMeasureRecogRect(CMeasure* measure, const CRecogRect& area)
    : Base(0, area, measure->GetRecogRect())
{
    SetTargetFromMeasure(measure);
}

bool COpMeasureRecogRect::Apply(CMeasure* measure, int, const CRecogRect& area)
{
    measure->SetRecogRect(area);
    return true;
}
