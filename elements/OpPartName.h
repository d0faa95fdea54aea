/*
 * Ties a part's name to the shared value operation, adding only construction and the Apply that
 * writes it.
 */
#pragma once
// COpPartName: the name of a part.

#include "elements/ScoreValueOperation.h"
#include "platform/core/String.h"

class COpPartName : public CScoreValueOperation<COpPartName, CPart, CScoreAtomOperation::kPartLevel, CString>
{
public:
    COpPartName(CPart* part, const CString& name);
    static bool Apply(CPart* part, int, const CString& name);

private:
    // Gives the base access to the private default constructor.
    friend Base;
    COpPartName() = default;
};
