#include "elements/DynaSymbolChunk.h"
#include "elements/UndoList.h"
#include "score/SpacingPass.h"
#include "tests/elements/VoiceFixture.h"

#include <gtest/gtest.h>

namespace {

using vl::test::VoiceFixture;

// The spacing unit of a measure of a system 10668 wide with the default line spacing: 685 / 10668 x 32768.
constexpr std::int32_t kUnit = 2104;

struct SpacingFixture : VoiceFixture
{
    CSystem* System() const { return measure->GetSystem(); }
    // A column holding one rest, placed directly.
    CVerticalEventChunk* AddRestEvent(std::uint32_t position, int code, CMeasure* in = nullptr)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(position);
        event->AttachToMeasure(in ? in : measure);
        AddRest(event, nextId++, code);
        return event;
    }
    // A second staff with its measure in the system.
    CMeasure* AddStaff()
    {
        CSystemManager& manager = *System()->GetManager();
        auto* staff = new CStaff(nextId++);
        manager.InsertStaff(1, staff);
        staff->Init(&manager, 1, 0);
        auto* below = new CMeasure(nextId++);
        below->AttachToGrid(System(), staff);
        return below;
    }
    std::uint32_t nextId = 500;
};

TEST(CSpacingPass, ALoneWholeRestGoesToTheMiddleAndUndoBringsItBack)
{
    SpacingFixture f;
    CVerticalEventChunk* rest = f.AddRestEvent(1000, 2);
    CUndoTransaction& transaction = f.Transaction();
    transaction.Begin(0);
    f.System()->Respace(&transaction);
    transaction.End();
    EXPECT_EQ(rest->GetPosition(), 16384u);
    EXPECT_EQ(f.System()->GetNominalWidth(), CSystem::kDefaultWidth) << "room enough: no widening";
    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(rest->GetPosition(), 1000u);

    // A whole rest beside a second voice is spaced like any other column.
    SpacingFixture g;
    CVerticalEventChunk* shared = g.AddRestEvent(1000, 2);
    VoiceFixture::AddRest(shared, 900, 4);
    g.System()->Respace(nullptr);
    EXPECT_EQ(shared->GetPosition(), std::uint32_t(2 * kUnit)) << "two units before the first time";
}

TEST(CSpacingPass, ACrowdedSystemWidensOnceThenSpacesInProportionToTime)
{
    // Eleven quarter rests need 14 units of fixed room (2 before the first, 1 after each, 1 after the
    // last): 29456 of 32768 leaves less than a quarter for the proportional part.
    const auto fill = [](SpacingFixture& f) {
        std::vector<CVerticalEventChunk*> events;
        for (std::uint32_t i = 0; i < 11; ++i)
            events.push_back(f.AddRestEvent(100 + 2900 * i, 4));
        return events;
    };
    SpacingFixture f;
    const auto events = fill(f);
    f.System()->Respace(nullptr);
    // needed is raised to 32768: ceil(10668 x 1 x 1.25).
    EXPECT_EQ(f.System()->GetNominalWidth(), 13335);
    const std::int32_t unit = f.measure->GetSpacingUnitPos();
    EXPECT_EQ(unit, 1683);
    // Free room 32768 - 14 x 1683 = 9206 over eleven quarters: each quarter 836.9 after its unit.
    EXPECT_EQ(events[0]->GetPosition(), std::uint32_t(2 * unit));
    EXPECT_EQ(events[1]->GetPosition(), 5885u);
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_GT(events[i]->GetPosition(), events[i - 1]->GetPosition()) << i;
    EXPECT_LE(events.back()->GetPosition(), std::uint32_t(32768 - 2 * unit));

    // Respaced from its measure, the same system is not widened: it takes the room that remains.
    SpacingFixture g;
    const auto kept = fill(g);
    g.measure->RespaceSystem(nullptr);
    EXPECT_EQ(g.System()->GetNominalWidth(), CSystem::kDefaultWidth);
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_GT(kept[i]->GetPosition(), kept[i - 1]->GetPosition()) << i;
    EXPECT_GT(kept[0]->GetPosition(), 100u);
}

// A respacing that records undo places every element where an unrecorded one does, as one step that undo
// and redo take back and bring again whole: events, a half rest and a mark on two staves.
TEST(CSpacingPass, ARecordedRespacingPlacesAsAnUnrecordedOneAndUndoesAsOneStep)
{
    const auto build = [](SpacingFixture& f) {
        CMeasure* below = f.AddStaff();
        f.AddRestEvent(100, 4);
        f.AddRestEvent(5000, 4);
        f.AddRestEvent(9000, 3);
        f.AddRestEvent(3000, 3, below);
        f.AddRestEvent(12000, 4, below);
        auto* mark = new CDynaSymbolChunk(f.nextId++);
        mark->SetPosition(7000);
        mark->AttachToMeasure(f.measure);
        return below;
    };
    const auto records = [](SpacingFixture& f, CMeasure* below) {
        CScoreWriteStream out;
        f.measure->WriteRecord(out, false);
        below->WriteRecord(out, false);
        return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetLength());
    };
    SpacingFixture plain;
    CMeasure* plainBelow = build(plain);
    plain.System()->Respace(nullptr);

    SpacingFixture f;
    CMeasure* below = build(f);
    const std::vector<BYTE> before = records(f, below);
    CUndoTransaction& transaction = f.Transaction();
    transaction.Begin(0);
    f.System()->Respace(&transaction);
    transaction.End();
    const std::vector<BYTE> after = records(f, below);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, records(plain, plainBelow));
    EXPECT_EQ(f.Undo().GetUndoCount(), 1);
    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(records(f, below), before);
    ASSERT_TRUE(f.Undo().Redo());
    EXPECT_EQ(records(f, below), after);
}

TEST(CSpacingPass, StavesShareAColumnPerTimeWithTheLargerRoom)
{
    SpacingFixture f;
    CMeasure* below = f.AddStaff();
    CVerticalEventChunk* upperFirst = f.AddRestEvent(100, 4);
    CVerticalEventChunk* upperSecond = f.AddRestEvent(9000, 4);
    CVerticalEventChunk* lowerFirst = f.AddRestEvent(3000, 3, below); // a half rest: wider
    f.System()->Respace(nullptr);

    CSpacingPass pass(f.System(), nullptr, 0, 5, false);
    ASSERT_TRUE(pass.Run());
    ASSERT_EQ(pass.GetColumns().size(), 2u);
    const CSpacingColumn& first = pass.GetColumns()[0];
    EXPECT_EQ(first.spaceBefore, 2 * kUnit);
    EXPECT_EQ(first.spaceAfter, 2 * kUnit + kUnit) << "the half rest's 8 quarters, and it ends its measure";
    EXPECT_EQ(first.oldPositions, (std::vector<std::int32_t>{2 * kUnit, 2 * kUnit}));
    EXPECT_EQ(pass.GetColumns()[1].oldPositions[1], CSpacingColumn::kNoPosition);
    EXPECT_EQ(upperFirst->GetPosition(), lowerFirst->GetPosition());
    EXPECT_GT(upperSecond->GetPosition(), upperFirst->GetPosition());
}

TEST(CSpacingPass, OtherElementsFollowTheColumnsAroundThem)
{
    SpacingFixture f;
    CVerticalEventChunk* first = f.AddRestEvent(0, 4);
    CVerticalEventChunk* second = f.AddRestEvent(16000, 4);
    // One on the first column's old place (no room between the columns around it: 0 over 0), one halfway
    // between the columns.
    auto* onColumn = new CDynaSymbolChunk(800);
    onColumn->SetPosition(0);
    onColumn->AttachToMeasure(f.measure);
    auto* between = new CDynaSymbolChunk(801);
    between->SetPosition(8000);
    between->AttachToMeasure(f.measure);
    f.System()->Respace(nullptr);
    ASSERT_NE(first->GetPosition(), 0u);
    EXPECT_EQ(onColumn->GetPosition(), first->GetPosition());
    EXPECT_EQ(between->GetPosition(), (first->GetPosition() + second->GetPosition()) / 2);
}

} // namespace
