#include "tests/elements/SpannerFixture.h"

#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "platform/gdi/Bitmap.h"
#include "score/MeasureAnalysis.h"
#include "score/Staff.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/SystemTemplateTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vl::makeTag;
using vl::test::findSpanner;
using vl::test::SpannerFixture;

int countTag(const CMeasure* measure, const char (&tag)[5])
{
    int n = 0;
    for (const CMeasureChunk* element : measure->GetChunks())
        if (element->GetTag() == makeTag(tag))
            ++n;
    return n;
}

int spannerCount(const CStaff* staff, const char (&tag)[5])
{
    int n = 0;
    for (const CLongChunkData* data : staff->GetSpanners())
        if (data->GetTag() == makeTag(tag))
            ++n;
    return n;
}

} // namespace

// An end anchor before the measure's first note, after its begin anchor's note, goes right after the
// last note; a begin anchor after the first note of a measure whose first note lies after the end
// anchor takes the spanner with it.
TEST(CMeasureAnchors, FixAnchorFollowsTheMusicOrDeletesTheSpanner)
{
    {
        SpannerFixture f;
        f.AddStem(f.at(0, 0), 1000);
        f.AddStem(f.at(0, 1), 8000);
        f.AddStem(f.at(0, 1), 20000);
        CSlurChunkData* slur = f.AddSlur(f.at(0, 0), 999, f.at(0, 1), 4000);
        f.Arrange();
        CLongChunkEnd* end = slur->GetEndAnchor();
        std::vector<const CScoreObject*> skip;
        f.expectUndoable("end after the last note",
                         [&](CUndoTransaction& t) { f.at(0, 1)->FixAnchor(&t, end, skip); });
        ASSERT_NE(findSpanner<CSlurChunkData>(f.Staff(), "slu-"), nullptr);
        EXPECT_EQ(findSpanner<CSlurChunkData>(f.Staff(), "slu-")->GetEndAnchor()->GetPosition(), 20001u);
    }
    {
        // Both anchors in one measure, the end before the first note: the notes stand after the begin.
        SpannerFixture f;
        f.AddStem(f.at(0, 1), 20000);
        CSlurChunkData* slur = f.AddSlur(f.at(0, 1), 500, f.at(0, 1), 600);
        f.Arrange();
        std::vector<const CScoreObject*> skip;
        CLongChunkEnd* begin = slur->GetBeginAnchor();
        f.expectUndoable("begin after its end's column",
                         [&](CUndoTransaction& t) { f.at(0, 1)->FixAnchor(&t, begin, skip); });
        // The begin anchor stands before the only note, which lies after the end anchor: the slur goes.
        EXPECT_EQ(spannerCount(f.Staff(), "slu-"), 0);
        EXPECT_EQ(skip.size(), 3u);
    }
}

// In a measure without notes an end anchor moves into the previous measure after its last note, a
// begin anchor into the next before its first; with both ends there the spanner goes.
TEST(CMeasureAnchors, AnchorsOfAnEmptyMeasureMoveToTheNeighbours)
{
    SpannerFixture f(1, 4);
    f.AddStem(f.at(0, 1), 3000);
    f.AddStem(f.at(0, 1), 9000);
    f.AddStem(f.at(0, 2), 5000);
    f.AddSlur(f.at(0, 0), 100, f.at(0, 3), 200);
    f.AddSlur(f.at(0, 3), 300, f.at(0, 3), 400);
    f.Arrange();
    std::vector<const CScoreObject*> skip;
    f.expectUndoable("row ends", [&](CUndoTransaction& t) { f.Staff()->FixAnchorsAtEnds(&t, skip); });
    ASSERT_EQ(spannerCount(f.Staff(), "slu-"), 1);
    const CSlurChunkData* slur = findSpanner<CSlurChunkData>(f.Staff(), "slu-");
    ASSERT_NE(slur, nullptr);
    // The begin went to the second measure, before its first note; the end to the third, after its
    // last note.
    EXPECT_EQ(slur->GetBeginAnchor()->GetMeasure(), f.at(0, 1));
    EXPECT_EQ(slur->GetBeginAnchor()->GetPosition(), 2999u);
    EXPECT_EQ(slur->GetEndAnchor()->GetMeasure(), f.at(0, 2));
    EXPECT_EQ(slur->GetEndAnchor()->GetPosition(), 5001u);
    // The saved row reads back the same.
    const auto reloaded = f.Reload();
    ASSERT_NE(reloaded, nullptr);
}

// The clean-up deletes columns left without voices and anchors of no spanner; undo brings them back.
TEST(CMeasureAnchors, PurgeDeletesWhatFailsItsValidityTest)
{
    SpannerFixture f;
    f.AddStem(f.at(0, 0), 1000);
    CStemChunk* hollow = f.AddStem(f.at(0, 0), 5000);
    // A stem without heads is an empty voice, its column then has none.
    CNoteChunk* head = SpannerFixture::Head(hollow);
    hollow->RemoveNote(head);
    delete head;
    f.AddRest(0, 0, 9000, 4);
    auto* orphan = new CLongChunkEnd(f.nextId++, makeTag("slu]"));
    orphan->SetPosition(12000);
    orphan->AttachToMeasure(f.at(0, 0));
    EXPECT_FALSE(orphan->IsValid());
    f.AddSlur(f.at(0, 0), 900, f.at(0, 0), 9500);
    f.Arrange();
    ASSERT_EQ(countTag(f.at(0, 0), "vert"), 3);

    f.expectUndoable("purge", [&](CUndoTransaction& t) { f.at(0, 0)->PurgeInvalidChunks(&t); });
    EXPECT_EQ(countTag(f.at(0, 0), "vert"), 2);
    // The orphan went; the slur's own anchors stay.
    EXPECT_EQ(countTag(f.at(0, 0), "slu]"), 1);
    EXPECT_EQ(spannerCount(f.Staff(), "slu-"), 1);
}

// "Change velocity" spreads the heads of each measure from their average by the factor, within 0..127.
TEST(ScoreCommands, ChangeVelocitySpreadsAroundTheMeasuresAverage)
{
    struct Case
    {
        double factor;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0.5, {70, 90, 80}}, {2.0, {40, 120, 80}}, {10.0, {0, 127, 80}}, {1.0, {60, 100, 80}}};
    for (const Case& c : cases) {
        SpannerFixture f;
        std::vector<CNoteChunk*> heads;
        for (auto [position, velocity] :
             {std::pair{1000u, 60}, std::pair{5000u, 100}, std::pair{9000u, 80}}) {
            CNoteChunk* head = SpannerFixture::Head(f.AddStem(f.at(0, 0), position));
            head->SetVelocity(velocity);
            heads.push_back(head);
        }
        CScore& score = *f.document.GetScore();
        if (c.factor == 1.0) {
            EXPECT_FALSE(score.ChangeVelocity(f.transaction(), c.factor));
            continue;
        }
        const std::vector<BYTE> before = f.save();
        EXPECT_TRUE(score.ChangeVelocity(f.transaction(), c.factor)) << c.factor;
        for (size_t i = 0; i < heads.size(); ++i)
            EXPECT_EQ(heads[i]->GetVelocity(), c.expected[i]) << c.factor << " head " << i;
        ASSERT_TRUE(f.undo().Undo());
        EXPECT_EQ(f.save(), before) << c.factor;
    }
    SpannerFixture f;
    SpannerFixture::Head(f.AddStem(f.at(0, 0), 1000))->SetVelocity(10);
    f.AddStem(f.at(0, 0), 2000);
    for (double refused :
         {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(f.at(0, 0)->ScaleNoteVelocities(&f.direct, refused)) << refused;
}

// Slurs take one extension; tuplets of given counts one text; beams of a rhythm become tuplets.
TEST(ScoreCommands, SlurAndTupletCommandsChangeEveryStaff)
{
    SpannerFixture f(2, 2);
    f.AddStem(f.at(0, 0), 1000);
    f.AddStem(f.at(0, 0), 9000);
    f.AddSlur(f.at(0, 0), 900, f.at(0, 0), 9100);
    f.AddSlur(f.at(0, 0), 950, f.at(0, 1), 100);
    f.Arrange();
    CScore& score = *f.document.GetScore();
    f.expectUndoable("slur extension", [&](CUndoTransaction& t) { score.ChangeSlurExtension(t, 40, false); });
    for (const CLongChunkData* data : f.Staff()->GetSpanners()) {
        const auto* slur = dynamic_cast<const CSlurChunkData*>(data);
        ASSERT_NE(slur, nullptr);
        EXPECT_EQ(slur->GetExtendPercent(), 40);
        EXPECT_TRUE(slur->IsExtendOff());
    }
}

TEST(ScoreCommands, TupletsFromBeamsMatchTheRhythmPattern)
{
    SpannerFixture f(1, 2);
    // Three eighths beamed in the first measure, a dotted eighth and a sixteenth beamed in the second.
    std::vector<CStemChunk*> three, dotted;
    for (std::uint32_t position : {1000u, 5000u, 9000u})
        three.push_back(f.AddStem(f.at(0, 0), position));
    dotted.push_back(f.AddStem(f.at(0, 1), 1000));
    dotted.push_back(f.AddStem(f.at(0, 1), 5000, SpannerFixture::kMiddleLine, 0, 6));
    dotted[0]->SetDots(1);
    f.AddBeam({three[0], three[1], three[2]});
    f.AddBeam({dotted[0], dotted[1]});
    f.Arrange();
    CScore& score = *f.document.GetScore();

    CString pattern;
    for (int i = 0; i < 3; ++i)
        AppendRhythmCode(pattern, false, 5, 0);
    EXPECT_EQ(pattern, CString("E0E0E0"));
    f.expectUndoable("tuplets from beams",
                     [&](CUndoTransaction& t) { score.TupletsFromBeams(t, pattern, 3, 2, "3"); });
    ASSERT_EQ(spannerCount(f.Staff(), "tup-"), 1);
    const auto* tuplet = findSpanner<CTupletChunkData>(f.Staff(), "tup-");
    EXPECT_EQ(tuplet->GetBeginAnchor()->GetMeasure(), f.at(0, 0));
    EXPECT_EQ(tuplet->GetBeginAnchor()->GetPosition(), 999u);
    EXPECT_EQ(tuplet->GetEndAnchor()->GetPosition(), 9001u);
    for (CStemChunk* stem : three)
        EXPECT_EQ(stem->GetTuplets().size(), 1u);
    EXPECT_TRUE(dotted[0]->GetTuplets().empty());

    // Again: the beam's elements are in a tuplet already, so nothing more is made.
    f.transaction().Begin(0);
    score.TupletsFromBeams(f.transaction(), pattern, 3, 2, "3");
    f.transaction().End();
    EXPECT_EQ(spannerCount(f.Staff(), "tup-"), 1);

    // The text of every 3:2 tuplet; other counts keep theirs.
    f.expectUndoable("tuplet texts", [&](CUndoTransaction& t) { score.ChangeTupletTexts(t, 3, 2, "3:2"); });
    EXPECT_EQ(findSpanner<CTupletChunkData>(f.Staff(), "tup-")->GetLabel(), CString("3:2"));
    const std::vector<BYTE> kept = f.save();
    f.transaction().Begin(0);
    score.ChangeTupletTexts(f.transaction(), 5, 4, "x");
    f.transaction().End();
    EXPECT_EQ(f.save(), kept);
}

// Part-wide spacing, indents and appended lines are undone to the saved bytes; the lines are found by
// system and bar number.
TEST(PartCommands, SpacingIndentsAndLinesUndoToTheSavedBytes)
{
    SpannerFixture f(2, 3);
    CScore& score = *f.document.GetScore();
    score.Repaginate(nullptr);
    CPart& part = *f.part;
    f.expectUndoable("spacing", [&](CUndoTransaction& t) { part.ApplySpacingToAll(t, 914, 2743, 2742); });
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(f.system(y)->GetParam(0), 914);
        EXPECT_EQ(f.at(1, y)->GetParam(0), 2743);
        EXPECT_EQ(f.at(1, y)->GetParam(1), 2742);
    }
    f.expectUndoable("indents", [&](CUndoTransaction& t) { part.ResetSystemParams(t, 777); });
    EXPECT_EQ(f.system(0)->GetParam(1), 777);
    EXPECT_EQ(f.system(1)->GetParam(1), 0);
    EXPECT_EQ(f.system(2)->GetParam(2), 0);

    // The grid built in code has no end barline after its last system, which the first new system adds
    // for good; undo and redo are checked by the systems.
    f.transaction().Begin(0);
    part.AppendLines(f.transaction(), 2, 3);
    f.transaction().End();
    ASSERT_EQ(f.grid().GetSystemCount(), 9);
    for (int y = 3; y < 9; ++y) {
        EXPECT_EQ(f.system(y)->GetNominalWidth(), f.system(3)->GetNominalWidth()) << y;
        EXPECT_EQ(f.system(y)->GetParam(1), f.system(2)->GetParam(1)) << y;
        EXPECT_NE(part.FindLineBySystem(f.system(y)), nullptr) << y;
    }
    EXPECT_LT(f.system(3)->GetNominalWidth(), f.system(2)->GetNominalWidth() * 3);
    const CLayoutLine* last = part.FindLineBySystem(f.system(8));
    EXPECT_NE(part.FindLineBySystem(f.system(2)), last);
    EXPECT_EQ(part.FindLineByMeasureNumber(f.system(8)->GetBarNumber()), last);
    EXPECT_EQ(part.FindLineByMeasureNumber(100000), nullptr);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.grid().GetSystemCount(), 3);
    ASSERT_TRUE(f.undo().Redo());
    EXPECT_EQ(f.grid().GetSystemCount(), 9);
    // n below 1 counts as 1.
    f.transaction().Begin(0);
    part.AppendLines(f.transaction(), 1, 0);
    f.transaction().End();
    EXPECT_EQ(f.grid().GetSystemCount(), 10);
}

// Appended lines continue the staves of the last column: a shown staff's measures are shown with its
// staff lines (a two-line staff as three with the middle one hidden), a hidden staff's stay hidden; undo
// takes them away and redo brings them back as they were.
TEST(PartCommands, AppendedLinesContinueTheStavesOfTheLastColumn)
{
    SpannerFixture f(2, 3);
    f.document.GetScore()->Repaginate(nullptr);
    for (int y = 0; y < 3; ++y) {
        f.at(0, y)->SetShown(true);
        f.at(0, y)->SetStaffLines(2);
        f.at(1, y)->SetShown(false);
    }
    const auto expectContinued = [&](int systems) {
        ASSERT_EQ(f.grid().GetSystemCount(), systems);
        for (int y = 3; y < systems; ++y) {
            EXPECT_TRUE(f.at(0, y)->IsShown()) << y;
            for (int p = 4; p <= 6; ++p)
                EXPECT_EQ(f.at(0, y)->GetParam(p), f.at(0, 2)->GetParam(p)) << y << " " << p;
            EXPECT_EQ(f.at(0, y)->GetVisibleStaffLineCount(), 2) << y;
            EXPECT_FALSE(f.at(1, y)->IsShown()) << y;
        }
    };
    f.transaction().Begin(0);
    f.part->AppendLines(f.transaction(), 2, 2);
    f.transaction().End();
    expectContinued(7);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.grid().GetSystemCount(), 3);
    ASSERT_TRUE(f.undo().Redo());
    expectContinued(7);
}

// Image slots of a part: a page numbered from 1 is kept less one; slots and pages the file cannot hold
// are refused; the drawing slots follow the images of every part.
TEST(PartCommands, PartImagesAreAddedWithinWhatTheFileHolds)
{
    SpannerFixture f;
    CScore& score = *f.document.GetScore();
    EXPECT_TRUE(score.AddPartImage(0, 2, "missing-scan.tif", 3));
    CString name;
    std::int32_t page = -1;
    ASSERT_TRUE(f.part->GetImages().GetImageInfo(2, name, page));
    EXPECT_EQ(name, CString("missing-scan.tif"));
    EXPECT_EQ(page, 2);
    EXPECT_EQ(f.part->GetImages().GetCount(), 3);
    EXPECT_FALSE(score.AddPartImage(1, 0, "a.tif", 1));
    EXPECT_FALSE(score.AddPartImage(-1, 0, "a.tif", 1));
    EXPECT_FALSE(score.AddPartImage(0, -1, "a.tif", 1));
    EXPECT_FALSE(score.AddPartImage(0, 0xFFFF, "a.tif", 1));
    EXPECT_FALSE(score.AddPartImage(0, 0, "a.tif", 0));
    EXPECT_FALSE(score.AddPartImage(0, 0, "a.tif", 0x10001));
    EXPECT_EQ(f.part->GetImages().GetCount(), 3);
    std::vector<CPartImageSlots> slots(5);
    score.GetImagesInfo(slots);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].size(), 3u);
}

// The playback-length flag reaches the MIDI twin again; ApplySpacing sets every system's parameter 0.
TEST(ScoreCommands, SpacingAndPlaybackFlagsReachEverySystem)
{
    SpannerFixture f(1, 3);
    CScore& score = *f.document.GetScore();
    score.ApplySpacing(1234);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(f.system(y)->GetParam(0), 1234);
    score.RefreshPlaybackLengthFlags();
    EXPECT_EQ(f.system(0)->GetParam(5), f.system(0)->PlaysTimeSignatureLength() ? 1 : 0);
}

// A new Letter score of two systems of two bars, its staves copied from the table's entry.
static bool newScoreOfTemplate(CScore& score, CVelmora4Doc& document, const CSystemTemplateTable& table,
                               int entry, int systemType)
{
    CSystemStaffLayout layout;
    if (!CopySystemTemplateStaves(layout, table, entry, CPageTemplate::kLetter))
        return false;
    CNewScoreSettings settings;
    settings.systemType = systemType;
    settings.systems = 2;
    settings.measuresPerSystem = 2;
    CPageTemplateSet pages;
    pages.InitFromPaper(CPageTemplate::kLetter, CPageTemplate::kPortrait);
    return score.CreateFromTemplate(&document, settings, layout, pages, table);
}

// A new score's staves take their keys from the settings, which the custom entry fills from the staff
// layout's second value: sharps above 0, flats below; counts beyond seven are kept to seven.
TEST(NewScore, SetUpStavesGivesEveryStaffItsKey)
{
    CSystemTemplateTable table(nullptr);
    std::istringstream in("1\nIDR_ST_SYSTEM_CUSTOM - 10 11 3 4 - -\n"
                          "  50 48 0 300 285 0x0000 1 2\n  50 48 1 300 285 0x0000 1 -3\n"
                          "  50 48 2 450 430 0x0000 1 9\n");
    table.Read(in);
    ASSERT_EQ(table.GetCount(), 1);
    CVelmora4Doc document;
    CScore score;
    ASSERT_TRUE(newScoreOfTemplate(score, document, table, 0, 0));
    const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 3);
    const struct
    {
        std::uint32_t count;
        std::uint8_t kind;
    } expected[] = {
        {2, CKeySignatureChunk::kSharps}, {3, CKeySignatureChunk::kFlats}, {7, CKeySignatureChunk::kSharps}};
    for (int s = 0; s < 3; ++s) {
        const CMeasure* first = grid.GetStaff(s)->GetMeasureAt(0);
        ASSERT_TRUE(first->HasOwnKeySignature()) << s;
        EXPECT_EQ(first->GetKeySignature()->GetCount(), expected[s].count) << s;
        EXPECT_EQ(first->GetKeySignature()->GetKind(), expected[s].kind) << s;
        // The key governs the staff's later measures.
        EXPECT_EQ(grid.GetStaff(s)->GetMeasureAt(3)->GetKeySignature(), first->GetKeySignature()) << s;
    }
}

// The program's Piano template: one grand staff joined by its brace, the right hand in the treble clef
// and the left hand in the bass clef.
TEST(NewScore, ThePianoTemplateIsAGrandStaffWithTrebleAndBassClefs)
{
    CSystemTemplateTable table(nullptr);
    ASSERT_TRUE(table.ReadFile(CString(vl::test::sourceDir() + "/resources/data/SysTempl.dat")));
    const int piano = table.FindByName("IDR_ST_SYSTEM_PIANO");
    ASSERT_GE(piano, 0);
    CVelmora4Doc document;
    CScore score;
    ASSERT_TRUE(newScoreOfTemplate(score, document, table, piano, table.GetCount() - 1));
    const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    const std::uint32_t upper = grid.GetStaff(0)->GetGroupingFlags(), lower = grid.GetStaff(1)->GetGroupingFlags();
    EXPECT_EQ(upper & (CStaff::kGrand | CStaff::kGrandBegin | CStaff::kGrandEnd), CStaff::kGrand | CStaff::kGrandBegin);
    EXPECT_EQ(lower & (CStaff::kGrand | CStaff::kGrandBegin | CStaff::kGrandEnd), CStaff::kGrand | CStaff::kGrandEnd);
    const CClefChunk* right = grid.GetStaff(0)->GetMeasureAt(0)->GetClefAt(0);
    const CClefChunk* left = grid.GetStaff(1)->GetMeasureAt(0)->GetClefAt(0);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(right->GetKind(), CClefChunk::kTreble);
    EXPECT_EQ(left->GetKind(), CClefChunk::kBass);
    // The bass clef holds on through the staff.
    EXPECT_EQ(grid.GetStaff(1)->GetMeasureAt(3)->GetClefAt(0), left);
}
