#pragma once
// COpMeasureCreate and COpMeasureDel: a measure comes into or leaves its cell of the grid, each the
// other's inverse under the same ids. A removed measure is destroyed at once with what it still holds;
// the operations recorded in front of the removal bring its contents back.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class COpMeasureCreate : public CScoreAtomOperation
{
public:
    COpMeasureCreate(CStaff* staff, CSystem* system, std::uint32_t measureId);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // False (nothing changed) when the cell already holds a measure or the grid one with the id.
    static bool Apply(CSystem* system, CStaff* staff, std::uint32_t measureId);

private:
    COpMeasureCreate() = default;
    friend class COpMeasureDel;

    std::uint32_t m_measureId = 0;
};

class COpMeasureDel : public CScoreAtomOperation
{
public:
    explicit COpMeasureDel(CMeasure* measure);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CMeasure* measure);

private:
    COpMeasureDel() = default;
    friend class COpMeasureCreate;
};
