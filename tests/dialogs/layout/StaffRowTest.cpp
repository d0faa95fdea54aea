/*
 * Checks the rows that stand for a part's regular staves: how they are built from the part and
 * from one line and then combined, how a typed name fills them, and how names, voices and
 * visibility go back to the score. The scores are made in memory and laid out before a line is
 * asked for. Tests that write to the score compare the whole written file: they save its bytes,
 * change the score between Begin and End, check the result, undo once and expect the same bytes
 * again.
 */
#include "dialogs/layout/StaffRow.h"

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/records/InstrumentTemplateTable.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using vl::test::EngravedScore;

TEST(StaffRows, RegularStavesOfThePartTakeTheirPlaceInTheLine)
{
    // Three staves, the middle one an ossia above the third; the third is hidden in the second line.
    EngravedScore s(3, 30);
    // An ossia gets no row of its own, so the rows and the staves are numbered differently from
    // here on.
    s.grid().GetStaff(1)->SetOssiaKind(1);
    s.layOut();
    CLayoutLine* second = s.part->GetPage(0)->GetLine(1);
    const int first = static_cast<int>(second->GetFirstSystem()->GetIndex());
    const int last = static_cast<int>(second->GetLastSystem()->GetIndex());
    // Staff 2 is hidden in all systems from first to last, so nothing of it is left to show in the
    // second line.
    for (int y = first; y <= last; ++y)
        s.measure(2, y)->SetShown(false);
    s.layOut();
    // Fetched again, since laying out may replace the line objects and leave the earlier pointer
    // stale.
    second = s.part->GetPage(0)->GetLine(1);

    const std::vector<CStaffRow> part = BuildPartRows(*s.part);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[0].staff, s.grid().GetStaff(0));
    EXPECT_EQ(part[1].staff, s.grid().GetStaff(2));
    // Rows built from the part alone know nothing of a line; CombineRows fills that in.
    EXPECT_FALSE(part[0].inLine);

    const std::vector<CStaffRow> line = BuildLineRows(*second);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].staff, s.grid().GetStaff(0));
    EXPECT_NE(line[0].lineStaff, nullptr);

    // The result keeps the part's rows and their order. A row whose staff also occurs in the line
    // takes over its lineStaff and counts as in the line; the hidden staff finds no match and
    // keeps a null lineStaff.
    const std::vector<CStaffRow> working = CombineRows(part, line);
    ASSERT_EQ(working.size(), 2u);
    EXPECT_TRUE(working[0].inLine);
    EXPECT_EQ(working[0].lineStaff, line[0].lineStaff);
    EXPECT_FALSE(working[1].inLine);
    EXPECT_EQ(working[1].lineStaff, nullptr);

    // The first line has both regular staves.
    EXPECT_EQ(CombineRows(part, BuildLineRows(*s.part->GetPage(0)->GetLine(0)))[1].inLine, true);
}

TEST(StaffRows, ANewNamesAbbreviationCountsCharacters)
{
    // Up to 15 characters stay as they are; a longer name is cut to 14 and given a dot. "Twenty
    // characters!!!" keeps "Twenty charact" and becomes 15 characters with the dot. Sixteen
    // two-byte characters shrink to 14 * 2 + 1 = 29 bytes, so the limit cannot be a number of
    // bytes.
    const struct
    {
        const char* name;
        const char* abbreviation;
    } cases[] = {
        {"Violin", "Violin"},
        {"Fifteen chars!!", "Fifteen chars!!"},
        {"Twenty characters!!!", "Twenty charact."},
        {"", ""},
        // Sixteen two-byte characters: fourteen whole ones and the dot.
        {"\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84"
         "\xc3\x84\xc3\x84\xc3\x84",
         "\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84"
         "\xc3\x84."},
        // Fifteen two-byte characters stay whole although they take 30 bytes.
        {"\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84"
         "\xc3\x84\xc3\x84",
         "\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84\xc3\x84"
         "\xc3\x84"
         "\xc3\x84\xc3\x84"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbbreviationForName(c.name), CString(c.abbreviation)) << c.name;
}

TEST(StaffRows, ATypedNameIsNewOrTakenFromAnotherRowOrATemplate)
{
    CInstrumentTemplateTable templates;
    const int flute = templates.AddNew();
    ASSERT_GE(flute, 0);
    templates.SetName(flute, "Flute");
    templates.SetAbbreviation(flute, "Fl.");
    // A template has one program; taking its name gives 73 to the first and the last voice alike,
    // as the "flute" case expects.
    templates.GetAt(flute).program = 73;
    // Builds new rows for each case, because TakeTypedName changes them in place.
    auto rows = [] {
        std::vector<CStaffRow> r(2);
        r[0].name = "Violin";
        r[0].abbreviation = "Vln.";
        // The four voices differ, so checking the first and last (40 and 43) shows that each
        // voice's own program is copied.
        r[0].voicePrograms = {40, 41, 42, 43};
        r[0].templateIndex = 3;
        r[1].name = "Cello";
        r[1].abbreviation = "Vc.";
        r[1].voicePrograms = {42, 42, 42, 42};
        r[1].templateIndex = 5;
        return r;
    };
    // The first entry is an offer to add a part and not a name; typing it leaves the row as it
    // was.
    const std::vector<CString> offered{"Add New Part...", "Violin", "Cello", "Flute"};
    // Matching ignores upper and lower case and takes the stored spelling. A name found nowhere is
    // trimmed and gets a new abbreviation, while the row keeps its template index 5 and its
    // programs.
    const struct
    {
        const char* typed;
        const char* name;
        const char* abbreviation;
        int template_;
        int program0, program3;
    } cases[] = {
        {"  Twenty characters!!!  ", "Twenty characters!!!", "Twenty charact.", 5, 42, 42}, // new, trimmed
        {"Fifteen chars!!", "Fifteen chars!!", "Fifteen chars!!", 5, 42, 42},
        {"vIOLIN", "Violin", "Vln.", 3, 40, 43},   // another row's, in its capitals
        {"CELLO", "Cello", "Vc.", 5, 42, 42},      // the row's own: nothing changes
        {"flute", "Flute", "Fl.", flute, 73, 73},  // a template's
        {"Add New Part...", "Cello", "Vc.", 5, 42, 42},
    };
    for (const auto& c : cases) {
        std::vector<CStaffRow> r = rows();
        // Row 1 is the one being renamed; row 0 serves as a source and must come out unchanged.
        TakeTypedName(r, 1, c.typed, offered, templates);
        EXPECT_EQ(r[1].name, CString(c.name)) << c.typed;
        EXPECT_EQ(r[1].abbreviation, CString(c.abbreviation)) << c.typed;
        EXPECT_EQ(r[1].templateIndex, c.template_) << c.typed;
        EXPECT_EQ(r[1].voicePrograms[0], c.program0) << c.typed;
        EXPECT_EQ(r[1].voicePrograms[3], c.program3) << c.typed;
        EXPECT_EQ(r[0].name, CString("Violin"));
    }
}

TEST(StaffRows, NamesAndVoicesGoOntoTheRegularStavesInOneStep)
{
    EngravedScore s(3, 4);
    s.grid().GetStaff(1)->SetOssiaKind(2);
    s.layOut();
    vl::test::TempDir dir;
    // Writes to the same file each time and returns its content, so that a leftover in any saved
    // part of the score shows up as a difference.
    const auto bytes = [&] {
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(*s.document.GetScore(), dir.file("now.zar").c_str(), message));
        return vl::test::readFile(dir.file("now.zar"));
    };
    const std::string saved = bytes();
    std::vector<CStaffRow> rows = BuildPartRows(*s.part);
    ASSERT_EQ(rows.size(), 2u);
    rows[0].name = "Flute";
    rows[0].abbreviation = "Fl.";
    rows[0].voicePrograms = {73, 73, 74, 0};
    rows[1].name = "Contrabass";
    rows[1].abbreviation = "Cb.";
    rows[1].voicePrograms = {43, 43, 43, 43};

    // Names alone, voices alone, then both, to show that the two flags work independently.
    for (const auto& [names, voices] :
         {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(std::to_string(names) + std::to_string(voices));
        const int steps = s.document.GetUndoList().GetUndoCount();
        CUndoTransaction& tx = s.transaction();
        // Begin and End enclose the whole call, so its changes to several staves count as one undo
        // step.
        tx.Begin(44113);
        ApplyNamesAndVoices(tx, *s.part, rows, names, voices);
        tx.End();
        EXPECT_EQ(s.document.GetUndoList().GetUndoCount(), steps + 1);
        // The rows stand for staves 0 and 2. Writing by row number would put "Contrabass" on the
        // ossia at index 1, which the check further down would catch.
        CStaff* flute = s.grid().GetStaff(0);
        CStaff* bass = s.grid().GetStaff(2);
        // Comparing with the flag covers both directions: the new name must be there when names is
        // set and must not be there when it is not.
        EXPECT_EQ(flute->GetName() == "Flute", names);
        EXPECT_EQ(bass->GetAbbreviation() == "Cb.", names);
        EXPECT_EQ(flute->GetVoiceProgram(2) == 74, voices);
        EXPECT_EQ(bass->GetVoiceProgram(3) == 43, voices);
        // The ossia between them is left alone.
        EXPECT_NE(s.grid().GetStaff(1)->GetName(), "Contrabass");
        // Also resets the score, so the next combination starts from the saved state.
        ASSERT_TRUE(s.document.GetUndoList().Undo());
        EXPECT_EQ(bytes(), saved);
    }
}

namespace {

// Four staves: a regular one with a whole note in every bar and its ossia below, then two regular ones.
struct VisibilityScore
{
    // Each of the 30 bars gets a note, so any range has music to lose. The layout comes before the
    // bytes are taken, which makes them those of the finished score.
    VisibilityScore() : s(4, 30)
    {
        s.grid().GetStaff(1)->SetOssiaKind(2);
        s.begin();
        for (int y = 0; y < 30; ++y)
            s.note(0, y, 60, 0.0, vl::test::kWholeMask);
        s.end();
        s.layOut();
        saved = bytes();
    }
    std::string bytes()
    {
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(*s.document.GetScore(), dir.file("now.zar").c_str(), message));
        return vl::test::readFile(dir.file("now.zar"));
    }
    // Shown measures and elements of a staff in bars [from, to].
    std::pair<int, int> shownAndElements(CStaff* staff, int from, int to)
    {
        // Both ends of the range count. A staff that is hidden and emptied throughout gives {0,
        // 0}.
        int shown = 0, elements = 0;
        for (int y = from; y <= to; ++y) {
            // The staff's index is asked for at the time of the call, so it is right even after
            // staves have moved.
            CMeasure* m = s.grid().GetSystem(y)->GetMeasureAt(staff->GetIndex());
            shown += m->IsShown() ? 1 : 0;
            elements += static_cast<int>(m->GetChunks().size());
        }
        return {shown, elements};
    }
    EngravedScore s;
    vl::test::TempDir dir;
    // The state that undo has to bring back.
    std::string saved;
};

} // namespace

TEST(StaffRows, HiddenStavesLoseTheirMusicOverTheScopeAndUndoTogether)
{
    VisibilityScore v;
    CStaff* first = v.s.grid().GetStaff(0);
    CStaff* ossia = v.s.grid().GetStaff(1);
    CLayoutLine* line = v.s.part->GetPage(0)->GetLine(1);
    const int from = static_cast<int>(line->GetFirstSystem()->GetIndex());
    const int to = static_cast<int>(line->GetLastSystem()->GetIndex());
    // There must be bars before the line, or the check that they are left alone would prove
    // nothing.
    ASSERT_GT(from, 0);
    const auto before = v.shownAndElements(first, 0, from - 1);
    ASSERT_GT(before.second, 0);

    // Bars count from 0, so 29 is the last of 30. The ranges give the bars in which the staff has
    // to disappear for each scope.
    const struct
    {
        ApplyScope scope;
        int firstHidden, lastHidden;
    } cases[] = {
        {ApplyScope::kLine, from, to},
        {ApplyScope::kLineToEnd, from, 29},
        {ApplyScope::kPart, 0, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.scope));
        CUndoTransaction& tx = v.s.transaction();
        tx.Begin(44113);
        // There is one flag per regular staff: they belong to staves 0, 2 and 3. The ossia has
        // none and follows the staff it belongs to.
        ApplyStaffVisibility(tx, *v.s.part, line, c.scope, {false, true, true});
        tx.End();
        const int count = c.lastHidden - c.firstHidden + 1;
        // The elements must be gone too, not just the measures hidden, so undo has to bring back
        // both.
        EXPECT_EQ(v.shownAndElements(first, c.firstHidden, c.lastHidden), std::make_pair(0, 0));
        EXPECT_EQ(v.shownAndElements(ossia, c.firstHidden, c.lastHidden).first, 0);
        // For the whole part no bars lie before the range, and the check is skipped.
        if (c.firstHidden > 0) {
            EXPECT_EQ(v.shownAndElements(first, 0, c.firstHidden - 1),
                      v.shownAndElements(first, 0, from - 1));
            EXPECT_EQ(v.shownAndElements(first, 0, from - 1), before);
        }
        // Shown staves stay shown.
        EXPECT_EQ(v.shownAndElements(v.s.grid().GetStaff(2), c.firstHidden, c.lastHidden).first, count);
        ASSERT_TRUE(v.s.document.GetUndoList().Undo());
        EXPECT_EQ(v.bytes(), v.saved);
    }
}

TEST(StaffRows, DeletingHiddenStavesVisitsEveryStaffOnce)
{
    VisibilityScore v;
    // Held by pointer, because its index changes from 2 to 0 when the staves above it are deleted.
    CStaff* kept = v.s.grid().GetStaff(2);
    CUndoTransaction& tx = v.s.transaction();
    tx.Begin(44113);
    // The first staff (with its ossia) and the last go; the deletions move the others up as they happen.
    ApplyStaffVisibility(tx, *v.s.part, nullptr, ApplyScope::kPartDeleting, {false, true, false});
    tx.End();
    // Of the four staves, the first, its ossia and the last are deleted.
    ASSERT_EQ(v.s.grid().GetStaffCount(), 1);
    EXPECT_EQ(v.s.grid().GetStaff(0), kept);
    ASSERT_TRUE(v.s.document.GetUndoList().Undo());
    EXPECT_EQ(v.s.grid().GetStaffCount(), 4);
    EXPECT_EQ(v.bytes(), v.saved);

    // Names only changes no staff; a line scope without a line changes nothing either.
    const int steps = v.s.document.GetUndoList().GetUndoCount();
    for (ApplyScope scope : {ApplyScope::kNamesOnly, ApplyScope::kLine}) {
        tx.Begin(44113);
        // With all flags false, a scope that did take effect would hide the whole part. The
        // transaction stays empty, and an empty one adds no undo step.
        ApplyStaffVisibility(tx, *v.s.part, nullptr, scope, {false, false, false});
        tx.End();
    }
    EXPECT_EQ(v.s.document.GetUndoList().GetUndoCount(), steps);
    EXPECT_EQ(v.bytes(), v.saved);
}
