#include "elements/PedalChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/ScoreFile.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::ScoreGrid;

namespace {

// Three staves over two systems: staves 0 and 1 form a piano group, staff 2 stands alone.
struct PianoGrid : ScoreGrid
{
    PianoGrid() : ScoreGrid(3, 2)
    {
        staff(0)->SetGroupingFlags(CStaff::kGrand | CStaff::kGrandBegin);
        staff(1)->SetGroupingFlags(CStaff::kGrand | CStaff::kGrandEnd);
        staff(2)->SetGroupingFlags(0);
    }

    CPedalChunk* add(int staffIndex, int system, std::uint16_t kind, std::uint32_t position)
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CPedalChunk* mark = CPedalChunk::Create(&t, at(staffIndex, system), kind, position);
        t.End();
        return mark;
    }

    std::vector<CVisitingPedalChunk*> visitorsIn(CMeasure* measure)
    {
        std::vector<CVisitingPedalChunk*> found;
        for (CMeasureChunk* element : measure->GetChunks())
            if (auto* visitor = dynamic_cast<CVisitingPedalChunk*>(element))
                found.push_back(visitor);
        return found;
    }

    vl::test::TempDir folder;
    CVelmora4Doc loadedDocument;
};

} // namespace

TEST(PedalChunk, ControllerEventsOfTheMarks)
{
    struct Case
    {
        std::uint16_t kind;
        std::vector<int> voices;
        std::vector<int> values;
    };
    const Case cases[] = {
        {CPedalChunk::kPed, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 127, 0, 127, 0, 127, 0, 127}},
        {CPedalChunk::kStar, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {7, {0, 1, 2, 3}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PianoGrid f;
        CPedalChunk* mark = f.add(2, 0, c.kind, 8192);
        ASSERT_NE(mark, nullptr);
        ASSERT_EQ(mark->GetEventCount(), static_cast<int>(c.voices.size())) << c.kind;
        for (int i = 0; i < mark->GetEventCount(); ++i) {
            EXPECT_EQ(mark->GetVoice(i), c.voices[i]) << c.kind << " " << i;
            EXPECT_EQ(mark->GetValue(i), c.values[i]) << c.kind << " " << i;
            EXPECT_EQ(mark->GetController(i), 64);
            EXPECT_EQ(mark->GetTimePosition(i), mark->CMeasureChunk::GetTimePosition());
        }
        // Indexes outside the count answer nothing.
        for (int i : {-1, mark->GetEventCount(), 1000}) {
            EXPECT_EQ(mark->GetVoice(i), -1);
            EXPECT_EQ(mark->GetController(i), 0);
            EXPECT_EQ(mark->GetValue(i), 0);
            EXPECT_EQ(mark->GetTimePosition(i), 0);
        }
        EXPECT_FALSE(mark->SetValue(&f.transaction(), 0, 5));
        // A staff alone in its group has no visitor.
        EXPECT_TRUE(mark->GetVisitors().empty());
        EXPECT_EQ(mark->GetPaletteId(nullptr), c.kind == CPedalChunk::kPed ? 16532u : 16533u);
        EXPECT_EQ(mark->GetHitWidthFactor(), c.kind == CPedalChunk::kPed ? 3u : 2u);
        EXPECT_EQ(mark->GetPositionWord(), 0x087FF900u);
    }
}

TEST(PedalChunk, VisitorsStandInTheGroupAndFollowTheMark)
{
    PianoGrid f;
    CPedalChunk* mark = f.add(1, 0, CPedalChunk::kPed, 8192);
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(mark->GetVisitors().size(), 1u);
    CVisitingPedalChunk* visitor = mark->GetVisitors().front();
    EXPECT_EQ(visitor->GetMeasure(), f.at(0, 0));
    EXPECT_EQ(visitor->GetOwner(), mark);
    EXPECT_EQ(visitor->GetPosition(), 8192u);
    EXPECT_EQ(visitor->GetEventCount(), 8);
    EXPECT_EQ(visitor->GetTag(), makeTag("pdv~"));
    EXPECT_TRUE(f.visitorsIn(f.at(2, 0)).empty());

    // A move within the measure carries the visitor along.
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    ASSERT_TRUE(mark->CMeasureChunk::MoveTo(&t, 20000));
    t.End();
    EXPECT_EQ(visitor->GetPosition(), 20000u);

    // Into the next system: the old visitor goes, a new one stands in that system.
    t.Begin(0);
    ASSERT_TRUE(mark->ChangeMeasure(&t, f.at(1, 1)));
    t.End();
    EXPECT_TRUE(f.visitorsIn(f.at(0, 0)).empty());
    ASSERT_EQ(f.visitorsIn(f.at(0, 1)).size(), 1u);
    EXPECT_EQ(f.visitorsIn(f.at(0, 1)).front()->GetOwner(), mark);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_TRUE(f.visitorsIn(f.at(0, 1)).empty());
    ASSERT_EQ(f.visitorsIn(f.at(0, 0)).size(), 1u);

    // Leaving the group takes the visitor away.
    f.staff(1)->SetGroupingFlags(0);
    f.staff(0)->SetGroupingFlags(0);
    mark->RefreshVisitors();
    EXPECT_TRUE(mark->GetVisitors().empty());
    EXPECT_TRUE(f.visitorsIn(f.at(0, 0)).empty());
}

TEST(PedalChunk, VisitorsAreNeitherWrittenNorDeletedAloneAndNeverOutliveTheirOwner)
{
    PianoGrid f;
    const std::vector<BYTE> empty = f.save();
    CPedalChunk* mark = f.add(0, 1, CPedalChunk::kStar, 4000);
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(f.visitorsIn(f.at(1, 1)).size(), 1u);
    CVisitingPedalChunk* visitor = f.visitorsIn(f.at(1, 1)).front();
    EXPECT_FALSE(visitor->Delete(&f.transaction(), 0));

    // Deleting the mark takes the visitor; undo brings both back and the bytes of before.
    const std::vector<BYTE> withMark = f.save();
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    ASSERT_TRUE(mark->Delete(&t, 0));
    t.End();
    EXPECT_TRUE(f.visitorsIn(f.at(1, 1)).empty());
    EXPECT_EQ(f.save(), empty);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), withMark);
    mark = dynamic_cast<CPedalChunk*>(f.at(0, 1)->GetChunks().front());
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(f.visitorsIn(f.at(1, 1)).size(), 1u);

    // The visitor's measure destroyed first: the mark forgets it.
    f.at(1, 1)->ClearDirect(nullptr, false);
    EXPECT_TRUE(mark->GetVisitors().empty());
}

TEST(PedalChunk, MarksSurviveSaveAndLoadAndTheirVisitorsAreMadeAgain)
{
    PianoGrid f;
    f.add(0, 0, CPedalChunk::kPed, 1000);
    f.add(0, 1, CPedalChunk::kStar, 30000);
    const std::string path = f.folder.file("pedal.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.document.GetScore(), path.c_str(), message)) << message.c_str();
    auto loaded = vl::readScoreFile(path.c_str(), &f.loadedDocument, message);
    ASSERT_TRUE(loaded) << message.c_str();
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    struct Expect
    {
        int system;
        std::uint16_t kind;
        std::uint32_t position;
    };
    for (const Expect& e : {Expect{0, CPedalChunk::kPed, 1000}, Expect{1, CPedalChunk::kStar, 30000}}) {
        const auto& chunks = grid.GetSystem(e.system)->GetMeasureAt(0)->GetChunks();
        ASSERT_EQ(chunks.size(), 1u);
        auto* mark = dynamic_cast<CPedalChunk*>(chunks.front());
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetKindCode(), e.kind);
        EXPECT_EQ(mark->GetPosition(), e.position);
        ASSERT_EQ(mark->GetVisitors().size(), 1u);
        EXPECT_EQ(mark->GetVisitors().front()->GetMeasure(), grid.GetSystem(e.system)->GetMeasureAt(1));
    }
    // What was loaded writes the same records again.
    CScoreWriteStream once;
    CScoreWriteStream twice;
    EXPECT_TRUE(loaded->Write(once));
    CString again;
    const std::string second = f.folder.file("pedal2.zar");
    ASSERT_TRUE(vl::writeScoreFile(*loaded, second.c_str(), again));
    CVelmora4Doc otherDocument;
    auto reloaded = vl::readScoreFile(second.c_str(), &otherDocument, again);
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(reloaded->Write(twice));
    EXPECT_EQ(std::vector<BYTE>(once.GetBuffer(), once.GetBuffer() + once.GetLength()),
              std::vector<BYTE>(twice.GetBuffer(), twice.GetBuffer() + twice.GetLength()));
}
