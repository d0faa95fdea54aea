/*
 * Holds one grouping word and one selection mark per staff, and lets vl::edit::setStaffGroup
 * change the chosen words in place through pointers into m_flags.
 */
#include "dialogs/BracketDlg.h"

#include "edit/StructureCommands.h"

#include <cstddef>
#include <utility>

// m_selected takes its size from m_flags, so m_flags must stay declared first.
CBracketDlg::CBracketDlg(std::vector<std::uint32_t> flags)
    : m_flags(std::move(flags)), m_selected(m_flags.size(), false)
{
}

void CBracketDlg::Select(int staff, bool selected)
{
    // An index outside the staves is ignored.
    if (staff >= 0 && static_cast<std::size_t>(staff) < m_selected.size())
        m_selected[static_cast<std::size_t>(staff)] = selected;
}

void CBracketDlg::SetGroup(std::uint32_t group, bool selectedOnly, bool set)
{
    std::vector<std::uint32_t*> concerned;
    for (std::size_t k = 0; k < m_flags.size(); ++k)
        if (!selectedOnly || m_selected[k])
            concerned.push_back(&m_flags[k]);
    vl::edit::setStaffGroup(concerned, group, set);
}
