#pragma once
// COpStaffIns and COpStaffDel: a row comes into or leaves a part's grid, each the other's inverse under
// the same ids. A removed row is destroyed at once; its records (spanner data, measures with their
// elements) are kept by the removal, so that its inverse brings the row back whole.

#include "elements/ScoreAtomOperation.h"
#include "score/StaffRecords.h"

#include <cstdint>

class COpStaffIns : public CScoreAtomOperation
{
public:
    COpStaffIns(CPart* part, int index, std::uint32_t staffId, std::int32_t ossiaKind);

    bool Execute() override;
    COperation* CreateInverse() const override;
    // False (nothing changed) when the part already holds a staff with the id.
    static bool Apply(CPart* part, int index, std::uint32_t staffId, std::int32_t ossiaKind);

private:
    COpStaffIns() = default;
    friend class COpStaffDel;

    int m_index = 0;
    std::uint32_t m_staffId = 0;
    std::int32_t m_ossiaKind = 0;
    CStaffRecords m_records; // empty: a new empty row
};

class COpStaffDel : public CScoreAtomOperation
{
public:
    explicit COpStaffDel(CStaff* staff);

    bool Execute() override;
    COperation* CreateInverse() const override;

private:
    COpStaffDel() = default;
    friend class COpStaffIns;

    int m_index = 0;
    std::int32_t m_ossiaKind = 0;
    CStaffRecords m_records;
};
