#pragma once
// COpHideChunk: shows or hides an element of a measure, found by id in its measure.

#include "elements/ScoreAtomOperation.h"

class CMeasureChunk;

class COpHideChunk : public CScoreAtomOperation
{
public:
    static constexpr UINT kChangeVisibilityText = 44115;

    COpHideChunk(CMeasureChunk* element, bool hidden);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpHideChunk(const COpHideChunk& other);

    BYTE m_hidden;
    BYTE m_oldHidden;
};
