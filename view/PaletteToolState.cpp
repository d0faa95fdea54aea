/*
 * Keeps one reading of the palette as a byte of flag bits per tool id, so that later questions are
 * answered from the copy and not from the live palette. read() polls the palette's id range and
 * hands the list to the constructor, which builds the table; questions about checked or enabled
 * tools come down to has(), which tests bits in it. Head type and beam are worked out by
 * PaletteToolArguments through a predicate over this table.
 */
#include "view/PaletteToolState.h"

#include "app/toolbars/Palette.h"

#include <algorithm>

namespace vl::view {

PaletteToolState::PaletteToolState(const std::vector<Tool>& tools, int active,
                                   const std::array<std::uint16_t, 5>& custom)
    : m_active(active), m_custom(custom)
{
    if (tools.empty())
        return;
    const auto [low, high] = std::minmax_element(tools.begin(), tools.end(),
                                                 [](const Tool& a, const Tool& b) { return a.id < b.id; });
    m_first = low->id;
    // The table runs from the lowest id to the highest, so ids 5 and 9 give five bytes; the gaps
    // stay 0, neither checked nor enabled.
    m_flags.assign(static_cast<size_t>(high->id - low->id + 1), 0);
    for (const Tool& tool : tools)
        m_flags[static_cast<size_t>(tool.id - m_first)] =
            static_cast<std::uint8_t>((tool.checked ? kChecked : 0) | (tool.enabled ? kEnabled : 0) |
                                      (tool.exclusive ? kExclusive : 0));
}

PaletteToolState PaletteToolState::read(CPalette& palette)
{
    std::vector<Tool> tools;
    tools.reserve(vl::palette::kToolCount);
    for (int id = vl::palette::kFirstTool; id <= vl::palette::kLastTool; ++id) {
        const BYTE state = palette.GetToolState(id);
        tools.push_back({id, (state & CPalette::kChecked) != 0, (state & CPalette::kEnabled) != 0,
                         (state & CPalette::kExclusive) != 0});
    }
    return PaletteToolState(tools, palette.GetActiveTool(), palette.CustomValues());
}

bool PaletteToolState::has(int id, std::uint8_t bits) const
{
    if (id < m_first || id - m_first >= static_cast<int>(m_flags.size()))
        return false;
    return (m_flags[static_cast<size_t>(id - m_first)] & bits) == bits;
}

bool PaletteToolState::anyCurrent(std::span<const int> ids) const
{
    return std::ranges::any_of(ids, [this](int id) { return isCurrent(id); });
}

int PaletteToolState::checkedOf(ToolFamily family) const
{
    const auto [first, last] = PaletteToolArguments::idsOf(family);
    return checkedIn(first, last);
}

int PaletteToolState::checkedIn(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (isChecked(id))
            return id;
    return 0;
}

int PaletteToolState::currentOf(ToolFamily family) const
{
    // Only the first checked tool counts: if it is disabled the answer is 0, even when a later one
    // of the family is checked and enabled.
    const int tool = checkedOf(family);
    return isCurrent(tool) ? tool : 0;
}

int PaletteToolState::headType() const
{
    // A notehead tool must be exclusive as well as checked to count here; beamTool() asks for
    // checked alone.
    return PaletteToolArguments::headType([this](int tool) { return has(tool, kChecked | kExclusive); });
}

vl::edit::BeamTool PaletteToolState::beamTool() const
{
    return PaletteToolArguments::beamTool([this](int tool) { return isChecked(tool); });
}

vl::edit::NoteEntry PaletteToolState::noteEntry(vl::edit::NoteValue value, vl::edit::StaffStep step, int dots,
                                                bool hidden) const
{
    return {.value = value,
            .step = step,
            .dots = dots,
            .hidden = hidden,
            .headType = headType(),
            .beam = beamTool()};
}

} // namespace vl::view
