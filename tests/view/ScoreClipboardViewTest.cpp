// The score view's clipboard commands on a window offscreen: Copy, Cut, Paste with the options dialog,
// Delete, each one undo step back to the saved bytes.
#include "app/Velmora4Doc.h"
#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/Palette.h"
#include "dialogs/commands/DialogPaste.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreClipboard.h"
#include "score/ScoreFile.h"
#include "score/ScoreSelection.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::EngravedScore;
using vl::test::ProgramSettings;
using vl::test::readFile;

namespace {

// Bars 1 and 2 hold a slur across the barline, a tie chain over it, a beamed triplet, a clef, key and
// 3/4 change in bar 2; bars 3 to 5 are empty. With two parts the second is a copy of the first.
std::string writeScore(const QTemporaryDir& dir, bool twoParts)
{
    EngravedScore s(1, 5);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.time(0, 4, 4);
    s.note(0, 0, 60, 0.0, vl::test::kQuarterMask);
    s.note(0, 0, 62, 0.25, vl::test::kQuarterMask);
    CNoteChunk* triplet[] = {s.note(0, 0, 64, 0.5, vl::test::kEighthMask),
                             s.note(0, 0, 65, 0.625, vl::test::kEighthMask),
                             s.note(0, 0, 67, 0.75, vl::test::kEighthMask)};
    CNoteChunk* a = s.note(0, 0, 69, 0.875, vl::test::kQuarterMask);
    s.tuplet(0, 0, 8192 * 2, 8192 * 3, 3, 2, "3");
    CBeamChunkData* beam = CBeamChunkData::CreateInStaff(&s.transaction(), s.grid().GetStaff(0));
    for (CNoteChunk* note : triplet)
        beam->AssociateChunk(&s.transaction(), note->GetStem());
    beam->PlaceBeamEnds(&s.transaction());
    CNoteChunk* b = s.note(0, 1, 69, 0.0, vl::test::kQuarterMask);
    CNoteChunk* c = s.note(0, 1, 69, 0.25, vl::test::kHalfMask);
    s.tie(a, b);
    s.tie(b, c);
    s.slur(0, 0, 0, 1, 8192, false);
    s.key(0, 1, 2, 128);
    s.clef(0, 1, CClefChunk::kBass, 24576);
    s.time(1, 3, 4);
    s.time(2, 4, 4);
    s.end();
    s.respace();
    if (twoParts)
        s.document.GetScore()->AddPart(s.document.GetScore()->GetPart(0)->Clone(s.document.GetScore()));
    s.layOut();
    const std::string path = dir.path().toStdString() + "/clip.zar";
    CString message;
    EXPECT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
    return path;
}

// Three bars on a regular staff, its bottom ossia and a second regular staff, each with a note; with
// hideFirst the first staff and its ossia are hidden, so the line shows the last staff alone. Another
// clef for the last staff gives it wider spacing as well.
std::string writeStaves(const QTemporaryDir& dir, bool hideFirst, std::int32_t lastClef = CClefChunk::kTreble)
{
    EngravedScore s(3, 3);
    s.begin();
    for (int staff = 0; staff < 3; ++staff) {
        s.clef(staff, 0, staff == 2 ? lastClef : CClefChunk::kTreble);
        s.note(staff, 0, 64 + staff, 0.0, vl::test::kWholeMask);
    }
    s.time(0, 4, 4);
    s.end();
    s.grid().GetStaff(1)->SetOssiaKind(2);
    for (int y = 0; y < 3 && lastClef != CClefChunk::kTreble; ++y) {
        s.measure(2, y)->SetParam(0, 1400 + 100 * y);
        s.measure(2, y)->SetParam(2, 720);
    }
    for (int y = 0; y < 3 && hideFirst; ++y)
        for (int staff = 0; staff < 2; ++staff)
            s.measure(staff, y)->SetShown(false);
    s.respace();
    s.layOut();
    const std::string path = dir.path().toStdString() + "/staves.zar";
    CString message;
    EXPECT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
    return path;
}

class ScoreClipboardView : public ::testing::Test
{
protected:
    void open(bool twoParts = false) { openFile(writeScore(dir, twoParts)); }
    void openFile(const std::string& file)
    {
        path = file;
        document = std::make_unique<CVelmora4Doc>();
        document->m_bAutoDelete = FALSE;
        ASSERT_TRUE(document->OnOpenDocument(path.c_str()));
        CPalette::Instance().Reset();
        window = std::make_unique<vl::test::ScoreWindow>(document.get(), 900, 700);
        view = window->view;
        ASSERT_NE(view, nullptr);
        view->OnInitialUpdate();
        saved = savedBytes();
        CScoreCursor::GetScoreClipboard().Clear();
    }
    void TearDown() override
    {
        window.reset();
        view = nullptr;
        document.reset();
        CPalette::Instance().Reset();
        CScoreCursor::GetScoreClipboard().Clear();
    }

    CScore* score() const { return document->GetScore(); }
    CSystemManager& grid(int p = 0) const { return score()->GetPart(p)->GetSystemManager(); }
    CUndoList& undo() const { return document->GetUndoList(); }
    void command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    std::string savedBytes()
    {
        const std::string out = dir.path().toStdString() + "/now.zar";
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(*score(), out.c_str(), message)) << message.c_str();
        return readFile(out);
    }
    // Bars 1 and 2 of the part selected, as a band would select them.
    void selectFirstBars(int p = 0)
    {
        auto selection = std::make_unique<CScoreSelection>();
        for (int y = 0; y < 2; ++y) {
            CMeasure* measure = grid(p).GetSystem(y)->GetMeasureAt(0);
            measure->Select();
            selection->AddMeasure(measure);
        }
        view->GetCursor()->SetSelection(std::move(selection));
    }
    int spannersOf(std::uint32_t tag) const
    {
        int n = 0;
        for (const CLongChunkData* data : grid().GetStaff(0)->GetSpanners())
            n += data->GetTag() == tag && data->IsComplete() ? 1 : 0;
        return n;
    }

    ProgramSettings settings;
    QTemporaryDir dir;
    std::string path, saved;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
    CVelmora4View* view = nullptr;
};

} // namespace

// Copy two bars, then Paste at the end of the part in each of the dialog's bar choices: insert adds the
// bars, replace and merge reuse the empty ones; spanners come along whole, the 3/4 bar keeps its meter
// and the bar after the pasted ones its 4/4; one undo step gives the saved bytes back.
TEST_F(ScoreClipboardView, CopyAndPasteThroughTheOptionsDialog)
{
    const struct
    {
        const char* what;
        int choice;
        int systems;
    } cases[] = {{"insert", CDialogPaste::kInsert, 7},
                 {"merge", CDialogPaste::kMerge, 5},
                 {"replace", CDialogPaste::kReplace, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        selectFirstBars();
        command(vl::viewcmd::kCopy);
        ASSERT_TRUE(CScoreCursor::GetScoreClipboard().HasFragment());
        EXPECT_EQ(view->GetCursor()->GetSelection(), nullptr) << "Copy drops the selection";
        EXPECT_EQ(savedBytes(), saved);
        // Paste goes after the last bar when nothing is selected: for merge and replace, bars 3 and 4
        // are taken; choose where by selecting bar 3.
        auto selection = std::make_unique<CScoreSelection>();
        selection->AddMeasure(grid().GetSystem(2)->GetMeasureAt(0));
        view->GetCursor()->SetSelection(std::move(selection));
        bool shown = false;
        vl::test::whenDialogShown([&](CDialog& dialog) {
            shown = true;
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(c.choice, BN_CLICKED), 0);
            dialog.CheckRadioButton(CDialogPaste::kInsert, CDialogPaste::kReplace, c.choice);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(c.choice, BN_CLICKED), 0);
            dialog.EndDialog(IDOK);
        });
        const int steps = undo().GetUndoCount();
        command(vl::viewcmd::kPaste);
        EXPECT_TRUE(shown);
        EXPECT_EQ(undo().GetUndoCount(), steps + 1);
        EXPECT_EQ(grid().GetSystemCount(), c.systems);
        EXPECT_EQ(spannersOf(makeTag("slu-")), 2);
        EXPECT_EQ(spannersOf(makeTag("tie-")), 4);
        EXPECT_EQ(spannersOf(makeTag("tup-")), 2);
        EXPECT_EQ(spannersOf(makeTag("bea-")), 2);
        ASSERT_NE(grid().GetSystem(3)->GetTimeSignature(), nullptr);
        EXPECT_EQ(grid().GetSystem(3)->GetTimeSignature()->GetNumerator(), 3u);
        if (c.systems > 4) {
            ASSERT_NE(grid().GetSystem(4)->GetTimeSignature(), nullptr);
            EXPECT_EQ(grid().GetSystem(4)->GetTimeSignature()->GetNumerator(), 4u);
        }
        EXPECT_NE(grid().GetSystem(3)->GetMeasureAt(0)->GetKeySignature(), nullptr);
        // The first pasted bar begins in C major and treble again after the D major, bass clef bar.
        const CMeasure* first = grid().GetSystem(2)->GetMeasureAt(0);
        ASSERT_NE(first->GetStartClef(), nullptr);
        EXPECT_EQ(first->GetStartClef()->GetKind(), CClefChunk::kTreble);
        EXPECT_EQ(first->GetKeySignature() ? first->GetKeySignature()->GetCount() : 0, 0);
        if (c.choice == CDialogPaste::kInsert) {
            score()->Repaginate(nullptr);
            const QImage picture = view->backingImage() ? (view->Invalidate(FALSE), view->UpdateWindow(),
                                                           view->backingImage()->copy())
                                                        : QImage();
            if (const char* out = std::getenv("VELMORA_PASTE_PNG"))
                picture.save(out);
        }
        command(vl::viewcmd::kUndo);
        EXPECT_EQ(savedBytes(), saved);
        TearDown();
    }
}

// Copy and Cut with selections in two parts copy nothing and Cut then deletes nothing; Cut of one part
// deletes its selection as one step; Paste with an empty clipboard and a cancelled options dialog
// change nothing.
TEST_F(ScoreClipboardView, CutCopiesBeforeItDeletesAndNothingChangesWithoutMusic)
{
    open(true);
    selectFirstBars(0);
    selectFirstBars(1);
    command(vl::viewcmd::kCut);
    EXPECT_FALSE(CScoreCursor::GetScoreClipboard().HasFragment());
    EXPECT_EQ(savedBytes(), saved);
    EXPECT_EQ(undo().GetUndoCount(), 0);
    command(vl::viewcmd::kCopy);
    EXPECT_FALSE(CScoreCursor::GetScoreClipboard().HasFragment());

    command(vl::viewcmd::kPaste);
    EXPECT_EQ(savedBytes(), saved);

    for (int y = 0; y < 2; ++y)
        grid(1).GetSystem(y)->GetMeasureAt(0)->Deselect();
    selectFirstBars(0);
    command(vl::viewcmd::kCut);
    ASSERT_TRUE(CScoreCursor::GetScoreClipboard().HasFragment());
    EXPECT_EQ(undo().GetUndoCount(), 1);
    EXPECT_NE(savedBytes(), saved);

    bool shown = false;
    vl::test::whenDialogShown([&](CDialog& dialog) {
        shown = true;
        dialog.EndDialog(IDCANCEL);
    });
    command(vl::viewcmd::kPaste);
    EXPECT_TRUE(shown);
    EXPECT_EQ(undo().GetUndoCount(), 1);
    // Undoing the cut brings the bars and their spanners back as they were stored.
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(grid().GetSystemCount(), 5);
    EXPECT_EQ(savedBytes(), saved);
}

// The structure commands of the current line and part, each one undo step; the
// staff commands' enable tests on a single regular staff.
TEST_F(ScoreClipboardView, StructureCommandsAreOneStepEachAndStaffCommandsKnowWhenTheyApply)
{
    const struct
    {
        const char* what;
        void (CScoreCursor::*run)();
        int systemsChange;
        int parts;
    } cases[] = {{"insert below", &CScoreCursor::InsertSystemAfterLine, 1, 2},
                 {"insert above", &CScoreCursor::InsertSystemBeforeLine, 1, 2},
                 {"remove the line's systems", &CScoreCursor::DeleteLineSystems, -100, 2},
                 {"remove the part", &CScoreCursor::RemoveCurrentPart, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(true);
        CScoreCursor* cursor = view->GetCursor();
        ASSERT_TRUE(cursor->Refresh());
        EXPECT_FALSE(cursor->CanRemoveStaff());
        EXPECT_FALSE(cursor->CanInsertStaffAbove()) << "the first main staff";
        EXPECT_FALSE(cursor->CanInsertStaffBelow()) << "no main staff after it";
        EXPECT_FALSE(cursor->IsOssiaRow());
        const int systems = grid().GetSystemCount();
        const int lineSystems = cursor->GetCurrentLine()->GetSystemCount();
        // Tie shapes are stored as the rows they are laid out in arrange them: the score is shown whole
        // before its bytes are taken, as it is after the undo.
        window->paint();
        const std::string before = savedBytes();
        (cursor->*c.run)();
        EXPECT_EQ(undo().GetUndoCount(), 1);
        EXPECT_EQ(score()->GetPartCount(), c.parts);
        if (c.systemsChange > 0) {
            EXPECT_EQ(grid().GetSystemCount(), systems + c.systemsChange);
        } else if (c.systemsChange < 0) {
            EXPECT_EQ(grid().GetSystemCount(), std::max(1, systems - lineSystems));
        }
        if (c.run == &CScoreCursor::InsertSystemBeforeLine) {
            // The new first column begins the clef and meter the old one began.
            ASSERT_NE(grid().GetSystem(0)->GetTimeSignature(), nullptr);
            EXPECT_TRUE(grid().GetSystem(0)->HasOwnTimeSignature());
        }
        // Undone, the grid is back, byte for byte.
        command(vl::viewcmd::kUndo);
        EXPECT_EQ(score()->GetPartCount(), 2);
        EXPECT_EQ(grid().GetSystemCount(), systems);
        window->paint();
        EXPECT_TRUE(savedBytes() == before) << "undo gives the score's bytes back";
        TearDown();
    }
}

// A paste reads the part back in place, and so does its undo: a selection made in between names
// measures that are gone once the paste is undone; the view drops it instead of reaching them.
TEST_F(ScoreClipboardView, ASelectionMadeAfterAPasteDoesNotOutliveItsUndo)
{
    open();
    selectFirstBars();
    command(vl::viewcmd::kCopy);
    ASSERT_TRUE(CScoreCursor::GetScoreClipboard().HasFragment());
    settings.owner.SetPrefBool(80, false);
    command(vl::viewcmd::kPaste);
    ASSERT_EQ(undo().GetUndoCount(), 1);
    selectFirstBars();
    ASSERT_NE(view->GetCursor()->GetSelection(), nullptr);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(view->GetCursor()->GetSelection(), nullptr);
    // The commands that read the selection find none and change nothing.
    command(vl::viewcmd::kCopy);
    command(vl::viewcmd::kDelete);
    EXPECT_EQ(savedBytes(), saved);
}

// A selection is kept across a refresh while everything it names is live: whole measures, an element of
// a measure, and an element inside a column (a stem, which only its column holds).
TEST_F(ScoreClipboardView, ARefreshKeepsASelectionOfLiveObjects)
{
    open();
    CMeasure* measure = grid().GetSystem(0)->GetMeasureAt(0);
    auto* column = static_cast<CVerticalEventChunk*>(measure->FindFirstChunkByTag(makeTag("vert")));
    ASSERT_NE(column, nullptr);
    CDurationChunk* stem = column->GetVoiceElement(0);
    ASSERT_NE(stem, nullptr);
    const struct
    {
        const char* what;
        CMeasure* measure;
        CChunk* chunk;
    } cases[] = {{"a measure", measure, nullptr}, {"a column", nullptr, column}, {"a stem", nullptr, stem}};
    for (const auto& c : cases) {
        auto selection = std::make_unique<CScoreSelection>();
        if (c.measure)
            selection->AddMeasure(c.measure);
        if (c.chunk)
            selection->AddChunk(c.chunk);
        view->GetCursor()->SetSelection(std::move(selection));
        view->GetCursor()->Refresh();
        ASSERT_NE(view->GetCursor()->GetSelection(), nullptr) << c.what;
        EXPECT_EQ(view->GetCursor()->GetSelection()->GetChunks().size(), c.chunk ? 1u : 0u) << c.what;
    }
}

// A stem picked after a paste is gone once the paste is undone: the view drops the selection.
TEST_F(ScoreClipboardView, AnElementPickedAfterAPasteDoesNotOutliveItsUndo)
{
    open();
    selectFirstBars();
    command(vl::viewcmd::kCopy);
    settings.owner.SetPrefBool(80, false);
    command(vl::viewcmd::kPaste);
    ASSERT_EQ(undo().GetUndoCount(), 1);
    auto* column = static_cast<CVerticalEventChunk*>(
        grid().GetSystem(0)->GetMeasureAt(0)->FindFirstChunkByTag(makeTag("vert")));
    ASSERT_NE(column, nullptr);
    auto selection = std::make_unique<CScoreSelection>();
    selection->AddChunk(column->GetVoiceElement(0));
    view->GetCursor()->SetSelection(std::move(selection));
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(view->GetCursor()->GetSelection(), nullptr);
    EXPECT_EQ(savedBytes(), saved);
}

// The staff commands on the line's rows, one undo step each that gives the saved bytes back: removing a
// staff hides it with its bottom ossia; inserting above the last staff goes below the first staff's
// ossia, or shows the first staff again when the line does not show it; inserting below the last staff
// adds one at the end.
TEST_F(ScoreClipboardView, StaffCommandsShowMakeAndHideStavesOneStepEach)
{
    const struct
    {
        const char* what;
        bool hideFirst;
        int staff; // whose row is current
        void (CScoreCursor::*run)();
        int staves;
        int shownStaff;          // shown in the line after, -1 none
        std::vector<int> hidden; // staves hidden in the line after
    } cases[] = {
        {"remove the first staff", false, 0, &CScoreCursor::RemoveCurrentStaff, 3, 2, {0, 1}},
        {"insert below the ossia of the staff above", false, 2, &CScoreCursor::InsertStaffAbove, 4, 2, {}},
        {"insert at the end", false, 2, &CScoreCursor::InsertStaffBelow, 4, 3, {}},
        {"show the hidden staff above again", true, 2, &CScoreCursor::InsertStaffAbove, 3, 0, {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openFile(writeStaves(dir, c.hideFirst));
        CScoreCursor* cursor = view->GetCursor();
        ASSERT_TRUE(cursor->Refresh());
        const CLayoutLine* line = cursor->GetCurrentLine();
        ASSERT_NE(line, nullptr);
        cursor->SetIndices(0, 0, line->IndexOfStaffRow(line->FindRowOfStaff(grid().GetStaff(c.staff))));
        ASSERT_TRUE(cursor->Refresh());
        ASSERT_EQ(cursor->GetCursorRow()->GetStaff(), grid().GetStaff(c.staff));
        EXPECT_EQ(cursor->CanInsertStaffAbove(), c.hideFirst);
        EXPECT_EQ(cursor->CanRemoveStaff(), !c.hideFirst);
        (cursor->*c.run)();
        EXPECT_EQ(undo().GetUndoCount(), 1);
        ASSERT_EQ(grid().GetStaffCount(), c.staves);
        if (c.shownStaff >= 0) {
            EXPECT_EQ(grid().GetStaff(c.shownStaff)->GetOssiaKind(), 0);
            for (int y = 0; y < 3; ++y)
                EXPECT_TRUE(grid().GetSystem(y)->GetMeasureAt(c.shownStaff)->IsShown()) << y;
        }
        for (int staff : c.hidden)
            EXPECT_FALSE(grid().GetSystem(0)->GetMeasureAt(staff)->IsShown()) << staff;
        command(vl::viewcmd::kUndo);
        EXPECT_EQ(grid().GetStaffCount(), 3);
        EXPECT_EQ(savedBytes(), saved);
        TearDown();
    }
}

// A staff made beside a row takes that row's clef, lines and sizes, bar by bar.
TEST_F(ScoreClipboardView, NewStavesTakeTheClefAndSizesOfTheRowBesideThem)
{
    openFile(writeStaves(dir, false, CClefChunk::kBass));
    CScoreCursor* cursor = view->GetCursor();
    ASSERT_TRUE(cursor->Refresh());
    const CLayoutLine* line = cursor->GetCurrentLine();
    ASSERT_NE(line, nullptr);
    cursor->SetIndices(0, 0, line->IndexOfStaffRow(line->FindRowOfStaff(grid().GetStaff(2))));
    ASSERT_TRUE(cursor->Refresh());
    const CStaff* base = grid().GetStaff(2);
    cursor->InsertStaffBelow();
    ASSERT_EQ(grid().GetStaffCount(), 4);
    const CStaff* made = grid().GetStaff(3);
    ASSERT_NE(made->GetMeasureAt(0)->GetClefAt(0), nullptr);
    EXPECT_EQ(made->GetMeasureAt(0)->GetClefAt(0)->GetKind(), CClefChunk::kBass);
    for (int y = 0; y < 3; ++y)
        for (int param : {0, 1, 2, 4, 5})
            EXPECT_EQ(made->GetMeasureAt(y)->GetParam(param), base->GetMeasureAt(y)->GetParam(param))
                << y << " " << param;
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
}

// The view's staff commands run only where the cursor's tests enable them: above the last staff while
// the line shows the first, nothing; once the first is removed, Insert staff above shows it again.
TEST_F(ScoreClipboardView, StaffMenuCommandsFollowTheirEnableTests)
{
    openFile(writeStaves(dir, false));
    CScoreCursor* cursor = view->GetCursor();
    ASSERT_TRUE(cursor->Refresh());
    command(vl::viewcmd::kInsertStaffAbove);
    EXPECT_EQ(undo().GetUndoCount(), 0);
    command(vl::viewcmd::kRemoveStaff);
    EXPECT_EQ(undo().GetUndoCount(), 1);
    EXPECT_FALSE(grid().GetSystem(0)->GetMeasureAt(0)->IsShown());
    ASSERT_TRUE(cursor->Refresh());
    command(vl::viewcmd::kInsertStaffAbove);
    EXPECT_EQ(undo().GetUndoCount(), 2);
    EXPECT_EQ(grid().GetStaffCount(), 3);
    EXPECT_TRUE(grid().GetSystem(0)->GetMeasureAt(0)->IsShown());
}

// The bracketing commands over the part's staves (the ossia staff among them), one undo step each; the
// menu's radio marks follow the current staff.
TEST_F(ScoreClipboardView, BracketCommandsGroupThePartsStaves)
{
    openFile(writeStaves(dir, false));
    CScoreCursor* cursor = view->GetCursor();
    ASSERT_TRUE(cursor->Refresh());
    EXPECT_TRUE(cursor->IsBracketKind(CScoreCursor::kBracketNone));
    command(CScoreCursor::kBracketGrand);
    EXPECT_EQ(undo().GetUndoCount(), 1);
    // The staves' bracket stays.
    const std::uint32_t groups = 0x770;
    EXPECT_EQ(grid().GetStaff(0)->GetGroupingFlags() & groups, CStaff::kGrand | CStaff::kGrandBegin);
    EXPECT_EQ(grid().GetStaff(1)->GetGroupingFlags() & groups, CStaff::kGrand);
    EXPECT_EQ(grid().GetStaff(2)->GetGroupingFlags() & groups, CStaff::kGrand | CStaff::kGrandEnd);
    EXPECT_TRUE(cursor->IsBracketKind(CScoreCursor::kBracketGrand));
    EXPECT_FALSE(cursor->IsBracketKind(CScoreCursor::kBracketBrace));
    const std::string grand = savedBytes();
    if (const char* out = std::getenv("VELMORA_STAVES_PNG"); out && view->backingImage()) {
        view->Invalidate(FALSE);
        view->UpdateWindow();
        view->backingImage()->save(out);
    }
    command(CScoreCursor::kBracketBrace);
    EXPECT_EQ(undo().GetUndoCount(), 2);
    EXPECT_EQ(grid().GetStaff(2)->GetGroupingFlags() & groups, CStaff::kBrace | CStaff::kBraceEnd);
    EXPECT_TRUE(cursor->IsBracketKind(CScoreCursor::kBracketBrace));
    cursor->SetBracket(CScoreCursor::kBracketNone);
    EXPECT_EQ(grid().GetStaff(0)->GetGroupingFlags() & groups, 0u);
    // Again: nothing changes, and no step is recorded.
    cursor->SetBracket(CScoreCursor::kBracketNone);
    EXPECT_EQ(undo().GetUndoCount(), 3);
    command(vl::viewcmd::kUndo);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), grand);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
}

// The system and part rows of the menus through the view: one undo step each; Remove part is enabled
// while the score has more than one part. Paste Replace enters paste-replace mode, asking first.
TEST_F(ScoreClipboardView, SystemAndPartMenuRowsRunThroughTheView)
{
    struct EnableState : CCmdUI
    {
        int enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    };
    const auto removePartEnabled = [this] {
        EnableState ui;
        ui.m_nID = vl::viewcmd::kRemovePart;
        view->OnUpdateRemovePart(&ui);
        return ui.enabled;
    };
    open(true);
    ASSERT_TRUE(view->GetCursor()->Refresh());
    const int systems = grid().GetSystemCount();
    EXPECT_EQ(removePartEnabled(), 1);
    command(vl::viewcmd::kInsertSystemBelow);
    EXPECT_EQ(grid().GetSystemCount(), systems + 1);
    command(vl::viewcmd::kInsertSystemAbove);
    EXPECT_EQ(grid().GetSystemCount(), systems + 2);
    ASSERT_TRUE(view->GetCursor()->Refresh());
    command(vl::viewcmd::kRemoveSystems);
    EXPECT_LT(grid().GetSystemCount(), systems + 2);
    command(vl::viewcmd::kRemovePart);
    EXPECT_EQ(score()->GetPartCount(), 1);
    EXPECT_EQ(removePartEnabled(), 0);
    EXPECT_EQ(undo().GetUndoCount(), 4);
    for (int step = 0; step < 4; ++step)
        command(vl::viewcmd::kUndo);
    EXPECT_EQ(score()->GetPartCount(), 2);
    EXPECT_EQ(grid().GetSystemCount(), systems);

    selectFirstBars();
    command(vl::viewcmd::kCopy);
    CScoreCursor::GetScoreClipboard().SetAskBeforePaste(false);
    command(vl::viewcmd::kPasteReplace);
    EXPECT_NE(CPalette::Instance().GetMode() & CPalette::kModePasteReplace, 0u);
    EXPECT_TRUE(CScoreCursor::GetScoreClipboard().GetAskBeforePaste());
    EXPECT_EQ(undo().GetUndoCount(), 0) << "the paste waits for the click";
}
