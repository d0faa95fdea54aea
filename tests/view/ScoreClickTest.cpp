// Editing the score with the mouse in a real score window: a two-staff, four-bar score is written to a
// file, opened by a document and shown in a frame; the tests pick palette tools and modes by command,
// press and release the mouse at a row, bar, position and step, and check the model, the undo steps
// (undo gives the saved bytes back), navigation and the life of the selection.

#include "app/Velmora4Doc.h"
#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/Palette.h"
#include "dialogs/chords/GuchMainDlg.h"
#include "dialogs/commands/DialogPaste.h"
#include "dialogs/text/TextStylesDlg.h"
#include "elements/ArticulationSet.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpMarkValues.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TextChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/DurationEvent.h"
#include "platform/clip/Clipboard.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/msg/CmdUI.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/msg/KeyState.h"
#include "playback/MidiPlayback.h"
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
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/InPlaceTextEditor.h"
#include "view/NoteEntryPreview.h"
#include "view/PaletteToolState.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using vl::makeTag;
using vl::test::EngravedScore;
using vl::test::ProgramSettings;
using vl::test::readFile;

namespace {

// Treble and bass staff (or a six-string tablature below the treble), 4/4, four bars: one bar per system,
// all on one page.
std::string writeTwoStaffScore(const QTemporaryDir& dir, int systems = 4, bool tablature = false)
{
    EngravedScore s(2, systems);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    if (tablature)
        EXPECT_TRUE(s.grid().GetStaff(1)->MakeTablatureStaff(&s.transaction(), 6));
    else
        s.clef(1, 0, CClefChunk::kBass);
    s.time(0, 4, 4);
    s.end();
    return vl::test::writeLaidOut(s, dir, "two-staves.zar");
}

class ScoreClick : public ::testing::Test
{
protected:
    void SetUp() override { open(4); }

    void open(int systems, bool tablature = false)
    {
        close();
        path = writeTwoStaffScore(dir, systems, tablature);
        load();
    }

    // The window opens the file at path again.
    void load()
    {
        vl::test::openInWindow(path, document, window);
        ASSERT_TRUE(window && window->view);
        view = window->view;
        saved = savedBytes();
    }

    void close()
    {
        window.reset();
        view = nullptr;
        document.reset();
    }

    void TearDown() override
    {
        close();
        CPalette::Instance().Reset();
    }

    CScore* score() const { return document->GetScore(); }
    CPart* part() const { return score()->GetPart(0); }
    CScoreCursor* cursor() const { return view->GetCursor(); }
    CMeasure* measure(int staff, int system) const
    {
        return part()->GetSystemManager().GetSystem(system)->GetMeasureAt(staff);
    }
    CUndoList& undo() const { return document->GetUndoList(); }

    // The bytes the document's score writes now.
    std::string savedBytes() { return vl::test::scoreBytes(*score(), dir.path().toStdString()); }

    // The row of the staff on the page's line that holds the system.
    CLineStaff* rowOf(int staff, int system) const
    {
        for (int p = 0; p < score()->GetPageCount(); ++p) {
            const CLayoutPage* page = score()->GetPage(p);
            for (int l = 0; page && l < page->GetLineCount(); ++l) {
                CLayoutLine* line = page->GetLine(l);
                for (int r = 0; r < line->GetRowCount(); ++r) {
                    CLineStaff* row = line->GetRow(r);
                    for (CMeasure* m : row->GetMeasures())
                        if (m == measure(staff, system))
                            return row;
                }
            }
        }
        return nullptr;
    }

    // The window point of (staff, system, measure position 0..32768, staff step: 0 the bottom line, 8 the
    // top line of a five-line staff).
    CPoint pointAt(int staff, int system, std::uint32_t position, int step)
    {
        return vl::test::windowPointAt(view, rowOf(staff, system), measure(staff, system), position, step);
    }

    // A note click aims at the head's middle: the column lands 9/8 of a staff space left of the click.
    CPoint notePointAt(int staff, int system, std::uint32_t position, int step)
    {
        CPoint p = pointAt(staff, system, position, step);
        const CLineStaff* row = rowOf(staff, system);
        p.x += DocToDevice(row->GetLineSpacing() * 9 / 8, view->GetZoom());
        return p;
    }

    // The window point of the middle of an element's first hit area in its row, at the staff step.
    // With kAreaMiddle the point is at the vertical middle of the element's area (hit areas keep their
    // height in step words times 256).
    static constexpr int kAreaMiddle = INT_MIN;
    CPoint pointOfElement(int staff, int system, const CChunk* owner, int step, bool left = false)
    {
        CLineStaff* row = rowOf(staff, system);
        if (!row)
            return CPoint(0, 0);
        cursor()->ResetPosition();
        row->EnsureLaidOut();
        for (const std::vector<int>* list : {&row->GetAreas(), &row->GetLineAreas()})
            for (int index : *list) {
                const CLayoutArea* area = row->GetAreaPool()->Get(index);
                if (area && area->m_owner == owner) {
                    const LONG middle = (area->m_rect.top + area->m_rect.bottom) / 512;
                    const int at = step == kAreaMiddle
                                       ? static_cast<int>((middle & 0xFFFF) - CLineStaff::kFiveLineBottom)
                                       : step;
                    return vl::test::windowPointOfArea(view, row, *area, at, left);
                }
            }
        ADD_FAILURE() << "no area of the element";
        return CPoint(0, 0);
    }

    // The barline at the end of the system's measure.
    CPoint barlineAfter(int staff, int system, int step = 4) { return pointAt(staff, system, 32768, step); }

    // Palette tools cleared, the edit mode set and, when given, one tool checked.
    void useMode(std::uint32_t mode, int toolId = 0)
    {
        CPalette& palette = CPalette::Instance();
        palette.Reset();
        palette.SetFlags(0xFFFFFFFF, mode);
        if (toolId)
            palette.ToolState(toolId) |= CPalette::kChecked | CPalette::kEnabled | CPalette::kExclusive;
    }

    // The window's picture, saved where the environment variable names a file.
    void savePicture(const char* variable)
    {
        const char* out = std::getenv(variable);
        if (!out)
            return;
        view->Invalidate(FALSE);
        view->UpdateWindow();
        ASSERT_NE(view->backingImage(), nullptr);
        EXPECT_TRUE(view->backingImage()->save(out));
    }

    void command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    void tool(UINT id) { command(id); }
    void move(CPoint p, UINT keys = 0) { view->SendMessage(WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y)); }
    // A quarter note entered in the treble's second bar, then select mode: the low and high corners of a
    // band over the note.
    std::pair<CPoint, CPoint> noteUnderSelectBand()
    {
        tool(16403);
        click(notePointAt(0, 1, 8192, 4));
        command(vl::viewcmd::kSelect);
        return {pointAt(1, 1, 30000, -2), pointAt(0, 1, 1000, 10)};
    }
    // Presses and releases the mouse without running the event loop: what the click started on a timer of
    // its own is still going when the caller looks.
    void clickHeld(CPoint p, UINT keys = 0)
    {
        move(p, keys);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
        view->SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
    }
    void click(CPoint p, UINT keys = 0)
    {
        clickHeld(p, keys);
        QCoreApplication::processEvents();
    }
    void rightClick(CPoint p, UINT keys = 0)
    {
        move(p, keys);
        view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON | keys, MAKELPARAM(p.x, p.y));
        view->SendMessage(WM_RBUTTONUP, keys, MAKELPARAM(p.x, p.y));
        QCoreApplication::processEvents();
    }

    std::vector<CVerticalEventChunk*> events(int staff, int system) const
    {
        return measure(staff, system)->GetVerticalEvents();
    }
    CStemChunk* stemAt(int staff, int system, size_t index, int slot = 0) const
    {
        const auto list = events(staff, system);
        return index < list.size() ? dynamic_cast<CStemChunk*>(list[index]->GetVoiceElement(slot)) : nullptr;
    }
    // The step of a stem's first head (0 the bottom line).
    static int headStep(const CStemChunk* stem)
    {
        return stem && !stem->GetNotes().empty()
                   ? static_cast<int>(stem->GetNotes().front()->GetPosition() & 0xFFFF) -
                         CLineStaff::kFiveLineBottom
                   : -100;
    }

    // A quarter note at the first quarter of the second bar, and a second voice clicked into its column
    // below it; the column.
    CVerticalEventChunk* clickTwoVoiceChord()
    {
        tool(16403);
        click(notePointAt(0, 1, 8192, 4));
        CVerticalEventChunk* chord = events(0, 1).at(0);
        click(pointOfElement(0, 1, chord, -5, true));
        return chord;
    }

    // Undo gives the saved bytes back; redo brings the edit again (same bytes as before the undo).
    // A note clicked into the first bar, the score saved and opened again (pasting rebuilds the part from
    // its records, and so does its undo: the score starts as loaded), then that bar copied; the saved
    // bytes are the reopened score's.
    void copyFirstBarWithANote()
    {
        tool(16403);
        click(notePointAt(0, 0, 8192, 2));
        std::ofstream(path, std::ios::binary) << savedBytes();
        close();
        load();
        auto selection = std::make_unique<CScoreSelection>();
        measure(0, 0)->Select();
        selection->AddMeasure(measure(0, 0));
        cursor()->SetSelection(std::move(selection));
        command(vl::viewcmd::kCopy);
        saved = savedBytes();
    }

    void expectUndoRestores(const char* what)
    {
        const std::string edited = savedBytes();
        EXPECT_NE(edited, saved) << what << ": the click changed nothing";
        const int steps = undo().GetUndoCount();
        ASSERT_GT(steps, 0) << what;
        command(vl::viewcmd::kUndo);
        EXPECT_EQ(undo().GetUndoCount(), steps - 1) << what;
        EXPECT_EQ(savedBytes(), saved) << what << ": undo";
        command(vl::viewcmd::kRedo);
        EXPECT_EQ(savedBytes(), edited) << what << ": redo";
        command(vl::viewcmd::kUndo);
        EXPECT_EQ(savedBytes(), saved) << what << ": second undo";
    }

    // A note as a click with the palette as it stands enters it.
    static vl::edit::NoteEntry paletteNote(int code, std::uint32_t step)
    {
        return CScoreCursor::paletteTools().noteEntry(vl::edit::NoteValue(code), vl::edit::StaffStep(step), 0,
                                                      false);
    }

    ProgramSettings program;
    QTemporaryDir dir;
    std::string path;
    std::string saved;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
    CVelmora4View* view = nullptr;
};

} // namespace

TEST_F(ScoreClick, AQuarterNoteIntoAnEmptyBarIsOneUndoStep)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    ASSERT_EQ(events(0, 1).size(), 1u);
    CStemChunk* stem = stemAt(0, 1, 0);
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetDurationCode(), 4);
    EXPECT_EQ(headStep(stem), 4);
    EXPECT_EQ(stem->GetDots(), 0);
    // The column stands near a quarter of the bar.
    EXPECT_NEAR(static_cast<double>(events(0, 1)[0]->GetPosition()), 8192.0, 2000.0);
    EXPECT_EQ(undo().GetUndoCount(), 1);
    expectUndoRestores("quarter note");
}

// A note entered by a click sounds what it will play: its MIDI twin's key on the twin's instrument, at half
// the twin's velocity; on a staff and on a tablature staff alike.
TEST_F(ScoreClick, AnEnteredNoteSoundsItsMidiTwin)
{
    struct Case
    {
        const char* what;
        bool tablature;
        int staff;
        int step;
    };
    for (const Case& c : {Case{"staff note", false, 0, 4}, Case{"tablature note", true, 1, 4}}) {
        SCOPED_TRACE(c.what);
        open(4, c.tablature);
        CMidiPlayback playback;
        ASSERT_TRUE(playback.CreateHidden(nullptr));
        tool(16403);
        // The preview ends on a short timer: a click slowed down by a busy machine would let the event loop
        // end it before the test looks.
        clickHeld(notePointAt(c.staff, 1, 8192, c.step));
        ASSERT_EQ(events(c.staff, 1).size(), 1u);
        std::vector<CNoteBaseChunk*> heads;
        events(c.staff, 1)[0]->GetVoiceElement(0)->CollectNotes(heads);
        ASSERT_EQ(heads.size(), 1u);
        const CMidiNote* twin = heads[0]->GetMidiNote();
        ASSERT_NE(twin, nullptr);
        const CMidiNote* sounding = playback.GetPreviewNote();
        ASSERT_NE(sounding, nullptr);
        EXPECT_EQ(sounding->GetKey(), twin->GetKey());
        EXPECT_EQ(sounding->GetVelocity(), twin->GetVelocity() / 2);
        EXPECT_EQ(sounding->GetInstrument(), twin->GetInstrument());
        playback.EndPreview();
        EXPECT_EQ(playback.GetPreviewNote(), nullptr);
        QCoreApplication::processEvents();
    }
}

TEST_F(ScoreClick, InsertClicksByToolAndTouchedElement)
{
    CPalette& palette = CPalette::Instance();
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
        int steps;
    };
    // Each case starts from the saved score; a quarter on the middle line at a quarter of bar 2 first
    // where the case needs a note to click on.
    const auto quarter = [this] {
        tool(16403);
        click(notePointAt(0, 1, 8192, 4));
        ASSERT_NE(stemAt(0, 1, 0), nullptr);
    };
    const std::vector<Case> cases = {
        {"half note on the bottom line of the bass staff",
         [&] {
             tool(16402);
             click(notePointAt(1, 2, 16384, 0));
         },
         [&] {
             ASSERT_NE(stemAt(1, 2, 0), nullptr);
             EXPECT_EQ(stemAt(1, 2, 0)->GetDurationCode(), 3);
             EXPECT_EQ(headStep(stemAt(1, 2, 0)), 0);
         },
         1},
        {"dotted and double-dotted notes",
         [&] {
             tool(16403);
             tool(16432);
             click(notePointAt(0, 0, 4096, 2));
             tool(16433);
             click(notePointAt(0, 2, 4096, 2));
         },
         [&] {
             EXPECT_EQ(stemAt(0, 0, 0)->GetDots(), 1);
             EXPECT_EQ(stemAt(0, 2, 0)->GetDots(), 2);
         },
         2},
        {"a second voice in a column",
         [&] {
             quarter();
             tool(16402);
             click(pointOfElement(0, 1, events(0, 1)[0], -5, true));
         },
         [&] {
             ASSERT_EQ(events(0, 1).size(), 1u);
             EXPECT_EQ(events(0, 1)[0]->CountVoices(false), 2);
         },
         2},
        {"a chord note on a stem",
         [&] {
             quarter();
             click(pointOfElement(0, 1, stemAt(0, 1, 0), 6));
         },
         [&] {
             ASSERT_EQ(events(0, 1).size(), 1u);
             EXPECT_EQ(stemAt(0, 1, 0)->GetNotes().size(), 2u);
         },
         2},
        {"a new value for a stem",
         [&] {
             quarter();
             tool(16404);
             click(pointOfElement(0, 1, stemAt(0, 1, 0), 4));
         },
         [&] {
             ASSERT_EQ(events(0, 1).size(), 1u);
             EXPECT_EQ(stemAt(0, 1, 0)->GetDurationCode(), 5);
             EXPECT_EQ(stemAt(0, 1, 0)->GetNotes().size(), 1u);
         },
         2},
        {"a quarter rest, then a half for it",
         [&] {
             tool(16425);
             click(pointAt(0, 3, 8192, 4));
             auto* rest = dynamic_cast<CRestChunk*>(events(0, 3).at(0)->GetVoiceElement(0));
             ASSERT_NE(rest, nullptr);
             EXPECT_EQ(rest->GetDurationCode(), 4);
             tool(16424);
             click(pointOfElement(0, 3, rest, 4));
         },
         [&] {
             auto* rest = dynamic_cast<CRestChunk*>(events(0, 3).at(0)->GetVoiceElement(0));
             ASSERT_NE(rest, nullptr);
             EXPECT_EQ(rest->GetDurationCode(), 3);
         },
         2},
        {"a sharp in parentheses",
         [&] {
             quarter();
             tool(16416);
             tool(16421);
             click(pointOfElement(0, 1, stemAt(0, 1, 0)->GetNotes().front(), 4));
         },
         [&] { EXPECT_EQ(stemAt(0, 1, 0)->GetNotes().front()->GetAccidental(), 128 + 4); }, 2},
        {"staccato above, tenuto below",
         [&] {
             quarter();
             tool(16434);
             click(pointOfElement(0, 1, stemAt(0, 1, 0), 10));
             tool(16435);
             click(pointOfElement(0, 1, stemAt(0, 1, 0), 4));
         },
         [&] {
             const CArticulationSet& marks = stemAt(0, 1, 0)->GetArticulations();
             EXPECT_EQ(marks.Get(0), 0xFF);
             EXPECT_EQ(marks.Get(4), 1);
         },
         3},
        {"a fermata above",
         [&] {
             quarter();
             tool(16439);
             click(pointOfElement(0, 1, stemAt(0, 1, 0), 10));
         },
         [&] { EXPECT_EQ(stemAt(0, 1, 0)->GetFermata(), 1); }, 2},
        {"a two-note tremolo between two quarters",
         [&] {
             quarter();
             click(notePointAt(0, 1, 16384, 4));
             ASSERT_EQ(events(0, 1).size(), 2u);
             tool(16565);
             click(pointOfElement(0, 1, stemAt(0, 1, 0), 6));
         },
         [&] {
             ASSERT_NE(stemAt(0, 1, 0)->GetTremolo(), nullptr);
             EXPECT_EQ(stemAt(0, 1, 0)->GetTremolo(), stemAt(0, 1, 1)->GetTremolo());
             EXPECT_EQ(stemAt(0, 1, 0)->GetTremolo()->GetStrokes(), 2);
         },
         3},
        {"a repeat-last sign",
         [&] {
             tool(16473);
             click(pointAt(0, 2, 16384, 4));
         },
         [&] { EXPECT_TRUE(measure(0, 2)->IsRepeatLast()); }, 1},
        {"a jump on a barline",
         [&] {
             tool(16466);
             click(barlineAfter(0, 1));
         },
         [&] {
             const CBarlineChunk* barline = part()->GetSystemManager().GetSystem(1)->GetEndBarline();
             ASSERT_NE(barline, nullptr);
             EXPECT_TRUE(barline->HasJump(5));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        palette.Reset();
        palette.SetFlags(0xFFFFFFFF, CPalette::kModeInsert);
        c.act();
        if (HasFatalFailure())
            return;
        c.check();
        EXPECT_EQ(undo().GetUndoCount(), c.steps);
        while (undo().CanUndo())
            command(vl::viewcmd::kUndo);
        EXPECT_EQ(savedBytes(), saved);
        EXPECT_EQ(document->GetTransaction().GetNestingLevel(), 0);
    }
}

// A click rebuilds the voices of its measure and the next and stops where a measure keeps its slots: the
// score comes out as a rebuild of every measure of every staff would leave it (same saved bytes), over
// notes, a second voice, a grace note, a chord note and deletes.
TEST_F(ScoreClick, EditsLeaveTheVoicesAsARebuildOfEveryMeasureWould)
{
    open(6);
    CPalette& palette = CPalette::Instance();
    palette.SetFlags(CScoreCursor::kAutoSpacing, CScoreCursor::kAutoSpacing);
    const auto expectSettled = [&](const char* what) {
        const std::string clicked = savedBytes();
        const CSystemManager& grid = part()->GetSystemManager();
        for (int staff = 0; staff < grid.GetStaffCount(); ++staff) {
            for (int system = 0; system < grid.GetSystemCount(); ++system)
                measure(staff, system)->RebuildVerticalEvents(nullptr, false, true);
            for (int system = grid.GetSystemCount(); system-- > 0;)
                measure(staff, system)->RebuildVerticalEvents(nullptr, true, true);
        }
        EXPECT_EQ(savedBytes(), clicked) << what;
    };
    tool(16403);
    for (int system = 0; system < 6; ++system) {
        click(notePointAt(0, system, 0, 2 + system % 3));
        click(notePointAt(0, system, 16384, 6 - system % 3));
    }
    expectSettled("quarters in every bar");
    tool(16402);
    click(pointOfElement(0, 2, events(0, 2)[0], -5, true));
    ASSERT_EQ(events(0, 2)[0]->CountVoices(false), 2);
    expectSettled("a second voice");
    tool(16404);
    tool(16413);
    click(notePointAt(0, 3, 12288, 7));
    tool(16413);
    expectSettled("a grace note");
    tool(16403);
    click(pointOfElement(0, 4, stemAt(0, 4, 0), 7));
    expectSettled("a chord note");
    command(vl::viewcmd::kDeleteGroupToggle);
    palette.ClearToolChecks(true);
    click(pointOfElement(0, 1, stemAt(0, 1, 0), 4));
    expectSettled("a note deleted");
    command(vl::viewcmd::kUndo);
    expectSettled("the delete undone");
}

TEST_F(ScoreClick, PianoReplacedByForteInPlace)
{
    tool(16510);
    click(pointAt(0, 1, 16384, -4));
    ASSERT_EQ(measure(0, 1)->GetChunks().size(), 1u);
    auto* piano = dynamic_cast<CDynaSymbolChunk*>(measure(0, 1)->GetChunks().front());
    ASSERT_NE(piano, nullptr);
    const std::uint32_t where = piano->GetPosition(), height = piano->GetPositionWord();
    tool(16513);
    click(pointOfElement(0, 1, piano, -4));
    ASSERT_EQ(measure(0, 1)->GetChunks().size(), 1u);
    auto* forte = dynamic_cast<CDynaSymbolChunk*>(measure(0, 1)->GetChunks().front());
    ASSERT_NE(forte, nullptr);
    EXPECT_EQ(forte->GetKind(), 8);
    EXPECT_EQ(forte->GetPosition(), where);
    EXPECT_EQ(forte->GetPositionWord(), height);
    EXPECT_EQ(undo().GetUndoCount(), 2);
}

// The ending's numbers come from the endings dialog: endings 1 and 3 ticked.
TEST_F(ScoreClick, EndingToolsAlternate)
{
    constexpr int kEnding1 = 1001, kEnding3 = 1003;
    CPalette& palette = CPalette::Instance();
    tool(16468);
    bool shown = false;
    vl::test::whenDialogShown([&shown](CDialog& dialog) {
        shown = true;
        dialog.CheckDlgButton(kEnding1, BST_CHECKED);
        dialog.CheckDlgButton(kEnding3, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    click(barlineAfter(0, 0));
    EXPECT_TRUE(shown) << "the endings dialog";
    EXPECT_TRUE(palette.IsChecked(16469));
    const CBarlineChunk* first = part()->GetSystemManager().GetSystem(0)->GetEndBarline();
    EXPECT_EQ(first->GetEndingMask(), 0x5u);
    click(barlineAfter(0, 2));
    EXPECT_TRUE(palette.IsChecked(16468));
    EXPECT_TRUE(part()->GetSystemManager().GetSystem(2)->GetEndBarline()->IsEndingEnd());
    EXPECT_EQ(undo().GetUndoCount(), 2);
}

// The metronome mark tool asks the tempo dialog first: Cancel puts nothing in, OK one mark of the
// dialog's beat and tempo as one undo step.
TEST_F(ScoreClick, MetronomeMarkTakesItsValuesFromTheTempoDialog)
{
    constexpr int kTempoEdit = 1002;
    saved = savedBytes();
    tool(16528);
    bool shown = false;
    vl::test::whenDialogShown([&shown](CDialog& dialog) {
        shown = true;
        dialog.EndDialog(IDCANCEL);
    });
    click(pointAt(0, 1, 8192, 10));
    ASSERT_TRUE(shown) << "the tempo dialog";
    EXPECT_EQ(savedBytes(), saved) << "Cancel puts nothing in";
    EXPECT_EQ(undo().GetUndoCount(), 0);

    shown = false;
    vl::test::whenDialogShown([&shown](CDialog& dialog) {
        shown = true;
        dialog.SetDlgItemText(kTempoEdit, "96");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    click(pointAt(0, 1, 8192, 10));
    ASSERT_TRUE(shown) << "the tempo dialog";
    CTempoMarkChunk* mark = nullptr;
    for (CChunk* chunk : measure(0, 1)->GetChunks())
        mark = mark ? mark : dynamic_cast<CTempoMarkChunk*>(chunk);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetData().tempo, 96);
    EXPECT_EQ(mark->GetData().beat, 4);
    EXPECT_FALSE(mark->IsHidden());
    EXPECT_EQ(undo().GetUndoCount(), 1);
    expectUndoRestores("metronome mark");
}

// The expression tool asks for the text: a new mark is one step; its dialog on the mark shows the text,
// and a text emptied there changes nothing.
TEST_F(ScoreClick, ExpressionToolTakesItsTextFromTheDialog)
{
    constexpr int kTextEdit = 1001;
    tool(16563);
    bool shown = false;
    vl::test::whenDialogShown([&shown](CDialog& dialog) {
        shown = true;
        dialog.SetDlgItemText(kTextEdit, "dolce");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    click(pointAt(0, 1, 8192, -4));
    ASSERT_TRUE(shown) << "the expression dialog";
    CExpressionChunk* expression = nullptr;
    for (CChunk* chunk : measure(0, 1)->GetChunks())
        expression = expression ? expression : dynamic_cast<CExpressionChunk*>(chunk);
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->GetText(), "dolce");
    EXPECT_EQ(undo().GetUndoCount(), 1);

    const std::string withMark = savedBytes();
    CString offered;
    vl::test::whenDialogShown([&offered](CDialog& dialog) {
        dialog.GetDlgItemText(kTextEdit, offered);
        dialog.SetDlgItemText(kTextEdit, "");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    click(pointOfElement(0, 1, expression, -4));
    EXPECT_EQ(offered, "dolce");
    EXPECT_EQ(savedBytes(), withMark) << "an emptied text changes nothing";
    EXPECT_EQ(undo().GetUndoCount(), 1);

    // A new mark left of the row goes into the row's first bar at its start, one right of it into the
    // last bar at its end.
    const std::uint32_t height = expression->GetPositionWord();
    const auto markBeside = [&](LONG x, const char* text) -> const CExpressionChunk* {
        vl::test::whenDialogShown([text](CDialog& dialog) {
            dialog.SetDlgItemText(kTextEdit, text);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        cursor()->EditExpression(x, height, nullptr);
        const CLineStaff* row = cursor()->GetCursorRow();
        if (!row)
            return nullptr;
        const CMeasure* bar = x < 0 ? row->GetMeasures().front() : row->GetMeasures().back();
        for (CChunk* chunk : bar->GetChunks())
            if (const auto* mark = dynamic_cast<CExpressionChunk*>(chunk); mark && mark->GetText() == text)
                return mark;
        return nullptr;
    };
    const CExpressionChunk* espressivo = markBeside(-100000, "espressivo");
    ASSERT_NE(espressivo, nullptr);
    EXPECT_EQ(espressivo->GetPosition(), 0u);
    EXPECT_EQ(undo().GetUndoCount(), 2);
    const CExpressionChunk* morendo = markBeside(10000000, "morendo");
    ASSERT_NE(morendo, nullptr);
    EXPECT_EQ(morendo->GetPosition(), 32768u);
    EXPECT_EQ(undo().GetUndoCount(), 3);
}

// The guitar chord tool: a new chord starts from the last chord used and stands on the column nearest the
// click, in one step; a click on the chord opens the dialog on its own definition and OK changes it in one
// more step. Cancel and a bar without columns put nothing in.
TEST_F(ScoreClick, GuitarChordToolTakesTheChordFromItsDialog)
{
    qputenv("XDG_DATA_HOME", dir.path().toUtf8()); // the user's own chord library stays out of the test
    CGuitarChunkData d7, g;
    d7.root = 2;
    std::strcpy(d7.extension.data(), "7");
    g.root = 5;
    g.diagramSize = 0x65;
    g.position = 1;
    CGuchMainDlg::LastChordUsed().SetChord(d7);
    // Answers the chord dialog with the record and display mode; notes what it was opened on.
    CGuitarChunkData offered;
    const auto answer = [&offered](std::optional<CGuitarChunkData> record, int mode) {
        vl::test::whenDialogShown([&offered, record, mode](CDialog& dialog) {
            auto& chords = dynamic_cast<CGuchMainDlg&>(dialog);
            offered = chords.GetChord().GetChord();
            if (!record) {
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
            chords.GetChord().SetChord(*record);
            chords.GetChord().SetDisplayMode(mode);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    };
    const auto chordsIn = [this](int system) {
        std::vector<CGuitarChordChunk*> found;
        for (CChunk* chunk : measure(0, system)->GetChunks())
            if (auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk))
                found.push_back(chord);
        return found;
    };

    tool(16403);
    click(notePointAt(0, 1, 16384, 4));
    ASSERT_EQ(events(0, 1).size(), 1u);
    saved = savedBytes();
    const int steps = undo().GetUndoCount();
    tool(CGuitarChordChunk::kPaletteCommand);

    answer(std::nullopt, 0);
    click(pointAt(0, 1, 15000, 12));
    EXPECT_EQ(offered, d7) << "a new chord starts from the last chord used";
    EXPECT_EQ(savedBytes(), saved) << "Cancel puts nothing in";
    EXPECT_EQ(undo().GetUndoCount(), steps);

    answer(d7, 0);
    click(pointAt(0, 2, 15000, 12));
    EXPECT_TRUE(chordsIn(2).empty()) << "a bar without columns";
    EXPECT_EQ(savedBytes(), saved);

    answer(d7, 3);
    click(pointAt(0, 1, 15000, 12));
    ASSERT_EQ(chordsIn(1).size(), 1u);
    CGuitarChordChunk* chord = chordsIn(1)[0];
    EXPECT_EQ(chord->GetPosition(), events(0, 1)[0]->GetPosition()) << "on the nearest column";
    EXPECT_EQ(chord->GetChord(), d7);
    EXPECT_EQ(chord->GetDisplayMode(), 3);
    EXPECT_FALSE(chord->IsHidden());
    const int inserted = undo().GetUndoCount();
    EXPECT_EQ(undo().GetStepNames(CUndoList::kUndoCommand).front(), "Insert guitar chord");
    const std::string withD7 = savedBytes();

    answer(g, 2);
    click(pointOfElement(0, 1, chord, kAreaMiddle));
    EXPECT_EQ(offered, d7) << "the dialog shows the chord's own definition";
    ASSERT_EQ(chordsIn(1).size(), 1u) << "the chord is changed, not added";
    EXPECT_EQ(chordsIn(1)[0]->GetChord(), g);
    EXPECT_EQ(chordsIn(1)[0]->GetDisplayMode(), 2);
    EXPECT_EQ(undo().GetUndoCount(), inserted + 1);

    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), withD7);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(ScoreClick, DeleteByGroupRemovesWhatItTouches)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    click(notePointAt(0, 1, 16384, 2));
    ASSERT_EQ(events(0, 1).size(), 2u);
    // Delete by group without a tool: the whole note goes, its column with it.
    command(vl::viewcmd::kDeleteGroupToggle);
    CPalette::Instance().ClearToolChecks(true);
    ASSERT_EQ(CPalette::Instance().GetMode() & CPalette::kExclusiveModes, CPalette::kModeDeleteGroup);
    click(pointOfElement(0, 1, stemAt(0, 1, 0), 4));
    EXPECT_EQ(events(0, 1).size(), 1u);
    EXPECT_EQ(undo().GetUndoCount(), 3);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(events(0, 1).size(), 2u);
}

TEST_F(ScoreClick, ClicksOutsideTheStaffOrThePageChangeNothing)
{
    tool(16403);
    // 12 steps above the top line, and far off the page.
    click(notePointAt(0, 1, 8192, 8 + 12));
    const CPoint far(view->GetLeftBand() + 2, view->GetTopBand() + 2);
    click(far);
    EXPECT_EQ(undo().GetUndoCount(), 0);
    EXPECT_EQ(savedBytes(), saved);
    // 11 above is still allowed.
    click(notePointAt(0, 1, 8192, 8 + 11));
    EXPECT_EQ(events(0, 1).size(), 1u);
}

TEST_F(ScoreClick, TwoEighthsWithLeftBeamAreBeamed)
{
    CPalette& palette = CPalette::Instance();
    tool(16404);
    tool(16412);
    ASSERT_TRUE(palette.IsChecked(16412));
    click(notePointAt(0, 1, 0, 4));
    EXPECT_TRUE(palette.IsChecked(16410));
    click(notePointAt(0, 1, 4096, 5));
    ASSERT_EQ(events(0, 1).size(), 2u);
    CStemChunk* first = stemAt(0, 1, 0);
    CStemChunk* second = stemAt(0, 1, 1);
    ASSERT_NE(first->GetBeam(), nullptr);
    EXPECT_EQ(first->GetBeam(), second->GetBeam());
    EXPECT_TRUE(palette.IsChecked(16412));
    // Flipping the beam's first stem flips every stem of the beam; the second stem alone does nothing.
    const bool down = first->IsStemDown();
    cursor()->ChangeNote(second, paletteNote(5, 0x88005), true);
    EXPECT_EQ(first->IsStemDown(), down);
    cursor()->ChangeNote(first, paletteNote(5, 0x88004), true);
    EXPECT_NE(first->IsStemDown(), down);
    EXPECT_NE(second->IsStemDown(), down);
}

TEST_F(ScoreClick, AutoSpacingRespacesTheSystem)
{
    command(vl::viewcmd::kAutoSpacing);
    ASSERT_NE(CPalette::Instance().GetMode() & CScoreCursor::kAutoSpacing, 0u);
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    EXPECT_EQ(events(0, 1).size(), 1u);
    EXPECT_EQ(undo().GetUndoCount(), 1);
    command(vl::viewcmd::kAutoSpacing);
    EXPECT_EQ(CPalette::Instance().GetMode() & CScoreCursor::kAutoSpacing, 0u);
}

TEST_F(ScoreClick, ModeTogglesComeBackToWhereTheyStarted)
{
    CPalette& palette = CPalette::Instance();
    const auto mode = [&palette] { return palette.GetMode() & CPalette::kExclusiveModes; };
    command(vl::viewcmd::kDeleteGroup);
    EXPECT_EQ(mode(), CPalette::kModeDeleteGroup);
    for (int i = 0; i < 2; ++i) {
        command(vl::viewcmd::kZoom);
        EXPECT_EQ(mode(), CPalette::kModeZoom);
        command(vl::viewcmd::kZoom);
        EXPECT_EQ(mode(), CPalette::kModeDeleteGroup);
    }
    command(vl::viewcmd::kSelect);
    EXPECT_EQ(mode(), CPalette::kModeSelect);
    tool(16403);
    EXPECT_EQ(mode(), CPalette::kModeInsert);
    command(vl::viewcmd::kEscape);
    EXPECT_EQ(mode(), CPalette::kModeProperties);
    EXPECT_EQ(palette.GetActiveTool(), 0);
}

TEST_F(ScoreClick, ARightReleaseClosesEveryOpenStep)
{
    CUndoTransaction& transaction = document->GetTransaction();
    command(vl::viewcmd::kSelect);
    const CPoint p = pointAt(0, 1, 8192, 4);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    transaction.Begin(44009);
    transaction.Begin(44010);
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(transaction.GetNestingLevel(), 0);
    EXPECT_EQ(cursor()->GetDragKind(), 0);
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

TEST_F(ScoreClick, ABandDrawnUpwardsIsMarkedUpward)
{
    const auto [low, high] = noteUnderSelectBand();
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(low.x, low.y));
    EXPECT_EQ(cursor()->GetDragKind(), 2);
    move(high, MK_LBUTTON);
    ASSERT_NE(cursor()->GetSelectionRect(), nullptr);
    cursor()->CommitSelectionRect(true, false);
    ASSERT_NE(cursor()->GetSelectionRect(), nullptr);
    EXPECT_TRUE(cursor()->GetSelectionRect()->IsUpward());
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(high.x, high.y));
    EXPECT_EQ(cursor()->GetSelectionRect(), nullptr);
    EXPECT_EQ(cursor()->GetDragKind(), 0);
}

// A band drawn with the right button selects what it holds on its release; the selection keeps the band's
// corners and no longer refers to the band, which goes.
TEST_F(ScoreClick, ARightBandsSelectionOutlivesTheBand)
{
    const auto [low, high] = noteUnderSelectBand();
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(high.x, high.y));
    EXPECT_EQ(cursor()->GetDragKind(), 3);
    move(low, MK_RBUTTON);
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(low.x, low.y));
    EXPECT_EQ(cursor()->GetDragKind(), 0);
    EXPECT_EQ(cursor()->GetSelectionRect(), nullptr);
    ASSERT_NE(cursor()->GetSelection(), nullptr);
    EXPECT_FALSE(cursor()->GetSelection()->IsEmpty());
    EXPECT_EQ(cursor()->GetSelection()->GetBand(), nullptr);
    const RECT corners = cursor()->GetSelection()->GetBandCorners();
    EXPECT_NE(corners.left, corners.right);
}

// A key pressed while a band is drawn ends the band (Ctrl keeps the highlights); without a band a key leaves
// the cursor alone.
TEST_F(ScoreClick, AKeyEndsTheBandBeingDrawn)
{
    command(vl::viewcmd::kSelect);
    const CPoint low = pointAt(1, 1, 30000, -2);
    const CPoint high = pointAt(0, 1, 1000, 10);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(low.x, low.y));
    move(high, MK_LBUTTON);
    ASSERT_EQ(cursor()->GetDragKind(), 2);
    view->SendMessage(WM_KEYDOWN, VK_CONTROL, 0);
    EXPECT_EQ(cursor()->GetDragKind(), 0) << "the band ends";
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(high.x, high.y));

    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(low.x, low.y));
    move(high, MK_LBUTTON);
    ASSERT_NE(cursor()->GetSelectionRect(), nullptr);
    view->SendMessage(WM_KEYDOWN, VK_CAPITAL, 0);
    EXPECT_EQ(cursor()->GetDragKind(), 0);
    EXPECT_EQ(cursor()->GetSelectionRect(), nullptr);
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(high.x, high.y));
    // Without a band a key leaves the cursor as it was.
    view->SendMessage(WM_KEYDOWN, VK_CAPITAL, 0);
    EXPECT_EQ(cursor()->GetDragKind(), 0);
}

TEST_F(ScoreClick, TheClusterToolKeepsTheTouchedStem)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    tool(16409);
    CStemChunk* stem = stemAt(0, 1, 0);
    move(pointOfElement(0, 1, stem, 4));
    ASSERT_NE(cursor()->GetTouchedArea(), nullptr);
    EXPECT_EQ(cursor()->GetTouchedArea()->m_owner, stem);
    // Off the stem, in the same row: still touched, so the next click adds a head to it.
    move(pointAt(0, 1, 24000, 9));
    ASSERT_NE(cursor()->GetTouchedArea(), nullptr);
    EXPECT_EQ(cursor()->GetTouchedArea()->m_owner, stem);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                      MAKELPARAM(pointAt(0, 1, 24000, 9).x, pointAt(0, 1, 24000, 9).y));
    view->SendMessage(WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(stem->GetNotes().size(), 2u);
    // Any other tool lets it go.
    tool(16403);
    move(pointOfElement(0, 1, stem, 4));
    move(pointAt(0, 1, 24000, 9));
    EXPECT_EQ(cursor()->GetTouchedArea(), nullptr);
}

TEST_F(ScoreClick, SelectAllAndDropSelection)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    command(vl::viewcmd::kSelectAll);
    ASSERT_NE(cursor()->GetSelection(), nullptr);
    EXPECT_TRUE(stemAt(0, 1, 0)->IsSelected());
    // A selection survives a re-layout; dropping it clears the marks.
    score()->Repaginate(nullptr);
    cursor()->ResetPosition();
    EXPECT_NE(cursor()->GetSelection(), nullptr);
    cursor()->DropSelection(true);
    EXPECT_EQ(cursor()->GetSelection(), nullptr);
    EXPECT_FALSE(stemAt(0, 1, 0)->IsSelected());
}

// Every press ends by clearing the part's highlight marks, however they were made: the column under the
// pointer, a band's selection, a paste. Afterwards no measure, nothing a measure lists and no key
// signature of the part keeps one.
TEST_F(ScoreClick, APressLeavesNoMarkOnTheMeasuresOrWhatTheyList)
{
    const auto marked = [&] {
        std::vector<std::uint32_t> ids;
        const CSystemManager& grid = part()->GetSystemManager();
        for (int system = 0; system < grid.GetSystemCount(); ++system)
            for (int staff = 0; staff < 2; ++staff) {
                const CMeasure* bar = measure(staff, system);
                std::vector<const CScoreObject*> objects{bar, bar->GetKeySignature()};
                objects.insert(objects.end(), bar->GetChunks().begin(), bar->GetChunks().end());
                for (const CScoreObject* object : objects)
                    if (object && object->IsHighlighted())
                        ids.push_back(object->GetId());
            }
        return ids;
    };
    const std::vector<std::uint32_t> none;

    copyFirstBarWithANote();
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    EXPECT_EQ(marked(), none) << "a note into an empty bar";
    CVerticalEventChunk* chord = events(0, 1).at(0);
    const CPoint below = pointOfElement(0, 1, chord, -5, true);
    move(below);
    ASSERT_TRUE(chord->IsHighlighted()) << "the pointer marks the column it is over";
    clickHeld(below);
    ASSERT_NE(stemAt(0, 1, 0, 1), nullptr);
    EXPECT_EQ(marked(), none) << "a second voice into the column under the pointer";

    command(vl::viewcmd::kSelect);
    const CPoint low = pointAt(1, 1, 30000, -2), high = pointAt(0, 1, 1000, 10);
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(high.x, high.y));
    move(low, MK_RBUTTON);
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(low.x, low.y));
    ASSERT_NE(cursor()->GetSelection(), nullptr);
    clickHeld(pointAt(0, 3, 16000, 4));
    EXPECT_EQ(marked(), none) << "a press after a band's selection";

    useMode(CPalette::kModePasteReplace);
    clickHeld(pointAt(0, 2, 0, 4));
    ASSERT_NE(stemAt(0, 2, 0), nullptr);
    EXPECT_EQ(marked(), none) << "a paste";
    command(vl::viewcmd::kUndo);
    useMode(CPalette::kModeInsert);
    tool(16403);
    click(notePointAt(0, 2, 16384, 4));
    EXPECT_EQ(marked(), none) << "a note after the paste's undo";
}

// On a tablature staff a note click puts a fret on the string under the mouse, its column 9/8 of a space
// left of the click as on a staff: one undo step for the stem and its note, a second string added to the
// stem the same way, nothing outside the lines; the notes come back from the saved file.
TEST_F(ScoreClick, TablatureNotesEnteredByClicksSurviveASaveAndReload)
{
    open(4, true);
    ASSERT_TRUE(measure(1, 1)->IsTablature());
    const CLineStaff* row = rowOf(1, 1);
    ASSERT_NE(row, nullptr);
    // Staff steps of the strings' lines; string 0 is the lowest.
    const int bottom = static_cast<int>(row->GetBottomStep() - CLineStaff::kFiveLineBottom);
    const auto stringStep = [&](int string) { return bottom + 2 * string; };
    ASSERT_EQ(row->GetTopStep() - row->GetBottomStep(), 10);

    tool(16403);
    click(notePointAt(1, 1, 8192, stringStep(2)));
    ASSERT_EQ(events(1, 1).size(), 1u);
    auto* stem = dynamic_cast<CTabulatureStemChunk*>(events(1, 1)[0]->GetVoiceElement(0));
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetDurationCode(), 4);
    ASSERT_EQ(stem->GetNotes().size(), 1u);
    EXPECT_EQ(stem->GetNotes()[0]->GetString(), 2);
    EXPECT_EQ(undo().GetUndoCount(), 1);
    expectUndoRestores("tablature note");
    command(vl::viewcmd::kRedo);
    stem = dynamic_cast<CTabulatureStemChunk*>(events(1, 1)[0]->GetVoiceElement(0));
    ASSERT_NE(stem, nullptr);

    // Another string of the same column: the stem takes a second note.
    click(pointOfElement(1, 1, events(1, 1)[0], stringStep(4)));
    EXPECT_EQ(events(1, 1).size(), 1u);
    ASSERT_EQ(stem->GetNotes().size(), 2u);
    EXPECT_TRUE(stem->GetNotes()[0]->GetString() == 4 || stem->GetNotes()[1]->GetString() == 4);
    EXPECT_EQ(undo().GetUndoCount(), 2);

    // Above the top line or below the bottom one: no margin on tablature.
    const std::string before = savedBytes();
    click(notePointAt(1, 2, 8192, stringStep(5) + 2));
    click(notePointAt(1, 2, 8192, stringStep(0) - 2));
    EXPECT_TRUE(events(1, 2).empty());
    EXPECT_EQ(undo().GetUndoCount(), 2);
    EXPECT_EQ(savedBytes(), before);

    std::vector<std::pair<int, int>> entered;
    for (const CTabulatureNoteChunk* note : stem->GetNotes())
        entered.emplace_back(note->GetString(), note->GetFret());
    const std::string reopened = dir.path().toStdString() + "/tablature.zar";
    {
        std::ofstream out(reopened, std::ios::binary);
        out << before;
    }
    CVelmora4Doc copy;
    copy.m_bAutoDelete = FALSE;
    ASSERT_TRUE(copy.OnOpenDocument(reopened.c_str()));
    CSystemManager& grid = copy.GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_TRUE(grid.GetStaff(1)->IsTablatureStaff());
    const auto back = grid.GetSystem(1)->GetMeasureAt(1)->GetVerticalEvents();
    ASSERT_EQ(back.size(), 1u);
    const auto* backStem = dynamic_cast<const CTabulatureStemChunk*>(back[0]->GetVoiceElement(0));
    ASSERT_NE(backStem, nullptr);
    EXPECT_EQ(backStem->GetDurationCode(), 4);
    std::vector<std::pair<int, int>> reloaded;
    for (const CTabulatureNoteChunk* note : backStem->GetNotes())
        reloaded.emplace_back(note->GetString(), note->GetFret());
    EXPECT_EQ(reloaded, entered);
}

TEST_F(ScoreClick, PictureOfNotesEntered)
{
    tool(16403);
    click(notePointAt(0, 0, 0, 2));
    click(notePointAt(0, 0, 8192, 4));
    tool(16404);
    click(notePointAt(0, 0, 16384, 6));
    click(notePointAt(0, 0, 20480, 5));
    tool(16402);
    click(notePointAt(1, 0, 0, 3));
    // The ghost of the next note under the mouse.
    move(notePointAt(0, 0, 24576, 3));
    view->Invalidate(FALSE);
    view->UpdateWindow();
    QImage* image = view->backingImage();
    ASSERT_NE(image, nullptr);
    const QString out = QDir::temp().filePath("velmora-score-click.png");
    EXPECT_TRUE(image->save(out));
    EXPECT_EQ(events(0, 0).size(), 4u);
    EXPECT_EQ(events(1, 0).size(), 1u);
}

TEST(ScoreHitTestMeasurePosition, AnInnerWidthOfNothingGivesTheStart)
{
    EngravedScore s(1, 1);
    CMeasure* measure = s.measure(0, 0);
    ASSERT_NE(measure, nullptr);
    s.grid().GetSystem(0)->SetJustifiedWidth(1.0);
    const LONG inner = measure->GetSystemInnerWidth();
    ASSERT_GT(inner, 0);
    EXPECT_EQ(vl::view::ScoreHitTest::measurePosition(measure->GetSystemLeftPart() + inner / 2, *measure), 16384u);
    EXPECT_EQ(vl::view::ScoreHitTest::measurePosition(measure->GetSystemLeftPart() - 100, *measure), 0u);
    // Squeezed to nothing (or less) inside its signatures: the start, never a division by it.
    s.grid().GetSystem(0)->SetJustifiedWidth(0.0);
    ASSERT_LE(measure->GetSystemInnerWidth(), 0);
    EXPECT_EQ(vl::view::ScoreHitTest::measurePosition(5000, *measure), 0u);
}

// A full column and a tremolo without a partner are the edit layer's (tests/edit); here the press that
// finds no measure under the pointer.
TEST_F(ScoreClick, APressFindingNoMeasureRecordsNothing)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    const int steps = undo().GetUndoCount();
    // A press that finds no measure opens and closes its step: nothing is recorded.
    const int left = cursor()->GetCursorRow() ? 0 : 0;
    EXPECT_EQ(cursor()->InsertNoteAt(-100000 + left, paletteNote(4, 0x88004), true, false), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), steps);
    EXPECT_EQ(document->GetTransaction().GetNestingLevel(), 0);
}

TEST_F(ScoreClick, MapPointToImageWithoutARecognizedPage)
{
    cursor()->ResetPosition();
    int page = 7;
    const CPoint p = pointAt(0, 1, 8192, 4);
    const CPoint mapped = cursor()->MapPointToImage(p, page);
    EXPECT_EQ(page, -1);
    EXPECT_EQ(mapped, p);
}

TEST_F(ScoreClick, DeleteByGroupClicksByTool)
{
    CPalette& palette = CPalette::Instance();
    // Bar 2: a dotted quarter with a staccato, a two-head chord and a rest; bar 3 repeats the last bar
    // and the systems of bar 4 stand for three bars.
    tool(16403);
    tool(16432);
    click(notePointAt(0, 1, 0, 4));
    palette.Reset();
    palette.SetFlags(0xFFFFFFFF, CPalette::kModeInsert);
    tool(16403);
    click(notePointAt(0, 1, 12000, 2));
    click(pointOfElement(0, 1, stemAt(0, 1, 1), 5));
    ASSERT_EQ(stemAt(0, 1, 1)->GetNotes().size(), 2u);
    tool(16434);
    click(pointOfElement(0, 1, stemAt(0, 1, 0), 10));
    ASSERT_NE(stemAt(0, 1, 0)->GetArticulations().Get(0), 0);
    tool(16425);
    click(pointAt(0, 1, 26000, 4));
    ASSERT_EQ(events(0, 1).size(), 3u);
    tool(16473);
    click(pointAt(0, 2, 16384, 4));
    ASSERT_TRUE(measure(0, 2)->IsRepeatLast());
    palette.ClearToolChecks(true);
    palette.ToolState(16431) |= CPalette::kChecked | CPalette::kEnabled | CPalette::kExclusive;
    palette.CustomValues()[0] = 3;
    click(pointAt(0, 3, 16384, 4));
    ASSERT_EQ(part()->GetSystemManager().GetSystem(3)->GetMultiRestCount(), 3u);
    const int before = undo().GetUndoCount();
    const std::string built = savedBytes();

    const auto deleting = [&](int toolId) {
        palette.Reset();
        palette.SetFlags(0xFFFFFFFF, CPalette::kModeDeleteGroup);
        if (toolId)
            palette.ToolState(toolId) |= CPalette::kChecked | CPalette::kEnabled | CPalette::kExclusive;
    };
    // The staccato with its tool; the dot with Dot; a chord head with Cluster; the rest with a rest tool.
    deleting(16434);
    click(pointOfElement(0, 1, stemAt(0, 1, 0), 10));
    EXPECT_EQ(stemAt(0, 1, 0)->GetArticulations().Get(0), 0);
    deleting(16432);
    click(pointOfElement(0, 1, stemAt(0, 1, 0), 4));
    EXPECT_EQ(stemAt(0, 1, 0)->GetDots(), 0);
    deleting(16409);
    click(pointOfElement(0, 1, stemAt(0, 1, 1)->GetNotes().back(), 5));
    EXPECT_EQ(stemAt(0, 1, 1)->GetNotes().size(), 1u);
    deleting(16425);
    auto* rest = dynamic_cast<CRestChunk*>(events(0, 1).at(2)->GetVoiceElement(0));
    ASSERT_NE(rest, nullptr);
    click(pointOfElement(0, 1, rest, 4));
    EXPECT_EQ(events(0, 1).size(), 2u);
    // Nothing touched, no tool: the repeat sign and the multi-measure rest of the bar clicked go.
    deleting(0);
    click(pointAt(0, 2, 20000, 4));
    EXPECT_FALSE(measure(0, 2)->IsRepeatLast());
    click(pointAt(0, 3, 20000, 4));
    EXPECT_EQ(part()->GetSystemManager().GetSystem(3)->GetMultiRestCount(), 0u);
    EXPECT_EQ(undo().GetUndoCount(), before + 6);
    while (undo().GetUndoCount() > before)
        command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), built);
}

TEST_F(ScoreClick, TheRightButtonEntersNotesWithTheStemTheOtherWay)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 2));
    rightClick(notePointAt(0, 2, 8192, 2));
    ASSERT_NE(stemAt(0, 1, 0), nullptr);
    ASSERT_NE(stemAt(0, 2, 0), nullptr);
    EXPECT_FALSE(stemAt(0, 1, 0)->IsStemDown());
    EXPECT_TRUE(stemAt(0, 2, 0)->IsStemDown());
    // Above the middle line the request turns over.
    click(notePointAt(0, 3, 8192, 6));
    EXPECT_TRUE(stemAt(0, 3, 0)->IsStemDown());
}

TEST_F(ScoreClick, OnlyTheCursorsRowIsActiveWhileTheActiveStaffShows)
{
    cursor()->ResetPosition();
    move(pointAt(1, 1, 8192, 4));
    CLineStaff* treble = rowOf(0, 1);
    CLineStaff* bass = rowOf(1, 1);
    ASSERT_EQ(cursor()->GetCursorRow(), bass);
    program.owner.SetPrefBool(CScoreCursor::kPrefShowActiveStaff, false);
    EXPECT_TRUE(cursor()->IsStaffEditable(treble));
    EXPECT_TRUE(cursor()->IsStaffEditable(bass));
    program.owner.SetPrefBool(CScoreCursor::kPrefShowActiveStaff, true);
    EXPECT_FALSE(cursor()->IsStaffEditable(treble));
    EXPECT_TRUE(cursor()->IsStaffEditable(bass));
    // Voices in use: staff 0 voice 0 after a note.
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    CScoreCursor::VoiceUseTable table;
    cursor()->GetPartVoiceUse(table);
    EXPECT_EQ(table[0][0], 1);
    EXPECT_EQ(table[1][0], 0);
}

// Signature and barline clicks, each one step that undoes to the saved bytes: a key or meter clicked into a
// later bar begins there and runs on, the bars before keep theirs; C major on a bar under no key is a key of
// count 0; a clef clicked inside a bar comes in at that place and one clicked at the bar's start replaces the
// leading clef; a tablature staff takes no key and records no step.
TEST_F(ScoreClick, SignatureClicksBeginAtTheBarClicked)
{
    const auto keyCount = [this](int staff, int system) {
        const CKeySignatureChunk* key = measure(staff, system)->GetKeySignature();
        return key ? static_cast<int>(key->GetCount()) : 0;
    };
    const auto clefAt = [this](int staff, int system, bool start) -> const CClefChunk* {
        for (CMeasureChunk* element : measure(staff, system)->GetChunks())
            if (element->GetTag() == makeTag("clef") && (element->GetPosition() == 0) == start)
                return static_cast<const CClefChunk*>(element);
        return nullptr;
    };
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"D major in bar 3",
         [&] {
             tool(16484);
             click(pointAt(0, 2, 8192, 4));
         },
         [&] {
             EXPECT_TRUE(measure(0, 2)->HasOwnKeySignature());
             EXPECT_EQ(keyCount(0, 1), 0);
             EXPECT_EQ(keyCount(0, 2), 2);
             EXPECT_EQ(keyCount(0, 3), 2);
             EXPECT_EQ(keyCount(1, 2), 0) << "the other staff keeps its key";
         }},
        {"3/4 in bar 2",
         [&] {
             tool(16478);
             click(pointAt(0, 1, 8192, 4));
         },
         [&] {
             const auto meter = [this](int system) {
                 return part()->GetSystemManager().GetSystem(system)->GetTimeSignature()->GetNumerator();
             };
             EXPECT_TRUE(part()->GetSystemManager().GetSystem(1)->HasOwnTimeSignature());
             EXPECT_EQ(meter(0), 4u);
             EXPECT_EQ(meter(1), 3u);
             EXPECT_EQ(meter(3), 3u);
         }},
        {"bass clef inside bar 2 of the treble staff",
         [&] {
             tool(16448);
             click(pointAt(0, 1, 16384, 4));
         },
         [&] {
             const CClefChunk* clef = clefAt(0, 1, false);
             ASSERT_NE(clef, nullptr);
             EXPECT_EQ(clef->GetKind(), CClefChunk::kBass);
             EXPECT_NEAR(static_cast<double>(clef->GetPosition()), 16384.0, 4000.0);
         }},
        {"alto clef at the start of bar 1 replaces the treble clef",
         [&] {
             tool(16450);
             click(pointAt(0, 0, 0, 4));
         },
         [&] {
             const CClefChunk* clef = clefAt(0, 0, true);
             ASSERT_NE(clef, nullptr);
             EXPECT_EQ(clef->GetKind(), CClefChunk::kAlto);
             EXPECT_EQ(clefAt(0, 0, false), nullptr);
         }},
        {"a double barline for a single one",
         [&] {
             tool(16457);
             click(barlineAfter(0, 1));
         },
         [&] {
             const CBarlineChunk* barline = part()->GetSystemManager().GetSystem(1)->GetEndBarline();
             ASSERT_NE(barline, nullptr);
             EXPECT_EQ(barline->GetKind(), CBarlineChunk::kDouble);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(4);
        c.act();
        EXPECT_EQ(undo().GetUndoCount(), 1);
        c.check();
        expectUndoRestores(c.name);
    }

    open(4);
    tool(16482);
    click(pointAt(0, 2, 8192, 4));
    EXPECT_EQ(keyCount(0, 2), 0);
    EXPECT_EQ(keyCount(0, 3), 0);

    open(4, true);
    tool(16484);
    click(pointAt(1, 1, 8192, 4));
    EXPECT_EQ(undo().GetUndoCount(), 0);
    EXPECT_EQ(savedBytes(), saved);
}

// In hidden-symbols mode with no tool, a click hides the touched stem in one undo step; a click on
// nothing changes nothing.
TEST_F(ScoreClick, HiddenSymbolsClickTurnsTheTouchedElementsVisibilityOver)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    CStemChunk* stem = stemAt(0, 1, 0);
    ASSERT_NE(stem, nullptr);
    saved = savedBytes();
    CPalette& palette = CPalette::Instance();
    palette.ClearToolChecks(true);
    palette.SetFlags(CScoreCursor::kHiddenSymbolsMode, CScoreCursor::kHiddenSymbolsMode);
    ASSERT_EQ(palette.GetActiveTool(), 0);
    const int steps = undo().GetUndoCount();
    click(pointAt(0, 3, 16384, 4));
    EXPECT_EQ(undo().GetUndoCount(), steps);
    click(pointOfElement(0, 1, stem, 4));
    EXPECT_TRUE(stem->IsHidden());
    EXPECT_EQ(undo().GetUndoCount(), steps + 1);
    expectUndoRestores("hidden stem");
}

// Ctrl+click picks the tool of what it touches: a bass clef inside a bar gives the bass clef
// tool, a bar repeating the last one the repeat tool; the score does not change.
TEST_F(ScoreClick, CtrlClickPicksTheToolOfTheTouchedElement)
{
    CPalette& palette = CPalette::Instance();
    tool(16448);
    click(pointAt(0, 1, 16384, 4));
    const CClefChunk* clef = nullptr;
    for (CMeasureChunk* element : measure(0, 1)->GetChunks())
        if (element->GetTag() == makeTag("clef"))
            clef = static_cast<const CClefChunk*>(element);
    ASSERT_NE(clef, nullptr);
    tool(16473);
    click(pointAt(0, 2, 16384, 4));
    ASSERT_TRUE(measure(0, 2)->IsRepeatLast());
    saved = savedBytes();
    tool(16403);
    click(pointOfElement(0, 1, clef, 4), MK_CONTROL);
    EXPECT_EQ(palette.GetActiveTool(), 16448);
    click(pointAt(0, 2, 16384, 4), MK_CONTROL);
    EXPECT_EQ(palette.GetActiveTool(), 16473);
    EXPECT_EQ(savedBytes(), saved);
}

// Insert ossia above the lower staff's second bar, then delete it at the same bar: the first makes a top
// ossia staff between the two with an ossia over that bar alone, the second takes the ossia and, with it
// the staff's last, the staff. One undo step each; undone, the saved bytes.
TEST_F(ScoreClick, OssiaCommandsMakeAndRemoveAnOssiaStaff)
{
    CSystemManager& grid = score()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    // The ossia commands take the page point of the context click: the window point without the rulers,
    // scrolled.
    const auto pagePointAt = [&](int staff, int system) {
        const CPoint window = pointAt(staff, system, 16384, 4);
        return CPoint(window.x - view->GetLeftBand() + view->GetScrollPosition().x,
                      window.y - view->GetTopBand() + view->GetScrollPosition().y);
    };
    CPoint p = pagePointAt(1, 1);
    cursor()->InsertOssiaAt(p.x, p.y, true);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 1);
    ASSERT_EQ(grid.GetStaffCount(), 3);
    CStaff* ossia = grid.GetStaff(1);
    EXPECT_EQ(ossia->GetOssiaKind(), 1);
    ASSERT_EQ(ossia->GetSpanners().size(), 1u);
    const CLongChunkData* data = ossia->GetSpanners().front();
    EXPECT_EQ(data->GetTag(), vl::makeTag("oss-"));
    EXPECT_EQ(data->GetBeginAnchor()->GetMeasure(), measure(1, 1));
    EXPECT_EQ(data->GetEndAnchor()->GetMeasure(), measure(1, 1));
    EXPECT_TRUE(measure(1, 1)->IsShown());
    // The ossia starts with the bass clef of its staff and has its sizes at 3/4 spacing, 1/4 spaces.
    ASSERT_NE(measure(1, 0)->GetClefAt(0), nullptr);
    EXPECT_EQ(measure(1, 0)->GetClefAt(0)->GetKind(), CClefChunk::kBass);
    EXPECT_EQ(measure(1, 1)->GetParam(2), measure(2, 1)->GetParam(2) * 3 / 4);
    EXPECT_EQ(measure(1, 1)->GetParam(0), measure(2, 1)->GetParam(0) / 4);
    const std::string inserted = savedBytes();
    if (const char* out = std::getenv("VELMORA_OSSIA_PNG"); out && view->backingImage()) {
        view->Invalidate(FALSE);
        view->UpdateWindow();
        view->backingImage()->save(out);
    }

    // The points below are taken from the page as painted with the new, smaller ossia row.
    view->Invalidate(FALSE);
    view->UpdateWindow();
    // Not on an ossia row: nothing.
    p = pagePointAt(2, 1);
    cursor()->DeleteOssiaAt(p.x, p.y);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 1);
    p = pagePointAt(1, 1);
    cursor()->DeleteOssiaAt(p.x, p.y);
    EXPECT_EQ(document->GetUndoList().GetUndoCount(), 2);
    EXPECT_EQ(grid.GetStaffCount(), 2);

    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), inserted);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
}

TEST_F(ScoreClick, TieToolsTieHeadsToTheNextHeadAtTheirPlace)
{
    // Bars 1 and 2: a quarter chord (below and above the middle line) at the same place of each bar;
    // bar 3 a quarter on another line, so the bar-2 chord has no head to tie to.
    tool(16403);
    const auto chordAt = [&](int system) {
        click(notePointAt(0, system, 8192, 2));
        click(pointOfElement(0, system, stemAt(0, system, 0), 6));
        ASSERT_EQ(stemAt(0, system, 0)->GetNotes().size(), 2u);
    };
    chordAt(0);
    chordAt(1);
    click(notePointAt(0, 2, 8192, 3));
    const auto head = [&](int system, size_t index) { return stemAt(0, system, 0)->GetNotes().at(index); };
    const auto tieOf = [&](int system, size_t index) {
        return dynamic_cast<const CTieChunkData*>(head(system, index)->GetTie(1));
    };
    saved = savedBytes();
    const int before = undo().GetUndoCount();

    // One tie from the lower head: to the lower head of bar 2, below, one step.
    useMode(CPalette::kModeInsert, 16414);
    click(pointOfElement(0, 0, head(0, 0), 2));
    ASSERT_NE(tieOf(0, 0), nullptr);
    EXPECT_EQ(head(0, 0)->GetOutgoingTieEnd(), head(1, 0));
    EXPECT_TRUE(tieOf(0, 0)->IsBelow());
    EXPECT_EQ(tieOf(0, 1), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("tie");
    // The right button turns the tie over; a head whose next chord lacks its line gets none, no step.
    rightClick(pointOfElement(0, 0, head(0, 0), 2));
    ASSERT_NE(tieOf(0, 0), nullptr);
    EXPECT_FALSE(tieOf(0, 0)->IsBelow());
    command(vl::viewcmd::kUndo);
    click(pointOfElement(0, 1, head(1, 0), 2));
    EXPECT_EQ(tieOf(1, 0), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), before);
    EXPECT_EQ(savedBytes(), saved);

    // The multiple tie ties the whole chord in one step: each head on its own side.
    useMode(CPalette::kModeInsert, 16415);
    click(pointOfElement(0, 0, stemAt(0, 0, 0), 4));
    ASSERT_NE(tieOf(0, 0), nullptr);
    ASSERT_NE(tieOf(0, 1), nullptr);
    EXPECT_EQ(head(0, 1)->GetOutgoingTieEnd(), head(1, 1));
    EXPECT_TRUE(tieOf(0, 0)->IsBelow());
    EXPECT_FALSE(tieOf(0, 1)->IsBelow());
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    savePicture("VELMORA_TIE_PNG");
    const std::string tied = savedBytes();
    // Deleting: the tie tool takes the lower head's tie, the multiple tie the rest; a step each.
    useMode(CPalette::kModeDeleteGroup, 16414);
    click(pointOfElement(0, 0, head(0, 0), 2));
    EXPECT_EQ(tieOf(0, 0), nullptr);
    EXPECT_NE(tieOf(0, 1), nullptr);
    useMode(CPalette::kModeDeleteGroup, 16415);
    click(pointOfElement(0, 0, stemAt(0, 0, 0), 4));
    EXPECT_EQ(tieOf(0, 1), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), before + 3);
    command(vl::viewcmd::kUndo);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), tied);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);

    // The glissando joins the bar-2 chord's lower head to bar 3's head, and goes again.
    useMode(CPalette::kModeInsert, 16557);
    click(pointOfElement(0, 1, head(1, 0), 2));
    EXPECT_NE(head(1, 0)->GetGlissando(1), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    useMode(CPalette::kModeDeleteGroup, 16557);
    click(pointOfElement(0, 1, head(1, 0), 2));
    EXPECT_EQ(head(1, 0)->GetGlissando(1), nullptr);
    command(vl::viewcmd::kUndo);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
}

TEST_F(ScoreClick, ChangeVoiceModeMovesTheTouchedStemToTheCurrentVoice)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    CStemChunk* stem = stemAt(0, 1, 0);
    ASSERT_NE(stem, nullptr);
    saved = savedBytes();
    useMode(CPalette::kModeVoiceColour);
    cursor()->SetCurrentVoice(9);
    EXPECT_EQ(cursor()->GetCurrentVoice(), 4);
    // The voice menu chooses the voice.
    command(vl::viewcmd::kFirstVoice + 2);
    EXPECT_EQ(cursor()->GetCurrentVoice(), 3);
    command(vl::viewcmd::kFirstVoice + 1);
    EXPECT_EQ(cursor()->GetCurrentVoice(), 2);
    const int before = undo().GetUndoCount();
    click(pointOfElement(0, 1, stem, 4));
    EXPECT_EQ(stem->GetVoiceSlot(), 1);
    EXPECT_EQ(events(0, 1).at(0)->GetVoiceElement(1), stem);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("change voice");
    // Nothing touched: nothing changes.
    click(pointAt(0, 2, 16384, 4));
    EXPECT_EQ(undo().GetUndoCount(), before);
}

namespace {

// Where two saved scores differ other than by the ids of their objects ("" when nowhere): a reopened score
// numbers its objects afresh in record order, so ids are matched record by record (header: tag, length,
// id; big-endian) and an id read at a difference must be the matched one.
std::string differenceBesideObjectIds(const std::string& a, const std::string& b)
{
    constexpr size_t kFileHeader = 6, kRecordHeader = 10;
    const auto word = [](const std::string& bytes, size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    const auto ids = [&](const std::string& bytes) {
        std::vector<std::uint32_t> found;
        for (size_t pos = kFileHeader; pos + kRecordHeader <= bytes.size();) {
            const std::uint32_t length = word(bytes, pos + 4, 2);
            if (length < kRecordHeader)
                break;
            found.push_back(word(bytes, pos + 6, 4));
            pos += length;
        }
        return found;
    };
    const std::vector<std::uint32_t> idsA = ids(a), idsB = ids(b);
    if (a.size() != b.size() || idsA.size() != idsB.size())
        return "sizes differ";
    std::map<std::uint32_t, std::uint32_t> matched;
    for (size_t i = 0; i < idsA.size(); ++i)
        matched.emplace(idsA[i], idsB[i]);
    for (size_t i = 0; i < a.size();) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        bool renamed = false;
        for (size_t back = 0; back < 4 && back <= i && !renamed; ++back) {
            const size_t at = i - back;
            if (at + 4 > a.size())
                continue;
            const auto it = matched.find(word(a, at, 4));
            renamed = it != matched.end() && it->second == word(b, at, 4);
            if (renamed)
                i = at + 4;
        }
        if (!renamed)
            return "byte " + std::to_string(i);
    }
    return "";
}

} // namespace

// Notes clicked into every voice of a column (and a voice-1 stem pointing down) carry the voice numbers the
// loader gives: saved, reopened and saved again, the bytes are the same.
TEST_F(ScoreClick, NotesClickedIntoEachVoiceSaveTheSameBytesAfterAReload)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    rightClick(notePointAt(0, 2, 8192, 2));
    CVerticalEventChunk* column = events(0, 1).at(0);
    // Each press on the column's left edge fills the next voice.
    for (int voice = 2; voice <= CVerticalEventChunk::kSlots; ++voice) {
        click(pointOfElement(0, 1, column, -5, true));
        ASSERT_EQ(column->CountVoices(false), voice);
    }
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const CDurationChunk* element = column->GetVoiceElement(slot);
        ASSERT_NE(element, nullptr) << slot;
        EXPECT_EQ(element->GetVoiceNumber(), slot + 1 + (element->IsStemDown() ? 4 : 0)) << slot;
    }
    ASSERT_NE(stemAt(0, 2, 0), nullptr);
    ASSERT_TRUE(stemAt(0, 2, 0)->IsStemDown());
    EXPECT_EQ(stemAt(0, 2, 0)->GetVoiceNumber(), 5);

    const std::string clicked = savedBytes();
    path = dir.path().toStdString() + "/clicked-voices.zar";
    {
        std::ofstream out(path, std::ios::binary);
        out << clicked;
    }
    close();
    load();
    // The reopened score numbers its objects in record order; every other byte is the same.
    EXPECT_EQ(differenceBesideObjectIds(clicked, saved), "");
}

// Paste mode pastes the copied bar before the bar after a clicked barline; paste-replace mode over the
// bar at the point clicked; each one step; an empty clipboard pastes nothing.
TEST_F(ScoreClick, PasteModesPasteWhereTheClickIs)
{
    copyFirstBarWithANote();
    ASSERT_TRUE(CScoreCursor::GetScoreClipboard().HasFragment());
    const int before = undo().GetUndoCount();

    useMode(CPalette::kModePaste);
    bool shown = false;
    vl::test::whenDialogShown([&](CDialog& dialog) {
        shown = true;
        dialog.CheckRadioButton(CDialogPaste::kInsert, CDialogPaste::kReplace, CDialogPaste::kInsert);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CDialogPaste::kInsert, BN_CLICKED), 0);
        dialog.EndDialog(IDOK);
    });
    click(barlineAfter(0, 2));
    EXPECT_TRUE(shown) << "the paste options come first";
    ASSERT_EQ(part()->GetSystemManager().GetSystemCount(), 5);
    ASSERT_NE(stemAt(0, 3, 0), nullptr);
    EXPECT_EQ(headStep(stemAt(0, 3, 0)), 2);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("paste at a barline");

    useMode(CPalette::kModePasteReplace);
    click(pointAt(0, 3, 0, 4));
    EXPECT_EQ(part()->GetSystemManager().GetSystemCount(), 4);
    ASSERT_NE(stemAt(0, 3, 0), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("paste over the bar clicked");

    CScoreCursor::GetScoreClipboard().Clear();
    useMode(CPalette::kModePaste);
    click(barlineAfter(0, 2));
    EXPECT_EQ(undo().GetUndoCount(), before);
    EXPECT_EQ(savedBytes(), saved);
}

// Full pages show the layout and leave the music alone: paste clicks at a barline or a point, and a paste
// at a column, change nothing there; back in the main view the same paste goes in as one step.
TEST_F(ScoreClick, PastesAtAClickChangeNothingInFullPageDisplay)
{
    copyFirstBarWithANote();
    ASSERT_TRUE(CScoreCursor::GetScoreClipboard().HasFragment());
    const int before = undo().GetUndoCount();

    command(vl::viewcmd::kFullPages);
    ASSERT_TRUE(view->HasSavedViewState());
    for (const std::uint32_t mode : {CPalette::kModePaste, CPalette::kModePasteReplace}) {
        useMode(mode);
        click(barlineAfter(0, 2));
        click(pointAt(0, 3, 0, 4));
    }
    ASSERT_EQ(events(0, 0).size(), 1u);
    EXPECT_FALSE(cursor()->PasteAtElement(events(0, 0)[0], false));
    EXPECT_EQ(undo().GetUndoCount(), before);
    EXPECT_EQ(savedBytes(), saved);

    command(vl::viewcmd::kMainView);
    ASSERT_FALSE(view->HasSavedViewState());
    vl::test::whenDialogShown([](CDialog& dialog) { dialog.EndDialog(IDOK); });
    EXPECT_TRUE(cursor()->PasteAtElement(events(0, 0)[0], false));
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
}

// A barline tool clicked inside a bar splits its system there: the later notes go to the new bar, which
// begins with the tool's barline; one step.
TEST_F(ScoreClick, ABarlineClickSplitsTheSystem)
{
    tool(16403);
    click(notePointAt(0, 1, 4096, 4));
    click(notePointAt(0, 1, 24576, 2));
    ASSERT_EQ(events(0, 1).size(), 2u);
    saved = savedBytes();
    const int before = undo().GetUndoCount();
    useMode(CPalette::kModeInsert);
    tool(16457);
    click(pointAt(0, 1, 16384, 4));
    CSystemManager& grid = part()->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 5);
    EXPECT_EQ(events(0, 1).size(), 1u);
    ASSERT_EQ(events(0, 2).size(), 1u);
    EXPECT_EQ(headStep(stemAt(0, 2, 0)), 2);
    EXPECT_TRUE(measure(0, 2)->IsShown()) << "the bar's second half shows its note";
    ASSERT_NE(grid.GetSystem(2)->GetStartBarline(), nullptr);
    EXPECT_EQ(grid.GetSystem(2)->GetStartBarline()->GetKind(), CBarlineChunk::kDouble);
    savePicture("VELMORA_BARLINE_PNG");
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("barline");
}

// Beam Notes joins the selected eighths of a voice into one beam; Flip Stem turns the selected stems
// over, or without a selection the palette's stem direction; a step each.
TEST_F(ScoreClick, BeamNotesAndFlipStemWorkOnTheSelection)
{
    tool(16404);
    for (const std::uint32_t at : {0u, 4096u, 8192u, 12288u})
        click(notePointAt(0, 1, at, 2));
    tool(16403);
    click(notePointAt(0, 2, 8192, 2));
    ASSERT_EQ(events(0, 1).size(), 4u);
    saved = savedBytes();
    const int before = undo().GetUndoCount();

    command(vl::viewcmd::kSelectAll);
    command(vl::viewcmd::kBeamNotes);
    const CBeamChunkData* beam = stemAt(0, 1, 0)->GetBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetStemCount(), 4);
    EXPECT_EQ(stemAt(0, 2, 0)->GetBeam(), nullptr) << "a quarter takes no beam";
    EXPECT_EQ(cursor()->GetSelection(), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("beam notes");

    command(vl::viewcmd::kSelectAll);
    command(vl::viewcmd::kFlipStem);
    EXPECT_TRUE(stemAt(0, 1, 0)->IsStemDown());
    EXPECT_TRUE(stemAt(0, 2, 0)->IsStemDown());
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("flip stems");

    const std::uint32_t stemBits = CPalette::Instance().GetMode() & 0x3;
    command(vl::viewcmd::kFlipStem);
    EXPECT_EQ(CPalette::Instance().GetMode() & 0x3, stemBits ^ 0x3);
    EXPECT_EQ(undo().GetUndoCount(), before);
}

namespace {

// The system clipboard's picture: its header and pixel rows, none when it holds no picture.
struct ClipboardPicture
{
    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
};

std::optional<ClipboardPicture> clipboardPicture()
{
    std::optional<ClipboardPicture> picture;
    if (!OpenClipboard(nullptr))
        return picture;
    if (HANDLE block = GetClipboardData(CF_DIB)) {
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
        const size_t size = GlobalSize(block);
        if (bytes && size >= sizeof(BITMAPINFOHEADER)) {
            picture.emplace();
            std::memcpy(&picture->header, bytes, sizeof(BITMAPINFOHEADER));
            picture->pixels.assign(bytes + sizeof(BITMAPINFOHEADER), bytes + size);
        }
        GlobalUnlock(block);
    }
    CloseClipboard();
    return picture;
}

void emptyClipboard()
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

} // namespace

// Copy puts the band's picture on the system clipboard as a 24-bit device-independent bitmap of the
// band's size, with the music drawn in it; Cut puts none.
TEST_F(ScoreClick, CopyPutsThePictureOfTheBandOnTheClipboardAndCutDoesNot)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    command(vl::viewcmd::kSelect);
    const auto band = [&] {
        const CPoint from = pointAt(0, 1, 1000, 12);
        const CPoint to = pointAt(1, 1, 30000, -4);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        move(to, MK_LBUTTON);
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        QCoreApplication::processEvents();
        EXPECT_NE(cursor()->GetSelection(), nullptr);
        return CSize(to.x - from.x, to.y - from.y);
    };
    emptyClipboard();
    const CSize size = band();
    command(vl::viewcmd::kCopy);
    EXPECT_TRUE(CScoreCursor::GetScoreClipboard().HasFragment()) << "the band's bar is copied";
    const std::optional<ClipboardPicture> picture = clipboardPicture();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->header.biBitCount, 24);
    EXPECT_EQ(picture->header.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(picture->header.biWidth, size.cx);
    EXPECT_EQ(std::abs(picture->header.biHeight), size.cy);
    const size_t stride = (static_cast<size_t>(size.cx) * 3 + 3) / 4 * 4;
    ASSERT_GE(picture->pixels.size(), stride * static_cast<size_t>(size.cy));
    // Staff lines, the note and its stem are ink.
    const auto dark = std::count_if(picture->pixels.begin(), picture->pixels.end(), [](BYTE b) { return b < 64; });
    EXPECT_GT(dark, 3 * size.cx);
    if (const char* out = std::getenv("VELMORA_COPY_PNG")) {
        QImage image(size.cx, size.cy, QImage::Format_RGB888);
        const bool bottomUp = picture->header.biHeight > 0;
        for (int y = 0; y < size.cy; ++y) {
            const BYTE* row = picture->pixels.data() + stride * static_cast<size_t>(bottomUp ? size.cy - 1 - y : y);
            for (int x = 0; x < size.cx; ++x)
                image.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        }
        image.save(out);
    }

    emptyClipboard();
    band();
    command(vl::viewcmd::kCut);
    EXPECT_FALSE(clipboardPicture().has_value());
    EXPECT_TRUE(CScoreCursor::GetScoreClipboard().HasFragment());
    EXPECT_TRUE(events(0, 1).empty()) << "the cut note goes";
    CScoreCursor::GetScoreClipboard().Clear();
}

// --- Texts typed on the page ------------------------------------------------------------------------

namespace {

std::vector<CTextChunk*> textsOf(const CMeasure* m)
{
    std::vector<CTextChunk*> out;
    for (CMeasureChunk* c : m->GetChunks())
        if (auto* t = dynamic_cast<CTextChunk*>(c))
            out.push_back(t);
    return out;
}

} // namespace

class ScoreTextEdit : public ScoreClick
{
protected:
    void key(UINT vk) { view->SendMessage(WM_KEYDOWN, vk, 0); }
    void type(const std::u32string& text)
    {
        for (char32_t c : text)
            view->SendMessage(WM_CHAR, static_cast<WPARAM>(c), 0);
    }
    // A text typed with the Text tool above the first bar's staff, closed with Escape.
    void typeNewText(const std::u32string& text)
    {
        useMode(CPalette::kModeInsert, CTextChunk::kPaletteCommand);
        click(pointAt(0, 0, 8000, 14));
        ASSERT_TRUE(cursor()->IsEditingText());
        type(text);
        key(VK_ESCAPE);
        EXPECT_FALSE(cursor()->IsEditingText());
    }
    // A text typed as above, then opened again in the editor by a press on it; the text.
    CTextChunk* reopenTypedText(const std::u32string& text)
    {
        typeNewText(text);
        CTextChunk* typed = textsOf(measure(0, 0)).at(0);
        window->paint();
        click(pointOfElement(0, 0, typed, 13));
        EXPECT_TRUE(cursor()->IsEditingText());
        return typed;
    }
};

TEST_F(ScoreTextEdit, TypedTextBecomesOneUndoableElementThatSurvivesSaving)
{
    const int steps = undo().GetUndoCount();
    typeNewText(U"Allegro é");
    const auto texts = textsOf(measure(0, 0));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetText().GetLines(), std::vector<CString>{CString("Allegro é")});
    EXPECT_EQ(undo().GetUndoCount(), steps + 1);
    expectUndoRestores("a typed text");

    command(vl::viewcmd::kRedo);
    const std::string edited = savedBytes();
    close();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << edited;
    load();
    const auto reloaded = textsOf(measure(0, 0));
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_EQ(reloaded[0]->GetText().GetLine(0), CString("Allegro é"));
}

TEST_F(ScoreTextEdit, BlankTextMakesNothingAndEmptiedTextGoes)
{
    const int steps = undo().GetUndoCount();
    typeNewText(U"   ");
    EXPECT_TRUE(textsOf(measure(0, 0)).empty());
    EXPECT_EQ(undo().GetUndoCount(), steps);

    typeNewText(U"Coda");
    ASSERT_EQ(textsOf(measure(0, 0)).size(), 1u);
    saved = savedBytes();
    CTextChunk* text = textsOf(measure(0, 0))[0];
    window->paint();
    click(pointOfElement(0, 0, text, 13));
    ASSERT_TRUE(cursor()->IsEditingText());
    EXPECT_TRUE(text->IsEditing());
    for (int i = 0; i < 4; ++i)
        key(VK_BACK);
    // A press outside the editor closes it as Escape does (and, with the Text tool, opens a new one).
    click(pointAt(0, 2, 16000, 4));
    EXPECT_TRUE(textsOf(measure(0, 0)).empty());
    key(VK_ESCAPE);
    EXPECT_FALSE(cursor()->IsEditingText());
    EXPECT_TRUE(textsOf(measure(0, 2)).empty());
    expectUndoRestores("an emptied text");
}

TEST_F(ScoreTextEdit, EditedTextChangesInOneStepAndTheOpenEditorIsDrawn)
{
    typeNewText(U"Fine");
    saved = savedBytes();
    CTextChunk* text = textsOf(measure(0, 0))[0];
    window->paint();
    click(pointOfElement(0, 0, text, 13));
    ASSERT_TRUE(cursor()->IsEditingText());
    key(VK_RETURN);
    type(U"D.C. al ");
    for (int i = 0; i < 3; ++i)
        view->SendMessage(WM_KEYDOWN, VK_LEFT, 0);
    CInPlaceTextEditor* editor = cursor()->GetTextEditor();
    editor->SetSelection({0, 1}, {4, 1});
    const QImage shown = window->paint();
    if (const char* out = std::getenv("VELMORA_TEXT_EDITOR_PNG"))
        shown.save(out);
    // The caret blinks on the view's timer 3: one tick hides it, the next shows it again.
    view->SendMessage(WM_TIMER, CInPlaceTextEditor::kCaretTimer, 0);
    const QImage blinked = view->backingImage()->copy();
    EXPECT_NE(blinked, shown);
    view->SendMessage(WM_TIMER, CInPlaceTextEditor::kCaretTimer, 0);
    EXPECT_EQ(view->backingImage()->copy(), shown);
    key(VK_ESCAPE);
    EXPECT_EQ(text->GetText().GetLines(), (std::vector<CString>{CString("Fine"), CString("D.C. al ")}));
    expectUndoRestores("a changed text");
}

// Copy, Cut, Paste and Paste Replace are enabled while the editor is open, with no music selected and
// nothing on the score clipboard, and act on its text.
TEST_F(ScoreTextEdit, EditMenuCopiesCutsAndPastesTheEditorsText)
{
    const auto enabled = [this](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(view, FALSE);
        return ui.m_bEnabled;
    };
    CScoreCursor::GetScoreClipboard().Clear();
    EXPECT_FALSE(enabled(vl::viewcmd::kCopy));
    useMode(CPalette::kModeInsert, CTextChunk::kPaletteCommand);
    click(pointAt(0, 0, 8000, 14));
    ASSERT_TRUE(cursor()->IsEditingText());
    for (UINT id : {vl::viewcmd::kCopy, vl::viewcmd::kCut, vl::viewcmd::kPaste})
        EXPECT_TRUE(enabled(id)) << id;
    type(U"Lento");
    CInPlaceTextEditor* editor = cursor()->GetTextEditor();
    editor->SetSelection({1, 0}, {3, 0});
    command(vl::viewcmd::kCopy);
    key(VK_END);
    command(vl::viewcmd::kPaste);
    EXPECT_EQ(editor->GetLines().GetLine(0), CString("Lentoen"));
    editor->SetSelection({0, 0}, {1, 0});
    command(vl::viewcmd::kCut);
    EXPECT_EQ(editor->GetLines().GetLine(0), CString("entoen"));
    key(VK_HOME);
    command(vl::viewcmd::kPasteReplace);
    key(VK_ESCAPE);
    const auto texts = textsOf(measure(0, 0));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetText().GetLine(0), CString("Lentoen"));
    EXPECT_FALSE(CScoreCursor::GetScoreClipboard().HasFragment()) << "the music clipboard is not touched";
}

TEST_F(ScoreTextEdit, ClosingTheWindowShowsAnOpenTextAgain)
{
    CTextChunk* text = reopenTypedText(U"Trio");
    ASSERT_TRUE(text->IsEditing());
    window.reset();
    view = nullptr;
    EXPECT_FALSE(text->IsEditing());
    EXPECT_EQ(text->GetText().GetLine(0), CString("Trio"));
}

// The Notes menu's selection commands, each one step over the selected music that undo takes back to the
// saved bytes: split voices, vertical alignment, swap stems, half-beam direction, delete articulations.
TEST_F(ScoreClick, SelectionCommandsChangeTheSelectedMusicInOneStepEach)
{
    // Bar 2: a chord of two voices, then two single notes, the first with a staccato.
    CVerticalEventChunk* chord = clickTwoVoiceChord();
    ASSERT_EQ(chord->CountVoices(false), 2);
    click(notePointAt(0, 1, 16384, 6));
    click(notePointAt(0, 1, 24576, 2));
    ASSERT_EQ(events(0, 1).size(), 3u);
    CDurationChunk* upper = chord->GetVoiceElement(0);
    CDurationChunk* lower = chord->GetVoiceElement(1);
    CStemChunk* marked = stemAt(0, 1, 1);
    ASSERT_TRUE(upper && lower && marked);
    CArticulationSet staccato;
    staccato.Set(0, 1);
    CUndoTransaction& transaction = document->GetTransaction();
    transaction.Begin(0);
    marked->ChangeArticulations(&transaction, staccato);
    transaction.End();
    const std::int32_t upperNumber = upper->GetVoiceNumber(), lowerNumber = lower->GetVoiceNumber();
    ASSERT_NE(upperNumber, lowerNumber);
    const std::int32_t halfBeam = marked->GetHalfBeamDirection();

    struct Row
    {
        UINT command;
        const char* what;
        bool keepsSelection;
        std::function<void()> check;
    };
    const Row rows[] = {
        {vl::viewcmd::kSplitVoices, "split voices", false,
         [&] {
             ASSERT_EQ(events(0, 1).size(), 4u) << "the chord's voices stand in columns of their own";
             for (const CVerticalEventChunk* column : events(0, 1))
                 EXPECT_EQ(column->CountVoices(false), 1);
             savePicture("VL_SPLIT_VOICES_PNG");
         }},
        {vl::viewcmd::kAlignVertically, "vertical alignment", false,
         [&] {
             ASSERT_EQ(events(0, 1).size(), 1u) << "the selected columns in a row become one";
             EXPECT_EQ(events(0, 1).front()->CountVoices(false), 4);
         }},
        {vl::viewcmd::kSwapStems, "swap stems", false,
         [&] {
             EXPECT_EQ(upper->GetVoiceNumber(), lowerNumber);
             EXPECT_EQ(lower->GetVoiceNumber(), upperNumber);
         }},
        {vl::viewcmd::kFlipHalfBeams, "half-beam direction", false,
         [&] { EXPECT_EQ(marked->GetHalfBeamDirection(), halfBeam == 0 ? 1 : 0); }},
        {vl::viewcmd::kDeleteArticulations, "delete articulations", true,
         [&] { EXPECT_EQ(marked->GetArticulations(), CArticulationSet()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        saved = savedBytes();
        const int before = undo().GetUndoCount();
        command(vl::viewcmd::kSelectAll);
        command(row.command);
        EXPECT_EQ(undo().GetUndoCount(), before + 1);
        row.check();
        EXPECT_EQ(cursor()->GetSelection() != nullptr, row.keepsSelection);
        expectUndoRestores(row.what);
        EXPECT_EQ(events(0, 1).size(), 3u);
        EXPECT_EQ(marked->GetArticulations(), staccato);
        command(vl::viewcmd::kEscape);
        cursor()->DropSelection(true);
    }
    // Nothing selected: no command records a step.
    const int before = undo().GetUndoCount();
    for (const Row& row : rows)
        command(row.command);
    EXPECT_EQ(undo().GetUndoCount(), before);
}

// "Default voices" gives a note that stands alone in the second voice of its column, not bound there (as
// files from other programs hold them), the first voice again, as the note before it has: one step.
TEST_F(ScoreClick, DefaultVoicesPutsALoneVoiceBackInTheFirst)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    click(notePointAt(0, 1, 16384, 4));
    CStemChunk* stem = stemAt(0, 1, 1);
    ASSERT_NE(stem, nullptr);
    CUndoTransaction& transaction = document->GetTransaction();
    transaction.Begin(0);
    transaction.Execute(new COpDurationChunkVoice(stem, 1));
    transaction.End();
    ASSERT_EQ(stem->GetVoiceSlot(), 1);
    ASSERT_EQ(stem->GetPermanentVoice(), -1);
    saved = savedBytes();
    const int before = undo().GetUndoCount();
    command(vl::viewcmd::kDefaultVoices);
    EXPECT_EQ(stem->GetVoiceSlot(), 0);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("default voices");
    // A note bound to its voice by the change-voice mode stays there.
    useMode(CPalette::kModeVoiceColour);
    command(vl::viewcmd::kFirstVoice + 1);
    CStemChunk* first = stemAt(0, 1, 0);
    click(pointOfElement(0, 1, first, 4));
    ASSERT_EQ(first->GetVoiceSlot(), 1);
    const int bound = undo().GetUndoCount();
    command(vl::viewcmd::kDefaultVoices);
    EXPECT_EQ(first->GetVoiceSlot(), 1);
    EXPECT_EQ(undo().GetUndoCount(), bound);
}

// Auto beams and auto spacing over the selected measures, one step each; with nothing selected the
// message asks for measures and nothing is recorded. Reset Tempo removes the tempo marks that are not
// displayed in the score's own "Edit tempo" step.
TEST_F(ScoreClick, WholeScoreCommandsWorkOnTheSelectedMeasures)
{
    tool(16404);
    for (const std::uint32_t at : {0u, 4096u, 8192u, 12288u})
        click(notePointAt(0, 1, at, 2));
    ASSERT_EQ(stemAt(0, 1, 0)->GetBeam(), nullptr);
    saved = savedBytes();
    std::vector<CString> asked;
    vl::setMessageBoxHook([&asked](const vl::MessageBoxRequest& request) {
        asked.push_back(request.text);
        return IDOK;
    });
    const int before = undo().GetUndoCount();
    command(vl::viewcmd::kApplyAutoBeaming);
    command(vl::viewcmd::kApplyAutoSpacing);
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_STREQ(asked[0].c_str(), "Please select measures first.");
    EXPECT_EQ(undo().GetUndoCount(), before);
    EXPECT_EQ(savedBytes(), saved);

    command(vl::viewcmd::kSelectAll);
    command(vl::viewcmd::kApplyAutoBeaming);
    // Beamed by the beat groups of 4/4.
    for (size_t i = 0; i < 4; ++i)
        ASSERT_NE(stemAt(0, 1, i)->GetBeam(), nullptr) << i;
    EXPECT_EQ(stemAt(0, 1, 0)->GetBeam(), stemAt(0, 1, 1)->GetBeam());
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("apply auto beams");

    cursor()->DropSelection(true);
    CMeasure* bar = measure(0, 1);
    const std::uint32_t position = bar->GetVerticalEvents().at(1)->GetPosition();
    command(vl::viewcmd::kSelectAll);
    command(vl::viewcmd::kApplyAutoSpacing);
    EXPECT_NE(bar->GetVerticalEvents().at(1)->GetPosition(), position) << "the bar is spaced by its notes";
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    expectUndoRestores("apply auto space");
    cursor()->DropSelection(true);

    // A tempo mark that is not displayed, as the tempo controllers put them in.
    CUndoTransaction& transaction = document->GetTransaction();
    transaction.Begin(0);
    const std::uint32_t id = transaction.NewObjectId();
    transaction.Execute(new COpMeasureChunkIns(bar, makeTag("temk"), 20000, id, 0));
    auto* mark = dynamic_cast<CTempoMarkChunk*>(bar->FindChunkById(id));
    ASSERT_NE(mark, nullptr);
    CTempoMarkChunk::Data data;
    data.tempo = 90;
    data.display = false;
    transaction.Execute(new COpTempoMarkData(mark, data));
    transaction.End();
    saved = savedBytes();
    const int marked = undo().GetUndoCount();
    command(vl::viewcmd::kResetTempo);
    EXPECT_EQ(bar->FindChunkById(id), nullptr);
    EXPECT_EQ(undo().GetUndoCount(), marked + 1);
    expectUndoRestores("reset tempo");
    command(vl::viewcmd::kRedo);
    command(vl::viewcmd::kResetTempo);
    EXPECT_EQ(undo().GetUndoCount(), marked + 1) << "nothing left to reset: no step";
}

// The voice items set the voice for new input; the colour modes keep the setting's other bits and their
// radio marks follow it; the voice colour pop-up turns change-voice mode on, offers the four voices drawn
// by the view with the current one checked, and the chosen item sets the voice.
TEST_F(ScoreClick, VoiceItemsColourModesAndTheVoicePopUp)
{
    const auto state = [this](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(view, FALSE);
        return ui;
    };
    command(vl::viewcmd::kFirstVoice + 2);
    EXPECT_EQ(cursor()->GetCurrentVoice(), 3);
    program.owner.SetSettingDword(vl::viewcmd::kSettingVoiceColours, 0x40);
    for (const UINT id : {116u, 117u, 115u}) {
        command(id);
        EXPECT_EQ(program.owner.GetSettingDword(vl::viewcmd::kSettingVoiceColours), 0x40u | (id - 115)) << id;
        for (UINT other = 115; other <= 117; ++other)
            EXPECT_EQ(state(other).m_nCheck, other == id ? 1 : 0) << id << " " << other;
    }
    // The pop-up is offered only while voices are coloured by voice.
    EXPECT_FALSE(state(vl::viewcmd::kVoiceColorMenu).m_bEnabled);
    command(116);
    EXPECT_TRUE(state(vl::viewcmd::kVoiceColorMenu).m_bEnabled);
    EXPECT_EQ(state(vl::viewcmd::kVoiceColorMenu).m_nCheck, 0);

    QImage picture;
    std::vector<bool> checked;
    vl::test::whenReady([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                        [&] {
                            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                            for (QAction* action : shown->actions())
                                checked.push_back(action->isChecked());
                            shown->setActiveAction(shown->actions()[1]);
                            picture = shown->grab().toImage();
                            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                            QApplication::sendEvent(shown, &enter);
                        });
    command(vl::viewcmd::kVoiceColorMenu);
    QCoreApplication::processEvents();
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(cursor()->GetCurrentVoice(), 2);
    EXPECT_NE(CPalette::Instance().GetMode() & CPalette::kModeVoiceColour, 0u);
    EXPECT_EQ(state(vl::viewcmd::kVoiceColorMenu).m_nCheck, 1);
    // Four rows, each with its voice's colour square (the second voice's is red).
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.height() >= 4 * GetSystemMetrics(SM_CYMENU), true);
    const COLORREF second = program.owner.GetPrefDword(1555);
    int blue = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            blue += picture.pixel(x, y) == qRgb(GetRValue(second), GetGValue(second), GetBValue(second));
    EXPECT_GT(blue, 40) << "the second voice's colour square";
    if (const char* out = std::getenv("VL_VOICE_POPUP_PNG"))
        picture.save(out);
}

// Letters choose tools and run commands through the view's key handling (not the accelerators, so that
// editors keep their typing): H splits the selected voices, R chooses the quarter rest, 1 and the
// keypad's 4 choose notes; keys outside the table do nothing.
TEST_F(ScoreClick, LetterKeysRunTheirCommands)
{
    ASSERT_EQ(clickTwoVoiceChord()->CountVoices(false), 2);
    const auto key = [this](UINT code) {
        view->SendMessage(WM_KEYDOWN, code, 0);
        QCoreApplication::processEvents();
    };
    const int before = undo().GetUndoCount();
    command(vl::viewcmd::kSelectAll);
    key('H');
    EXPECT_EQ(events(0, 1).size(), 2u);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    key('R');
    EXPECT_EQ(CPalette::Instance().GetActiveTool(), 16425);
    key('1');
    EXPECT_EQ(CPalette::Instance().GetActiveTool(), 16401);
    key(VK_NUMPAD0 + 4);
    EXPECT_EQ(CPalette::Instance().GetActiveTool(), 16404);
    key('Q');
    key('E');
    EXPECT_EQ(CPalette::Instance().GetActiveTool(), 16404);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
}

// Whatever ends the editing besides Escape and a press elsewhere commits the typed text as one step:
// another tool, Save, Save As (before its dialog asks for the name), the view's deactivation, closing its
// frame, and the view's WM_CLOSE. A saved file holds the text.
TEST_F(ScoreTextEdit, OtherToolsSavingDeactivationAndClosingCommitTheText)
{
    document->SetPathName(path.c_str());
    const std::string copy = dir.filePath("copy.zar").toStdString();
    const auto saveAs = [&] {
        vl::setCommonDialogHook([&](QDialog& dialog) {
            static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(copy));
            return true;
        });
        command(ID_FILE_SAVE_AS);
        vl::setCommonDialogHook(nullptr);
    };
    const struct {
        const char* name;
        std::function<void()> end;
        std::string written; // the file the way saves, if any
    } ways[] = {
        {"another tool", [&] { tool(16403); }, ""},
        {"save", [&] { command(ID_FILE_SAVE); }, path},
        {"deactivation", [&] { view->OnActivateView(FALSE, nullptr, view); }, ""},
        {"save as", saveAs, copy},
    };
    for (const auto& [name, end, written] : ways) {
        SCOPED_TRACE(name);
        const int steps = undo().GetUndoCount();
        useMode(CPalette::kModeInsert, CTextChunk::kPaletteCommand);
        click(pointAt(0, 0, 8000, 14));
        ASSERT_TRUE(cursor()->IsEditingText());
        type(U"Presto");
        end();
        EXPECT_FALSE(cursor()->IsEditingText());
        const auto texts = textsOf(measure(0, 0));
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->GetText().GetLine(0), CString("Presto"));
        EXPECT_EQ(undo().GetUndoCount(), steps + 1);
        if (!written.empty()) {
            EXPECT_EQ(readFile(written), savedBytes());
        }
        command(vl::viewcmd::kUndo);
        EXPECT_TRUE(textsOf(measure(0, 0)).empty());
    }

    // Closing one of the document's two windows commits what its editor holds; the other shows it.
    auto second = std::make_unique<vl::test::ScoreWindow>(document.get(), 900, 700);
    second->view->OnInitialUpdate();
    second->view->ScrollToPixels(0, 0);
    second->frame->SetActiveView(second->view, FALSE);
    CVelmora4View* first = std::exchange(view, second->view);
    useMode(CPalette::kModeInsert, CTextChunk::kPaletteCommand);
    click(pointAt(0, 0, 8000, 14));
    ASSERT_TRUE(cursor()->IsEditingText());
    type(U"Largo");
    second->frame->SendMessage(WM_CLOSE, 0, 0);
    second->frame = nullptr;
    view = first;
    QCoreApplication::processEvents();
    const auto texts = textsOf(measure(0, 0));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetText().GetLine(0), CString("Largo"));
    EXPECT_FALSE(texts[0]->IsEditing());

    // The view's own WM_CLOSE (which destroys it) commits too.
    click(pointAt(0, 1, 8000, 14));
    ASSERT_TRUE(cursor()->IsEditingText());
    type(U"Adagio");
    std::exchange(view, nullptr)->SendMessage(WM_CLOSE, 0, 0);
    const auto closed = textsOf(measure(0, 1));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->GetText().GetLine(0), CString("Adagio"));
}

// A drag with the left button inside the open editor selects its text; typing replaces the selection.
TEST_F(ScoreTextEdit, DraggingInTheEditorSelectsItsText)
{
    CTextChunk* text = reopenTypedText(U"Allegro");
    ASSERT_TRUE(cursor()->IsEditingText());
    CInPlaceTextEditor* editor = cursor()->GetTextEditor();
    const RECT box = editor->GetRect();
    const CPoint scroll = view->GetScrollPosition();
    const int dx = view->GetLeftBand() - scroll.x;
    const int y = (box.top + box.bottom) / 2 + view->GetTopBand() - scroll.y;
    const CPoint from(box.left + 1 + dx, y), to(box.right - 1 + dx, y);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, y));
    const CString half = editor->GetSelectedText();
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
    ASSERT_TRUE(cursor()->IsEditingText());
    EXPECT_GT(half.GetLength(), 0);
    EXPECT_LT(half.GetLength(), 7);
    EXPECT_EQ(editor->GetSelectedText(), CString("Allegro"));
    // A move without the button leaves the selection alone.
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(from.x, from.y));
    EXPECT_EQ(editor->GetSelectedText(), CString("Allegro"));
    type(U"Vivace");
    key(VK_ESCAPE);
    EXPECT_EQ(text->GetText().GetLine(0), CString("Vivace"));
}

// A right press on the open editor runs the text style dialog: the style chosen there is the editor's, and
// the text keeps it when it closes. A right press beside the editor closes it.
TEST_F(ScoreTextEdit, RightPressOnTheEditorChoosesItsTextStyle)
{
    CTextChunk* text = reopenTypedText(U"Allegro");
    ASSERT_TRUE(cursor()->IsEditingText());
    CInPlaceTextEditor* editor = cursor()->GetTextEditor();
    const std::uint16_t before = editor->GetLines().GetAttribute();
    const RECT box = editor->GetRect();
    const CPoint scroll = view->GetScrollPosition();
    const CPoint inside((box.left + box.right) / 2 + view->GetLeftBand() - scroll.x,
                        (box.top + box.bottom) / 2 + view->GetTopBand() - scroll.y);
    bool shown = false;
    vl::test::whenDialogShown([&](CDialog& dialog) {
        shown = true;
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CTextStylesDlg::IDC_STYLES)->widget());
        ASSERT_NE(list, nullptr);
        list->setCurrentRow(2);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(inside.x, inside.y));
    EXPECT_TRUE(shown);
    ASSERT_TRUE(cursor()->IsEditingText());
    ASSERT_EQ(cursor()->GetTextEditor(), editor);
    const std::uint16_t chosen = editor->GetLines().GetAttribute();
    EXPECT_NE(chosen, before);
    key(VK_ESCAPE);
    EXPECT_EQ(text->GetText().GetAttribute(), chosen);

    // Beside the editor: it closes, keeping the text.
    window->paint();
    click(pointOfElement(0, 0, text, 13));
    ASSERT_TRUE(cursor()->IsEditingText());
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(inside.x + 300, inside.y + 200));
    EXPECT_FALSE(cursor()->IsEditingText());
    EXPECT_EQ(text->GetText().GetLine(0), CString("Allegro"));
}

// Lyrics typed under four notes with the Lyric tool: "-", " " and "_" end a syllable and move on (a "-"
// typed first is the syllable), Enter goes to the next line from the row's first note, Shift+Enter makes
// room for a line, Backspace at the start goes back and unjoins the syllable before. Each syllable is one
// undo step; all undone, the saved bytes.
TEST_F(ScoreTextEdit, LyricsTypedUnderNotesSyllableBySyllable)
{
    tool(16403);
    for (std::uint32_t at : {0u, 8192u, 16384u, 24576u})
        click(notePointAt(0, 1, at, 4));
    const auto columns = events(0, 1);
    ASSERT_EQ(columns.size(), 4u);
    window->paint();
    saved = savedBytes();
    const int before = undo().GetUndoCount();
    const auto syllable = [&](int column, int line) {
        const CLyricEntry entry = columns[static_cast<size_t>(column)]->GetLyric(line);
        return std::string(entry.m_text.c_str()) + "|" + entry.m_separator;
    };

    useMode(CPalette::kModeInsert, 16530);
    click(pointOfElement(0, 1, columns[0], 10));
    ASSERT_TRUE(cursor()->IsEditingLyric());
    EXPECT_EQ(cursor()->GetEditedLyricLine(), 0);
    type(U"Hel-lo -day");
    EXPECT_EQ(syllable(0, 0), "Hel|-");
    EXPECT_EQ(syllable(1, 0), "lo| ");
    EXPECT_EQ(syllable(2, 0), "-| ");
    EXPECT_EQ(undo().GetUndoCount(), before + 3);
    window->paint();
    key(VK_RETURN);
    EXPECT_EQ(syllable(3, 0), "day| ");
    EXPECT_EQ(cursor()->GetEditedLyricLine(), 1);
    type(U"la");
    if (const char* out = std::getenv("VL_LYRIC_EDITOR_PNG"))
        window->paint().save(out);
    key(VK_ESCAPE);
    EXPECT_FALSE(cursor()->IsEditingText());
    EXPECT_EQ(syllable(0, 1), "la| ");
    EXPECT_EQ(undo().GetUndoCount(), before + 5);

    // An extender: the next note's syllable becomes "_" and typing goes on after it.
    window->paint();
    click(pointOfElement(0, 1, columns[1], 10));
    ASSERT_TRUE(cursor()->IsEditingLyric());
    type(U"_");
    EXPECT_EQ(syllable(1, 0), "lo|_");
    EXPECT_EQ(syllable(2, 0), "_|_");
    ASSERT_TRUE(cursor()->IsEditingLyric());
    // Backspace at the start goes back to the extender, which no longer joins on.
    key(VK_HOME);
    key(VK_BACK);
    EXPECT_EQ(syllable(2, 0), "_| ");
    EXPECT_EQ(cursor()->GetTextEditor()->GetLines().GetLine(0), CString("_"));
    key(VK_ESCAPE);
    EXPECT_EQ(undo().GetUndoCount(), before + 7);

    // Shift+Enter makes room: line 1 moves down to line 2 and the editor opens on the new line 1.
    window->paint();
    click(pointOfElement(0, 1, columns[0], 10));
    vl::setKeyDown(VK_SHIFT, true);
    key(VK_RETURN);
    vl::setKeyDown(VK_SHIFT, false);
    EXPECT_EQ(cursor()->GetEditedLyricLine(), 1);
    type(U"x");
    key(VK_ESCAPE);
    EXPECT_EQ(syllable(0, 1), "x| ");
    EXPECT_EQ(syllable(0, 2), "la| ");
    window->paint();
    savePicture("VL_LYRICS_PNG");

    while (undo().GetUndoCount() > before)
        command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
}

// Tab moves on and leaves an untouched syllable as it was; Left at the start and Right at the end of a
// syllable go to the note before and after (Left with the caret at the end), elsewhere they move the
// caret; Up and Down change the line and stop at the first and the tenth, where Enter does nothing either.
// Moves that change nothing make no undo step.
TEST_F(ScoreTextEdit, LyricKeysMoveBetweenNotesAndStayWithinTenLines)
{
    tool(16403);
    for (std::uint32_t at : {0u, 8192u, 16384u})
        click(notePointAt(0, 1, at, 4));
    const auto columns = events(0, 1);
    ASSERT_EQ(columns.size(), 3u);
    window->paint();
    saved = savedBytes();
    const int before = undo().GetUndoCount();
    // The column and line the editor is on, and its caret column.
    const auto where = [&] {
        for (size_t c = 0; c < columns.size(); ++c)
            if (const int line = columns[c]->GetLyricIndexInEdit(); line >= 0) {
                EXPECT_EQ(line, cursor()->GetEditedLyricLine());
                return std::tuple<int, int, int>(static_cast<int>(c), line, cursor()->GetTextEditor()->GetCaret().column);
            }
        return std::tuple<int, int, int>(-1, -1, -1);
    };
    using At = std::tuple<int, int, int>;

    useMode(CPalette::kModeInsert, 16530);
    click(pointOfElement(0, 1, columns[0], 10));
    ASSERT_TRUE(cursor()->IsEditingLyric());
    type(U"ab");
    key(VK_LEFT);
    EXPECT_EQ(where(), At(0, 0, 1)) << "inside the syllable Left moves the caret";
    key(VK_RIGHT);
    key(VK_RIGHT);
    EXPECT_EQ(where(), At(1, 0, 0));
    EXPECT_EQ(columns[0]->GetLyric(0).m_text, CString("ab"));
    type(U"\t");
    EXPECT_EQ(where(), At(2, 0, 0));
    EXPECT_TRUE(columns[1]->GetLyric(0).IsEmpty());
    key(VK_LEFT);
    EXPECT_EQ(where(), At(1, 0, 0));
    key(VK_LEFT);
    EXPECT_EQ(where(), At(0, 0, 2));
    EXPECT_EQ(undo().GetUndoCount(), before + 1);

    key(VK_UP);
    EXPECT_EQ(where(), At(0, 0, 2));
    for (int i = 0; i < 12; ++i)
        key(VK_DOWN);
    EXPECT_EQ(where(), At(0, 9, 0));
    key(VK_RETURN);
    EXPECT_EQ(where(), At(0, 9, 0));
    type(U"z");
    key(VK_UP);
    EXPECT_EQ(where(), At(0, 8, 0));
    key(VK_ESCAPE);
    EXPECT_FALSE(cursor()->IsEditingText());
    EXPECT_EQ(columns[0]->GetLyric(9).m_text, CString("z"));
    EXPECT_EQ(undo().GetUndoCount(), before + 2);

    while (undo().GetUndoCount() > before)
        command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
}

class ScoreLyricsAcrossLines : public ScoreTextEdit
{
protected:
    // A score of twelve bars with a note in the last bar of its first line and two in the first bar of
    // the next line; the Lyric tool is chosen.
    void SetUp() override
    {
        open(12);
        while (next < 12 && rowOf(0, next)->GetLine() == rowOf(0, next - 1)->GetLine())
            ++next;
        ASSERT_LT(next, 12) << "the bars take more than one line";
        tool(16403);
        click(notePointAt(0, next - 1, 0, 4));
        click(notePointAt(0, next, 0, 4));
        click(notePointAt(0, next, 16384, 4));
        ASSERT_EQ(events(0, next - 1).size(), 1u);
        ASSERT_EQ(events(0, next).size(), 2u);
        last = events(0, next - 1)[0];
        first = events(0, next)[0];
        second = events(0, next)[1];
        window->paint();
        saved = savedBytes();
        before = undo().GetUndoCount();
        useMode(CPalette::kModeInsert, 16530);
    }
    std::string syllable(const CVerticalEventChunk* column, int line) const
    {
        return column->GetLyric(line).m_text.c_str();
    }
    void undoAll()
    {
        while (undo().GetUndoCount() > before)
            command(vl::viewcmd::kUndo);
        EXPECT_EQ(savedBytes(), saved);
    }
    int next = 1; // the first bar of the second line
    int before = 0;
    CVerticalEventChunk* last = nullptr;
    CVerticalEventChunk* first = nullptr;
    CVerticalEventChunk* second = nullptr;
};

// Typing runs on from the last note of a line to the first of the next. The layout rebuilt while the
// editor is open, before this view has heard of it, does not lose the typing's place: Enter starts the
// next lyric line at the first note of the row typed in, not of the line where typing began.
TEST_F(ScoreLyricsAcrossLines, TypingGoesOnAfterTheLayoutIsRebuilt)
{
    click(pointOfElement(0, next - 1, last, 10));
    ASSERT_TRUE(cursor()->IsEditingLyric());
    type(U"one ");
    ASSERT_EQ(first->GetLyricIndexInEdit(), 0);
    // As another window's edit would: every page laid out anew.
    score()->Repaginate(nullptr);
    type(U"two ");
    EXPECT_EQ(second->GetLyricIndexInEdit(), 0);
    type(U"three");
    key(VK_RETURN);
    EXPECT_EQ(cursor()->GetEditedLyricLine(), 1);
    EXPECT_EQ(first->GetLyricIndexInEdit(), 1);
    EXPECT_EQ(last->GetLyricIndexInEdit(), -1);
    type(U"four");
    score()->Repaginate(nullptr);
    key(VK_ESCAPE);
    EXPECT_EQ(syllable(last, 0) + syllable(first, 0) + syllable(second, 0) + syllable(first, 1),
              "onetwothreefour");
    window->paint();
    savePicture("VL_LYRICS_ACROSS_PNG");
    undoAll();
}

// Backspace at the start of a row's first note goes back to the last note of the line before; a lyric
// line that is now empty in all of the row's bars is taken out of them, so room made by Shift+Enter and
// left unused goes again.
TEST_F(ScoreLyricsAcrossLines, BackspaceIntoTheLineBeforeDropsAnEmptyLyricLine)
{
    click(pointOfElement(0, next, first, 10));
    ASSERT_TRUE(cursor()->IsEditingLyric());
    type(U"a b");
    key(VK_ESCAPE);
    window->paint();
    click(pointOfElement(0, next, first, 10));
    key(VK_DOWN);
    type(U"x y");
    key(VK_HOME);
    key(VK_BACK);
    EXPECT_EQ(first->GetLyricIndexInEdit(), 1);
    key(VK_ESCAPE);
    ASSERT_EQ(syllable(first, 0) + syllable(second, 0) + syllable(first, 1) + syllable(second, 1), "abxy");
    const int typed = undo().GetUndoCount();

    // Shift+Enter on the first note makes room at line 1; Backspace there goes back across the break.
    window->paint();
    click(pointOfElement(0, next, first, 10));
    vl::setKeyDown(VK_SHIFT, true);
    key(VK_RETURN);
    vl::setKeyDown(VK_SHIFT, false);
    ASSERT_EQ(cursor()->GetEditedLyricLine(), 1);
    EXPECT_EQ(syllable(first, 2) + syllable(second, 2), "xy");
    key(VK_BACK);
    EXPECT_EQ(last->GetLyricIndexInEdit(), 1);
    EXPECT_EQ(syllable(first, 1) + syllable(second, 1), "xy");
    EXPECT_EQ(first->GetLyricCount(), 2);
    key(VK_ESCAPE);
    EXPECT_EQ(undo().GetUndoCount(), typed + 2);
    undoAll();
}

class ScoreKeys : public ScoreTextEdit
{
protected:
    // A key pressed with Shift or Ctrl held, as the keyboard reports it.
    void keyWith(int modifier, UINT vk)
    {
        vl::setKeyDown(modifier, true);
        key(static_cast<UINT>(modifier));
        key(vk);
        QCoreApplication::processEvents();
        vl::setKeyDown(modifier, false);
        view->SendMessage(WM_KEYUP, static_cast<WPARAM>(modifier), 0);
    }
    void press(UINT vk)
    {
        key(vk);
        QCoreApplication::processEvents();
    }
    int activeTool() const { return CPalette::Instance().GetActiveTool(); }
};

// Letters and digits choose tools from one table; Shift chooses rests and nudges while held.
TEST_F(ScoreKeys, OneKeyToolsAndTheShiftNudgeMode)
{
    CPalette& palette = CPalette::Instance();
    const struct {
        const char* name;
        int modifier;
        UINT key;
        int tool; // 0: the tool before stays
    } cases[] = {
        {"R", 0, 'R', 16425},
        {"3", 0, '3', 16403},
        {"keypad 5", 0, VK_NUMPAD0 + 5, 16405},
        {"9", 0, '9', 16400},
        {"T", 0, 'T', 16499},
        {"Shift+3", VK_SHIFT, '3', 16425},
        {"Shift+6", VK_SHIFT, '6', 16428},
        {"Shift+7 has no row", VK_SHIFT, '7', 0},
        {"Ctrl+2", VK_CONTROL, '2', 16418},
        {"Ctrl+4 has no row", VK_CONTROL, '4', 0},
        {"a key outside the table", 0, 'E', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useMode(CPalette::kModeInsert, 16401);
        if (c.modifier)
            keyWith(c.modifier, c.key);
        else
            press(c.key);
        EXPECT_EQ(activeTool(), c.tool ? c.tool : 16401);
        EXPECT_TRUE(palette.GetMode() & CPalette::kModeInsert);
        EXPECT_FALSE(palette.GetMode() & CPalette::kModeShiftTools);
    }

    // While Shift is held the view nudges; the rest chosen meanwhile is the tool once it is released.
    useMode(CPalette::kModeInsert, 16403);
    vl::setKeyDown(VK_SHIFT, true);
    key(VK_SHIFT);
    EXPECT_TRUE(palette.GetMode() & CPalette::kModeNudge);
    EXPECT_EQ(activeTool(), 0);
    key('2');
    EXPECT_TRUE(palette.GetMode() & CPalette::kModeNudge);
    EXPECT_TRUE(palette.GetMode() & CPalette::kModeShiftTools);
    vl::setKeyDown(VK_SHIFT, false);
    view->SendMessage(WM_KEYUP, VK_SHIFT, 0);
    EXPECT_EQ(activeTool(), 16424);
    EXPECT_EQ(palette.GetMode() & (CPalette::kModeNudge | CPalette::kModeInsert), CPalette::kModeInsert);

    // Keys go to an open text editor first: letters are text there, not tools.
    useMode(CPalette::kModeInsert, CTextChunk::kPaletteCommand);
    click(pointAt(0, 0, 8000, 14));
    ASSERT_TRUE(cursor()->IsEditingText());
    press('R');
    EXPECT_EQ(activeTool(), CTextChunk::kPaletteCommand);
    key(VK_ESCAPE);
}

// End and Home scroll to the bottom and the top; Down and Up scroll by a line; Right and Left, with no
// song playing, by a line sideways; Page Down and Page Up go to the next and the previous page.
TEST_F(ScoreKeys, ScrollKeys)
{
    open(60);
    ASSERT_GE(score()->GetPageCount(), 2);
    view->ScrollToPixels(0, 0);
    press(VK_END);
    const int bottom = view->GetScrollPosition().y;
    EXPECT_GT(bottom, 0);
    press(VK_UP);
    EXPECT_LT(view->GetScrollPosition().y, bottom);
    press(VK_HOME);
    EXPECT_EQ(view->GetScrollPosition().y, 0);
    press(VK_DOWN);
    EXPECT_GT(view->GetScrollPosition().y, 0);

    view->ScrollToPixels(0, 0);
    press(VK_RIGHT);
    const int right = view->GetScrollPosition().x;
    EXPECT_GT(right, 0);
    press(VK_LEFT);
    EXPECT_LT(view->GetScrollPosition().x, right);

    const int page = cursor()->GetPageIndex();
    press(VK_NEXT);
    EXPECT_EQ(cursor()->GetPageIndex(), page + 1);
    press(VK_PRIOR);
    EXPECT_EQ(cursor()->GetPageIndex(), page);
    EXPECT_EQ(undo().GetUndoCount(), 0);
}

// Ctrl+Up and Ctrl+Down move the selected notes a staff step up or down, one undo step each, and keep
// the selection for the next press; with nothing selected nothing moves and no step is recorded.
TEST_F(ScoreKeys, CtrlUpAndDownNudgeTheSelectedNotes)
{
    tool(16403);
    click(notePointAt(0, 1, 8192, 4));
    click(notePointAt(0, 1, 16384, 6));
    ASSERT_EQ(events(0, 1).size(), 2u);
    const CStemChunk* first = stemAt(0, 1, 0);
    const CStemChunk* second = stemAt(0, 1, 1);
    const int low = headStep(first), high = headStep(second);
    saved = savedBytes();
    const int before = undo().GetUndoCount();
    keyWith(VK_CONTROL, VK_UP);
    EXPECT_EQ(undo().GetUndoCount(), before) << "nothing selected";
    EXPECT_EQ(headStep(first), low);

    command(vl::viewcmd::kSelectAll);
    keyWith(VK_CONTROL, VK_UP);
    EXPECT_EQ(undo().GetUndoCount(), before + 1);
    EXPECT_EQ(headStep(stemAt(0, 1, 0)), low + 1);
    EXPECT_EQ(headStep(stemAt(0, 1, 1)), high + 1);
    EXPECT_NE(cursor()->GetSelection(), nullptr);
    keyWith(VK_CONTROL, VK_DOWN);
    keyWith(VK_CONTROL, VK_DOWN);
    EXPECT_EQ(undo().GetUndoCount(), before + 3);
    EXPECT_EQ(headStep(stemAt(0, 1, 0)), low - 1);
    savePicture("VL_NUDGE_PNG");
    for (int i = 0; i < 3; ++i)
        command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), saved);
    // Plain Up still scrolls.
    view->ScrollToPixels(0, 40);
    press(VK_UP);
    EXPECT_LT(view->GetScrollPosition().y, 40);
    EXPECT_EQ(undo().GetUndoCount(), before);
}

// A tablature note flashing after its entry takes its fret from digit keys, one undoable change each;
// Backspace takes the last digit off, and another key ends the flash and does its own work.
TEST_F(ScoreKeys, FretDigitsTypedIntoAFlashedTablatureNote)
{
    open(4, true);
    const CLineStaff* row = rowOf(1, 1);
    ASSERT_NE(row, nullptr);
    const int bottom = static_cast<int>(row->GetBottomStep() - CLineStaff::kFiveLineBottom);
    tool(16403);
    click(notePointAt(1, 1, 8192, bottom + 4));
    ASSERT_EQ(events(1, 1).size(), 1u);
    auto* stem = dynamic_cast<CTabulatureStemChunk*>(events(1, 1)[0]->GetVoiceElement(0));
    ASSERT_NE(stem, nullptr);
    ASSERT_EQ(stem->GetNotes().size(), 1u);
    CTabulatureNoteChunk* note = stem->GetNotes()[0];
    ASSERT_EQ(cursor()->GetFlashedElement(), note);
    const std::string entered = savedBytes();

    // The program's playback window sounds each digit's fret as it is typed.
    CMidiPlayback playback;
    ASSERT_TRUE(playback.CreateHidden(nullptr));
    for (UINT digit : {'1', '2', '5'})
        press(digit);
    EXPECT_EQ(note->GetFret(), 25);
    ASSERT_NE(playback.GetPreviewNote(), nullptr);
    EXPECT_EQ(playback.GetPreviewNote()->GetKey(), note->GetSoundingPitch());
    playback.EndPreview();
    EXPECT_NE(note->GetEntryState(), 0);
    press(VK_BACK);
    EXPECT_EQ(note->GetFret(), 2);
    EXPECT_EQ(cursor()->GetFlashedElement(), note);
    EXPECT_EQ(activeTool(), 16403);

    // Another key ends the flash (and the entry frame) and chooses its tool.
    press('R');
    EXPECT_EQ(cursor()->GetFlashedElement(), nullptr);
    EXPECT_EQ(note->GetEntryState(), 0);
    EXPECT_EQ(activeTool(), 16425);
    press('7');
    EXPECT_EQ(note->GetFret(), 2);

    // The fret travels with the saved file; undo takes the typing back to the note as entered.
    EXPECT_NE(savedBytes(), entered);
    while (undo().GetUndoCount() > 1 && savedBytes() != entered)
        command(vl::viewcmd::kUndo);
    EXPECT_EQ(savedBytes(), entered);
}

namespace {

// Everything a layout decides, page by page, once every row is laid out: each line's place and systems,
// each system's widths, each row's sizes and each hit area's owner, kind and rectangle.
std::vector<std::int64_t> laidOutPages(CScore& score)
{
    std::vector<std::int64_t> facts;
    for (int p = 0; p < score.GetPageCount(); ++p) {
        CLayoutPage* page = score.GetPage(p);
        facts.push_back(page->GetLineCount());
        for (int l = 0; l < page->GetLineCount(); ++l) {
            CLayoutLine* line = page->GetLine(l);
            facts.insert(facts.end(),
                         {line->GetOffsetOnPage(), line->ComputeHeight(), line->GetContentWidth()});
            for (const CLayoutLine::SystemEntry& entry : line->GetSystems())
                facts.insert(facts.end(), {entry.system->GetId(), entry.system->GetJustifiedWidth(),
                                           entry.system->GetLeadingPart(), entry.system->GetTrailingPart()});
            for (int r = 0; r < line->GetRowCount(); ++r) {
                CLineStaff* row = line->GetRow(r);
                row->EnsureLaidOut();
                facts.insert(facts.end(), {row->GetSpaceAbove(), row->GetSpaceBelow(), row->GetTopStep(),
                                           row->GetBottomStep()});
                for (const std::vector<int>* list :
                     {&row->GetAreas(), &row->GetLineAreas(), &row->GetLyricAreas()})
                    for (int index : *list)
                        if (const CLayoutArea* area = row->GetAreaPool()->Get(index))
                            facts.insert(facts.end(), {area->m_owner ? area->m_owner->GetId() : 0u,
                                                       area->m_flags, area->m_rect.left, area->m_rect.top,
                                                       area->m_rect.right, area->m_rect.bottom});
            }
        }
    }
    return facts;
}

// Twelve bars, three to a line, the third line full to the last bit but for a narrow bar; a slur from the
// first line's last bar into the second's first. The laid-out file's path.
std::string writeTwelveBars(const QTemporaryDir& dir)
{
    EngravedScore s(2, 12);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.time(0, 4, 4);
    for (int y = 0; y < 12; ++y) {
        s.grid().GetSystem(y)->SetWidth(y == 8               ? 4000
                                        : (y == 6 || y == 7) ? 29500
                                                             : CSystem::kDefaultWidth * 17 / 10);
        s.note(0, y, 67, 0.0, vl::test::kHalfMask);
        s.note(0, y, 64, 0.5, vl::test::kHalfMask);
    }
    s.respace();
    s.layOut();
    s.slur(0, 2, 16384, 3, 0, false);
    s.end();
    return vl::test::writeLaidOut(s, dir, "twelve-bars.zar");
}

// The pages hold and the window shows what laying the part's pages out again gives.
void expectAsLayingThePagesOutAgain(CScore& score, CScoreCursor& cursor, vl::test::ScoreWindow& window)
{
    const std::vector<std::int64_t> facts = laidOutPages(score);
    const QImage shown = window.paint();
    score.GetPart(0)->Repaginate();
    cursor.ResetPosition();
    EXPECT_EQ(facts, laidOutPages(score));
    EXPECT_TRUE(shown == window.paint());
}

// The note clicks of the two tests below, into the score of writeTwelveBars.
struct TwelveBarsClick
{
    const char* what;
    UINT tool;
    int system;
    std::uint32_t position;
    int step;
    bool lineAlone;
};
const TwelveBarsClick kTwelveBarsClicks[] = {
    {"a quarter under the slur from the line before", 16403, 3, 8192, 2, true},
    {"a quarter beside a half note", 16403, 7, 8192, 6, true},
    {"a sixteenth into the first bar of a line", 16405, 6, 24576, 2, true},
    {"sixteenths until the bar takes more room than its line has", 16405, 8, 2048, 9, false},
};

} // namespace

// A click that enters a note lays out only its line when no line can move; the pages then show what laying
// them all out again shows: the same lines and places, and rows of the other lines that lay themselves out
// again (a slur from the line before into the edited bar). A bar widened past its line's room moves the
// breaks, and the pages are laid out again.
TEST_F(ScoreClick, ANoteClickLeavesThePagesAsLayingThemAllOutAgain)
{
    close();
    path = writeTwelveBars(dir);
    load();
    ASSERT_GT(score()->GetPage(0)->GetLineCount(), 2);
    ASSERT_EQ(score()->GetPage(0)->GetLine(1)->GetFirstSystem(), part()->GetSystemManager().GetSystem(3));
    ASSERT_EQ(score()->GetPage(0)->GetLine(0)->GetSystemCount(), 3);
    for (const TwelveBarsClick& c : kTwelveBarsClicks) {
        SCOPED_TRACE(c.what);
        useMode(CPalette::kModeInsert | CScoreCursor::kAutoSpacing, static_cast<int>(c.tool));
        // Every row laid out and drawn first: a row left as it was would show the old layout.
        laidOutPages(*score());
        window->paint();
        bool lineAlone = true;
        for (int n = 0; n < (c.lineAlone ? 1 : 12) && lineAlone; ++n) {
            const std::uint32_t generation = score()->GetLayoutGeneration();
            click(notePointAt(0, c.system, c.position + static_cast<std::uint32_t>(n) * 2560, c.step));
            lineAlone = score()->GetLayoutGeneration() == generation;
        }
        EXPECT_EQ(lineAlone, c.lineAlone);
        expectAsLayingThePagesOutAgain(*score(), *cursor(), *window);
    }
}

// Undoing a note click that laid out its line alone, and redoing it, lay out that line alone again; the
// score is as before the click and as after it, and the pages show what laying them all out again shows.
// The click that moved the breaks is undone and redone with the pages laid out again.
TEST_F(ScoreClick, UndoAndRedoOfANoteClickLeaveThePagesAsLayingThemAllOutAgain)
{
    close();
    path = writeTwelveBars(dir);
    load();
    for (const TwelveBarsClick& c : kTwelveBarsClicks) {
        SCOPED_TRACE(c.what);
        useMode(CPalette::kModeInsert | CScoreCursor::kAutoSpacing, static_cast<int>(c.tool));
        laidOutPages(*score());
        window->paint();
        std::string before;
        bool lineAlone = true;
        for (int n = 0; n < (c.lineAlone ? 1 : 12) && lineAlone; ++n) {
            before = savedBytes();
            const std::uint32_t generation = score()->GetLayoutGeneration();
            click(notePointAt(0, c.system, c.position + static_cast<std::uint32_t>(n) * 2560, c.step));
            lineAlone = score()->GetLayoutGeneration() == generation;
        }
        ASSERT_EQ(lineAlone, c.lineAlone);
        const std::string edited = savedBytes();
        ASSERT_NE(edited, before);
        for (const UINT id : {vl::viewcmd::kUndo, vl::viewcmd::kRedo}) {
            SCOPED_TRACE(id == vl::viewcmd::kUndo ? "undo" : "redo");
            laidOutPages(*score());
            window->paint();
            const std::uint32_t generation = score()->GetLayoutGeneration();
            command(id);
            EXPECT_EQ(score()->GetLayoutGeneration() == generation, c.lineAlone);
            EXPECT_EQ(savedBytes(), id == vl::viewcmd::kUndo ? before : edited);
            expectAsLayingThePagesOutAgain(*score(), *cursor(), *window);
        }
    }
}
