/*
 * Translates palette tool ids into the arguments of the edits they stand for. One constant table
 * maps runs of ids to a family, a base value and a detail; the lookups find the row of an id and
 * add its offset in the run to the base value. Callers can ask for the family first and then for
 * that family's argument, since a tool of another family yields a fallback or an empty result.
 * pick() goes the other way, from a touched element or measure to a tool id, and the checked-tool
 * methods scan the table in its own order.
 */
#include "view/PaletteToolArguments.h"

#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"

#include <algorithm>
#include <iterator>

namespace vl::view {

namespace {

using vl::edit::BeamTool;

// A run of tools of one family. `value` is the first tool's argument and counts up along the run (a
// note value, a kind); `detail` is the articulation's index in the set, or a tuplet's normal count; a
// simple symbol's step name counts up with it and its tag is its element's.
struct PaletteToolRow
{
    // Both ends belong to the run; a single tool has first equal to last.
    int first;
    int last;
    ToolFamily family;
    int value = 0;
    int detail = 0;
    UINT stepName = 0;
    std::uint32_t tag = 0;
};

// Beam tools are stored in the table as plain ints; beamTool() casts them back.
constexpr int beamValue(BeamTool tool)
{
    return static_cast<int>(tool);
}

// Rows of one family keep the order in which checked tools are read: the first checked beam tool wins,
// the last checked notehead tool.
constexpr PaletteToolRow kPaletteTools[] = {
    {16400, 16408, ToolFamily::note, 1},
    {16422, 16430, ToolFamily::rest, 1},
    {CBarlineChunk::kBarlineTool, CBarlineChunk::kLastBarlineTool, ToolFamily::barline, 1},
    {16564, 16567, ToolFamily::tremolo, 1},
    {16416, 16416, ToolFamily::accidental, 128},
    {16417, 16417, ToolFamily::accidental, 192},
    {16418, 16418, ToolFamily::accidental, 32},
    {16419, 16419, ToolFamily::accidental, 48},
    {16420, 16420, ToolFamily::accidental, 8},
    {16434, 16434, ToolFamily::articulation, 1, 0},
    {16435, 16435, ToolFamily::articulation, 2, 4},
    {16437, 16437, ToolFamily::articulation, 3, 1},
    {16438, 16438, ToolFamily::articulation, 4, 2},
    {16441, 16441, ToolFamily::articulation, 14, 5},
    {16442, 16442, ToolFamily::articulation, 15, 6},
    {16443, 16446, ToolFamily::articulation, 5, 7},
    {16516, 16516, ToolFamily::articulation, 12, 9},
    {16517, 16517, ToolFamily::articulation, 11, 9},
    {16548, 16548, ToolFamily::articulation, 13, 3},
    {16549, 16549, ToolFamily::articulation, 9, 8},
    {16550, 16550, ToolFamily::articulation, 10, 8},
    {16569, 16569, ToolFamily::notehead, 1},
    {16571, 16571, ToolFamily::notehead, 3},
    {16572, 16572, ToolFamily::notehead, 4},
    {16570, 16570, ToolFamily::notehead, 2},
    {16573, 16573, ToolFamily::notehead, 5},
    {16412, 16412, ToolFamily::beam, beamValue(BeamTool::toNext)},
    {16410, 16410, ToolFamily::beam, beamValue(BeamTool::toPrevious)},
    {16411, 16411, ToolFamily::beam, beamValue(BeamTool::toBoth)},
    // Dynamics and tempo words name their own steps ("mf" skips the "fp" step); the "fing" marks share
    // one.
    {16508, 16511, ToolFamily::simpleSymbol, 3, 0, 44018, makeTag("dyns")},
    {16512, 16515, ToolFamily::simpleSymbol, 7, 0, 44023, makeTag("dyns")},
    {16554, 16554, ToolFamily::simpleSymbol, 13, 0, 44017, makeTag("dyns")},
    {16555, 16555, ToolFamily::simpleSymbol, 14, 0, 44027, makeTag("dyns")},
    {16558, 16558, ToolFamily::simpleSymbol, 15, 0, 44022, makeTag("dyns")},
    {16518, 16525, ToolFamily::simpleSymbol, 1, 0, 44028, makeTag("temp")},
    {16562, 16562, ToolFamily::simpleSymbol, 9, 0, 44185, makeTag("temp")},
    {16532, 16532, ToolFamily::simpleSymbol, 1, 0, 44036, makeTag("pedl")},
    {16533, 16533, ToolFamily::simpleSymbol, 0, 0, 44037, makeTag("pedl")},
    {16551, 16551, ToolFamily::simpleSymbol, 0, 0, 44038, makeTag("brth")},
    {16536, 16545, ToolFamily::simpleSymbol, 0, 0, 44039, makeTag("fing")},
    {16462, 16462, ToolFamily::jump, 1},
    {16463, 16463, ToolFamily::jump, 3},
    {16464, 16464, ToolFamily::jump, 2},
    {16465, 16467, ToolFamily::jump, 4},
    {16470, 16472, ToolFamily::jump, 7},
    {16559, 16560, ToolFamily::jump, 11},
    {16447, 16455, ToolFamily::clef, 1},
    // A time signature's beats and unit; a unit of 0 is the symbol form ("C" and the cut "C"). The custom
    // tool's counts come from the palette.
    {16474, 16474, ToolFamily::timeSignature, 4, 0},
    {16475, 16475, ToolFamily::timeSignature, 2, 0},
    {16476, 16476, ToolFamily::timeSignature, 2, 2},
    {16477, 16477, ToolFamily::timeSignature, 2, 4},
    {16478, 16478, ToolFamily::timeSignature, 3, 4},
    {16479, 16479, ToolFamily::timeSignature, 4, 4},
    {16480, 16480, ToolFamily::timeSignature, 3, 8},
    {16481, 16481, ToolFamily::timeSignature, 6, 8},
    {16497, 16497, ToolFamily::timeSignature},
    // A key's count of sharps or flats, its kind in `detail`.
    {16482, 16482, ToolFamily::keySignature},
    {16483, 16489, ToolFamily::keySignature, 1, CKeySignatureChunk::kSharps},
    {16490, 16496, ToolFamily::keySignature, 1, CKeySignatureChunk::kFlats},
    {16436, 16436, ToolFamily::spanner},
    {16440, 16440, ToolFamily::spanner},
    {16504, 16507, ToolFamily::spanner},
    {16526, 16527, ToolFamily::spanner},
    {PaletteToolArguments::kPedalTool, PaletteToolArguments::kPedalLineTool, ToolFamily::spanner},
    {16546, 16547, ToolFamily::spanner},
    {16552, 16552, ToolFamily::spanner},
    {16556, 16556, ToolFamily::spanner},
    {16498, 16498, ToolFamily::tuplet, 2, 3},
    {16499, 16499, ToolFamily::tuplet, 3, 2},
    {16500, 16500, ToolFamily::tuplet, 4, 3},
    {16501, 16501, ToolFamily::tuplet, 5, 4},
    {16502, 16502, ToolFamily::tuplet, 6, 4},
    {16561, 16561, ToolFamily::tuplet, 7, 4},
    {16503, 16503, ToolFamily::tuplet, 0, 0},
    {16528, 16528, ToolFamily::metronomeMark},
    {16529, 16529, ToolFamily::text},
};

// Finds the first row whose range holds the tool, or null when none does. The row points into the
// constant table, so it stays valid for the whole program.
const PaletteToolRow* paletteToolRow(int tool)
{
    const auto* row =
        std::find_if(std::begin(kPaletteTools), std::end(kPaletteTools),
                     [tool](const PaletteToolRow& r) { return tool >= r.first && tool <= r.last; });
    return row == std::end(kPaletteTools) ? nullptr : row;
}

// The tool's argument along its row, when the tool is of the family; `fallback` otherwise.
int paletteToolValue(int tool, ToolFamily family, int fallback)
{
    const PaletteToolRow* row = paletteToolRow(tool);
    // For tool 16403 the note row starts at 16400 with value 1, so the result is 1 + 3 = 4.
    return row && row->family == family ? row->value + (tool - row->first) : fallback;
}

} // namespace

// Tries the touched element first, then falls back to the measure. An area without an owner counts
// as no element, and with nothing to pick the result is empty.
std::optional<PaletteToolArguments::PickedTool> PaletteToolArguments::pick(const CLayoutArea* touched,
                                                                           const CMeasure* measure)
{
    if (const CChunk* element = touched ? touched->m_owner : nullptr) {
        PickedTool picked{static_cast<int>(element->GetPaletteId(touched)), {}};
        const auto* meter = dynamic_cast<const CTimeSignatureChunk*>(element);
        // Only the custom meter needs its counts carried along, in slots 1 and 2 as 16-bit values;
        // the fixed meters get theirs from the table by id.
        if (meter && picked.tool == static_cast<int>(CTimeSignatureChunk::kToolCustom)) {
            std::uint32_t numerator = 0, denominator = 0;
            meter->GetFraction(numerator, denominator);
            picked.custom = {{1, static_cast<std::uint16_t>(numerator)},
                             {2, static_cast<std::uint16_t>(denominator)}};
        }
        return picked;
    }
    const CSystem* system = measure ? measure->GetSystem() : nullptr;
    // The repeat sign is tested before the multi-measure rest, so it wins when a measure has both.
    if (measure && measure->IsRepeatLast())
        return PickedTool{kRepeatLastTool, {}};
    // The rest's length travels in slot 0, since the tool id alone does not tell how many measures
    // it spans.
    if (system && system->GetMultiRestCount() != 0)
        return PickedTool{kMultiRestTool, {{0, static_cast<std::uint16_t>(system->GetMultiRestCount())}}};
    return std::nullopt;
}

// An id outside the table, such as a new tool not yet given a row, comes back as none, and the
// argument lookups then give their fallbacks.
ToolFamily PaletteToolArguments::familyOf(int tool)
{
    const PaletteToolRow* row = paletteToolRow(tool);
    return row ? row->family : ToolFamily::none;
}

// Returns the lowest and highest id of the family, or {0, 0} if it has no row. The span may
// enclose other families: articulations give 16434 to 16550, with the clefs 16447 to 16455 in
// between. Check an id inside it with familyOf().
std::pair<int, int> PaletteToolArguments::idsOf(ToolFamily family)
{
    // A first id of 0 means that no row has been met yet; the rows are not sorted by id, hence the
    // min and max.
    std::pair<int, int> ids{0, 0};
    for (const PaletteToolRow& row : kPaletteTools)
        if (row.family == family)
            ids = ids.first == 0 ? std::pair{row.first, row.last}
                                 : std::pair{std::min(ids.first, row.first), std::max(ids.second, row.last)};
    return ids;
}

bool PaletteToolArguments::makesOverBand(int tool)
{
    const ToolFamily family = familyOf(tool);
    return family == ToolFamily::spanner || family == ToolFamily::tuplet;
}

// Notes, rests, barlines, accidentals, articulations, noteheads, beams and tremolos answer false.
// A new family does too until it is listed here.
bool PaletteToolArguments::deletesOwnElement(int tool)
{
    switch (familyOf(tool)) {
    case ToolFamily::simpleSymbol:
    case ToolFamily::jump:
    case ToolFamily::clef:
    case ToolFamily::timeSignature:
    case ToolFamily::keySignature:
    case ToolFamily::spanner:
    case ToolFamily::tuplet:
    case ToolFamily::metronomeMark:
    case ToolFamily::text:
        return true;
    default:
        // Tool 0 is the one id accepted without belonging to a listed family.
        return tool == 0;
    }
}

// Runs from 1 for tool 16447 to 9 for 16455; 0 means the tool is no clef.
int PaletteToolArguments::clefKind(int tool)
{
    return paletteToolValue(tool, ToolFamily::clef, 0);
}

std::optional<PaletteToolArguments::Meter> PaletteToolArguments::meter(int tool)
{
    const PaletteToolRow* row = paletteToolRow(tool);
    // The custom tool 16497 has value 0 in its row, so it gives no meter here and the caller must
    // supply the counts.
    if (!row || row->family != ToolFamily::timeSignature || row->value == 0)
        return std::nullopt;
    // Tool 16481 gives 6 and 8. Tool 16474 gives 4 and 0, so a caller must not divide by the unit
    // without testing it.
    return Meter{static_cast<std::uint32_t>(row->value), static_cast<std::uint32_t>(row->detail)};
}

PaletteToolArguments::Key PaletteToolArguments::key(int tool)
{
    const PaletteToolRow* row = paletteToolRow(tool);
    // Tool 16482, the key without sharps or flats, gets the same default key as a tool that is no
    // key signature; familyOf() tells them apart.
    if (!row || row->family != ToolFamily::keySignature || row->value == 0)
        return {};
    // Tool 16485 lies two past 16483, so it gives 1 + 2 = 3 sharps.
    return {static_cast<std::uint8_t>(row->detail),
            static_cast<std::uint32_t>(row->value + tool - row->first)};
}

vl::edit::NoteValue PaletteToolArguments::noteValue(int tool)
{
    // Rest values start at 1, so 0 can only mean that the tool is no rest, and the note row is
    // tried next. Rest 16424 and note 16402 both give 3; the family tells which is meant.
    const int rest = paletteToolValue(tool, ToolFamily::rest, 0);
    return vl::edit::NoteValue(rest != 0 ? rest : paletteToolValue(tool, ToolFamily::note, 0));
}

std::int32_t PaletteToolArguments::barlineKind(int tool)
{
    // Kinds count from 1 at the first barline tool, which leaves 0 for every other tool.
    return paletteToolValue(tool, ToolFamily::barline, 0);
}

int PaletteToolArguments::tremoloStrokes(int tool)
{
    // Tools 16564 to 16567 give 1 to 4 strokes, and any other tool 0.
    return paletteToolValue(tool, ToolFamily::tremolo, 0);
}

std::uint8_t PaletteToolArguments::accidental(int tool, bool cautionary)
{
    const int code = paletteToolValue(tool, ToolFamily::accidental, 0);
    // None of the table's accidental codes uses the bit worth 4, so adding it marks the code
    // without disturbing it: 128 becomes 132. The tool should be known to be an accidental,
    // because the addition is made to the fallback 0 as well.
    return static_cast<std::uint8_t>(cautionary ? code + 4 : code);
}

int PaletteToolArguments::articulationKind(int tool)
{
    // The four tools 16443 to 16446 share a row and differ by kind, 5 to 8.
    return paletteToolValue(tool, ToolFamily::articulation, -1);
}

int PaletteToolArguments::articulationIndex(int tool)
{
    const PaletteToolRow* row = paletteToolRow(tool);
    // Several kinds can share one index: 16516 and 16517 both give 9. Index 0 is a real one, so
    // "not an articulation" has to be -1.
    return row && row->family == ToolFamily::articulation ? row->detail : -1;
}

std::optional<vl::edit::SimpleSymbol> PaletteToolArguments::simpleSymbol(int tool)
{
    const PaletteToolRow* row = paletteToolRow(tool);
    if (!row || row->family != ToolFamily::simpleSymbol)
        return std::nullopt;
    const int offset = tool - row->first;
    // Tool 16509 is one past its row's start, so it gets step 44019 and value 4. Fingering tool
    // 16540 keeps step 44039 while its value still rises to 4.
    const UINT step = row->tag == makeTag("fing") ? row->stepName : row->stepName + static_cast<UINT>(offset);
    return vl::edit::SimpleSymbol{step, row->tag, static_cast<std::uint32_t>(row->value + offset)};
}

bool PaletteToolArguments::oneOf(int tool, std::span<const int> tools)
{
    return std::ranges::find(tools, tool) != tools.end();
}

std::optional<vl::edit::TempoLine> PaletteToolArguments::tempoLine(int tool)
{
    using vl::edit::TempoLine;
    // Decided by the tool constants alone, without the table; any other tool has no tempo line.
    switch (tool) {
    case kRitenutoTool:
        return TempoLine::ritenuto;
    case kAccelerandoTool:
        return TempoLine::accelerando;
    case kDecelerationTool:
        return TempoLine::deceleration;
    default:
        return std::nullopt;
    }
}

std::int32_t PaletteToolArguments::jumpKind(int tool)
{
    // The fallback 1 is also the kind of tool 16462, so the result cannot show whether the tool is
    // a jump at all; ask familyOf() for that.
    return paletteToolValue(tool, ToolFamily::jump, 1);
}

std::optional<vl::edit::TupletRatio> PaletteToolArguments::tupletRatio(int tool)
{
    const PaletteToolRow* row = paletteToolRow(tool);
    if (!row || row->family != ToolFamily::tuplet)
        return std::nullopt;
    // Tool 16499 gives 3 in the time of 2. Tool 16503 gives a ratio of 0 and 0 rather than an
    // empty result, so test the numbers before using them.
    return vl::edit::TupletRatio{row->value, row->detail};
}

int PaletteToolArguments::headType(const std::function<bool(int)>& checked)
{
    int type = 0;
    // The scan does not stop at a match, so the later row wins: with 16572 and 16570 both checked
    // the type is 2, as 16570 stands after it in the table. Reordering the rows would change the
    // outcome. An empty function throws when called.
    for (const PaletteToolRow& row : kPaletteTools)
        if (row.family == ToolFamily::notehead && checked(row.first))
            type = row.value;
    return type;
}

vl::edit::BeamTool PaletteToolArguments::beamTool(const std::function<bool(int)>& checked)
{
    // The first match ends the scan, so 16412 goes before 16410 and 16410 before 16411 when
    // several are checked.
    for (const PaletteToolRow& row : kPaletteTools)
        if (row.family == ToolFamily::beam && checked(row.first))
            return static_cast<BeamTool>(row.value);
    return BeamTool::none;
}

int PaletteToolArguments::beamToolAfter(BeamTool used)
{
    // The two one-sided tools alternate: after 16412 comes 16410, and after 16410 comes 16412.
    // After any other tool the next is none, which has no row, so the result is 0.
    const BeamTool next = used == BeamTool::toNext       ? BeamTool::toPrevious
                          : used == BeamTool::toPrevious ? BeamTool::toNext
                                                         : BeamTool::none;
    for (const PaletteToolRow& row : kPaletteTools)
        if (row.family == ToolFamily::beam && row.value == beamValue(next))
            return row.first;
    return 0;
}

} // namespace vl::view
