/*
 * Tests edits of whole staves and columns on a small score grid: deleting, clearing, splitting and
 * merging, changing the kind of staff, and moving clefs, key signatures and spacing between
 * measures. A typical test builds music with the helpers, keeps the bytes of save(), runs the
 * edit, checks the model, then undoes and compares the bytes. Some edits make their own undo step
 * and others run between the caller's Begin and End, so step counts and nesting levels are checked
 * too. In at(s, y) the staff comes first and the measure, which is also the column, second.
 */
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/OpKeySignature.h"
#include "elements/RestChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using vl::test::ScoreGrid;

namespace {

// Refreshes the staff's clef links after the insertion, so that later measures find the new clef
// through GetStartClef. At the default position 0 the clef is the start clef of its measure; at
// 4000 or 5000, as some tests place it, it is not.
CClefChunk* addClef(CMeasure* measure, std::uint32_t id, std::int32_t kind, std::uint32_t position = 0)
{
    auto* clef = new CClefChunk(id);
    clef->SetKind(kind);
    clef->SetPosition(position);
    measure->InsertChunk(clef);
    measure->GetStaff()->UpdateClefLinks();
    return clef;
}

// Creates the key signature through the insert operation, then sets its count and kind; the third
// SetKey value is the courtesy setting. Callers run RelinkKeySignatures afterwards where later
// measures should pick up the key.
CKeySignatureChunk* addKey(CMeasure* measure, std::uint32_t id, std::uint8_t count, std::uint8_t kind)
{
    EXPECT_TRUE(COpKeySignatureIns::Apply(measure, id));
    CKeySignatureChunk* key = measure->GetKeySignature();
    key->SetKey(count, kind, 0);
    return key;
}

// Uses two ids per call, eventId for the event and the next one for the rest, so callers must step
// by at least 2. The result type is void because ASSERT_TRUE leaves the function with a plain
// return.
void addRest(CMeasure* measure, std::uint32_t eventId, std::uint32_t position, int code)
{
    auto* event = new CVerticalEventChunk(eventId);
    event->SetPosition(position);
    event->AttachToMeasure(measure);
    auto* rest = new CRestChunk(eventId + 1, code, 0);
    rest->SetVoiceSlot(0);
    ASSERT_TRUE(rest->SetVerticalEvent(event));
}

// Describes where two saved scores part, for failure messages: both sizes, the first differing
// index, then up to 40 bytes either side as a|b pairs. For {1, 2, 3} and {1, 2, 4} it gives "3/3
// at 2: 1|1 2|2 3|4".
std::string firstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::string out = std::to_string(a.size()) + "/" + std::to_string(b.size()) + " at " + std::to_string(i) + ":";
    // The test against 40 keeps the unsigned subtraction from wrapping when the difference is near
    // the start. Where b is shorter, only a's byte is printed.
    for (size_t j = i > 40 ? i - 40 : 0; j < i + 40 && j < a.size(); ++j)
        out += " " + std::to_string(a[j]) + (j < b.size() ? "|" + std::to_string(b[j]) : "");
    return out;
}

// A grid whose columns have their barlines, as the program builds them.
void buildWithBarlines(ScoreGrid& score, int staves, int systems)
{
    // InitEmpty supplies the first staff and column, so both loops start at 1.
    score.grid().InitEmpty();
    for (int s = 1; s < staves; ++s)
        score.grid().CreateStaff(nullptr, s);
    for (int y = 1; y < systems; ++y)
        score.grid().CreateSystem(nullptr, y, true);
}

int clefCount(const CStaff& staff)
{
    int count = 0;
    for (int y = 0; y < staff.GetMeasureCount(); ++y)
        for (CMeasureChunk* element : staff.GetMeasureAt(y)->GetChunks())
            count += element->GetTag() == vl::makeTag("clef");
    return count;
}

// Gives 0 when the first measure has no start clef; the tests compare with 1 for a treble clef.
std::uint32_t firstClefKind(const CStaff& staff)
{
    const CClefChunk* clef = staff.GetMeasureAt(0)->GetStartClef();
    return clef ? static_cast<std::uint32_t>(clef->GetKind()) : 0u;
}

} // namespace

// Rows: ossia above (kind 1), the staff, ossia below (kind 2), another staff; each holds music.
TEST(StaffEdits, DeletingAStaffTakesItsOssiasAlongAndOneUndoBringsBackTheSavedBytes)
{
    ScoreGrid score(4, 3);
    score.staff(0)->SetOssiaKind(1);
    score.staff(2)->SetOssiaKind(2);
    CStaff* staff = score.staff(1);
    staff->SetName(CString("Violin"));
    staff->SetTemplateIndex(7);
    staff->SetVoiceProgram(2, 41);
    // One bracket spans the four rows, beginning at row 0 and ending at row 3. Deleting rows 0 to
    // 2 takes the begin bit away, and the remaining staff must get it back.
    for (int s = 0; s < 4; ++s)
        score.staff(s)->SetGroupingFlags(CStaff::kBracket | (s == 0 ? CStaff::kBracketBegin : 0) |
                                         (s == 3 ? CStaff::kBracketEnd : 0));
    // A clef takes one id and a rest two, which keeps the ids distinct; undo finds elements by
    // them.
    std::uint32_t id = 5000;
    for (int s = 0; s < 4; ++s) {
        addClef(score.at(s, 0), id++, s == 3 ? CClefChunk::kBass : CClefChunk::kTreble);
        addRest(score.at(s, 1), id, 0, 4);
        id += 2;
    }
    addClef(score.at(1, 2), id++, CClefChunk::kAlto, 0);
    addKey(score.at(1, 1), id++, 3, CKeySignatureChunk::kFlats);
    // Measure 2 has no key signature of its own; relinking lets it use the three flats of measure
    // 1, which is checked again after the undo.
    staff->RelinkKeySignatures();
    score.at(1, 2)->SetParam(2, 700);
    score.at(1, 0)->SetShown(false);
    for (int s = 0; s < 4; ++s)
        score.staff(s)->AfterLoad();

    // The setup above records nothing, so these bytes and this step count are the baseline for the
    // undo checks.
    const auto saved = score.save();
    const int steps = score.undo().GetUndoCount();
    const std::uint32_t remaining = score.staff(3)->GetId();
    // Delete opens and closes its own step: the count rises by one although three staves go, and
    // the nesting level returns to 0.
    staff->Delete(&score.transaction());

    ASSERT_EQ(score.grid().GetStaffCount(), 1);
    EXPECT_EQ(score.staff(0)->GetId(), remaining);
    EXPECT_EQ(score.undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(score.transaction().GetNestingLevel(), 0);
    // The one staff left closes the bracket group it was the end of.
    EXPECT_EQ(score.staff(0)->GetGroupingFlags(), CStaff::kBracket | CStaff::kBracketBegin | CStaff::kBracketEnd);
    const auto deleted = score.save();

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
    EXPECT_EQ(score.staff(1)->GetMeasureAt(2)->GetStartClef()->GetKind(), CClefChunk::kAlto);
    EXPECT_EQ(score.staff(1)->GetMeasureAt(2)->GetKeySignature()->GetCount(), 3);
    // Redo has to work on the staves that undo brought back, and the undo after it has to restore
    // them a second time.
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(score.save(), deleted);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
}

TEST(StaffEdits, AnOssiaStaffGoesAloneAndTheGridDeleteKeepsUndoExact)
{
    ScoreGrid score(3, 2);
    score.staff(1)->SetOssiaKind(2);
    addRest(score.at(0, 0), 6000, 0, 3);
    addRest(score.at(1, 1), 6010, 0, 3);
    score.staff(0)->SetName(CString("Flute"));
    const auto saved = score.save();

    // Staff 1 is an ossia of staff 0. Deleting it leaves that staff in place, unlike the reverse
    // in the test above.
    score.staff(1)->Delete(&score.transaction());
    EXPECT_EQ(score.grid().GetStaffCount(), 2);
    // The grid's DeleteStaff runs inside a step opened by the caller, while CStaff::Delete makes
    // its own. Together they are two steps, hence two undos.
    score.transaction().Begin(0);
    score.grid().DeleteStaff(&score.transaction(), score.staff(0));
    score.transaction().End();
    EXPECT_EQ(score.grid().GetStaffCount(), 1);

    ASSERT_TRUE(score.undo().Undo());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
}

TEST(StaffEdits, TablatureNeedsTwoToSixStringsAndKeepsTheStaffHeight)
{
    ScoreGrid score(1, 2);
    CStaff* staff = score.staff(0);
    addClef(score.at(0, 0), 7000, CClefChunk::kTreble);
    addKey(score.at(0, 0), 7001, 2, CKeySignatureChunk::kSharps);
    staff->RelinkKeySignatures();
    score.at(0, 0)->SetParam(2, 600);
    score.at(0, 1)->SetParam(2, 600);
    const auto saved = score.save();
    const int steps = score.undo().GetUndoCount();

    // These counts are refused before anything changes, so neither the bytes nor the step count
    // may move.
    for (int strings : {-1, 0, 1, 7})
        EXPECT_FALSE(staff->MakeTablatureStaff(&score.transaction(), strings)) << strings;
    EXPECT_EQ(score.save(), saved);
    EXPECT_EQ(score.undo().GetUndoCount(), steps);

    ASSERT_TRUE(staff->MakeTablatureStaff(&score.transaction(), 4));
    EXPECT_TRUE(staff->IsTablatureStaff());
    EXPECT_EQ(score.undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(score.at(0, 1)->GetParam(4), 4);
    EXPECT_EQ(score.at(0, 1)->GetParam(2), 800); // 4 x 600 / 3
    EXPECT_EQ(score.at(0, 1)->GetParam(5), 0x8005 - 4);
    EXPECT_EQ(staff->GetTemplateIndex(), 13);
    // Becoming a tablature staff removes the key signature and replaces the treble clef, leaving
    // one clef.
    EXPECT_FALSE(score.at(0, 0)->HasOwnKeySignature());
    EXPECT_EQ(clefCount(*staff), 1);

    // The same count again changes nothing and records nothing.
    ASSERT_TRUE(staff->MakeTablatureStaff(&score.transaction(), 4));
    EXPECT_EQ(score.undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(score.transaction().GetNestingLevel(), 0);

    ASSERT_TRUE(staff->MakeTablatureStaff(&score.transaction(), 6));
    EXPECT_EQ(staff->GetTemplateIndex(), 9);
    EXPECT_EQ(score.at(0, 1)->GetParam(2), 480); // 3 x 800 / 5

    // Six strings back to normal give a treble clef; the height is kept.
    ASSERT_TRUE(staff->ResetToNormalStaff(&score.transaction()));
    EXPECT_EQ(firstClefKind(*staff), 1u);
    EXPECT_EQ(score.at(0, 1)->GetParam(4), 5);
    EXPECT_EQ(score.at(0, 1)->GetParam(2), 600);
    EXPECT_EQ(score.at(0, 1)->GetParam(5), 0x8000);

    // Three conversions were recorded; the refused and the repeated calls added no step.
    while (score.undo().GetUndoCount() > steps)
        ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
}

TEST(StaffEdits, AFourLineTablatureGoesBackToABassClefAndTwoLinesKeepTheirDistance)
{
    ScoreGrid score(1, 2);
    CStaff* staff = score.staff(0);
    addClef(score.at(0, 0), 7100, CClefChunk::kTablature);
    // Four lines in the first measure lead to a bass clef, where six in the test above led to a
    // treble clef.
    score.at(0, 0)->SetParam(4, 4);
    score.at(0, 1)->SetParam(4, 2);
    // Two lines have a single gap, so keeping the height would squeeze 500 down to 500 / 4 = 125.
    // The distance is kept instead, while the line count goes to 5.
    score.at(0, 1)->SetParam(2, 500);
    ASSERT_TRUE(staff->ResetToNormalStaff(&score.transaction()));
    EXPECT_EQ(firstClefKind(*staff), static_cast<std::uint32_t>(CClefChunk::kBass));
    EXPECT_EQ(score.at(0, 1)->GetParam(4), 5);
    EXPECT_EQ(score.at(0, 1)->GetParam(2), 500);
    EXPECT_EQ(clefCount(*staff), 1);

    ASSERT_TRUE(staff->MakePercussionStaff(&score.transaction()));
    EXPECT_TRUE(staff->IsPercussionStaff());
    EXPECT_EQ(clefCount(*staff), 1);
}

TEST(StaffEdits, EqualKeySignaturesMergeAndUnifyingKeepsTheFirstShownKey)
{
    ScoreGrid score(1, 10);
    CStaff* staff = score.staff(0);
    // Measures 1 and 5 both have two sharps and measure 9 has three. Merging drops the key in 5,
    // which repeats the one in force, and keeps the change in 9.
    addKey(score.at(0, 1), 7200, 2, CKeySignatureChunk::kSharps);
    addKey(score.at(0, 5), 7201, 2, CKeySignatureChunk::kSharps);
    addKey(score.at(0, 9), 7202, 3, CKeySignatureChunk::kSharps);
    staff->RelinkKeySignatures();

    staff->MergeEqualKeySignatures(&score.transaction());
    EXPECT_TRUE(score.at(0, 1)->HasOwnKeySignature());
    EXPECT_FALSE(score.at(0, 5)->HasOwnKeySignature());
    EXPECT_TRUE(score.at(0, 9)->HasOwnKeySignature());
    // This compares pointers: measure 6 now refers back to the very object in measure 1.
    EXPECT_EQ(score.at(0, 6)->GetKeySignature(), score.at(0, 1)->GetKeySignature());

    // With measure 0 hidden, measure 1 is the first shown one. Its two sharps end up in measure 0
    // and hold for the whole staff, so the three sharps of measure 9 go as well.
    score.at(0, 0)->SetShown(false);
    staff->UnifyKeySignature(&score.transaction());
    for (int y = 1; y < 10; ++y)
        EXPECT_FALSE(score.at(0, y)->HasOwnKeySignature()) << y;
    ASSERT_TRUE(score.at(0, 0)->HasOwnKeySignature());
    EXPECT_EQ(score.at(0, 0)->GetKeySignature()->GetCount(), 2);
    EXPECT_EQ(score.at(0, 9)->GetKeySignature(), score.at(0, 0)->GetKeySignature());
}

TEST(StaffEdits, UnifyingClefsWithoutAStartClefGivesATrebleClef)
{
    ScoreGrid score(1, 3);
    CStaff* staff = score.staff(0);
    // At 4000 this clef stands inside its measure and is no start clef. Unifying finds nothing to
    // spread, removes it and falls back to a treble clef in measure 0.
    addClef(score.at(0, 1), 7300, CClefChunk::kBass, 4000);
    staff->UnifyClef(&score.transaction(), 0);
    EXPECT_EQ(clefCount(*staff), 1);
    EXPECT_EQ(firstClefKind(*staff), 1u);
    EXPECT_EQ(score.at(0, 2)->GetStartClef(), score.at(0, 0)->GetStartClef());
}

TEST(StaffEdits, LeadingSignaturesMoveIntoTheHiddenFirstMeasureOnly)
{
    ScoreGrid score(1, 4);
    CStaff* staff = score.staff(0);
    addClef(score.at(0, 2), 7400, CClefChunk::kBass);
    addKey(score.at(0, 2), 7401, 4, CKeySignatureChunk::kFlats);
    staff->RelinkKeySignatures();
    const auto saved = score.save();

    // A shown first measure: nothing happens, and the level is closed.
    staff->MoveLeadingSignatures(&score.transaction());
    EXPECT_EQ(score.transaction().GetNestingLevel(), 0);
    EXPECT_EQ(score.save(), saved);

    // Measure 2 is now the first shown one. Its clef and key move to measure 0 and are not copied,
    // hence one clef in the staff and no own key left in measure 2.
    score.at(0, 0)->SetShown(false);
    score.at(0, 1)->SetShown(false);
    staff->MoveLeadingSignatures(&score.transaction());
    EXPECT_EQ(firstClefKind(*staff), static_cast<std::uint32_t>(CClefChunk::kBass));
    EXPECT_EQ(clefCount(*staff), 1);
    ASSERT_TRUE(score.at(0, 0)->HasOwnKeySignature());
    EXPECT_EQ(score.at(0, 0)->GetKeySignature()->GetCount(), 4);
    EXPECT_FALSE(score.at(0, 2)->HasOwnKeySignature());
    EXPECT_EQ(score.at(0, 3)->GetKeySignature(), score.at(0, 0)->GetKeySignature());
}

TEST(StaffEdits, SpacingGoesToEveryMeasureAndToTheLeadingHiddenOnes)
{
    ScoreGrid score(1, 4);
    CStaff* staff = score.staff(0);
    // These run in the caller's step.
    score.transaction().Begin(0);
    staff->ChangeStaffSpacing(&score.transaction(), 100, 200, 300);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(score.at(0, y)->GetParam(2), 300);
    // Measure 2 becomes the first shown one and the source of the copy. Its values go to the
    // hidden measures 0 and 1 before it, while measure 3 keeps 300.
    score.at(0, 0)->SetShown(false);
    score.at(0, 1)->SetShown(false);
    score.at(0, 2)->SetParam(0, 11);
    score.at(0, 2)->SetParam(1, 12);
    score.at(0, 2)->SetParam(2, 13);
    staff->CopySpacingToLeadingHidden(&score.transaction());
    EXPECT_EQ(score.at(0, 0)->GetParam(0), 11);
    EXPECT_EQ(score.at(0, 1)->GetParam(2), 13);
    EXPECT_EQ(score.at(0, 3)->GetParam(2), 300);

    staff->HideAllMeasures(&score.transaction());
    EXPECT_FALSE(staff->HasAnyShownMeasure());
    staff->ShowAllMeasures(&score.transaction());
    EXPECT_TRUE(score.at(0, 0)->IsShown());
    score.transaction().End();
    // The four edits given the transaction share the caller's step; the direct SetParam and
    // SetShown calls are not recorded.
    EXPECT_EQ(score.undo().GetUndoCount(), 1);
}

TEST(StaffEdits, ClearingAStaffClearsTheOssiaAboveItAndUndoesExactly)
{
    ScoreGrid score(3, 2);
    score.staff(0)->SetOssiaKind(1);
    for (int s = 0; s < 3; ++s)
        addRest(score.at(s, 1), 7500 + 10 * static_cast<std::uint32_t>(s), 0, 4);
    const auto saved = score.save();

    // Row 0 is of kind 1, an ossia of the staff below it, so clearing row 1 empties both in one
    // step. It also hides the measures of row 1.
    score.staff(1)->Clear(&score.transaction());
    EXPECT_TRUE(score.staff(0)->IsEmpty());
    EXPECT_TRUE(score.staff(1)->IsEmpty());
    EXPECT_FALSE(score.staff(1)->HasAnyShownMeasure());
    // The staff below is no ossia staff: it keeps its music.
    EXPECT_FALSE(score.staff(2)->IsEmpty());
    EXPECT_EQ(score.undo().GetUndoCount(), 1);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
}

TEST(StaffEdits, AnOssiaStaffWithoutOssiaElementsKeepsOnlyClefsAndHides)
{
    ScoreGrid score(2, 2);
    CStaff* ossia = score.staff(1);
    ossia->SetOssiaKind(2);
    addClef(score.at(1, 0), 7600, CClefChunk::kTreble);
    addRest(score.at(1, 0), 7610, 4000, 4);
    addRest(score.at(0, 0), 7620, 4000, 4);

    // Staff 0 is no ossia staff: the call returns true and leaves its rest alone.
    EXPECT_TRUE(score.staff(0)->SyncOssiaMeasures(&score.transaction()));
    score.transaction().Begin(0);
    // The ossia staff holds a clef and a rest but no ossia element, so the result is false: the
    // rest goes, the clef stays and the measures are hidden.
    EXPECT_FALSE(ossia->SyncOssiaMeasures(&score.transaction()));
    score.transaction().End();
    EXPECT_FALSE(ossia->HasAnyShownMeasure());
    ASSERT_EQ(score.at(1, 0)->GetChunks().size(), 1u);
    EXPECT_EQ(score.at(1, 0)->GetChunks().front()->GetTag(), vl::makeTag("clef"));
    EXPECT_FALSE(score.staff(0)->IsEmpty());
}

TEST(ColumnEdits, AColumnSplitsInsideItsWidthOnlyAndMergesBack)
{
    ScoreGrid score(0, 0);
    buildWithBarlines(score, 2, 1);
    CSystem* system = score.system(0);
    system->SetWidths(1000, 1000, 0, 0);
    // Positions run to 32768 across a measure, so 8192 and 24576 lie at 250 and 750 of the width
    // 1000. A split at 500 leaves one rest on each side.
    addRest(score.at(0, 0), 7700, 8192, 4);
    addRest(score.at(0, 0), 7710, 24576, 4);
    const auto saved = score.save();

    // The split point must lie strictly between 0 and the width. Otherwise the result is null and
    // no column is made.
    for (LONG x : {0L, -5L, 1000L, 4000L})
        EXPECT_EQ(system->Split(&score.transaction(), x), nullptr) << x;
    EXPECT_EQ(score.grid().GetSystemCount(), 1);

    score.transaction().Begin(0);
    CSystem* next = system->Split(&score.transaction(), 500);
    score.transaction().End();
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(score.grid().GetSystemCount(), 2);
    EXPECT_EQ(system->GetNominalWidth(), 500);
    EXPECT_EQ(next->GetNominalWidth(), 500);
    EXPECT_EQ(score.at(0, 0)->GetChunks().size(), 1u);
    EXPECT_EQ(score.at(0, 1)->GetChunks().size(), 1u);
    // The bar made by the split is numbered after the one it came from.
    EXPECT_GE(system->GetBarNumber(), 1);
    EXPECT_EQ(next->GetBarNumber(), system->GetBarNumber() + 1);

    score.transaction().Begin(0);
    // The merge moves the music back but leaves the emptied column in the grid, so at(0, 1) can
    // still be asked for.
    system->MergeFrom(next, &score.transaction(), false);
    score.transaction().End();
    EXPECT_EQ(score.at(0, 0)->GetChunks().size(), 2u);
    EXPECT_TRUE(score.at(0, 1)->GetChunks().empty());

    ASSERT_TRUE(score.undo().Undo());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved) << firstDifference(score.save(), saved);
}

TEST(ColumnEdits, ADeletedColumnHandsItsKeySignaturesAndStartClefsOnAndUndoesExactly)
{
    ScoreGrid score(0, 0);
    buildWithBarlines(score, 2, 3);
    // The second SetKey raises the courtesy value to 1, to check that it travels with the key.
    addKey(score.at(0, 1), 8000, 3, CKeySignatureChunk::kSharps)->SetKey(3, CKeySignatureChunk::kSharps, 1);
    addClef(score.at(0, 1), 8001, CClefChunk::kBass, 0);
    // A hidden start clef is handed on as well and must arrive still hidden.
    CClefChunk* hidden = addClef(score.at(1, 1), 8002, CClefChunk::kAlto, 0);
    hidden->SetHidden(true);
    // Not a start clef, and a next measure with a key signature of its own: neither moves.
    addClef(score.at(1, 1), 8003, CClefChunk::kTenor, 5000);
    addKey(score.at(1, 1), 8004, 1, CKeySignatureChunk::kSharps);
    addKey(score.at(1, 2), 8005, 2, CKeySignatureChunk::kSharps);
    score.staff(0)->RelinkKeySignatures();
    score.staff(1)->RelinkKeySignatures();
    const auto saved = score.save();

    score.transaction().Begin(0);
    score.system(1)->Delete(&score.transaction());
    score.transaction().End();
    ASSERT_EQ(score.grid().GetSystemCount(), 2);

    // The former last column now has index 1 and is the receiver. Its upper measure had neither
    // key nor start clef, so it takes both.
    CMeasure* top = score.at(0, 1);
    ASSERT_TRUE(top->HasOwnKeySignature());
    EXPECT_EQ(top->GetKeySignature()->GetCount(), 3);
    EXPECT_EQ(top->GetKeySignature()->GetCourtesy(), 1);
    ASSERT_NE(top->GetOwnStartClef(), nullptr);
    EXPECT_EQ(top->GetOwnStartClef()->GetKind(), CClefChunk::kBass);
    CMeasure* bottom = score.at(1, 1);
    // The two sharps were here before; the single sharp of the deleted column does not replace
    // them.
    EXPECT_EQ(bottom->GetKeySignature()->GetCount(), 2);
    ASSERT_NE(bottom->GetOwnStartClef(), nullptr);
    EXPECT_EQ(bottom->GetOwnStartClef()->GetKind(), CClefChunk::kAlto);
    EXPECT_TRUE(bottom->GetOwnStartClef()->IsHidden());
    // The alto clef is the one chunk that arrived; the tenor clef at 5000 went with its column.
    EXPECT_EQ(bottom->GetChunks().size(), 1u);

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved) << firstDifference(score.save(), saved);
}

TEST(ColumnEdits, LayoutParametersCopyWithOrWithoutParameterFourAndMeasureFlags)
{
    ScoreGrid score(2, 2);
    CSystem* source = score.system(0);
    CSystem* target = score.system(1);
    // A null transaction changes values without recording them, so parameters 0 to 4 become 10 to
    // 14 outside the history.
    for (int i = 0; i <= 4; ++i)
        source->ChangeParam(nullptr, i, 10 + i);
    score.at(1, 0)->SetParam(4, 1);
    score.at(1, 0)->SetParam(2, 444);
    score.at(1, 0)->SetShown(false);
    score.at(0, 0)->SetRepeatLast(true);

    score.transaction().Begin(0);
    // The first flag leaves out the column's own parameter 4, which stays 0, although parameter 4
    // of the measures is copied. With the second flag false, the measures keep their shown state.
    target->CopyLayoutParams(&score.transaction(), *source, true, false);
    score.transaction().End();
    EXPECT_EQ(target->GetParam(3), 13);
    EXPECT_EQ(target->GetParam(4), 0);
    EXPECT_EQ(score.at(1, 1)->GetParam(2), 444);
    EXPECT_EQ(score.at(1, 1)->GetParam(4), 1);
    EXPECT_TRUE(score.at(1, 1)->IsShown());

    score.transaction().Begin(0);
    // With both flags reversed, parameter 4 arrives as 14 and the measures also take over the
    // hidden and repeat-last states.
    target->CopyLayoutParams(&score.transaction(), *source, false, true);
    score.transaction().End();
    EXPECT_EQ(target->GetParam(4), 14);
    EXPECT_FALSE(score.at(1, 1)->IsShown());
    EXPECT_TRUE(score.at(0, 1)->IsRepeatLast());

    ASSERT_TRUE(score.undo().Undo());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(target->GetParam(3), 0);
    EXPECT_TRUE(score.at(1, 1)->IsShown());
    EXPECT_EQ(score.at(1, 1)->GetParam(2), CMeasure::kDefaultSpacing);
}

TEST(ColumnEdits, KeySignaturesOfAColumnFollowItsFirstShownMeasure)
{
    ScoreGrid score(3, 1);
    score.at(0, 0)->SetShown(false);
    addKey(score.at(0, 0), 8100, 5, CKeySignatureChunk::kSharps);
    addKey(score.at(1, 0), 8101, 2, CKeySignatureChunk::kSharps);
    const auto saved = score.save();

    // Row 0 is hidden, so row 1 supplies the key: its two sharps replace the five in row 0, and
    // row 2, which had none, gets a key signature too.
    score.system(0)->UnifyKeySignatures(&score.transaction());
    for (int s = 0; s < 3; ++s) {
        ASSERT_TRUE(score.at(s, 0)->HasOwnKeySignature()) << s;
        EXPECT_EQ(score.at(s, 0)->GetKeySignature()->GetCount(), 2) << s;
    }
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);

    // Without a key signature in the first shown measure the others go.
    score.at(0, 0)->SetShown(true);
    // Undo had brought the five sharps back to row 0. Once that measure is shown and its key
    // deleted, it stands for the column, and unifying removes the key in row 1.
    score.at(0, 0)->GetKeySignature()->Delete(&score.transaction(), 0);
    score.system(0)->UnifyKeySignatures(&score.transaction());
    for (int s = 0; s < 3; ++s)
        EXPECT_FALSE(score.at(s, 0)->HasOwnKeySignature()) << s;
}
