#pragma once
// COpSystemResize: the nominal width of a column. Successive resizes of one column within an edit merge,
// so a drag of a column's edge is one undo step.

#include "elements/ScoreAtomOperation.h"

class COpSystemResize : public CScoreAtomOperation
{
public:
    static constexpr std::int32_t kMergeKind = 2;

    COpSystemResize(CSystem* system, LONG width);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // A later resize of the same column that starts where this one ends.
    bool CanMerge(const COperation& other) const override;
    void Merge(COperation* other) override;
    static bool Apply(CSystem* system, LONG width);

private:
    COpSystemResize() = default;

    LONG m_width = 0;
    LONG m_oldWidth = 0;
};
