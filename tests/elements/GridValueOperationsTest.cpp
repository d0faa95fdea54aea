/*
 * Checks that edits of single values on measures, staves, columns, barlines and the part can be
 * undone and redone exactly. PartDocument sets up a grid of two columns without using the undo
 * list, and its edit function wraps one change in a transaction, so a test knows that one Undo
 * takes back one call. The first test runs a table of changes through the same steps; the others
 * look at values that need more care, such as a name that was absent, a flag stored as its
 * opposite and a barline kind derived from its endings.
 */
#include "app/Velmora4Doc.h"
#include "elements/BarlineChunk.h"
#include "elements/OpPartName.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The document owns the part through its score, and grid merely points into that part, so the
// pointer is good for as long as the struct lives. The constructor adds its second column with a
// null transaction, which leaves the history empty for the test.
struct PartDocument
{
    CVelmora4Doc document;
    CSystemManager* grid = nullptr;
    PartDocument()
    {
        auto* part = new CPart(++*document.GetIdCounter());
        document.GetScore()->AddPart(part);
        grid = &part->GetSystemManager();
        grid->InitEmpty();
        grid->CreateSystem(nullptr, 1, false);
    }
    // The change as one undo step.
    void edit(const std::function<void(CUndoTransaction*)>& change)
    {
        // The change receives the document's own transaction, already begun, and must not begin or
        // end it. Whatever it does before returning belongs to the same step.
        CUndoTransaction& transaction = document.GetTransaction();
        transaction.Begin(0);
        change(&transaction);
        transaction.End();
    }
    // Looked up anew at each call, so a value read after Undo or Redo comes from the measure that
    // is then in the grid.
    CMeasure* measure() const { return grid->GetSystem(1)->GetMeasureAt(0); }
    CStaff* staff() const { return grid->GetStaff(0); }
};

} // namespace

// Every value change is one undo step that gives back the old value and redoes the new one.
TEST(GridValueOperations, EachChangeUndoesAndRedoesExactly)
{
    // One row of the table: change makes the edit and state reads the touched value back as text.
    // Text lets numbers, flags, names and pairs such as 2/700 go through the same comparison.
    struct Case
    {
        const char* what;
        std::function<void(PartDocument&, CUndoTransaction*)> change;
        std::function<std::string(PartDocument&)> state;
    };
    // The page location and drum set lambdas capture area and drums by reference, so both must be
    // declared before the table and outlive it.
    CRecogRect area;
    area.m_page = 2;
    area.m_right = 700;
    CDrumSetMap drums;
    drums.SetDrumNote(5, CDrumSetMap::kFirstPosition, 99);
    // A change must move its value off the one a new document starts with. Column parameter 5 is
    // set to 0, for example, so it has to start as something else.
    const Case cases[] = {
        {"measure parameter", [](PartDocument& d, CUndoTransaction* t) { d.measure()->ChangeParam(t, 1, 4000); },
         [](PartDocument& d) { return std::to_string(d.measure()->GetParam(1)); }},
        {"measure hidden", [](PartDocument& d, CUndoTransaction* t) { d.measure()->ChangeVisibility(t, false); },
         [](PartDocument& d) { return std::to_string(d.measure()->IsShown()); }},
        {"repeat last", [](PartDocument& d, CUndoTransaction* t) { d.measure()->ChangeRepeatLast(t, true); },
         [](PartDocument& d) { return std::to_string(d.measure()->IsRepeatLast()); }},
        {"page location", [&](PartDocument& d, CUndoTransaction* t) { d.measure()->ChangeRecogRect(t, area); },
         [](PartDocument& d) {
             return std::to_string(d.measure()->GetRecogRect().m_page) + "/" +
                    std::to_string(d.measure()->GetRecogRect().m_right);
         }},
        {"template", [](PartDocument& d, CUndoTransaction* t) { d.staff()->ChangeTemplate(t, 12); },
         [](PartDocument& d) { return std::to_string(d.staff()->GetTemplateIndex()); }},
        {"voice program", [](PartDocument& d, CUndoTransaction* t) { d.staff()->ChangeVoiceInstrument(t, 2, 40); },
         [](PartDocument& d) { return std::to_string(d.staff()->GetVoiceProgram(2)); }},
        {"drum set", [&](PartDocument& d, CUndoTransaction* t) { d.staff()->ChangeDrumSet(t, drums); },
         [](PartDocument& d) { return std::to_string(d.staff()->GetDrumSetMap().GetDrumNote(5, CDrumSetMap::kFirstPosition)); }},
        {"part name",
         [](PartDocument& d, CUndoTransaction* t) { t->Execute(new COpPartName(d.grid->GetPart(), "Strings")); },
         [](PartDocument& d) { return std::string(d.grid->GetPart()->GetName().c_str()); }},
        {"column parameter", [](PartDocument& d, CUndoTransaction* t) { d.grid->GetSystem(1)->ChangeParam(t, 5, 0); },
         [](PartDocument& d) { return std::to_string(d.grid->GetSystem(1)->GetParam(5)); }},
    };
    for (const Case& c : cases) {
        // A new document for each row keeps the history down to one step, so a row cannot lean on
        // what an earlier one did.
        PartDocument d;
        const std::string before = c.state(d);
        d.edit([&](CUndoTransaction* t) { c.change(d, t); });
        const std::string after = c.state(d);
        // Without this check a change that does nothing would pass, because undoing it would
        // trivially match.
        EXPECT_NE(after, before) << c.what;
        ASSERT_TRUE(d.document.GetUndoList().Undo()) << c.what;
        EXPECT_EQ(c.state(d), before) << c.what;
        ASSERT_TRUE(d.document.GetUndoList().Redo()) << c.what;
        EXPECT_EQ(c.state(d), after) << c.what;
    }
}

TEST(GridValueOperations, ANameFromTheTemplateIsUndoneToNoOwnName)
{
    PartDocument d;
    // Set directly, so the abbreviation is part of the state before the step, while the staff's
    // own name is still empty.
    d.staff()->SetAbbreviation("Vl.");
    d.edit([&](CUndoTransaction* t) { d.staff()->ChangeNameAndAbbreviation(t, "Violin I", "Vl. I"); });
    EXPECT_EQ(d.staff()->GetOwnName(), CString("Violin I"));
    ASSERT_TRUE(d.document.GetUndoList().Undo());
    // Undo must bring back the absence of an own name, which differs from storing some shown name
    // as the staff's own. The abbreviation changed in the same step returns to Vl.
    EXPECT_TRUE(d.staff()->GetOwnName().IsEmpty());
    EXPECT_EQ(d.staff()->GetOwnAbbreviation(), CString("Vl."));
}

TEST(GridValueOperations, HidingStoresTheNegationAndUndoRestoresIt)
{
    PartDocument d;
    CMeasure* measure = d.measure();
    // Gives the measure a known start, since the test is about the change from shown to hidden.
    measure->SetShown(true);
    // The argument means hide: passing true makes IsShown false.
    d.edit([&](CUndoTransaction* t) { measure->ChangeVisibility(t, true); });
    EXPECT_FALSE(measure->IsShown());
    ASSERT_TRUE(d.document.GetUndoList().Undo());
    EXPECT_TRUE(measure->IsShown());
    // Without a history the change is made directly and nothing is recorded.
    CUndoTransaction direct(&d.document, nullptr, d.document.GetIdCounter());
    direct.Begin(0);
    measure->ChangeVisibility(&direct, true);
    direct.End();
    EXPECT_FALSE(measure->IsShown());
}

TEST(GridValueOperations, AnEndingChangeDerivesTheKindInTheSameStep)
{
    PartDocument d;
    CBarlineChunk* barline = d.grid->GetSystem(0)->GetEndBarline();
    // The end flag alone makes the barline final. The kind is derived from the ending data, so it
    // changes without being set here.
    d.edit([&](CUndoTransaction* t) { barline->SetAltRepeatEnd(t, true); });
    EXPECT_EQ(barline->GetKind(), CBarlineChunk::kFinal);
    // With an ending number beside the end flag, the derived kind becomes a right repeat.
    d.edit([&](CUndoTransaction* t) { barline->SetAltRepeatNum(t, 2); });
    EXPECT_EQ(barline->GetKind(), CBarlineChunk::kRightRepeat) << "between two endings";
    CUndoList& history = d.document.GetUndoList();
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(barline->GetKind(), CBarlineChunk::kFinal);
    // The first undo clears the ending number and takes the kind back to final together, while the
    // end flag from the first edit stays.
    EXPECT_EQ(barline->GetEndingMask(), 0u);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(barline->GetKind(), CBarlineChunk::kSingle);
    EXPECT_FALSE(barline->IsEndingEnd());
    // Two edits needed just two undos, so the derived kinds were not recorded as steps of their
    // own.
    EXPECT_EQ(history.GetUndoCount(), 0);
}
