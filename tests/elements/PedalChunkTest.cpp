/*
 * Exercises pedal marks, pedal lines with their steps, and the copies of both that stand in the
 * other staff of a piano group, then piano pan and track names on the same grid. A test usually
 * opens the fixture's transaction with Begin, makes elements through static Create functions and
 * closes it with End, which makes the edit one undo step. Copies are not part of the saved bytes,
 * so tests find them by walking a measure or asking the owner, and expect them to be made again on
 * loading. Undo, redo and file round trips are mostly judged by comparing whole saved byte
 * vectors.
 */
#include "elements/PedalChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/LongPedalChunkData.h"
#include "elements/MidiChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/ScoreFile.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/StaffBracketList.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::ScoreGrid;

namespace {

// Three staves over two systems: staves 0 and 1 form a piano group, staff 2 stands alone.
struct PianoGrid : ScoreGrid
{
    // The grouping flags are set before an element exists, because a mark gets its copies as it
    // attaches. A test that changes the flags directly later on has to refresh the marks itself.
    PianoGrid() : ScoreGrid(3, 2)
    {
        staff(0)->SetGroupingFlags(CStaff::kGrand | CStaff::kGrandBegin);
        staff(1)->SetGroupingFlags(CStaff::kGrand | CStaff::kGrandEnd);
        staff(2)->SetGroupingFlags(0);
    }

    // Wraps each mark in its own Begin and End, so every call is a separate undo step and one
    // Undo() afterwards takes back only the latest edit. The result is handed on unchecked;
    // callers that use it assert that it is not null.
    CPedalChunk* add(int staffIndex, int system, std::uint16_t kind, std::uint32_t position)
    {
        CUndoTransaction& t = transaction();
        t.Begin(0);
        CPedalChunk* mark = CPedalChunk::Create(&t, at(staffIndex, system), kind, position);
        t.End();
        return mark;
    }

    // Picks the copies out of a measure by dynamic_cast, since real marks and steps share the same
    // list. The pointers are borrowed from the measure and go stale once an edit replaces or
    // removes a copy.
    std::vector<CVisitingPedalChunk*> visitorsIn(CMeasure* measure)
    {
        std::vector<CVisitingPedalChunk*> found;
        for (CMeasureChunk* element : measure->GetChunks())
            if (auto* visitor = dynamic_cast<CVisitingPedalChunk*>(element))
                found.push_back(visitor);
        return found;
    }

    vl::test::TempDir folder;
    // Kept in the fixture so that it outlives the loaded score, which each test holds in a local
    // declared after the fixture and therefore destroyed before it.
    CVelmora4Doc loadedDocument;
};

} // namespace

// Checks the controller events a mark answers with, for both known kinds and for kind 7, which has
// no constant here and is expected to play like the star.
TEST(PedalChunk, ControllerEventsOfTheMarks)
{
    struct Case
    {
        std::uint16_t kind;
        std::vector<int> voices;
        std::vector<int> values;
    };
    // For kPed there are two events to a voice, 0 then 127, so index / 2 is the voice and an odd
    // index carries 127: index 3 is voice 1 with value 127. The other kinds give one event to a
    // voice, so the index is the voice and the value is 0.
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
            // The qualified call asks for the time of the element itself, without an event index.
            // All events of a mark fall on that one time.
            EXPECT_EQ(mark->GetTimePosition(i), mark->CMeasureChunk::GetTimePosition());
        }
        // Indexes outside the count answer nothing.
        for (int i : {-1, mark->GetEventCount(), 1000}) {
            EXPECT_EQ(mark->GetVoice(i), -1);
            EXPECT_EQ(mark->GetController(i), 0);
            EXPECT_EQ(mark->GetValue(i), 0);
            EXPECT_EQ(mark->GetTimePosition(i), 0);
        }
        // Index 0 is valid in every case, so the refusal is about setting a value at all and not
        // about the range.
        EXPECT_FALSE(mark->SetValue(&f.transaction(), 0, 5));
        // A staff alone in its group has no visitor.
        EXPECT_TRUE(mark->GetVisitors().empty());
        // Kind 7 takes the second branch here and below: whatever is not kPed answers with the
        // star's palette id and width factor.
        EXPECT_EQ(mark->GetPaletteId(nullptr), c.kind == CPedalChunk::kPed ? 16532u : 16533u);
        EXPECT_EQ(mark->GetHitWidthFactor(), c.kind == CPedalChunk::kPed ? 3u : 2u);
        EXPECT_EQ(mark->GetPositionWord(), 0x087FF900u);
    }
}

// Takes one copy through a move inside its measure, a change of system, an undo and the loss of
// the group. The mark is on staff 1, so its copy belongs on staff 0 of the same system, and staff
// 2 outside the group must stay empty.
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
    // The copy is read afterwards through the pointer taken before the move, so a move within the
    // measure has to keep the same copy object and not replace it.
    ASSERT_TRUE(mark->CMeasureChunk::MoveTo(&t, 20000));
    t.End();
    EXPECT_EQ(visitor->GetPosition(), 20000u);

    // Into the next system: the old visitor goes, a new one stands in that system.
    t.Begin(0);
    // The mark goes from system 0 to system 1 on staff 1, so the copy changes from f.at(0, 0) to
    // f.at(0, 1). The old `visitor` pointer must not be used from here on; the checks look the
    // copy up in the measures.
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
    // Flags set directly on a staff do not pass through a transaction or a bracket list, which is
    // why the test calls RefreshVisitors on the mark next.
    f.staff(0)->SetGroupingFlags(0);
    mark->RefreshVisitors();
    EXPECT_TRUE(mark->GetVisitors().empty());
    EXPECT_TRUE(f.visitorsIn(f.at(0, 0)).empty());
}

// Covers the lifetime of a copy from both ends: it goes and returns with its owner, and the owner
// drops it when the copy's measure is cleared first.
TEST(PedalChunk, VisitorsAreNeitherWrittenNorDeletedAloneAndNeverOutliveTheirOwner)
{
    PianoGrid f;
    const std::vector<BYTE> empty = f.save();
    CPedalChunk* mark = f.add(0, 1, CPedalChunk::kStar, 4000);
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(f.visitorsIn(f.at(1, 1)).size(), 1u);
    CVisitingPedalChunk* visitor = f.visitorsIn(f.at(1, 1)).front();
    // A copy refuses a deletion aimed at it and returns false. It leaves only through its owner,
    // its grouping or its measure.
    EXPECT_FALSE(visitor->Delete(&f.transaction(), 0));

    // Deleting the mark takes the visitor; undo brings both back and the bytes of before.
    const std::vector<BYTE> withMark = f.save();
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    ASSERT_TRUE(mark->Delete(&t, 0));
    t.End();
    EXPECT_TRUE(f.visitorsIn(f.at(1, 1)).empty());
    // Equal bytes show that the deletion leaves nothing of the mark behind, compared with the
    // score saved before the mark was made.
    EXPECT_EQ(f.save(), empty);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), withMark);
    // Undo may bring the mark back as another object, so the old pointer is replaced by a lookup.
    // front() is enough because the mark is the only element on staff 0 in this system.
    mark = dynamic_cast<CPedalChunk*>(f.at(0, 1)->GetChunks().front());
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(f.visitorsIn(f.at(1, 1)).size(), 1u);

    // The visitor's measure destroyed first: the mark forgets it.
    f.at(1, 1)->ClearDirect(nullptr, false);
    // The mark is on staff 0 and is not touched by clearing staff 1, so its list can only be empty
    // if the departing copy was taken off it. Otherwise the mark would keep a pointer to a
    // destroyed object.
    EXPECT_TRUE(mark->GetVisitors().empty());
}

// Saves one mark in each system, loads the file and expects each mark to have its copy again,
// although no edit was made on the loaded score.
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
        // Within a system GetMeasureAt takes the staff index: 0 is the staff holding the mark, 1
        // the other staff of the piano, where the copy has to stand.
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
    // Compares two generations of loaded scores: `once` after the first load, `twice` after that
    // score was saved, loaded and written again. Anything that only the first load settles is
    // already in `once` and does not count as a difference.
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

namespace {

// Packs each event into one number, voice * 1000 + value, so that whole lists can be compared at
// once. Voice 2 with value 127 becomes 2127; values up to 127 can never run into the voice digits.
// Taking the interface lets steps and their copies share the helper.
std::vector<int> eventValues(const IControlChange& element)
{
    std::vector<int> values;
    for (int i = 0; i < element.GetEventCount(); ++i)
        values.push_back(element.GetVoice(i) * 1000 + element.GetValue(i));
    return values;
}

// The line runs on staff 0 from position 4096 in system 0 to position 20000 in system 1, and is
// one undo step. Tests that add a step rely on these ends to know where it sorts.
CLongPedalChunkData* makeLine(PianoGrid& f, std::int32_t kind)
{
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    auto* line = CLongPedalChunkData::Create(&t, kind, f.at(0, 0), 4096, f.at(0, 1), 20000);
    t.End();
    return line;
}

} // namespace

TEST(PedalLine, StepsStandForPressRepedalAndRelease)
{
    PianoGrid f;
    CLongPedalChunkData* line = makeLine(f, CLongPedalChunkData::kBracket);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->GetSteps().size(), 2u);
    EXPECT_TRUE(line->IsComplete());
    // The line starts in system 0 and ends in system 1, so it is drawn in two pieces.
    EXPECT_EQ(line->GetPieces().size(), 2u);
    EXPECT_EQ(line->GetBasePitchEx(), CLongPedalChunkData::kDefaultBase);
    EXPECT_EQ(line->GetProperty0(), CLongPedalChunkData::kDefaultHeight);

    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    // Steps are ordered by system first and position second. The new one at 30000 in system 0
    // therefore falls between 4096 in system 0 and 20000 in system 1, although 30000 is the
    // largest position of the three.
    CLongPedalStepChunk* middle = CLongPedalStepChunk::Create(&t, f.at(0, 0), 30000, line);
    t.End();
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(line->GetSteps().size(), 3u);
    EXPECT_EQ(line->GetSteps()[1], middle);

    const CLongPedalStepChunk* first = line->GetSteps().front();
    const CLongPedalStepChunk* last = line->GetSteps().back();
    EXPECT_TRUE(first->IsFirstStep());
    EXPECT_TRUE(last->IsLastStep());
    // The first step plays like a kPed mark, 0 then 127 for each voice, and the last like a star,
    // a single 0 for each voice.
    EXPECT_EQ(eventValues(*first), (std::vector<int>{0, 127, 1000, 1127, 2000, 2127, 3000, 3127}));
    EXPECT_EQ(eventValues(*last), (std::vector<int>{0, 1000, 2000, 3000}));
    // A middle step releases and presses again, so each voice gets the last step's 0 followed by
    // the first step's 0 and 127. Four voices with three events make 12, which is why index 12
    // below is the first one out of range.
    EXPECT_EQ(eventValues(*middle),
              (std::vector<int>{0, 0, 127, 1000, 1000, 1127, 2000, 2000, 2127, 3000, 3000, 3127}));
    for (int i : {-1, 12})
        EXPECT_EQ(middle->GetVoice(i), -1);
    EXPECT_EQ(middle->GetController(0), 64);

    // Every step stands in the other staff of the piano; its copy answers as it does.
    ASSERT_EQ(middle->GetVisitors().size(), 1u);
    const CLongPedalStepVisitingChunk* copy = middle->GetVisitors().front();
    EXPECT_EQ(copy->GetMeasure(), f.at(1, 0));
    EXPECT_EQ(copy->GetPosition(), 30000u);
    EXPECT_EQ(eventValues(*copy), eventValues(*middle));

    // A step without a line stands for nothing; a line of one step is not complete.
    CLongPedalStepChunk alone(9999);
    EXPECT_EQ(alone.GetEventCount(), 0);
    CLongPedalChunkData single(9998, CLongPedalChunkData::kLine);
    single.AddStep(&alone);
    EXPECT_FALSE(single.IsComplete());
    // Both objects are locals outside any grid. Unlinking them by hand keeps either from holding a
    // pointer to the other while they are destroyed.
    single.RemoveStep(&alone);
}

// An edit that counts apart from the grid (an import into a score built without a document does): the
// copies a mark or a step makes as it attaches draw from the edit's counter, so no id repeats the ones
// the edit hands out.
TEST(PedalLine, CopiesTakeTheirIdsFromTheOpenEditsCounter)
{
    PianoGrid f;
    CLongPedalChunkData* line = makeLine(f, CLongPedalChunkData::kBracket);
    ASSERT_NE(line, nullptr);
    // A local copy of the document's counter, starting level with it. The edit below advances only
    // this copy, so an id drawn from the document's counter instead would repeat one that the edit
    // has already given out.
    std::uint32_t ids = *f.document.GetIdCounter();
    CUndoTransaction apart(&f.document, nullptr, &ids);
    apart.Begin(0);
    CPedalChunk* mark = CPedalChunk::Create(&apart, f.at(0, 0), CPedalChunk::kPed, 1000);
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(mark->GetVisitors().size(), 1u);
    const std::uint32_t markCopy = mark->GetVisitors().front()->GetId();
    // The counter holds the id given out last. Equality right after Create therefore shows that
    // the copy was numbered after the mark, and from this counter.
    EXPECT_EQ(markCopy, ids);
    CLongPedalStepChunk* step = CLongPedalStepChunk::Create(&apart, f.at(0, 0), 30000, line);
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->GetVisitors().size(), 1u);
    EXPECT_EQ(step->GetVisitors().front()->GetId(), ids);
    apart.End();
    const std::set<std::uint32_t> distinct{mark->GetId(), markCopy, step->GetId(), ids};
    EXPECT_EQ(distinct.size(), 4u);
    // With no edit open the grid's own counter numbers them, as when a file is read.
    EXPECT_EQ(CUndoTransaction::GetOpen(), nullptr);
}

TEST(PedalLine, SavedAndLoadedWithItsStepsAndWrittenAgainIdentically)
{
    PianoGrid f;
    CLongPedalChunkData* line = makeLine(f, CLongPedalChunkData::kLine);
    ASSERT_NE(line, nullptr);
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    // Position 100 in system 1 comes after the start in system 0 and before the end at 20000, so
    // this step is expected at index 1 after loading.
    CLongPedalStepChunk::Create(&t, f.at(0, 1), 100, line);
    line->ChangeBasePitchEx(&t, 0x08800400);
    line->ChangeProperty0(&t, 1000);
    t.End();

    const std::string path = f.folder.file("lines.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.document.GetScore(), path.c_str(), message)) << message.c_str();
    auto loaded = vl::readScoreFile(path.c_str(), &f.loadedDocument, message);
    ASSERT_TRUE(loaded) << message.c_str();
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    // The line itself hangs on the staff as a spanner, while its steps stand in the measures.
    // Loading has to join the two again, which the checks on GetSteps verify.
    ASSERT_EQ(grid.GetStaff(0)->GetSpanners().size(), 1u);
    auto* back = dynamic_cast<CLongPedalChunkData*>(grid.GetStaff(0)->GetSpanners().front());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), CLongPedalChunkData::kLine);
    EXPECT_EQ(back->GetBasePitchEx(), 0x08800400u);
    EXPECT_EQ(back->GetProperty0(), 1000);
    ASSERT_EQ(back->GetSteps().size(), 3u);
    EXPECT_EQ(back->GetSteps()[0]->GetMeasure(), grid.GetSystem(0)->GetMeasureAt(0));
    EXPECT_EQ(back->GetSteps()[1]->GetPosition(), 100u);
    EXPECT_EQ(back->GetSteps()[2]->GetPosition(), 20000u);
    // Copies of steps are made again on loading, just as those of marks are.
    EXPECT_EQ(back->GetSteps()[2]->GetVisitors().size(), 1u);

    CScoreWriteStream once;
    ASSERT_TRUE(loaded->Write(once));
    const std::string second = f.folder.file("lines2.zar");
    ASSERT_TRUE(vl::writeScoreFile(*loaded, second.c_str(), message));
    CVelmora4Doc otherDocument;
    auto again = vl::readScoreFile(second.c_str(), &otherDocument, message);
    ASSERT_TRUE(again);
    CScoreWriteStream twice;
    ASSERT_TRUE(again->Write(twice));
    EXPECT_EQ(std::vector<BYTE>(once.GetBuffer(), once.GetBuffer() + once.GetLength()),
              std::vector<BYTE>(twice.GetBuffer(), twice.GetBuffer() + twice.GetLength()));
}

// Runs each kind of edit through the same cycle: save, edit, save, undo, redo, with the bytes
// compared at every stop. The lambdas capture nothing, so they convert to the plain function
// pointer in Case.
TEST(PedalLine, DeletingALineOrAStepUndoesToTheSavedBytes)
{
    struct Case
    {
        const char* what;
        bool (*edit)(CLongPedalChunkData*, CUndoTransaction*);
    };
    const Case cases[] = {
        {"delete the line",
         [](CLongPedalChunkData* line, CUndoTransaction* t) { return line->Delete(t, 0); }},
        {"delete the middle step",
         [](CLongPedalChunkData* line, CUndoTransaction* t) { return line->GetSteps()[1]->Delete(t, 0); }},
        {"change the base",
         [](CLongPedalChunkData* line, CUndoTransaction* t) {
             line->ChangeBasePitchEx(t, 0x08800000);
             return true;
         }},
        {"change the height",
         [](CLongPedalChunkData* line, CUndoTransaction* t) {
             line->ChangeProperty0(t, 512);
             return true;
         }},
    };
    for (const Case& c : cases) {
        PianoGrid f;
        CLongPedalChunkData* line = makeLine(f, CLongPedalChunkData::kBracket);
        ASSERT_NE(line, nullptr);
        CUndoTransaction& t = f.transaction();
        t.Begin(0);
        // Puts a step at index 1, which the second case deletes, and sets a base and height that
        // differ from those the last two cases write. All of it is one undo step, so the single
        // Undo below cannot reach into this preparation.
        CLongPedalStepChunk::Create(&t, f.at(0, 0), 30000, line);
        line->ChangeBasePitchEx(&t, 0x08800400);
        line->ChangeProperty0(&t, 1000);
        t.End();
        const std::vector<BYTE> before = f.save();
        t.Begin(0);
        EXPECT_TRUE(c.edit(line, &t)) << c.what;
        t.End();
        const std::vector<BYTE> after = f.save();
        // Guards the undo check: an edit that did nothing would leave the bytes equal and let the
        // comparison after Undo pass without proving anything.
        EXPECT_NE(after, before) << c.what;
        ASSERT_TRUE(f.undo().Undo()) << c.what;
        EXPECT_EQ(f.save(), before) << c.what;
        ASSERT_TRUE(f.undo().Redo()) << c.what;
        EXPECT_EQ(f.save(), after) << c.what;
    }
}

// Feeds a line record whose step list is wrong in two ways. An id that belongs to another type of
// element is skipped when links are resolved, and a count larger than the ids present makes the
// reading fail.
TEST(PedalLine, AStepListNamingOtherKindsLinksNothingAndACountBeyondTheRecordFails)
{
    // Writes three records by hand: the line under id 1, then the two elements it may name.
    // `count` is stored separately from `ids`, so a caller can announce more steps than the record
    // contains.
    const auto load = [](std::uint16_t count, std::vector<std::uint32_t> ids, CScoreObjectList& list) {
        CScoreWriteStream out;
        out.BeginRecord(makeTag("ped-"), 1);
        for (std::uint32_t word : {0u, 0u, 0u})
            out.Write(word);
        out.Write(std::uint8_t(0));
        out.Write(std::uint16_t(CLongPedalChunkData::kBracket));
        out.Write(CLongPedalChunkData::kDefaultBase);
        out.Write(std::uint32_t(CLongPedalChunkData::kDefaultHeight));
        out.Write(count);
        for (std::uint32_t id : ids)
            out.Write(id);
        out.EndRecord();
        // A program change under id 5 and a step under id 6.
        out.BeginRecord(makeTag("pchg"), 5);
        for (std::uint32_t word : {0u, 0u, 0u, 0u})
            out.Write(word);
        out.Write(std::uint8_t(255));
        out.Write(std::uint8_t(9));
        out.EndRecord();
        out.BeginRecord(makeTag("ped^"), 6);
        for (std::uint32_t word : {0u, 0u, 1u})
            out.Write(word);
        out.EndRecord();
        auto in = CScoreReadStream::FromWriteStream(out, nullptr);
        // The result is only remembered here; links are resolved in any case, so a list left by a
        // failed reading has to get through BuildIdMap and ResolveLinks too.
        const bool ok = list.ReadRecords(in);
        vl::ScoreIdMap map;
        list.BuildIdMap(map);
        list.ResolveLinks(map);
        return ok;
    };
    {
        CScoreObjectList list;
        ASSERT_TRUE(load(2, {5, 6}, list));
        auto* line = dynamic_cast<CLongPedalChunkData*>(list.GetAt(0));
        ASSERT_NE(line, nullptr);
        // Of the two ids named, 5 is the program change and drops out, which leaves the step with
        // id 6.
        ASSERT_EQ(line->GetSteps().size(), 1u);
        EXPECT_EQ(line->GetSteps().front()->GetId(), 6u);
        list.DeleteAll();
    }
    {
        CScoreObjectList list;
        // Forty ids would take 160 bytes, but only the 8 bytes of two ids follow the count before
        // the record ends.
        EXPECT_FALSE(load(40, {5, 6}, list));
        list.DeleteAll();
    }
}

// The stored form of the MIDI event elements, pedal marks and pedal lines; also a seed of the score file
// fuzzer.
TEST(PedalLine, ScoreWithMidiEventsAndPedalsKeepsItsBytes)
{
    PianoGrid f;
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    CMeasure* m = f.at(0, 0);
    // The order of these calls matters. Each one draws the next object id, and the file is
    // compared byte for byte with the stored one, so adding, removing or swapping a call changes
    // the expected bytes.
    CChanPressureChunk::Create(&t, m, t.NewObjectId(), 0, 0, 64);
    CKeyPressureChunk::Create(&t, m, t.NewObjectId(), 4000, 3, 100, 60);
    CControlEvChunk::Create(&t, m, t.NewObjectId(), 8000, 1, 7, 90);
    CPitchBendChunk::Create(&t, m, t.NewObjectId(), 12000, 2, 0xFFFFF000u);
    CProgramChangeChunk::Create(&t, m, t.NewObjectId(), 16000, -1, 255);
    CMetaEvChunk::CreateText(&t, m, t.NewObjectId(), 3, 0, "Piano");
    CMetaEvChunk::Create(&t, m, t.NewObjectId(), 0x7F, 20000, {});
    CSysExEvChunk::Create(&t, m, t.NewObjectId(), 240, 24000, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    CPedalChunk::Create(&t, f.at(1, 0), CPedalChunk::kPed, 2000);
    CPedalChunk::Create(&t, f.at(1, 1), CPedalChunk::kStar, 9000);
    CLongPedalChunkData* line =
        CLongPedalChunkData::Create(&t, CLongPedalChunkData::kBracket, f.at(0, 0), 100, f.at(0, 1), 30000);
    ASSERT_NE(line, nullptr);
    CLongPedalStepChunk::Create(&t, f.at(0, 1), 5000, line);
    t.End();
    const std::string path = f.folder.file("pedals-midi.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.document.GetScore(), path.c_str(), message)) << message.c_str();
    vl::test::expectGoldenBytes(vl::test::readFile(path), "score/pedals-midi.zar");
}

TEST(PedalChunk, CopiesFollowANewBracketingOfTheStaves)
{
    PianoGrid f;
    CPedalChunk* mark = f.add(2, 0, CPedalChunk::kPed, 100);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->GetVisitors().empty());
    // Staves 1 and 2 become the piano: the mark on staff 2 gains a copy on staff 1.
    CStaffBracketList list(f.grid());
    list.SetFlags(0, 0);
    list.SetFlags(1, CStaff::kGrand | CStaff::kGrandBegin);
    list.SetFlags(2, CStaff::kGrand | CStaff::kGrandEnd);
    // Apply works through the transaction and must bring the copies up to date itself; unlike the
    // test that sets staff flags directly, nothing here calls RefreshVisitors.
    list.Apply(&f.transaction());
    ASSERT_EQ(mark->GetVisitors().size(), 1u);
    EXPECT_EQ(mark->GetVisitors().front()->GetMeasure(), f.at(1, 0));
}

// Expects four pan events on each staff, one for each voice, at the start of the first system.
TEST(PianoPan, EachVoiceOfBothStavesGetsItsPanController)
{
    PianoGrid f;
    CUndoTransaction& t = f.transaction();
    f.grid().SetPianoPan(&t, f.staff(0), f.staff(1));
    // SetPianoPan opens its own steps, one for each staff. The single Undo at the end therefore
    // empties staff 1, which was done last, and leaves the four events of staff 0.
    EXPECT_EQ(f.undo().GetUndoCount(), 2);
    struct Expect
    {
        int staff;
        std::uint32_t value;
    };
    // Pan is controller 10, and its value is held in 14 bits with the coarse part in the upper
    // seven: 14 * 128 = 1792 for staff 0 and 114 * 128 = 14592 for staff 1. The centre is 64 * 128
    // = 8192, so the staves lie on opposite sides.
    for (const Expect& e : {Expect{0, 14 * 128}, Expect{1, 114 * 128}}) {
        std::vector<int> voices;
        for (CMeasureChunk* element : f.at(e.staff, 0)->GetChunks()) {
            auto* control = dynamic_cast<CControlEvChunk*>(element);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->GetController(0), 10);
            EXPECT_EQ(control->GetValue(0), static_cast<int>(e.value));
            EXPECT_EQ(control->GetTimePosition(0), 0);
            voices.push_back(control->GetVoice(0));
        }
        // The order of the events in the measure is left open. After sorting, a missing or doubled
        // voice would still show.
        std::sort(voices.begin(), voices.end());
        EXPECT_EQ(voices, (std::vector<int>{0, 1, 2, 3})) << e.staff;
    }
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_TRUE(f.at(1, 0)->GetChunks().empty());
    EXPECT_EQ(f.at(0, 0)->GetChunks().size(), 4u);
}

TEST(TrackName, FollowsTheStaffNameAndLeavesOssiaStaves)
{
    PianoGrid f;
    CStaff* staff = f.staff(0);
    CUndoTransaction& t = f.transaction();
    EXPECT_EQ(staff->GetTrackNameEvent(), nullptr);

    t.Begin(0);
    staff->ChangeNameAndAbbreviation(&t, "Violin", "Vl.");
    // A rename brings the event into step by itself, as the next test shows, so this explicit call
    // in the same edit has to be harmless on an event that is already up to date.
    staff->SyncTrackNameEvent(&t);
    t.End();
    CMetaEvChunk* event = staff->GetTrackNameEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetText(), CString("Violin"));
    EXPECT_EQ(event->GetMeasure(), f.at(0, 0));
    EXPECT_EQ(event->GetPosition(), 0u);

    t.Begin(0);
    staff->ChangeNameAndAbbreviation(&t, "Viola", "Va.");
    staff->SyncTrackNameEvent(&t);
    t.End();
    // The second rename changes the text of the existing event and does not make another one, so
    // the pointer stays the same.
    EXPECT_EQ(staff->GetTrackNameEvent(), event);
    EXPECT_EQ(event->GetText(), CString("Viola"));
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(staff->GetTrackNameEvent()->GetText(), CString("Violin"));
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(staff->GetTrackNameEvent(), nullptr);

    // Without a transaction the element is made directly; a track name is never pasted or written twice.
    CMetaEvChunk* direct = f.staff(1)->SyncTrackNameEvent(nullptr);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->GetText(), f.staff(1)->GetName());
    EXPECT_EQ(f.staff(1)->SyncTrackNameEvent(nullptr), direct);

    // An ossia staff keeps no track name.
    f.staff(1)->SetOssiaKind(1);
    t.Begin(0);
    // The staff already has an event from the direct calls above. Once it is an ossia staff, the
    // sync removes that event and returns null.
    EXPECT_EQ(f.staff(1)->SyncTrackNameEvent(&t), nullptr);
    t.End();
    EXPECT_EQ(f.staff(1)->GetTrackNameEvent(), nullptr);
}

// Renaming and a template change keep the track name in step inside their own undo step; undo restores
// the saved bytes. The tablature conversion keeps an existing track name in step but adds none.
TEST(TrackName, RenameAndTemplateChangeSyncItAndConversionsAddNone)
{
    PianoGrid f;
    CStaff* staff = f.staff(0);
    CUndoTransaction& t = f.transaction();
    const std::vector<BYTE> saved = f.save();
    t.Begin(0);
    staff->ChangeNameAndAbbreviation(&t, "Violin", "Vl.");
    t.End();
    ASSERT_NE(staff->GetTrackNameEvent(), nullptr);
    EXPECT_EQ(staff->GetTrackNameEvent()->GetText(), CString("Violin"));
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(staff->GetTrackNameEvent(), nullptr);
    EXPECT_EQ(f.save(), saved);

    t.Begin(0);
    staff->ChangeTemplate(&t, 12);
    t.End();
    ASSERT_NE(staff->GetTrackNameEvent(), nullptr);
    EXPECT_EQ(staff->GetTrackNameEvent()->GetText(), staff->GetName());
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), saved);

    // No element before the conversion: none after it.
    t.Begin(0);
    ASSERT_TRUE(f.staff(2)->MakeTablatureStaff(&t, 6));
    t.End();
    EXPECT_EQ(f.staff(2)->GetTrackNameEvent(), nullptr);
    // An element before it follows the new name.
    t.Begin(0);
    f.staff(1)->ChangeNameAndAbbreviation(&t, "Guitar", "Gt.");
    ASSERT_TRUE(f.staff(1)->MakeTablatureStaff(&t, 6));
    t.End();
    ASSERT_NE(f.staff(1)->GetTrackNameEvent(), nullptr);
    EXPECT_EQ(f.staff(1)->GetTrackNameEvent()->GetText(), f.staff(1)->GetName());
    // Shows that the conversion really gave the staff another name. If the name were still
    // "Guitar", the comparison above would pass even for an event the conversion had not touched.
    EXPECT_NE(f.staff(1)->GetName(), CString("Guitar"));
}

// The steps of a pedal line place drag handles: the first and last at base and top, the others at the
// top. Dragging moves the base, the top or the step along the row, each one undo step.
TEST(PedalLine, StepHandlesDragTheBaseTheTopAndTheStep)
{
    PianoGrid f;
    CUndoTransaction& t = f.transaction();
    t.Begin(0);
    CLongPedalChunkData* line =
        CLongPedalChunkData::Create(&t, CLongPedalChunkData::kBracket, f.at(0, 0), 1000, f.at(0, 0), 30000);
    ASSERT_NE(line, nullptr);
    CLongPedalStepChunk* middle = CLongPedalStepChunk::Create(&t, f.at(0, 0), 16000, line);
    t.End();
    ASSERT_NE(middle, nullptr);
    ASSERT_EQ(line->GetSteps().size(), 3u);

    CHitAreaPool areas;
    CLayoutNodePool pool;
    // The row is given the addresses of both pools, so they are declared before it and destroyed
    // after it.
    CLineStaff row(nullptr, nullptr, &areas, &pool, nullptr);
    for (CLongPedalStepChunk* step : line->GetSteps())
        step->LayOut(pool, row, step->GetX());
    std::vector<std::pair<CChunk*, std::int32_t>> handles;
    for (int index : row.GetHandles())
        if (const CLayoutNode* node = pool.Get(index))
            handles.emplace_back(node->m_owner, node->m_handle);
    using S = CLongPedalStepChunk;
    const std::int32_t bottom = S::kDragsAlong | S::kDragsBase, top = S::kDragsAlong | S::kDragsTop;
    // Two handles, one and two again make five, in the order of the steps. This also fixes index 2
    // as the middle step's only handle, which the drags below rely on.
    EXPECT_EQ(handles, (std::vector<std::pair<CChunk*, std::int32_t>>{{line->GetSteps()[0], bottom},
                                                                      {line->GetSteps()[0], top},
                                                                      {middle, top},
                                                                      {line->GetSteps()[2], bottom},
                                                                      {line->GetSteps()[2], top}}));

    const std::vector<BYTE> saved = f.save();
    const std::uint32_t base = line->GetBasePitchEx();
    // The middle step's handle, given one flag at a time.
    CLayoutNode& node = *pool.Get(row.GetHandles()[2]);
    node.m_handle = S::kDragsBase;
    t.Begin(0);
    // The vertical argument is an absolute place and not a distance: dragging the base to base -
    // 512 makes exactly that the new base.
    middle->Move(node, 0, static_cast<LONG>(base - 512), &t);
    t.End();
    EXPECT_EQ(line->GetBasePitchEx(), base - 512);
    node.m_handle = S::kDragsTop;
    t.Begin(0);
    // The height is the distance from the current base to the place dragged to. The base is now
    // base - 512, so a drag to base - 512 + 1000 gives a height of 1000.
    middle->Move(node, 0, static_cast<LONG>(base - 512 + 1000), &t);
    t.End();
    EXPECT_EQ(line->GetProperty0(), 1000);
    // Two drags made two undo steps, so two undos are needed to get back to the saved bytes.
    ASSERT_TRUE(f.undo().Undo());
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), saved);
}
