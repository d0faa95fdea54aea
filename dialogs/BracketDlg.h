#pragma once
// CBracketDlg: the staff bracket editor of a part. It edits a copy of the grouping words of the part's
// staves, all of them or those marked selected in its list; the caller applies the words that changed.
// The grouping rule is the edit layer's (vl::edit::setStaffGroup), which the menu's bracketing commands use
// directly.

#include <cstdint>
#include <vector>

class CBracketDlg
{
public:
    // One word per staff of the part, top to bottom; none selected.
    explicit CBracketDlg(std::vector<std::uint32_t> flags);

    // Group 0 clears the brace and grand-staff bits. Group 1, 16 or 256 (bracket, brace, grand staff): with
    // set, the staves concerned form one group of that kind, the first beginning and the last ending it;
    // without set, they leave it. Any other group changes nothing.
    void SetGroup(std::uint32_t group, bool selectedOnly, bool set);
    void Select(int staff, bool selected);

    const std::vector<std::uint32_t>& GetFlags() const { return m_flags; }

private:
    std::vector<std::uint32_t> m_flags;
    std::vector<bool> m_selected;
};
