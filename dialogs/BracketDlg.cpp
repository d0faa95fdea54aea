#include "dialogs/BracketDlg.h"

#include <cstddef>
#include <utility>

namespace {

// Bit multiples of a group's lowest bit: member, member and begins, member and ends, all three.
constexpr std::uint32_t kMember = 1, kBegins = 2, kEnds = 4;
constexpr std::uint32_t kBraceAndGrandBits = 0x70 | 0x700;

} // namespace

CBracketDlg::CBracketDlg(std::vector<std::uint32_t> flags)
    : m_flags(std::move(flags)), m_selected(m_flags.size(), false)
{
}

void CBracketDlg::Select(int staff, bool selected)
{
    if (staff >= 0 && static_cast<std::size_t>(staff) < m_selected.size())
        m_selected[static_cast<std::size_t>(staff)] = selected;
}

void CBracketDlg::SetGroup(std::uint32_t group, bool selectedOnly, bool set)
{
    std::vector<std::uint32_t*> concerned;
    for (std::size_t k = 0; k < m_flags.size(); ++k)
        if (!selectedOnly || m_selected[k])
            concerned.push_back(&m_flags[k]);
    if (group == 0) {
        for (std::uint32_t* flags : concerned)
            *flags &= ~kBraceAndGrandBits;
        return;
    }
    if (group != 1 && group != 16 && group != 256)
        return;
    const std::uint32_t all = group * (kMember | kBegins | kEnds);
    for (std::size_t k = 0; k < concerned.size(); ++k) {
        std::uint32_t bits = 0;
        if (set) {
            bits = group * kMember;
            if (k == 0)
                bits |= group * kBegins;
            if (k + 1 == concerned.size())
                bits |= group * kEnds;
        }
        *concerned[k] = (*concerned[k] & ~all) | bits;
    }
}
