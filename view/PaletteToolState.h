#pragma once
// The palette's tools as one input event finds them: which tool is active, which are checked and enabled,
// and the custom values of the tools that take counts. A press reads the palette once into this record;
// the click's rules ask it rather than the palette, so every rule of one press sees the same tools.

#include "edit/NoteCommands.h"
#include "view/PaletteToolArguments.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CPalette;

namespace vl::view {

class PaletteToolState
{
public:
    struct Tool
    {
        int id = 0;
        bool checked = false, enabled = false, exclusive = false;
    };

    PaletteToolState() = default;
    /// From the tools given (ids not given are neither checked nor enabled), the active tool and the
    /// custom values.
    PaletteToolState(const std::vector<Tool>& tools, int active, const std::array<std::uint16_t, 5>& custom);
    /// What the palette shows now.
    static PaletteToolState read(CPalette& palette);

    int active() const { return m_active; }
    bool isChecked(int id) const { return has(id, kChecked); }
    /// Checked and enabled: the tool is in use.
    bool isCurrent(int id) const { return has(id, kChecked | kEnabled); }
    /// Whether any of the tools is in use.
    bool anyCurrent(std::span<const int> ids) const;
    /// The first checked tool of a family whose tools stand in one run; 0 when none is.
    int checkedOf(ToolFamily family) const;
    /// The first checked tool from `first` to `last`; 0 when none is.
    int checkedIn(int first, int last) const;
    /// The same, when that tool is also enabled.
    int currentOf(ToolFamily family) const;
    /// The head type the checked notehead tools set and the beam the checked beam tools set.
    int headType() const;
    vl::edit::BeamTool beamTool() const;
    /// A note click's entry with the look the notehead and beam tools give it.
    vl::edit::NoteEntry noteEntry(vl::edit::NoteValue value, vl::edit::StaffStep step, int dots,
                                  bool hidden) const;
    /// The custom values: 0 a multi-measure rest's count, 1 and 2 a custom meter's beats and unit.
    std::uint16_t custom(int index) const { return m_custom.at(static_cast<size_t>(index)); }

private:
    static constexpr std::uint8_t kChecked = 1, kEnabled = 2, kExclusive = 4;
    bool has(int id, std::uint8_t bits) const;

    int m_first = 0;
    std::vector<std::uint8_t> m_flags;
    int m_active = 0;
    std::array<std::uint16_t, 5> m_custom{};
};

} // namespace vl::view
