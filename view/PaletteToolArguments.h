#pragma once
// What a palette tool means to the edit commands. A tool id names a family of edits (a note value, an
// accidental, a jump sign, a spanner over a band...) and the value that family's command takes; one table
// answers for every tool. The cursor asks the palette which tools are checked and this class what they
// mean, so no palette state is read here.

#include "edit/EditValues.h"
#include "edit/MeasureSymbolCommands.h"
#include "edit/NoteCommands.h"
#include "edit/TupletCommands.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace vl::view {

enum class ToolFamily {
    none,
    note,
    rest,
    barline,
    accidental,
    articulation,
    tremolo,
    notehead,
    beam,
    simpleSymbol,
    jump,
    clef,
    timeSignature,
    keySignature,
    spanner,
    tuplet,
    metronomeMark,
    text,
};

class PaletteToolArguments
{
public:
    static ToolFamily familyOf(int tool);
    /// The first and last tool id of a family whose tools stand in one run (notes, rests, barlines,
    /// accidentals); {0, 0} for a family without tools.
    static std::pair<int, int> idsOf(ToolFamily family);
    /// Tools whose element is made over the selection a band drag leaves: spanners and tuplets.
    static bool makesOverBand(int tool);
    /// Tools whose own marks a delete-by-group click removes through the element's own delete (also no
    /// tool at all).
    static bool deletesOwnElement(int tool);

    /// A clef tool's kind (1 the treble clef); 0 for another tool.
    static int clefKind(int tool);
    /// A time signature tool's beats and unit (unit 0: the symbol form); nothing for the custom tool
    /// (whose counts the palette holds) or another tool.
    struct Meter
    {
        std::uint32_t beats = 0, unit = 0;
    };
    static std::optional<Meter> meter(int tool);
    /// A key signature tool's kind and count of sharps or flats; {0, 0} (no key) for the key without
    /// either or another tool.
    struct Key
    {
        std::uint8_t kind = 0;
        std::uint32_t count = 0;
    };
    static Key key(int tool);

    /// A note or rest tool's value.
    static vl::edit::NoteValue noteValue(int tool);
    /// A barline tool's kind, a tremolo tool's strokes.
    static std::int32_t barlineKind(int tool);
    static int tremoloStrokes(int tool);
    /// An accidental tool's code as the note stores it; the cautionary form when asked.
    static std::uint8_t accidental(int tool, bool cautionary);
    /// An articulation tool's kind (CStemChunk::ChangeArticulation's numbering) and its index in the
    /// articulation set; -1 for another tool.
    static int articulationKind(int tool);
    static int articulationIndex(int tool);
    /// A simple measure symbol tool's mark; nothing for another tool.
    static std::optional<vl::edit::SimpleSymbol> simpleSymbol(int tool);
    /// A jump tool's sign on a barline.
    static std::int32_t jumpKind(int tool);
    /// A tuplet tool's ratio (the custom tool's is {0, 0}: its counts come from the palette); nothing for
    /// another tool.
    static std::optional<vl::edit::TupletRatio> tupletRatio(int tool);

    /// The head type the last checked notehead tool sets (0 the normal head), and the beam the first
    /// checked beam tool sets; `checked` tells whether a tool is checked.
    static int headType(const std::function<bool(int)>& checked);
    static vl::edit::BeamTool beamTool(const std::function<bool(int)>& checked);
};

} // namespace vl::view
