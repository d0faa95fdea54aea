/*
 * Covers the column and row operations of a score grid: inserting, removing, bar numbering,
 * widths, and saving with reloading. Neighbouring columns share one barline object, so most checks
 * compare barline pointers from both sides after a change. InsertSystem leaves the new cells
 * empty, and a caller has to attach a measure to each before the grid counts as whole. gridFaults
 * is the common soundness check, answering an empty string when it finds nothing, and gridPicture
 * gives a form of the grid that can be compared or printed. A seeded random run and a reload of
 * altered bytes go beyond the hand-made cases.
 */
#include "elements/BarlineChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"
#include "tests/score/GridInvariants.h"

#include <gtest/gtest.h>

#include <random>

using vl::test::gridFaults;
using vl::test::gridPicture;
using vl::test::growGrid;

TEST(CSystemManager, InsertingInFrontOfTheOnlyColumnPutsTheNewBarlineInFront)
{
    // Nothing stands before index 0, so both values of the side flag must give the same result.
    // The second id passed to InsertSystem goes to the new barline.
    for (bool side : {false, true}) {
        std::uint32_t counter = 0;
        CSystemManager grid(&counter);
        grid.InitEmpty();
        CSystem* old = grid.GetSystem(0);
        CBarlineChunk* oldStart = old->GetStartBarline();
        CSystem* added = grid.InsertSystem(500, 501, 0, side);
        EXPECT_EQ(grid.GetSystem(0), added);
        EXPECT_EQ(added->GetStartBarline()->GetId(), 501u) << side;
        EXPECT_EQ(added->GetEndBarline(), oldStart) << side;
        EXPECT_EQ(old->GetStartBarline(), oldStart);
        EXPECT_EQ(grid.GetStaff(0)->GetMeasureCount(), 2);
        EXPECT_EQ(grid.GetStaff(0)->GetMeasureAt(0), nullptr) << "the new cell waits for its measure";
        EXPECT_EQ(grid.GetStaff(0)->GetMeasureAt(1), old->GetMeasureAt(0));
    }
}

TEST(CSystemManager, InsertingAfterAColumnWithTheSideFlagPutsTheNewBarlineOnItsLeft)
{
    std::uint32_t counter = 0;
    CSystemManager grid(&counter);
    growGrid(grid, 1, 2);
    CBarlineChunk* middle = grid.GetSystem(0)->GetEndBarline();
    CBarlineChunk* last = grid.GetSystem(1)->GetEndBarline();
    // In the middle: the new barline stands before the column that follows it.
    CSystem* inner = grid.InsertSystem(600, 601, 1, true);
    EXPECT_EQ(inner->GetStartBarline()->GetId(), 601u);
    EXPECT_EQ(inner->GetEndBarline(), middle);
    // At the end: the old final barline moves to the new last column.
    CSystem* tail = grid.InsertSystem(700, 701, 3, true);
    EXPECT_EQ(tail->GetEndBarline(), last);
    EXPECT_EQ(tail->GetStartBarline()->GetId(), 701u);
    // Without the flag the new barline stands on the right.
    CSystem* right = grid.InsertSystem(800, 801, 1, false);
    EXPECT_EQ(right->GetEndBarline()->GetId(), 801u);
    EXPECT_EQ(right->GetStartBarline(), grid.GetSystem(0)->GetEndBarline());
    // Fills the cells that the three inserts left empty; the soundness check comes only after
    // that.
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        for (int s = 0; s < grid.GetStaffCount(); ++s)
            if (!grid.GetSystem(y)->GetMeasureAt(s))
                (new CMeasure(grid.NewId()))->AttachToGrid(grid.GetSystem(y), grid.GetStaff(s));
    EXPECT_EQ(gridFaults(grid, 1), "");
}

TEST(CSystemManager, RemovingAColumnKeepsTheBarlineOfTheChosenSide)
{
    std::uint32_t counter = 0;
    CSystemManager grid(&counter);
    growGrid(grid, 2, 3);
    CTimeSignatureChunk* meter = grid.GetSystem(0)->ChangeTimeSignature(nullptr, 3, 4);
    CSystem* middle = grid.GetSystem(1);
    ASSERT_EQ(middle->GetTimeSignature(), meter);
    CBarlineChunk* start = middle->GetStartBarline();
    CBarlineChunk* end = middle->GetEndBarline();
    // The ending mask and the repeat kind mark this barline, so the checks below can tell that it
    // survives with its properties.
    end->SetEndingMask(2);
    end->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
    const std::uint32_t startId = start->GetId();

    // Receives the barline that leaves the grid; the test deletes it itself with DeleteAll.
    CScoreObjectList released;
    // With true the end barline stays and the start barline goes. Column 0 then ends at the
    // barline that used to close the removed column.
    std::unique_ptr<CSystem> taken = grid.RemoveSystem(middle, true, &released);
    ASSERT_EQ(taken.get(), middle);
    ASSERT_EQ(released.GetCount(), 1);
    EXPECT_EQ(released.GetAt(0)->GetId(), startId);
    EXPECT_EQ(grid.GetSystem(0)->GetEndBarline(), end) << "the end barline stays between the neighbours";
    EXPECT_EQ(end->GetKind(), CBarlineChunk::kRightRepeat);
    EXPECT_EQ(end->GetEndingMask(), 2u);
    EXPECT_EQ(taken->GetStartBarline(), nullptr);
    EXPECT_EQ(taken->GetEndBarline(), nullptr);
    // The measure leaves along with its column, still in slot 0 but no longer tied to a staff.
    EXPECT_EQ(taken->GetMeasureAt(0)->GetStaff(), nullptr);
    EXPECT_EQ(taken->GetTimeSignature(), nullptr) << "the grid's time signature no longer lists it";
    EXPECT_EQ(meter->GetSystems().size(), 2u);
    EXPECT_EQ(gridFaults(grid, 1), "");
    released.DeleteAll();

    // The other side: the start barline stays and the end one goes.
    CBarlineChunk* kept = grid.GetSystem(1)->GetStartBarline();
    // The assignment destroys the column taken out first. Removing the last column with false
    // leaves its start barline as the end of column 0, so no column follows it.
    taken = grid.RemoveSystem(grid.GetSystem(1), false, nullptr);
    EXPECT_EQ(grid.GetSystem(0)->GetEndBarline(), kept);
    EXPECT_EQ(kept->GetSystemAfter(), nullptr);
    EXPECT_EQ(gridFaults(grid, 1), "");
}

TEST(CSystemManager, BarsCountFromOneAndMultiMeasureRestsAndAreFoundByNumber)
{
    std::uint32_t counter = 0;
    CSystemManager grid(&counter);
    growGrid(grid, 1, 3);
    // A count of 4 makes column 1 cover bars 2 to 5, so column 2 is bar 6.
    grid.GetSystem(1)->SetMultiRestCount(4);
    EXPECT_EQ(grid.GetSystem(0)->GetBarNumber(), 1) << "a grid without a document counts from 1";
    EXPECT_EQ(grid.GetSystem(1)->GetBarNumber(), 2);
    EXPECT_EQ(grid.GetSystem(2)->GetBarNumber(), 6);
    // The answer is one past the last bar: 1 + 4 + 1 = 6 bars, so 7, a number that finds no column
    // below.
    EXPECT_EQ(grid.GetLastBarNumber(), 7);
    EXPECT_EQ(grid.FindSystemByBarNumber(0), nullptr);
    EXPECT_EQ(grid.FindSystemByBarNumber(4), grid.GetSystem(1)) << "inside the rest";
    EXPECT_EQ(grid.FindSystemByBarNumber(7), nullptr);
    grid.GetSystem(2)->SetMultiRestCount(1);
    EXPECT_EQ(grid.GetLastBarNumber(), 7) << "a count of 1 is one bar";
    // Column 2 now covers bars 6, 7 and 8, so 8 is found and 9 is not.
    grid.GetSystem(2)->SetMultiRestCount(3);
    EXPECT_EQ(grid.FindSystemByBarNumber(8), grid.GetSystem(2));
    EXPECT_EQ(grid.FindSystemByBarNumber(9), nullptr);
}

TEST(CSystemManager, WidthsAndChains)
{
    std::uint32_t counter = 0;
    CSystemManager grid(&counter);
    growGrid(grid, 1, 3);
    grid.GetSystem(0)->SetParam(1, 300);
    grid.GetSystem(0)->SetParam(2, 200);
    // A negative width is answered as 1 and enters the total as 1.
    grid.GetSystem(1)->SetWidth(-5);
    EXPECT_EQ(grid.GetSystem(1)->GetNominalWidth(), 1);
    EXPECT_EQ(grid.GetTotalWidth(), 100 + 1 + CSystem::kDefaultWidth + 500);
    // The setting is on the barline between columns 0 and 1, so the chain from column 0 adds up to
    // 100 + 1 = 101. The end barline of column 1 has no such setting, so its own chain is just 1.
    grid.GetSystem(0)->GetEndBarline()->SetParamDirect(CBarlineChunk::kParamPageLayout, 2);
    EXPECT_EQ(grid.GetSystem(0)->GetChainWidth(), 101) << "systems that may not be broken apart count as one";
    EXPECT_EQ(grid.GetSystem(1)->GetChainWidth(), 1);
}

// A seeded run of column and row changes; the grid is checked after every step.
TEST(CSystemManager, StaysSoundThroughARandomRunOfDirectChanges)
{
    std::uint32_t counter = 0;
    CSystemManager grid(&counter);
    growGrid(grid, 2, 3);
    // The fixed seed lets a failing step be met again on the next run.
    std::mt19937 random(20261212);
    // Gives 0 to n - 1. n must be above zero, since it is the divisor of the remainder.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
        const int systems = grid.GetSystemCount();
        switch (pick(6)) {
        case 0:
            // pick(systems + 2) reaches systems + 1, so an index one past the append position is
            // tried as well.
            grid.InsertColumn(pick(systems + 2), 1000 + pick(9000), pick(9));
            break;
        case 1: {
            CSystem* system = grid.InsertSystem(grid.NewId(), grid.NewId(), pick(systems + 2), pick(2) != 0);
            // The new column's cells are filled at once, because the grid is checked at the end of
            // each step.
            for (int s = 0; s < grid.GetStaffCount(); ++s)
                (new CMeasure(grid.NewId()))->AttachToGrid(system, grid.GetStaff(s));
            break;
        }
        case 2:
            // The last column is never removed, so pick(systems) has at least one column to choose
            // from in later steps.
            if (systems > 1) {
                CScoreObjectList released;
                std::unique_ptr<CSystem> gone = grid.RemoveSystem(grid.GetSystem(pick(systems)), pick(2) != 0,
                                                                  &released);
                ASSERT_TRUE(gone);
                ASSERT_EQ(released.GetCount(), 1) << "one barline goes with a column";
                released.DeleteAll();
            }
            break;
        case 3:
            // Rows stay between 1 and 5: this bound stops the growth, and the removal below leaves
            // the last row alone.
            if (grid.GetStaffCount() < 5) {
                CStaff* staff = grid.InsertStaff(0, pick(3), pick(grid.GetStaffCount() + 2));
                for (int y = 0; y < systems; ++y)
                    (new CMeasure(grid.NewId()))->AttachToGrid(grid.GetSystem(y), staff);
            }
            break;
        case 4:
            if (grid.GetStaffCount() > 1)
                grid.RemoveStaff(grid.GetStaff(pick(grid.GetStaffCount())));
            break;
        default:
            // The counts 0 and 1 come up too, not only real multi-measure rests.
            grid.GetSystem(pick(systems))->SetMultiRestCount(static_cast<std::uint32_t>(pick(5)));
            break;
        }
        // ASSERT ends the run at the first broken step, since later steps would only repeat the
        // damage. The picture is built only on failure.
        ASSERT_EQ(gridFaults(grid, 1), "") << "step " << step << "\n" << gridPicture(grid);
    }
}

namespace {

// Loads the records that a grid wrote into an empty grid, rows and columns in record order.
bool load(const std::vector<BYTE>& bytes, CSystemManager& grid)
{
    // The reader is made from a write stream, so the bytes are first copied into one.
    CScoreWriteStream holder;
    for (BYTE b : bytes)
        holder.Write(b);
    auto in = CScoreReadStream::FromWriteStream(holder, nullptr);
    CScoreObjectList list;
    const bool read = list.ReadRecords(in);
    list.SortByTagRank();
    vl::ScoreIdMap map;
    // The map has to hold the ids of the whole list before ResolveLinks turns stored ids into
    // pointers, because a record may name one that comes later.
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    // Inserting at the current count turns list order into grid order. Objects that are neither
    // staves nor systems are passed over here.
    for (CScoreObject* object : list) {
        if (auto* staff = dynamic_cast<CStaff*>(object))
            grid.InsertStaff(grid.GetStaffCount(), staff);
        else if (auto* system = dynamic_cast<CSystem*>(object))
            grid.InsertSystem(grid.GetSystemCount(), system);
    }
    // Runs only once all rows and columns are in place.
    for (CScoreObject* object : list)
        object->AfterLoad();
    grid.RenumberMeasures();
    grid.ShareTimeSignatures();
    // Callers go on reading the grid after this, so the objects it took over must outlive the
    // call. The read result is returned only after this cleanup.
    list.DeleteAll();
    return read;
}

std::vector<BYTE> save(const CSystemManager& grid)
{
    CScoreWriteStream out;
    EXPECT_TRUE(grid.WriteRecords(out));
    return vl::test::bytesOf(out);
}

} // namespace

TEST(CSystemManager, AGridOfThreeStavesAndFiveSystemsSavesAndReloadsIdentically)
{
    std::uint32_t counter = 0;
    CSystemManager grid(&counter);
    // Records carry the part id, so the loaded grid below gets the same 900; otherwise the final
    // byte comparison could not hold.
    grid.SetPartId(900);
    growGrid(grid, 3, 5);
    grid.GetSystem(1)->SetMultiRestCount(4);
    grid.GetSystem(2)->SetWidth(8000);
    grid.GetSystem(2)->SetParam(0, -10);
    grid.GetSystem(4)->SetParam(5, 0);
    grid.GetSystem(0)->GetEndBarline()->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    grid.GetSystem(3)->GetEndBarline()->SetEndingMask(3);
    grid.GetSystem(3)->GetEndBarline()->SetParamDirect(CBarlineChunk::kParamRepeatCount, 3);
    grid.GetLastSystem()->GetEndBarline()->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kFinal);
    grid.GetSystem(2)->GetMeasureAt(1)->SetParam(0, 3001);
    // The first time signature runs from column 0 to column 2 and the second from column 3 on.
    // After loading, columns 0 and 2 must again share one object.
    grid.GetSystem(0)->ChangeTimeSignature(nullptr, 3, 4);
    grid.GetSystem(3)->ChangeTimeSignature(nullptr, 2, 0);
    ASSERT_EQ(gridFaults(grid, 1), "");
    const std::vector<BYTE> first = save(grid);

    CSystemManager loaded;
    loaded.SetPartId(900);
    ASSERT_TRUE(load(first, loaded));
    ASSERT_EQ(gridFaults(loaded, 1), "") << gridPicture(loaded);
    EXPECT_EQ(gridPicture(loaded), gridPicture(grid));
    EXPECT_EQ(loaded.GetSystem(2)->GetParam(0), -10);
    EXPECT_EQ(loaded.GetSystem(4)->GetParam(5), 0);
    // Set as the end barline of column 0 and read as the start of column 1, since both sides hold
    // the same object.
    EXPECT_EQ(loaded.GetSystem(1)->GetStartBarline()->GetKind(), CBarlineChunk::kLeftRepeat);
    EXPECT_EQ(loaded.GetSystem(4)->GetStartBarline()->GetEndingMask(), 3u);
    // Column 1 counts four bars and the other four count one each, 8 in all, and the answer is one
    // past that.
    EXPECT_EQ(loaded.GetLastBarNumber(), 9);
    EXPECT_EQ(loaded.GetSystem(2)->GetMeasureAt(1)->GetParam(0), 3001);
    EXPECT_EQ(loaded.GetSystem(2)->GetTimeSignature(), loaded.GetSystem(0)->GetTimeSignature());
    EXPECT_EQ(loaded.GetSystem(4)->GetTimeSignature()->GetMeasureLength(), 172032);
    EXPECT_EQ(save(loaded), first);
}

TEST(CSystemManager, DamagedBarlineLinksNeverMakeSidesDisagree)
{
    std::uint32_t counter = 0;
    CSystemManager grid(&counter);
    growGrid(grid, 1, 2);
    std::vector<BYTE> bytes = save(grid);
    // Both systems name the first barline as their start: the first claim wins, the second stays open.
    const std::uint32_t firstStart = grid.GetSystem(0)->GetStartBarline()->GetId();
    const std::uint32_t sharedId = grid.GetSystem(0)->GetEndBarline()->GetId();
    // The four bytes to replace begin 14 past the tag, so 14 + 4 = 18 bytes must remain. Adding to
    // i avoids the unsigned underflow that size() - 18 would give on a short buffer.
    for (size_t i = 0; i + 18 <= bytes.size(); ++i) {
        if (bytes[i] != 's' || bytes[i + 1] != 'y' || bytes[i + 2] != 's' || bytes[i + 3] != 't')
            continue;
        // After the tag, the length, the id and the part: the start barline's id.
        for (int b = 0; b < 4; ++b)
            bytes[i + 14 + static_cast<size_t>(b)] = BYTE(firstStart >> (24 - 8 * b));
    }
    CSystemManager loaded;
    // Only the links are altered, and the checks below look at the resulting grid instead of the
    // read result.
    load(bytes, loaded);
    ASSERT_EQ(loaded.GetSystemCount(), 2);
    CSystem* second = loaded.GetSystem(1);
    EXPECT_EQ(second->GetStartBarline(), nullptr);
    EXPECT_EQ(loaded.GetSystem(0)->GetEndBarline()->GetId(), sharedId);
    EXPECT_EQ(loaded.GetSystem(0)->GetEndBarline()->GetSystemAfter(), nullptr)
        << "the barline that the second system no longer names keeps no link to it";
    EXPECT_EQ(second->GetPreviousSystem(), loaded.GetSystem(0)) << "by index without a start barline";
}
