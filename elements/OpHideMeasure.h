#pragma once
// COpHideMeasure: whether a measure is hidden (its shown flag is the negation).

#include "elements/ScoreAtomOperation.h"

class COpHideMeasure : public CScoreAtomOperation
{
public:
    COpHideMeasure(CMeasure* measure, bool hidden);

    bool Execute() override;
    COperation* CreateInverse() const override;
    static bool Apply(CMeasure* measure, bool hidden);

private:
    COpHideMeasure() = default;

    bool m_hidden = false;
    bool m_oldHidden = false;
};
