#include "view/PaletteToolArguments.h"

#include "elements/KeySignatureChunk.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using vl::view::PaletteToolArguments;
using vl::view::ToolFamily;

// Each family's tools at the ends of their runs and the arguments they give.
TEST(PaletteToolArguments, ToolsGiveTheirFamiliesArguments)
{
    struct Case
    {
        int tool;
        ToolFamily family;
        int argument;
    };
    const auto argumentOf = [](int tool) {
        switch (PaletteToolArguments::familyOf(tool)) {
        case ToolFamily::note:
        case ToolFamily::rest:
            return PaletteToolArguments::noteValue(tool).code();
        case ToolFamily::barline:
            return PaletteToolArguments::barlineKind(tool);
        case ToolFamily::tremolo:
            return PaletteToolArguments::tremoloStrokes(tool);
        case ToolFamily::accidental:
            return static_cast<int>(PaletteToolArguments::accidental(tool, false));
        case ToolFamily::articulation:
            return PaletteToolArguments::articulationKind(tool);
        case ToolFamily::jump:
            return PaletteToolArguments::jumpKind(tool);
        case ToolFamily::tuplet:
            return PaletteToolArguments::tupletRatio(tool)->actual;
        default:
            return 0;
        }
    };
    const Case cases[] = {
        {16400, ToolFamily::note, 1},          {16408, ToolFamily::note, 9},
        {16422, ToolFamily::rest, 1},          {16430, ToolFamily::rest, 9},
        {16456, ToolFamily::barline, 1},       {16461, ToolFamily::barline, 6},
        {16564, ToolFamily::tremolo, 1},       {16567, ToolFamily::tremolo, 4},
        {16416, ToolFamily::accidental, 128},  {16420, ToolFamily::accidental, 8},
        {16434, ToolFamily::articulation, 1},  {16446, ToolFamily::articulation, 8},
        {16463, ToolFamily::jump, 3},          {16464, ToolFamily::jump, 2},
        {16472, ToolFamily::jump, 9},          {16560, ToolFamily::jump, 12},
        {16561, ToolFamily::tuplet, 7},        {16503, ToolFamily::tuplet, 0},
        {16497, ToolFamily::timeSignature, 0}, {16455, ToolFamily::clef, 0},
        {16529, ToolFamily::text, 0},          {16530, ToolFamily::none, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaletteToolArguments::familyOf(c.tool), c.family) << c.tool;
        EXPECT_EQ(argumentOf(c.tool), c.argument) << c.tool;
    }
    EXPECT_EQ(PaletteToolArguments::accidental(16416, true), 132);
    EXPECT_EQ(PaletteToolArguments::articulationIndex(16517), PaletteToolArguments::articulationIndex(16516));
    EXPECT_EQ(PaletteToolArguments::articulationIndex(16400), -1);
    EXPECT_EQ(PaletteToolArguments::jumpKind(16400), 1);
}

// Dynamics name their own undo steps ("mf" skips one); the "fing" marks share one step and count their
// kind.
TEST(PaletteToolArguments, SimpleSymbolsNameTheirSteps)
{
    struct Case
    {
        int tool;
        UINT step;
        std::uint32_t tag;
        std::uint32_t kind;
    };
    const Case cases[] = {
        {16508, 44018, vl::makeTag("dyns"), 3}, {16511, 44021, vl::makeTag("dyns"), 6},
        {16512, 44023, vl::makeTag("dyns"), 7}, {16525, 44035, vl::makeTag("temp"), 8},
        {16536, 44039, vl::makeTag("fing"), 0}, {16545, 44039, vl::makeTag("fing"), 9},
        {16551, 44038, vl::makeTag("brth"), 0},
    };
    for (const Case& c : cases) {
        const auto symbol = PaletteToolArguments::simpleSymbol(c.tool);
        ASSERT_TRUE(symbol) << c.tool;
        EXPECT_EQ(symbol->stepName, c.step) << c.tool;
        EXPECT_EQ(symbol->tag, c.tag) << c.tool;
        EXPECT_EQ(symbol->kind, c.kind) << c.tool;
    }
    EXPECT_FALSE(PaletteToolArguments::simpleSymbol(16400));
}

// Band tools are the spanners and tuplets; a delete-by-group click deletes the element itself for the
// measure marks, signatures, spanners and no tool, but not for notes, whose deletes are their own.
TEST(PaletteToolArguments, BandAndDeleteTools)
{
    for (int tool : {16436, 16504, 16498, 16561, 16534})
        EXPECT_TRUE(PaletteToolArguments::makesOverBand(tool)) << tool;
    for (int tool : {16400, 16508, 16528})
        EXPECT_FALSE(PaletteToolArguments::makesOverBand(tool)) << tool;
    for (int tool : {0, 16508, 16462, 16447, 16497, 16482, 16436, 16503, 16528, 16529})
        EXPECT_TRUE(PaletteToolArguments::deletesOwnElement(tool)) << tool;
    for (int tool : {16400, 16409, 16416, 16434, 16530, 16531})
        EXPECT_FALSE(PaletteToolArguments::deletesOwnElement(tool)) << tool;
    // The tempo line tools' lines; every named spanner tool is of the spanner family.
    using vl::edit::TempoLine;
    EXPECT_EQ(PaletteToolArguments::tempoLine(16526), TempoLine::ritenuto);
    EXPECT_EQ(PaletteToolArguments::tempoLine(16527), TempoLine::accelerando);
    EXPECT_EQ(PaletteToolArguments::tempoLine(16552), TempoLine::deceleration);
    for (int tool : {0, 16504, 16528, 16546})
        EXPECT_FALSE(PaletteToolArguments::tempoLine(tool)) << tool;
    for (int tool : {PaletteToolArguments::kSlurTool, PaletteToolArguments::kTrillTool,
                     PaletteToolArguments::kHairpinDecrescendoTool,
                     PaletteToolArguments::kDecrescendoTextTool, PaletteToolArguments::kOttavaBassaTool,
                     PaletteToolArguments::kPedalLineTool, PaletteToolArguments::kArpeggioTool})
        EXPECT_EQ(PaletteToolArguments::familyOf(tool), ToolFamily::spanner) << tool;
    EXPECT_EQ(PaletteToolArguments::familyOf(PaletteToolArguments::kSeptupletTool), ToolFamily::tuplet);
    // The two-kind spanners take their own pair of tools only.
    EXPECT_TRUE(PaletteToolArguments::oneOf(16505, PaletteToolArguments::kHairpinTools));
    EXPECT_TRUE(PaletteToolArguments::oneOf(16546, PaletteToolArguments::kOttavaTools));
    EXPECT_TRUE(PaletteToolArguments::oneOf(16534, PaletteToolArguments::kPedalTools));
    for (int tool : {0, 16506, 16507, 16547})
        EXPECT_FALSE(PaletteToolArguments::oneOf(tool, PaletteToolArguments::kHairpinTools)) << tool;
}

// The last checked notehead tool sets the head; the first checked beam tool in the order next,
// previous, both sets the beam.
TEST(PaletteToolArguments, CheckedHeadAndBeamTools)
{
    const auto checked = [](std::set<int> tools) {
        return [tools](int tool) { return tools.count(tool) > 0; };
    };
    EXPECT_EQ(PaletteToolArguments::headType(checked({})), 0);
    EXPECT_EQ(PaletteToolArguments::headType(checked({16572})), 4);
    EXPECT_EQ(PaletteToolArguments::headType(checked({16570, 16572})), 2);
    EXPECT_EQ(PaletteToolArguments::beamTool(checked({})), vl::edit::BeamTool::none);
    EXPECT_EQ(PaletteToolArguments::beamTool(checked({16411, 16410})), vl::edit::BeamTool::toPrevious);
    EXPECT_EQ(PaletteToolArguments::beamTool(checked({16411, 16412})), vl::edit::BeamTool::toNext);
    // After beaming to the next stem the palette moves on to beaming to the previous one, and back.
    EXPECT_EQ(PaletteToolArguments::beamToolAfter(vl::edit::BeamTool::toNext), 16410);
    EXPECT_EQ(PaletteToolArguments::beamToolAfter(vl::edit::BeamTool::toPrevious), 16412);
    EXPECT_EQ(PaletteToolArguments::beamToolAfter(vl::edit::BeamTool::toBoth), 0);
    EXPECT_EQ(PaletteToolArguments::beamToolAfter(vl::edit::BeamTool::none), 0);
}

// Signature tools: a clef's kind, a time signature's beats and unit (none for the custom tool, whose
// counts the palette holds), a key's kind and count at both ends of the sharps' and flats' runs.
TEST(PaletteToolArguments, SignatureToolsGiveClefMeterAndKey)
{
    EXPECT_EQ(PaletteToolArguments::clefKind(16447), 1);
    EXPECT_EQ(PaletteToolArguments::clefKind(16455), 9);
    EXPECT_EQ(PaletteToolArguments::clefKind(16474), 0);

    struct MeterCase
    {
        int tool;
        std::uint32_t beats, unit;
    };
    const MeterCase meters[] = {{16474, 4, 0}, {16475, 2, 0}, {16476, 2, 2}, {16479, 4, 4}, {16481, 6, 8}};
    for (const MeterCase& c : meters) {
        const auto meter = PaletteToolArguments::meter(c.tool);
        ASSERT_TRUE(meter.has_value()) << c.tool;
        EXPECT_EQ(meter->beats, c.beats) << c.tool;
        EXPECT_EQ(meter->unit, c.unit) << c.tool;
    }
    EXPECT_FALSE(PaletteToolArguments::meter(16497).has_value());
    EXPECT_FALSE(PaletteToolArguments::meter(16482).has_value());

    struct KeyCase
    {
        int tool;
        std::uint8_t kind;
        std::uint32_t count;
    };
    const KeyCase keys[] = {{16482, 0, 0},
                            {16483, CKeySignatureChunk::kSharps, 1},
                            {16489, CKeySignatureChunk::kSharps, 7},
                            {16490, CKeySignatureChunk::kFlats, 1},
                            {16496, CKeySignatureChunk::kFlats, 7},
                            {16474, 0, 0}};
    for (const KeyCase& c : keys) {
        EXPECT_EQ(PaletteToolArguments::key(c.tool).kind, c.kind) << c.tool;
        EXPECT_EQ(PaletteToolArguments::key(c.tool).count, c.count) << c.tool;
    }
}

// A Ctrl+click picks the touched element's tool (a custom meter with its fraction), else the bar's
// repeat-last sign or multi-measure rest with its count; a plain bar picks nothing.
TEST(PaletteToolArguments, ACtrlClickPicksTheToolOfWhatItTouched)
{
    vl::test::EngravedScore s(1, 4);
    s.begin();
    CTimeSignatureChunk* custom = s.time(0, 7, 8);
    CTimeSignatureChunk* common = s.time(1, 4, 4);
    CNoteChunk* note = s.note(0, 2, 60, 0.0, vl::test::kQuarterMask);
    s.end();
    ASSERT_TRUE(custom && common && note);
    s.measure(0, 3)->SetRepeatLast(true);
    s.grid().GetSystem(2)->SetMultiRestCount(5);
    using Custom = std::vector<std::pair<int, std::uint16_t>>;
    const struct
    {
        const char* what;
        CChunk* touched;
        CMeasure* bar;
        std::optional<int> tool;
        Custom custom;
    } cases[] = {
        {"custom meter", custom, s.measure(0, 3), 16497, Custom{{1, 7}, {2, 8}}},
        {"listed meter", common, nullptr, 16479, {}},
        {"element without a tool", note->GetStem()->GetVerticalEvent(), nullptr, 0, {}},
        {"repeat-last bar", nullptr, s.measure(0, 3), 16473, {}},
        {"multi-measure rest", nullptr, s.measure(0, 2), 16431, Custom{{0, 5}}},
        {"plain bar", nullptr, s.measure(0, 1), std::nullopt, {}},
        {"nothing", nullptr, nullptr, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        CLayoutArea area{};
        area.m_owner = c.touched;
        const auto picked = PaletteToolArguments::pick(c.touched ? &area : nullptr, c.bar);
        ASSERT_EQ(picked.has_value(), c.tool.has_value()) << c.what;
        if (!picked)
            continue;
        EXPECT_EQ(picked->tool, *c.tool) << c.what;
        EXPECT_EQ(picked->custom, c.custom) << c.what;
    }
}

} // namespace
