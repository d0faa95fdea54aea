#pragma once
// What a palette tool means to the edit commands. A tool id names a family of edits (a note value, an
// accidental, a jump sign, a spanner over a band...) and the value that family's command takes; one table
// answers for every tool. The cursor asks the palette which tools are checked and this class what they
// mean, so no palette state is read here.

#include "edit/EditValues.h"
#include "edit/MeasureSymbolCommands.h"
#include "edit/NoteCommands.h"
#include "edit/SpannerCommands.h"
#include "edit/TupletCommands.h"
#include "elements/BarlineChunk.h"
#include "elements/LongPedalChunkData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class CLayoutArea;
class CMeasure;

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
    /// Tools the edits name one by one; the others are known by their family's run. Tools an element
    /// names are taken from it.
    static constexpr int kClusterTool = 16409, kGraceTool = 16413, kTieTool = 16414, kMultipleTieTool = 16415,
                         kCautionaryTool = 16421, kMultiRestTool = 16431, kDotTool = 16432,
                         kDoubleDotTool = 16433, kFermataTool = 16439,
                         kEndingStartTool = static_cast<int>(CBarlineChunk::kEndingStartTool),
                         kEndingEndTool = static_cast<int>(CBarlineChunk::kEndingEndTool),
                         kRepeatLastTool = 16473, kLyricTool = 16530,
                         kPedalTool = static_cast<int>(CLongPedalChunkData::kBracketCommand),
                         kGlissandoTool = 16557;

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
    /// Tools whose spanner a band's release makes over the selection, and the tuplet tools' run (the
    /// custom group last) with the septuplet apart from it.
    static constexpr int kSlurTool = 16436, kTrillTool = 16440, kHairpinCrescendoTool = 16504,
                         kHairpinDecrescendoTool = 16505, kCrescendoTextTool = 16506,
                         kDecrescendoTextTool = 16507, kRitenutoTool = 16526, kAccelerandoTool = 16527,
                         kDecelerationTool = 16552, kOttavaAltaTool = 16546, kOttavaBassaTool = 16547,
                         kPedalLineTool = static_cast<int>(CLongPedalChunkData::kLineCommand),
                         kArpeggioTool = 16556, kFirstTupletTool = 16498, kCustomTupletTool = 16503,
                         kSeptupletTool = 16561;
    /// The tempo line tools: their band keeps to one staff.
    static constexpr int kTempoLineTools[] = {kRitenutoTool, kAccelerandoTool, kDecelerationTool};
    /// The spanners that come in two kinds, a tool for each.
    static constexpr int kHairpinTools[] = {kHairpinCrescendoTool, kHairpinDecrescendoTool},
                         kCrescendoTextTools[] = {kCrescendoTextTool, kDecrescendoTextTool},
                         kOttavaTools[] = {kOttavaAltaTool, kOttavaBassaTool},
                         kPedalTools[] = {kPedalTool, kPedalLineTool};
    static bool oneOf(int tool, std::span<const int> tools);
    /// A tempo line tool's line; nothing for another tool.
    static std::optional<vl::edit::TempoLine> tempoLine(int tool);
    /// A jump tool's sign on a barline.
    static std::int32_t jumpKind(int tool);
    /// A tuplet tool's ratio (the custom tool's is {0, 0}: its counts come from the palette); nothing for
    /// another tool.
    static std::optional<vl::edit::TupletRatio> tupletRatio(int tool);

    /// The tool a Ctrl+click picks up, with the custom values it brings (index, value).
    struct PickedTool
    {
        int tool = 0;
        std::vector<std::pair<int, std::uint16_t>> custom;
    };
    /// From the touched area's element (its own tool; a time signature's fraction as the custom meter,
    /// tool 0 for an element without one); with nothing touched, from the bar: the repeat-last sign or a
    /// multi-measure rest with its count. Nothing for a bar that gives neither.
    static std::optional<PickedTool> pick(const CLayoutArea* touched, const CMeasure* measure);

    /// The head type the last checked notehead tool sets (0 the normal head), and the beam the first
    /// checked beam tool sets; `checked` tells whether a tool is checked.
    static int headType(const std::function<bool(int)>& checked);
    static vl::edit::BeamTool beamTool(const std::function<bool(int)>& checked);
    /// The beam tool the palette moves on to once a stem took `used`, so that a run of clicks beams a
    /// group: beaming to the next and to the previous stem alternate. 0 for the other beam tools.
    static int beamToolAfter(vl::edit::BeamTool used);
};

} // namespace vl::view
