#pragma once
// CStaffRecords: a staff row kept as the records a save would write for it: the staff with its spanner
// data, then each of its measures with their elements and own key signatures. A row taken out of the grid
// this way comes back whole, under the same ids, when the edit that removed it is undone.

#include "platform/core/Types.h"

#include <vector>

class CStaff;
class CSystemManager;
class IScoreHost;

class CStaffRecords
{
public:
    // False (and nothing kept) when a record could not be written.
    bool Take(CStaff& staff);
    bool IsEmpty() const { return m_bytes.empty(); }

    // Rebuilds the row at the index of the grid: each measure goes back into the column of its slot. Null,
    // with the grid unchanged, when the records are refused or the grid already holds the staff's id.
    CStaff* Restore(CSystemManager& grid, int index, IScoreHost* document) const;

private:
    std::vector<BYTE> m_bytes;
};
