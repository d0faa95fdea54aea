// Editing the score with the mouse in a real score window: a two-staff, four-bar score is written to a
// file, opened by a document and shown in a frame; the tests pick palette tools and modes by command,
// press and release the mouse at a row, bar, position and step, and check the model, the undo steps
// (undo gives the saved bytes back), navigation and the life of the selection.

#include "app/Velmora4Doc.h"
#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/Palette.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/JumpChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"
#include "view/NoteEntryPreview.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using vl::makeTag;
using vl::test::EngravedScore;

namespace {

struct ProgramSettings
{
    ProgramSettings()
    {
        BuildProgramPreferences(owner, 0);
        BuildProgramSettings(owner, CString());
        IPropertiesOwner::SetProgramSettings(&owner);
    }
    ~ProgramSettings() { IPropertiesOwner::SetProgramSettings(nullptr); }
    IPropertiesOwner owner;
};

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Treble and bass staff, 4/4, four bars: one bar per system, all on one page.
std::string writeTwoStaffScore(const QTemporaryDir& dir, int systems = 4)
{
    EngravedScore s(2, systems);
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.clef(1, 0, CClefChunk::kBass);
    s.time(0, 4, 4);
    s.end();
    s.respace();
    s.layOut();
    const std::string path = dir.path().toStdString() + "/two-staves.zar";
    CString message;
    EXPECT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
    return path;
}

class ScoreClick : public ::testing::Test
{
protected:
    void SetUp() override { open(4); }

    void open(int systems)
    {
        close();
        path = writeTwoStaffScore(dir, systems);
        document = std::make_unique<CVelmora4Doc>();
        document->m_bAutoDelete = FALSE;
        ASSERT_TRUE(document->OnOpenDocument(path.c_str()));
        CPalette& palette = CPalette::Instance();
        palette.Reset();
        palette.SetFlags(0xFFFFFFFF, CPalette::kModeInsert);
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CVelmora4View);
        context.m_pCurrentDoc = document.get();
        frame = new CFrameWnd;
        frame->Create(nullptr, "Score", WS_OVERLAPPEDWINDOW, CRect(0, 0, 900, 700), nullptr, nullptr, 0,
                      &context);
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(900, 700);
        QCoreApplication::processEvents();
        view = dynamic_cast<CVelmora4View*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
        ASSERT_NE(view, nullptr);
        view->OnInitialUpdate();
        view->ScrollToPixels(0, 0);
        saved = savedBytes();
    }

    void close()
    {
        if (frame) {
            frame->DestroyWindow();
            QCoreApplication::processEvents();
            frame = nullptr;
            view = nullptr;
        }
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
    std::string savedBytes()
    {
        const std::string out = dir.path().toStdString() + "/now.zar";
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(*score(), out.c_str(), message)) << message.c_str();
        return readBytes(out);
    }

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
        cursor()->ResetPosition();
        CScoreDrawContext& context = cursor()->GetDrawContext();
        CLineStaff* row = rowOf(staff, system);
        EXPECT_NE(row, nullptr);
        if (!row)
            return CPoint(0, 0);
        context.SelectStaff(row);
        const CScoreDrawContext::StaffRecord* record = context.CurrentStaff();
        LONG x = record ? record->x : 0;
        for (CMeasure* m : row->GetMeasures()) {
            if (m == measure(staff, system))
                break;
            x += m->GetSystemWidth();
        }
        const CMeasure* target = measure(staff, system);
        x += target->GetSystemLeftPart() +
             static_cast<LONG>(static_cast<long long>(position) * target->GetSystemInnerWidth() / 32768);
        const int y = context.StepToY(0x80000 | (CLineStaff::kFiveLineBottom + step));
        const CPoint scroll = view->GetScrollPosition();
        return CPoint(DocToDevice(x, view->GetZoom()) - scroll.x + view->GetLeftBand(),
                      y - scroll.y + view->GetTopBand());
    }

    // A note click aims at the head's middle: the column lands 9/8 of a staff space left of the click.
    CPoint notePointAt(int staff, int system, std::uint32_t position, int step)
    {
        CPoint p = pointAt(staff, system, position, step);
        const CLineStaff* row = rowOf(staff, system);
        p.x += DocToDevice(row->GetLineSpacing() * 9 / 8, view->GetZoom());
        return p;
    }

    void command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    void tool(UINT id) { command(id); }
    void move(CPoint p, UINT keys = 0) { view->SendMessage(WM_MOUSEMOVE, keys, MAKELPARAM(p.x, p.y)); }
    void click(CPoint p, UINT keys = 0)
    {
        move(p, keys);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(p.x, p.y));
        view->SendMessage(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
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
                   ? static_cast<int>(stem->GetNotes().front()->GetPosition() & 0xFFFF) - CLineStaff::kFiveLineBottom
                   : -100;
    }

    // Undo gives the saved bytes back; redo brings the edit again (same bytes as before the undo).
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

    ProgramSettings program;
    QTemporaryDir dir;
    std::string path;
    std::string saved;
    std::unique_ptr<CVelmora4Doc> document;
    CFrameWnd* frame = nullptr;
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
