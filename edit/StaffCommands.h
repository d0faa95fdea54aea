#pragma once
// The command behind "Staff properties": line spacing, drum set, staff type and measures per line for a
// range of staves and systems, as one undo step.

#include "edit/EditContext.h"
#include "score/DrumSetMap.h"

#include <cstdint>
#include <optional>

class CLineStaff;
class CPart;
class IProgressSink;

namespace vl::edit {

/// Which staves and systems the properties reach, from the clicked row.
enum class StaffRange {
    allStaves,   // every staff, every system
    entireStaff, // the row's staff, every system
    systemOn,    // the row's staff from its line's first system on
    currentLine, // the row's staff, its line's systems only
};

enum class StaffFamily { standard, percussion, tablature };

struct StaffType
{
    StaffFamily family = StaffFamily::standard;
    int lines = 5;
    std::int32_t bottomStep = 0; // a percussion staff's bottom line step
    bool droppedLine = false;    // a percussion staff's line drawn short
};

struct StaffProperties
{
    StaffRange range = StaffRange::allStaves;
    // The row's line spacing goes to the main staves in range.
    bool copyLineSpacing = false;
    std::optional<CDrumSetMap> drumSet;
    std::optional<StaffType> type;
    std::optional<int> measuresPerLine;
    // "Minimize reformating": every other line and system keeps its width.
    bool keepLineWidths = true;
};

/// The properties applied from `row` of the part; progress, when given, moves through six steps.
void applyStaffProperties(const CEditContext& context, CPart& part, const CLineStaff& row,
                          const StaffProperties& properties, IProgressSink* progress);

} // namespace vl::edit
