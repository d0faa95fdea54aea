// Columns whose heads stand on the staff below: the visiting column there gives them that staff's clef and
// accidentals, follows its owner and never reaches a file.

#include "elements/VisitingVe.h"
#include "elements/UndoList.h"
#include "score/ScoreFile.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using vl::test::EngravedScore;
using vl::test::kQuarterMask;

namespace {

// Under a bass clef F3, two steps above the middle line's D3.
constexpr std::uint32_t kBassF = vl::kNoteStaffBelow | 0x8006;

// A treble and a bass staff; the bass measure has F sharp on its first beat, the treble measure a note on
// its third beat whose head goes down to the bass staff's F.
struct CrossStaff : EngravedScore
{
    explicit CrossStaff(bool sharp = true) : EngravedScore(2, 1)
    {
        begin();
        clef(0, 0, CClefChunk::kTreble);
        clef(1, 0, CClefChunk::kBass);
        time(0, 4, 4);
        if (sharp)
            note(1, 0, 54, 0.0, kQuarterMask);
        crossing = note(0, 0, 72, 0.5, kQuarterMask);
        end();
        begin();
        crossing->ChangePosition(&transaction(), kBassF, false);
        end();
    }

    static std::vector<CVisitingVe*> visitorsIn(const CMeasure* measure)
    {
        std::vector<CVisitingVe*> found;
        for (CMeasureChunk* element : measure->GetChunks())
            if (auto* visitor = dynamic_cast<CVisitingVe*>(element))
                found.push_back(visitor);
        return found;
    }
    CVerticalEventChunk* column() const { return crossing->GetStem()->GetVerticalEvent(); }

    CNoteChunk* crossing = nullptr;
};

} // namespace

TEST(VisitingVe, HeadsOnTheStaffBelowTakeItsClefAndAccidentals)
{
    for (bool sharp : {true, false}) {
        SCOPED_TRACE(sharp ? "F sharp before" : "no accidental before");
        CrossStaff s(sharp);
        const int expected = sharp ? 54 : 53;
        EXPECT_EQ(s.crossing->GetMidiPitch(true), expected);
        const std::vector<CVisitingVe*> visitors = CrossStaff::visitorsIn(s.measure(1, 0));
        ASSERT_EQ(visitors.size(), 1u);
        EXPECT_EQ(visitors.front()->GetOwner(), s.column());
        EXPECT_EQ(visitors.front()->GetDirection(), CVisitingVe::kBelow);
        EXPECT_EQ(visitors.front()->GetPosition(), s.column()->GetPosition());
        EXPECT_EQ(s.column()->GetVisitingVe(CVisitingVe::kBelow), visitors.front());
        EXPECT_EQ(s.column()->GetClefForStaff(CVisitingVe::kBelow)->GetKind(), CClefChunk::kBass);
        EXPECT_EQ(s.column()->GetClefForStaff(vl::kNoteOwnStaff)->GetKind(), CClefChunk::kTreble);
        // The own staff, another selector and the staff above (there is none) have no visitor.
        EXPECT_EQ(s.column()->GetVisitingVe(vl::kNoteOwnStaff), nullptr);
        EXPECT_EQ(s.column()->GetVisitingVe(0x123), nullptr);
        EXPECT_EQ(s.column()->GetVisitingVe(CVisitingVe::kAbove), nullptr);
        EXPECT_TRUE(CrossStaff::visitorsIn(s.measure(0, 0)).empty());
    }
}

TEST(VisitingVe, NeverWrittenAndMadeAgainAfterLoading)
{
    CrossStaff s;
    vl::test::TempDir folder;
    const std::string path = folder.file("cross.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
    const std::string bytes = vl::test::readFile(path);
    EXPECT_EQ(bytes.find("vis~"), std::string::npos);

    CVelmora4Doc loadedDocument;
    auto loaded = vl::readScoreFile(path.c_str(), &loadedDocument, message);
    ASSERT_TRUE(loaded) << message.c_str();
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    CNoteChunk* crossing = nullptr;
    for (CMeasureChunk* element : grid.GetSystem(0)->GetMeasureAt(0)->GetChunks())
        if (auto* column = dynamic_cast<CVerticalEventChunk*>(element))
            if (auto* stem = dynamic_cast<CStemChunk*>(column->GetVoiceElement(0)))
                for (CNoteChunk* head : stem->GetNotes())
                    if (head->GetPosition() == kBassF)
                        crossing = head;
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->GetMidiPitch(true), 54);
    EXPECT_EQ(CrossStaff::visitorsIn(grid.GetSystem(0)->GetMeasureAt(1)).size(), 1u);
    // Loading gives fresh ids: from the first reload on the bytes stay the same.
    const std::string second = folder.file("cross2.zar");
    ASSERT_TRUE(vl::writeScoreFile(*loaded, second.c_str(), message));
    EXPECT_EQ(vl::test::readFile(second).find("vis~"), std::string::npos);
    CVelmora4Doc otherDocument;
    auto reloaded = vl::readScoreFile(second.c_str(), &otherDocument, message);
    ASSERT_TRUE(reloaded) << message.c_str();
    const std::string third = folder.file("cross3.zar");
    ASSERT_TRUE(vl::writeScoreFile(*reloaded, third.c_str(), message));
    EXPECT_EQ(vl::test::readFile(third), vl::test::readFile(second));
}

TEST(VisitingVe, FollowsItsOwnerAndGoesWithIt)
{
    CrossStaff s;
    CVerticalEventChunk* column = s.column();
    CVisitingVe* visitor = column->GetVisitingVe(CVisitingVe::kBelow);
    ASSERT_NE(visitor, nullptr);
    const int steps = s.document.GetUndoList().GetUndoCount();

    // The owner's move carries the visitor without an operation of its own.
    s.begin();
    ASSERT_TRUE(column->MoveTo(&s.transaction(), 20000));
    s.end();
    EXPECT_EQ(visitor->GetPosition(), 20000u);
    EXPECT_EQ(s.document.GetUndoList().GetUndoCount(), steps + 1);
    s.document.GetUndoList().Undo();
    EXPECT_EQ(visitor->GetPosition(), column->GetPosition());

    // Deleted through a selection it records nothing and its owner makes a new one when asked.
    s.begin();
    EXPECT_TRUE(visitor->Delete(&s.transaction(), 0));
    s.end();
    EXPECT_TRUE(CrossStaff::visitorsIn(s.measure(1, 0)).empty());
    EXPECT_EQ(s.document.GetUndoList().GetUndoCount(), steps);
    EXPECT_EQ(s.crossing->GetMidiPitch(true), 54);
    ASSERT_EQ(CrossStaff::visitorsIn(s.measure(1, 0)).size(), 1u);

    // The owner deleted: its visitor leaves the other staff; undo brings both back.
    s.begin();
    column->Delete(&s.transaction(), 0);
    s.end();
    EXPECT_TRUE(CrossStaff::visitorsIn(s.measure(1, 0)).empty());
    s.document.GetUndoList().Undo();
    CVerticalEventChunk* back = nullptr;
    for (CMeasureChunk* element : s.measure(0, 0)->GetChunks())
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(element); event && event->GetPosition() == 16384)
            back = event;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CrossStaff::visitorsIn(s.measure(1, 0)).size(), 1u);

    // The visitor destroyed by its measure: the owner forgets it and makes a new one when asked.
    s.measure(1, 0)->ClearDirect(nullptr, false);
    EXPECT_TRUE(CrossStaff::visitorsIn(s.measure(1, 0)).empty());
    CVisitingVe* again = back->GetVisitingVe(CVisitingVe::kBelow);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CrossStaff::visitorsIn(s.measure(1, 0)), std::vector<CVisitingVe*>{again});
}
