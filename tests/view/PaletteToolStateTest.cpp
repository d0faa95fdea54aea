#include "view/PaletteToolState.h"

#include "app/toolbars/Palette.h"
#include "view/ScoreClickRules.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using vl::view::PaletteToolState;
using vl::view::ToolFamily;

constexpr BYTE kInUse = CPalette::kChecked | CPalette::kEnabled | CPalette::kExclusive;

// The palette's tools read once answer as the palette did when read, whatever it shows later.
TEST(PaletteToolState, ReadsThePaletteOnce)
{
    CPalette& palette = CPalette::Instance();
    palette.Reset();
    palette.ClearToolChecks(true);
    palette.ToolState(16403) = kInUse;                                  // quarter note, the active tool
    palette.ToolState(16424) = CPalette::kChecked;                      // a rest checked but disabled
    palette.ToolState(16432) = CPalette::kChecked | CPalette::kEnabled; // dot
    palette.ToolState(16570) = kInUse;                                  // a notehead tool
    palette.ToolState(16412) = CPalette::kChecked;                      // beam to next
    palette.CustomValues()[0] = 7;
    const PaletteToolState tools = PaletteToolState::read(palette);
    palette.Reset();

    EXPECT_EQ(tools.active(), 16403);
    EXPECT_TRUE(tools.isCurrent(16432));
    EXPECT_FALSE(tools.isCurrent(16424));
    EXPECT_TRUE(tools.isChecked(16424));
    EXPECT_EQ(tools.checkedOf(ToolFamily::note), 16403);
    EXPECT_EQ(tools.currentOf(ToolFamily::note), 16403);
    EXPECT_EQ(tools.checkedOf(ToolFamily::rest), 16424);
    EXPECT_EQ(tools.currentOf(ToolFamily::rest), 0);
    EXPECT_EQ(tools.checkedOf(ToolFamily::accidental), 0);
    EXPECT_EQ(tools.headType(), 2);
    EXPECT_EQ(tools.beamTool(), vl::edit::BeamTool::toNext);
    EXPECT_EQ(tools.custom(0), 7);
    EXPECT_TRUE(tools.anyCurrent(std::array{16424, 16432}));
    EXPECT_FALSE(tools.anyCurrent(std::array{16424, 16412}));
    EXPECT_FALSE(tools.anyCurrent({}));
}

// Ids outside the palette's tools, and a family without tools of its own, answer nothing.
TEST(PaletteToolState, AnswersNothingOutsideItsTools)
{
    const PaletteToolState tools(
        {{16410, true, true, false}, {16411, true, true, true}, {16569, true, true, false}}, 16411, {});
    for (const int id : {0, -1, 16409, 16412, 40000})
        EXPECT_FALSE(tools.isChecked(id)) << id;
    EXPECT_EQ(tools.checkedOf(ToolFamily::none), 0);
    // A notehead tool counts only when it is exclusive; beam tools count when checked.
    EXPECT_EQ(tools.headType(), 0);
    EXPECT_EQ(tools.beamTool(), vl::edit::BeamTool::toPrevious);
    EXPECT_EQ(PaletteToolState().active(), 0);
}

} // namespace

// The insert preview shows where a click would enter a head: with a note value or the cluster tool
// checked (enabled or not), not with a rest or a mark.
TEST(ScoreClickRules, AHeadToolShowsWhereTheClickWouldEnter)
{
    struct Case
    {
        int id;
        bool enabled;
        bool entersHead;
    } cases[] = {{16400, true, true},  {16408, false, true}, {16409, true, true},
                 {16424, true, false}, {16432, true, false}, {16413, true, false}};
    for (const Case& c : cases) {
        const PaletteToolState tools({{c.id, true, c.enabled, true}}, c.id, {});
        EXPECT_EQ(vl::view::ScoreClickRules::entersHead(tools), c.entersHead) << c.id;
    }
    EXPECT_FALSE(vl::view::ScoreClickRules::entersHead(PaletteToolState()));
}
