/*
 * Builds one-part documents, edits their grid of staves and columns, and checks the outcome by
 * single values, by gridPicture and by gridFaults. gridPicture turns a grid into text, so that two
 * states can be compared whole, and gridFaults gives an empty string when it has nothing to
 * report. Setup that must leave no undo step passes a null transaction; the edits under test
 * mostly run between Begin and End of the document's transaction, which makes them one step of its
 * undo list. Undo and Redo are then expected to give back the earlier and later states. One test
 * mixes random edits, undos and redos and keeps a picture for each place in the history.
 */
#include "app/Velmora4Doc.h"
#include "elements/BarlineChunk.h"
#include "elements/OpSystemIns.h"
#include "elements/OpSystemResize.h"
#include "elements/TimeSignatureChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/TypeTag.h"
#include "tests/score/GridInvariants.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <type_traits>
#include <vector>

using vl::test::gridFaults;
using vl::test::gridPicture;

namespace {

// A document with preferences of its own where the document class has none yet.
template <class Document, bool = std::is_base_of_v<IPropertiesOwner, Document>>
class CWithPreferences : public Document
{
};
// Chosen when is_base_of_v finds no IPropertiesOwner among the document's bases. The primary
// template adds nothing, because a second copy of the interface would make the conversion to
// IPropertiesOwner& in CNumberedDoc ambiguous.
template <class Document> class CWithPreferences<Document, false> : public Document, public IPropertiesOwner
{
};

// A document whose preferences start the bar numbers at 1.
class CNumberedDoc : public CWithPreferences<CVelmora4Doc>
{
public:
    CNumberedDoc()
    {
        // The conversion works in both cases of CWithPreferences, whether the interface comes from
        // the document class or is added beside it.
        IPropertiesOwner& owner = *this;
        owner.CreatePreferencesSet(0);
        owner.GetBuilder().AddInt(CSystemManager::kFirstBarNumberSetting, 0, 1);
    }
};

// The bar number the document's preferences start from (0 for a document without them).
int firstBar(const CVelmora4Doc& document)
{
    // The static type need not derive from the interface, so the cast looks at the object itself.
    // A plain document without preferences gives null and so a first bar of 0, while a
    // CNumberedDoc gives its stored 1.
    const auto* owner = dynamic_cast<const IPropertiesOwner*>(&document);
    return owner ? owner->GetPrefInt(CSystemManager::kFirstBarNumberSetting) : 0;
}

// The id counter is raised before it is read, so the part gets a number of its own. InitEmpty has
// to run before a test touches the grid: it supplies the one staff and the one column, both at
// index 0, that the tests start from. The part is handed to the score, and callers use the
// returned pointer without deleting it.
CPart* addPart(CVelmora4Doc& document)
{
    auto* part = new CPart(++*document.GetIdCounter());
    document.GetScore()->AddPart(part);
    part->GetSystemManager().InitEmpty();
    return part;
}

} // namespace

TEST(GridOperations, BarNumbersStartAtTheDocumentsFirstNumberAndCountRests)
{
    CNumberedDoc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    grid.CreateSystem(nullptr, 1, false);
    grid.CreateSystem(nullptr, 2, false);
    // A rest of 4 makes column 1 cover bars 2 to 5, so column 2 starts at 2 + 4 = 6.
    grid.GetSystem(1)->SetMultiRest(nullptr, 4);
    EXPECT_EQ(grid.GetSystem(0)->GetBarNumber(), 1);
    EXPECT_EQ(grid.GetSystem(1)->GetBarNumber(), 2);
    EXPECT_EQ(grid.GetSystem(2)->GetBarNumber(), 6);
    // The last number is one past the final bar: column 2 holds bar 6 alone, which gives 7. That
    // is why looking up 7 below finds no column, while 4, inside the rest, finds column 1.
    EXPECT_EQ(grid.GetLastBarNumber(), 7);
    EXPECT_EQ(grid.FindSystemByBarNumber(4), grid.GetSystem(1));
    EXPECT_EQ(grid.FindSystemByBarNumber(6), grid.GetSystem(2));
    EXPECT_EQ(grid.FindSystemByBarNumber(7), nullptr);
    EXPECT_EQ(grid.FindSystemByBarNumber(8), nullptr);
    // Column 2 now covers bars 6, 7 and 8. The lookups for 7 and 8 that gave null before must find
    // it, and the first number without a column moves on to 9.
    grid.GetSystem(2)->SetMultiRest(nullptr, 3);
    EXPECT_EQ(grid.FindSystemByBarNumber(7), grid.GetSystem(2));
    EXPECT_EQ(grid.FindSystemByBarNumber(8), grid.GetSystem(2));
    EXPECT_EQ(grid.FindSystemByBarNumber(9), nullptr);
    EXPECT_EQ(gridFaults(grid, 1), "");
}

TEST(GridOperations, UndoingADeletionBringsTheColumnBackUnderItsIds)
{
    CVelmora4Doc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    grid.CreateStaff(&transaction, 1);
    for (int y = 1; y < 3; ++y)
        grid.CreateSystem(&transaction, y, false);
    transaction.End();
    CSystem* middle = grid.GetSystem(1);
    // Width and parameter are set outside the transaction, after the columns were recorded. The
    // deletion therefore has to save the column as it stands at that moment; replaying its
    // creation would lose these values.
    middle->SetWidth(7000);
    middle->SetParam(1, 55);
    // The start barline goes with the column and must come back with all its values.
    CBarlineChunk* goes = middle->GetStartBarline();
    goes->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    goes->SetParamDirect(CBarlineChunk::kParamHidden, 1);
    goes->SetParamDirect(CBarlineChunk::kParamPageLayout, 2);
    goes->SetParamDirect(CBarlineChunk::kParamRepeatCount, 5);
    goes->SetEndingMask(2);
    goes->SetEndingEnd(true);
    const std::string before = gridPicture(grid);
    const std::uint32_t id = middle->GetId();
    const std::uint32_t startId = middle->GetStartBarline()->GetId();
    // Neighbouring columns share the barline between them. Ids are kept instead of pointers, so
    // the checks hold whether or not undo builds new objects.
    const std::uint32_t endId = middle->GetEndBarline()->GetId();

    transaction.Begin(0);
    middle->Delete(&transaction);
    transaction.End();
    ASSERT_EQ(grid.GetSystemCount(), 2);
    EXPECT_EQ(grid.FindSystemById(id), nullptr);
    // Column 0 used to end at the barline that started the deleted column. That one is gone, so
    // column 0 takes over the deleted column's end barline and the grid stays joined to the column
    // after it.
    EXPECT_EQ(grid.GetSystem(0)->GetEndBarline()->GetId(), endId) << "the end barline stays";
    EXPECT_EQ(gridFaults(grid, firstBar(document)), "");

    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(gridPicture(grid), before);
    EXPECT_EQ(grid.GetSystem(1)->GetId(), id);
    EXPECT_EQ(grid.GetSystem(1)->GetStartBarline()->GetId(), startId);
    ASSERT_TRUE(document.GetUndoList().Redo());
    EXPECT_EQ(grid.GetSystemCount(), 2);
    EXPECT_EQ(gridFaults(grid, firstBar(document)), "");
}

// Three widths go into one transaction, 300, then 400, then 650. A single Undo must skip the
// values in between and return to the width InitEmpty gave, and CanUndo must then be false, which
// shows that one step was recorded and not three.
TEST(GridOperations, ADragOfWidthsIsOneStepBackToTheFirstWidth)
{
    CVelmora4Doc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    CSystem* system = grid.GetSystem(0);
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    for (LONG width : {300, 400, 650})
        system->Resize(&transaction, width);
    transaction.End();
    EXPECT_EQ(system->GetNominalWidth(), 650);
    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(system->GetNominalWidth(), CSystemManager::kEmptyPartWidth);
    EXPECT_FALSE(document.GetUndoList().CanUndo());
}

// The first call offers the id of an existing column, the second the id of an existing barline,
// and each is paired with a number meant to be free, so one clash alone must be enough for a
// refusal. The picture check shows that the refusal comes before anything has been changed.
TEST(GridOperations, AnInsertionWhoseIdsAreTakenChangesNothing)
{
    CVelmora4Doc document;
    CPart* part = addPart(document);
    CSystemManager& grid = part->GetSystemManager();
    const std::string before = gridPicture(grid);
    const std::uint32_t taken = grid.GetSystem(0)->GetId();
    EXPECT_FALSE(COpSystemIns::Apply(part, taken, 999, 0, true));
    EXPECT_FALSE(COpSystemIns::Apply(part, 998, grid.GetSystem(0)->GetEndBarline()->GetId(), 0, true));
    EXPECT_EQ(gridPicture(grid), before);
}

// Every step of a seeded run of grid edits, undos and redos leaves a sound grid, and undo and redo give
// back exactly the grid that stood at that place in the history.
TEST(GridOperations, StaySoundAndExactThroughASeededRunWithUndoAndRedo)
{
    for (unsigned seed : {4021u, 77u, 2026u}) {
        CVelmora4Doc document;
        CSystemManager& grid = addPart(document)->GetSystemManager();
        CUndoTransaction& transaction = document.GetTransaction();
        CUndoList& history = document.GetUndoList();
        // Entry i is the grid as it stood with i steps left to undo, so GetUndoCount is the index
        // after an undo or redo. Entry 0 is the untouched grid. This relies on the undo list
        // dropping no old steps during the run.
        std::vector<std::string> pictures{gridPicture(grid)};
        std::mt19937 random(seed);
        // Gives 0 to n - 1, and n must be above 0. The engine's sequence depends on the seed
        // alone, so the seed and step printed by a failing check lead back to the same place.
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        int edits = 0, undos = 0, redos = 0;
        for (int step = 0; step < 400; ++step) {
            // 0 to 2 ask for an undo and 3 to 5 for a redo. With nothing to undo, 0 to 2 fall on
            // to the redo test, and whatever cannot be served becomes an edit, as do 6 to 11.
            const int choice = pick(12);
            if (choice < 3 && history.CanUndo()) {
                ASSERT_TRUE(history.Undo()) << "seed " << seed << " step " << step;
                ++undos;
                // Undo has already lowered the count here, so the index names the state before the
                // undone step.
                ASSERT_EQ(gridPicture(grid), pictures[static_cast<size_t>(history.GetUndoCount())])
                    << "seed " << seed << " step " << step;
            } else if (choice < 6 && history.CanRedo()) {
                ASSERT_TRUE(history.Redo()) << "seed " << seed << " step " << step;
                ++redos;
                ASSERT_EQ(gridPicture(grid), pictures[static_cast<size_t>(history.GetUndoCount())])
                    << "seed " << seed << " step " << step;
            } else {
                const int systems = grid.GetSystemCount();
                const int staves = grid.GetStaffCount();
                CSystem* system = grid.GetSystem(pick(systems));
                transaction.Begin(0);
                switch (pick(11)) {
                case 0:
                    // The index runs from 0 to systems + 1, one beyond the place for appending, so
                    // a position past the end is tried too. The limit of 12 keeps the grid small.
                    if (systems < 12)
                        grid.CreateSystem(&transaction, pick(systems + 2), pick(2) != 0);
                    break;
                case 1:
                    // The last column must stay, because pick(systems) above needs at least one to
                    // choose from. The staff case keeps one staff for the same reason.
                    if (systems > 1)
                        system->Delete(&transaction);
                    break;
                case 2:
                    if (staves < 4)
                        grid.CreateStaff(&transaction, pick(staves + 2));
                    break;
                case 3:
                    if (staves > 1)
                        grid.DeleteStaff(&transaction, grid.GetStaff(pick(staves)));
                    break;
                case 4:
                    system->Resize(&transaction, 500 + pick(12000));
                    break;
                case 5:
                    // Gives rests of 0, 2, 4 or 6, so clearing a rest is covered as well.
                    system->SetMultiRest(&transaction, static_cast<std::uint32_t>(pick(4) * 2));
                    break;
                case 6:
                    system->ChangeParam(&transaction, pick(6), pick(100) - 50);
                    break;
                case 7:
                    // The numerator is 2 to 4 and the denominator 0, 4 or 8; the grid must stay
                    // sound with the 0 too.
                    system->ChangeTimeSignature(&transaction, static_cast<std::uint32_t>(2 + pick(3)),
                                                static_cast<std::uint32_t>(pick(3) * 4));
                    break;
                // Picks 8, 9 and 10 land here and insert at the front. With case 0, four picks in
                // eleven can add a column and one can delete, so the grid tends to grow and the
                // other edits have columns to work on.
                default:
                    if (systems < 12)
                        grid.CreateSystem(&transaction, 0, pick(2) != 0);
                    break;
                }
                // Read before End, which is where a finished step joins the history. An equal
                // count afterwards means that the edit recorded nothing, for example because a
                // limit above stopped it, and then no picture is added.
                const int before = history.GetUndoCount();
                transaction.End();
                if (history.GetUndoCount() != before) {
                    ++edits;
                    // A new edit discards the steps that could have been redone, and their
                    // pictures must go too. With five steps and two undone, the count is 3; the
                    // edit makes it 4, resize keeps entries 0 to 3, and the new picture becomes
                    // entry 4.
                    pictures.resize(static_cast<size_t>(history.GetUndoCount()));
                    pictures.push_back(gridPicture(grid));
                }
            }
            // Runs after undos and redos as well as after edits, and also after edits that
            // recorded nothing.
            ASSERT_EQ(gridFaults(grid, firstBar(document)), "") << "seed " << seed << " step " << step << "\n"
                                                                << gridPicture(grid);
        }
        // Lower bounds keep the run from passing idle: if edits stopped being recorded, the
        // comparisons above would hardly be reached.
        EXPECT_GT(edits, 80);
        EXPECT_GT(undos, 50);
        EXPECT_GT(redos, 10);
        // Back to the start through the whole history.
        while (history.CanUndo())
            ASSERT_TRUE(history.Undo());
        EXPECT_EQ(gridPicture(grid), pictures.front());
    }
}

namespace {

// Something a measure holds that counts as music.
class CBreathMark : public CSimpleMeasureChunk
{
public:
    explicit CBreathMark(std::uint32_t id) : CSimpleMeasureChunk(vl::makeTag("brth"), id, 0x08800400) {}
    // The three overrides are empty because the tests need the mark's presence in a measure and
    // neither draw it nor hit it.
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    void FinishSymbol() override {}
};

} // namespace

TEST(GridOperations, ScalingALayoutTruncatesTowardZeroAndUndoesAsOne)
{
    CVelmora4Doc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    CSystem* system = grid.GetSystem(0);
    system->SetWidth(CSystem::kDefaultWidth);
    system->SetParam(0, -7);
    system->SetParam(3, 99);
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    system->ScaleLayout(&transaction, 150);
    transaction.End();
    EXPECT_EQ(system->GetNominalWidth(), 16002);
    // -7 * 150 / 100 is -10.5, which becomes -10; rounding down would give -11. In the same way 99
    // gives 148.5 and is stored as 148.
    EXPECT_EQ(system->GetParam(0), -10);
    EXPECT_EQ(system->GetParam(3), 148);
    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(system->GetNominalWidth(), CSystem::kDefaultWidth);
    EXPECT_EQ(system->GetParam(0), -7);
}

TEST(GridOperations, TwoRegularStavesAndAnOssiaBetweenThemMakeOneGroup)
{
    CVelmora4Doc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    // Together with the staff from InitEmpty these make three, and index 1 is the one between the
    // two regular staves.
    grid.InsertStaff(0, 1, 1);
    grid.InsertStaff(0, 0, 2);
    grid.GetStaff(2)->SetGroupingFlags(CStaff::kBracket | CStaff::kBrace);
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    grid.SetTwoStaffBracket(&transaction);
    transaction.End();
    // The three expected values share 0x100; the first staff adds 0x200 and the last 0x400. Staves
    // 0 and 1 are compared under the mask, staff 2 whole, so the bracket flag it was given must
    // survive beside the new bits.
    EXPECT_EQ(grid.GetStaff(0)->GetGroupingFlags() & 0x770, 0x300u);
    EXPECT_EQ(grid.GetStaff(1)->GetGroupingFlags() & 0x770, 0x100u);
    EXPECT_EQ(grid.GetStaff(2)->GetGroupingFlags(), CStaff::kBracket | 0x500u) << "bracket bits stay";
    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(grid.GetStaff(2)->GetGroupingFlags(), CStaff::kBracket | CStaff::kBrace);
}

TEST(GridOperations, EmptyColumnsLeaveOnlyFromTheEdgesWhenAsked)
{
    CVelmora4Doc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    for (int y = 1; y < 5; ++y)
        grid.CreateSystem(nullptr, y, false);
    // Columns 0 and 3 of five get music, which leaves column 2 empty between them, column 4 empty
    // at the end, and column 1 empty beside column 0.
    for (int y : {0, 3})
        grid.GetSystem(y)->GetMeasureAt(0)->InsertChunk(new CBreathMark(grid.NewId()));
    CScoreObjectList removed;
    // The second argument asks for edge columns only. Column 2 is empty but has music before and
    // after it, so it is refused here and removed below, where the argument is false. Column 3 is
    // refused even with false, since its music counts first.
    EXPECT_FALSE(grid.GetSystem(2)->RemoveIfEmptyColumn(&removed, true)) << "music on both sides";
    EXPECT_FALSE(grid.GetSystem(3)->RemoveIfEmptyColumn(&removed, false)) << "it holds music";
    // Column 4 goes before column 2, so the index 2 used next still names the same column.
    EXPECT_TRUE(grid.GetSystem(4)->RemoveIfEmptyColumn(&removed, true));
    EXPECT_TRUE(grid.GetSystem(2)->RemoveIfEmptyColumn(&removed, false));
    EXPECT_EQ(grid.GetSystemCount(), 3);
    EXPECT_EQ(gridFaults(grid, firstBar(document)), "");
    // The list owns the columns with their measures and the barlines that went.
    EXPECT_EQ(removed.GetCount(), 4);
    removed.DeleteAll();
}

TEST(GridOperations, DeletingAllLeavesOneCellAndUndoesAsOneStep)
{
    CVelmora4Doc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    // Built with null transactions, so the deletion is the sole step in the history. The result is
    // three staves and four columns, with the last argument of CreateSystem varied from column to
    // column.
    grid.CreateStaff(nullptr, 1);
    grid.CreateStaff(nullptr, 0);
    for (int y = 1; y < 4; ++y)
        grid.CreateSystem(nullptr, y, y % 2 == 0);
    const std::string before = gridPicture(grid);
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    grid.DeleteAll(&transaction);
    transaction.End();
    // One staff and one column remain, not an empty grid, which is the same shape that InitEmpty
    // leaves.
    EXPECT_EQ(grid.GetStaffCount(), 1);
    EXPECT_EQ(grid.GetSystemCount(), 1);
    EXPECT_EQ(gridFaults(grid, firstBar(document)), "");
    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(gridPicture(grid), before);
    EXPECT_EQ(gridFaults(grid, firstBar(document)), "");
}

TEST(GridOperations, TimeSignaturesRunOnIntoNewColumnsAndMoveOnWhenTheirColumnGoes)
{
    CVelmora4Doc document;
    CSystemManager& grid = addPart(document)->GetSystemManager();
    CUndoTransaction& transaction = document.GetTransaction();
    transaction.Begin(0);
    CTimeSignatureChunk* threeFour = grid.GetSystem(0)->ChangeTimeSignature(&transaction, 3, 4);
    transaction.End();
    ASSERT_NE(threeFour, nullptr);
    for (int y = 1; y < 4; ++y)
        grid.CreateSystem(nullptr, y, false);
    EXPECT_EQ(grid.GetSystem(3)->GetTimeSignature(), threeFour) << "a new column shares the one before it";
    // 3/4 lasts 129024 units, which is 43008 for a quarter note. Column 2 gets this length
    // although the signature was set on column 0 before column 2 existed.
    EXPECT_EQ(grid.GetSystem(2)->GetMeasureAt(0)->GetMeasureLength(), 129024u);
    // Space is needed where a signature begins. Column 1 shares the object of column 0 and so asks
    // for none.
    EXPECT_EQ(grid.GetSystem(0)->TimeSignatureSpace(50), 100);
    EXPECT_EQ(grid.GetSystem(1)->TimeSignatureSpace(50), 0);

    // A shared one is left for one of the column's own; the columns before keep the old one.
    transaction.Begin(0);
    CTimeSignatureChunk* sixEight = grid.GetSystem(2)->ChangeTimeSignature(&transaction, 6, 8);
    transaction.End();
    ASSERT_NE(sixEight, threeFour);
    EXPECT_EQ(grid.GetSystem(1)->GetTimeSignature(), threeFour);
    // Column 3 shared the 3/4 and follows the change in column 2, because no signature of its own
    // begins there.
    EXPECT_EQ(grid.GetSystem(3)->GetTimeSignature(), sixEight);
    // The 3/4 and the 6/8 are the two steps. The three columns created in between with a null
    // transaction add none.
    EXPECT_EQ(document.GetUndoList().GetUndoCount(), 2);
    transaction.Begin(0);
    EXPECT_EQ(grid.GetSystem(3)->ChangeTimeSignature(&transaction, 6, 8), sixEight);
    transaction.End();
    EXPECT_EQ(document.GetUndoList().GetUndoCount(), 2) << "the values in force record nothing";
    EXPECT_FALSE(grid.GetSystem(2)->IsEmpty()) << "a time signature begins there";

    // Deleting the column where 6/8 begins moves it on to the next column; undo moves it back.
    const std::string before = gridPicture(grid);
    transaction.Begin(0);
    grid.GetSystem(2)->Delete(&transaction);
    transaction.End();
    ASSERT_EQ(grid.GetSystemCount(), 3);
    // The old column 3 has moved up to index 2. It used to share the 6/8 and now owns it, so the
    // music after the deleted column keeps its metre.
    ASSERT_TRUE(grid.GetSystem(2)->HasOwnTimeSignature());
    EXPECT_EQ(grid.GetSystem(2)->GetTimeSignature()->GetNumerator(), 6u);
    EXPECT_EQ(grid.GetSystem(1)->GetTimeSignature(), threeFour);
    EXPECT_EQ(gridFaults(grid, firstBar(document)), "");
    ASSERT_TRUE(document.GetUndoList().Undo());
    EXPECT_EQ(gridPicture(grid), before);
    EXPECT_EQ(gridFaults(grid, firstBar(document)), "");
}
