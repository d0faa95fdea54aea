#pragma once
// COpSystemIns and COpSystemDel: a measure column comes into or leaves a part's grid. Each is the other's
// inverse under the same ids, so that undo and redo bring a column back under its old id with the barline
// it shares with its neighbour. A removed column is destroyed at once; the measure operations recorded in
// front of the removal bring its measures back.

#include "elements/ScoreAtomOperation.h"

#include <cstdint>

class COpSystemIns : public CScoreAtomOperation
{
public:
    // The new barline stands on the new column's left with side set, else on its right.
    COpSystemIns(CPart* part, std::uint32_t systemId, std::uint32_t barlineId, int index, bool side);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // False (nothing changed) when the part already holds a system with the id.
    static bool Apply(CPart* part, std::uint32_t systemId, std::uint32_t barlineId, int index, bool side);

private:
    COpSystemIns() = default;
    friend class COpSystemDel;

    std::uint32_t m_systemId = 0;
    std::uint32_t m_barlineId = 0;
    int m_index = 0;
    bool m_side = false;
};

class COpSystemDel : public CScoreAtomOperation
{
public:
    // With side set the column's start barline goes and its end barline stays; without, the reverse.
    COpSystemDel(CSystem* system, bool side);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // Takes the column out of its grid and destroys it with whatever it still holds.
    static bool Apply(CSystem* system, bool side);

private:
    COpSystemDel() = default;
    friend class COpSystemIns;

    std::uint32_t m_barlineId = 0;
    int m_index = 0;
    bool m_side = false;
};
