#pragma once
// CStaffBracketList: a working copy of the grouping flags of all staves of a part, in staff order. It
// keeps brackets, braces and grand staves consistent when a staff is inserted or removed and writes the
// changed flags back as one undo step.

#include "platform/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

class CStaff;
class CSystemManager;
class CUndoTransaction;

class CStaffBracketList
{
public:
    static constexpr UINT kChangeBracketingText = 44106;

    // Copies every staff of the part's grid with its flags.
    explicit CStaffBracketList(const CSystemManager& grid);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    CStaff* GetStaff(int i) const { return m_entries[static_cast<size_t>(i)].first; }
    std::uint32_t GetFlags(int i) const { return m_entries[static_cast<size_t>(i)].second; }
    void SetFlags(int i, std::uint32_t flags) { m_entries[static_cast<size_t>(i)].second = flags; }
    CString GetName(int i) const;

    // Enters the staff with its present flags; with a neighbour the new entry joins or leaves each group
    // as its place next to the neighbour asks.
    void Insert(int index, CStaff* staff, const CStaff* neighbour);
    // Adds the missing begins-here and ends-here bits of every group.
    void Normalize();
    // Gives every staff whose flags changed its entry's flags, as one step "Change bracketing".
    void Apply(CUndoTransaction* transaction);

private:
    std::vector<std::pair<CStaff*, std::uint32_t>> m_entries;
};
