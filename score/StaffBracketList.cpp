/*
 * Keeps the brackets, braces and grand staves of a part whole while its rows change. The
 * constructor takes a snapshot of the staves and their grouping flags, Insert and Normalize edit
 * only that snapshot, and Apply writes the differences to the staves. Insert works from one
 * adjoining entry and may move a boundary bit from it to the new one, while Normalize looks at
 * both sides of an entry. The staves are held as plain pointers, so the list must not outlive
 * them.
 */
#include "score/StaffBracketList.h"

#include "elements/UndoTransaction.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

#include <algorithm>

namespace {

// One group's three bits: member, begins here, ends here.
struct Group
{
    std::uint32_t member, begins, ends;
    bool isBracket;
};
constexpr Group kGroups[] = {
    {CStaff::kBracket, CStaff::kBracketBegin, CStaff::kBracketEnd, true},
    {CStaff::kBrace, CStaff::kBraceBegin, CStaff::kBraceEnd, false},
    {CStaff::kGrand, CStaff::kGrandBegin, CStaff::kGrandEnd, false},
};

// The new entry's group next to `other`, the entry on the neighbour's side. `first` is the boundary
// bit that `other` holds when the group ends (after-rules) or begins (before-rules) there, `second` the
// opposite one.
void joinGroup(std::uint32_t& added, std::uint32_t& other, const Group& group, bool ossia, bool after)
{
    // Behind an entry its end counts, in front of it its beginning. A lone bracket of 7 (1 + 2 +
    // 4) followed by a new regular staff becomes 3, and the new staff gets 5.
    const std::uint32_t facing = after ? group.ends : group.begins;
    const std::uint32_t all = group.member | group.begins | group.ends;
    if (!(other & group.member)) {
        added &= ~all;
        return;
    }
    added &= ~(group.begins | group.ends);
    // An ossia staff takes no boundary over: inside a group it is a plain member, at the edge it
    // gets a bracket of its own but stays out of a brace or grand staff.
    if (ossia) {
        if (!(other & facing))
            added |= group.member;
        else if (group.isBracket)
            added |= all;
        else
            added &= ~group.member;
        return;
    }
    added |= group.member;
    if (other & facing) {
        other &= ~facing;
        added |= facing;
    }
}

} // namespace

CStaffBracketList::CStaffBracketList(const CSystemManager& grid)
{
    for (int i = 0; i < grid.GetStaffCount(); ++i)
        m_entries.emplace_back(grid.GetStaff(i), grid.GetStaff(i)->GetGroupingFlags());
}

CString CStaffBracketList::GetName(int i) const
{
    return GetStaff(i)->GetName();
}

void CStaffBracketList::Insert(int index, CStaff* staff, const CStaff* neighbour)
{
    index = std::clamp(index, 0, GetCount());
    m_entries.insert(m_entries.begin() + index, {staff, staff->GetGroupingFlags()});
    if (!neighbour)
        return;
    auto found =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e.first == neighbour; });
    if (found == m_entries.end())
        return;
    // The search ran after the insertion, so the found position already counts the new entry.
    const bool after = (found - m_entries.begin()) < index;
    const int otherIndex = after ? index - 1 : index + 1;
    if (otherIndex < 0 || otherIndex >= GetCount())
        return;
    std::uint32_t& added = m_entries[static_cast<size_t>(index)].second;
    std::uint32_t& other = m_entries[static_cast<size_t>(otherIndex)].second;
    for (const Group& group : kGroups)
        joinGroup(added, other, group, staff->GetOssiaKind() != 0, after);
}

void CStaffBracketList::Normalize()
{
    for (const Group& group : kGroups) {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            std::uint32_t& flags = m_entries[i].second;
            if (!(flags & group.member))
                continue;
            const std::uint32_t above = i > 0 ? m_entries[i - 1].second : 0;
            const std::uint32_t below = i + 1 < m_entries.size() ? m_entries[i + 1].second : 0;
            // Bits are only added. If a bracket of 3, 1, 5 loses its last staff, the entry with 1
            // becomes 5.
            if (!(above & group.member) || (above & group.ends))
                flags |= group.begins;
            if (!(below & group.member) || (below & group.begins))
                flags |= group.ends;
        }
    }
}

void CStaffBracketList::Apply(CUndoTransaction* transaction)
{
    if (transaction)
        transaction->Begin(kChangeBracketingText);
    for (const auto& [staff, flags] : m_entries)
        if (flags != staff->GetGroupingFlags())
            staff->ChangeBracketing(transaction, flags);
    // Pedals apply to their staff's group: their copies follow the new groups.
    if (!m_entries.empty())
        if (CSystemManager* grid = m_entries.front().first->GetSystemManager())
            grid->RefreshPedals();
    if (transaction)
        transaction->End();
}
