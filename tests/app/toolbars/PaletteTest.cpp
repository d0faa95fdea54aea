/*
 * Drives the tool palettes through a running program: picking tools, choosing cursors, placing the
 * seven bars, keeping tools per document, asking for custom values and opening the context menu.
 * The fixture starts the application and takes the palette singleton, and the tests then change
 * modes, keys or positions and compare the outcome with the checked tools, the mode word and the
 * window geometry. Tool ids run from 16400 to 16573, while a bar's position travels as one packed
 * 32-bit word. Dialogs and menus block their caller, so their answers must be arranged before the
 * call that opens them.
 */
#include "tests/app/AppFixture.h"
#include "tests/app/ModalTestSupport.h"

#include "app/ProfileEntries.h"
#include "app/WindowPlacement.h"
#include "app/toolbars/PalCustomDialogs.h"
#include "app/toolbars/Palette.h"
#include "app/toolbars/PaletteBar.h"
#include "app/toolbars/ToolbarIds.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "platform/dlg/MessageBox.h"
#include "platform/msg/KeyState.h"
#include "platform/wnd/Cursor.h"
#include "score/records/PaletteStateRecord.h"
#include "tests/support/TempDir.h"

#include <QCursor>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <set>

namespace vl::test {
namespace {

class Palette : public AppFixture
{
protected:
    // A failed start is fatal here, so GoogleTest skips the test body and the tests may use the
    // palette pointer without checking it. TearDown still runs in that case and therefore leaves
    // the pointer alone.
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(start());
        palette = &CPalette::Instance();
    }
    void TearDown() override
    {
        // Simulated keys are let go before the application is torn down, so a test that ends with
        // Shift or Ctrl down does not hand that state to the next one.
        vl::releaseAllKeys();
        AppFixture::TearDown();
    }
    // Asks about each of the 174 tool ids, so comparing the result with an expected set also
    // catches a tool left checked by mistake, not just a missing one.
    std::set<int> checked() const
    {
        std::set<int> ids;
        for (int id = 16400; id <= 16573; ++id)
            if (palette->IsChecked(id))
                ids.insert(id);
        return ids;
    }
    // Reads the corner from the dock widget's outer frame, title bar included. It works for a
    // hidden bar too, which the recycling test needs when it compares a closed palette with its
    // successor.
    CPoint corner(int bar) const
    {
        const QRect g = palette->GetBar(bar)->dockWidget()->frameGeometry();
        return CPoint(g.left(), g.top());
    }
    CPalette* palette = nullptr;
};

TEST_F(Palette, ChoosingToolsChecksUnchecksAndEnables)
{
    // The low five bits of a tool's state are the index of its bar: 0xC3 & 0x1F puts 16434 on bar
    // 3, and 0xC0 & 0x1F puts 16400 on bar 0.
    EXPECT_EQ(palette->GetToolState(16400), 0xC0);
    EXPECT_EQ(palette->GetToolState(16434), 0xC3);
    EXPECT_EQ(palette->GetToolState(16421), 0x40);
    EXPECT_EQ(palette->GetToolState(16573), 0x40);
    const struct
    {
        std::vector<int> picks;
        std::set<int> expected;
    } cases[] = {
        {{16404, 16432}, {16404, 16432}},        // a dot joins a value
        {{16404, 16432, 16403}, {16403}},        // a new value drops both
        {{16404, 16432, 16404}, {16432}},        // the same value again keeps the dot
        {{16432, 16422}, {16422}},               // 2/1 values take no dots
        {{16432, 16433}, {16433}},               // one dot at a time
        {{16403, 16403}, {}},                    // the current tool again unchecks it
        {{16405, 16412, 16410}, {16405, 16410}}, // one beam direction
        {{16405, 16410, 16410}, {16405}},        // a beam toggles
        {{16421, 16403}, {16403, 16421}},        // parenthesis stays on
        {{16421, 16421}, {}},
        {{16447, 16513}, {16513}}, // exclusive across bars
    };
    // Each case starts with nothing checked and is judged after its last pick only. In the second,
    // 16404 and 16432 are both checked until 16403 arrives and leaves itself alone in the set.
    for (const auto& c : cases) {
        palette->ClearToolChecks(true);
        for (int id : c.picks)
            EXPECT_TRUE(palette->SelectTool(id));
        EXPECT_EQ(checked(), c.expected) << "after " << c.picks.size() << " picks ending " << c.picks.back();
    }
    // These ids lie one below and one above the tool range, and both must be refused.
    EXPECT_FALSE(palette->SelectTool(16399));
    EXPECT_FALSE(palette->SelectTool(16574));
    // The last duration outlives both unchecking and clearing: 16403 was last picked in the case
    // that starts with 16421, and neither the later picks nor the ClearToolChecks calls between
    // them replace it.
    EXPECT_EQ(palette->GetLastDurationTool(), 16403);
}

TEST_F(Palette, BeamsAndGraceNotesFollowTheValues)
{
    // Takes the enabled flags of 16410 to 16413 in id order, so the fourth entry in each expected
    // list is the grace note tool 16413.
    const auto enabled = [&] {
        return std::vector<bool>{palette->IsEnabled(16410), palette->IsEnabled(16411),
                                 palette->IsEnabled(16412), palette->IsEnabled(16413)};
    };
    palette->SelectTool(16403);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, false}));
    palette->SelectTool(16405);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    palette->SelectTool(16407);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false}));
    // The beam lifts the restriction: with 16407 alone the fourth tool is off, and adding 16411 to
    // it turns that tool on.
    palette->SelectTool(16411);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true}));
    // The buttons show the table: a disabled tool's button is disabled.
    palette->SelectTool(16403);
    // The table and the buttons are separate state, so the test looks at the control itself as
    // well as at IsEnabled.
    CVLToolBoxCtrl* grace = palette->GetBar(0)->FindControl(16413);
    ASSERT_NE(grace, nullptr);
    EXPECT_FALSE(grace->IsWindowEnabled());
    EXPECT_TRUE(palette->GetBar(0)->FindControl(16403)->IsChecked());
}

// The first table checks which cursor a mode gives and what it looks like; the second checks the
// number worked out for the current tool. The fallback flag and cursor 0 are independent: mode
// 0x800 sets the flag yet shows 20603, while mode 0x400 shows the arrow without setting it.
TEST_F(Palette, ApplyToolChoosesTheCursor)
{
    const struct
    {
        std::uint32_t mode;
        int tool;
        bool fixed, alternate, closed;
        UINT cursor;
        bool fallback;
    } cases[] = {
        {0x10, 0, true, true, false, 221, false},         {0x10, 0, true, false, false, 0, false},
        {0x10000, 0, false, false, false, 20607, false},  {0x10040, 0, false, false, false, 20602, false},
        {0x800, 16403, false, false, false, 20603, true}, {0x1000, 16403, false, false, false, 165, false},
        {0x2000, 0, false, false, false, 165, false},     {0x200, 0, false, false, false, 19353, false},
        {0x400, 0, false, false, false, 0, false},        {0x200000, 0, false, false, true, 343, false},
        {0x200000, 0, false, false, false, 342, false},   {0x8000, 0, false, false, false, 212, false},
        {0x10, 0, false, false, false, 0, true},
        // A tool's cursor comes from the cursor pack beside the program.
        {0x10, 16403, false, false, false, 16403, false},
    };
    for (const auto& c : cases) {
        // SetFlags takes a mask and the new values for the bits in it. The full mask replaces the
        // whole mode word, so the fallback bit left by one case cannot leak into the next.
        palette->SetFlags(0xFFFFFFFF, c.mode);
        palette->ApplyTool(c.tool, c.fixed, c.alternate, c.closed);
        EXPECT_EQ(palette->GetCursorId(), c.cursor) << std::hex << c.mode;
        EXPECT_EQ((palette->GetMode() & 0x4) != 0, c.fallback) << std::hex << c.mode;
        // The numbered cursors are the program's own pictures, with their hot spots.
        const QCursor* shape = vl::qtCursor(palette->GetEditCursor());
        ASSERT_NE(shape, nullptr) << c.cursor;
        if (c.cursor == 0) {
            EXPECT_EQ(shape->shape(), Qt::ArrowCursor);
            continue;
        }
        // The handles themselves are compared, so loading the same id twice has to give the same
        // handle. A cursor id equal to the tool id means the cursor library is the source; the
        // other non-zero ids come from the program's resources.
        EXPECT_EQ(palette->GetEditCursor(), c.cursor == static_cast<UINT>(c.tool)
                                                ? app->GetCursorLibrary()->Cursor(c.cursor)
                                                : vl::loadCursorResource(c.cursor));
        EXPECT_EQ(shape->pixmap().size(), QSize(32, 32)) << c.cursor;
        const QPoint hot = shape->hotSpot();
        // Only these cursors have their hot spot away from the left edge. For the others, the tool
        // cursor 16403 included, the horizontal hot spot must not be above 0.
        const bool centred = c.cursor == 20603 || c.cursor == 342 || c.cursor == 343 || c.cursor == 212 ||
                             c.cursor == 20607;
        EXPECT_EQ(hot.x() > 0, centred) << c.cursor;
        // Something is drawn, and the corners away from the picture stay clear.
        const QImage image = shape->pixmap().toImage();
        // Counts the pixels that are not fully transparent. More than 40 of the 1024 must be
        // drawn, which rules out a blank picture that merely has the right size.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 40) << c.cursor;
        EXPECT_EQ(qAlpha(image.pixel(31, 0)), 0) << c.cursor;
    }
    // Tool cursors are numbered from the tool: deleting, the alternate note cursor, beams, letters.
    palette->ClearToolChecks(true);
    // Leaves a value and a beam checked, because the number for 16405 depends on it: ApplyTool is
    // to give 17237, not the plain id 16405.
    palette->SelectTool(16405);
    palette->SelectTool(16411);
    const struct
    {
        std::uint32_t mode;
        int tool;
        bool letters;
        int id;
    } ids[] = {{0x10, 16403, false, 16403}, {0x12, 16403, false, 18451}, {0x10, 16405, false, 17237},
               {0x50, 16425, false, 16937}, {0x10, 16538, true, 20013},  {0x50, 16536, true, 20001}};
    for (const auto& c : ids) {
        palette->SetFlags(0xFFFFFFFF, c.mode);
        palette->SetRehearsalLetters(c.letters);
        palette->ApplyTool(c.tool, false, false, false);
        EXPECT_EQ(palette->GetCurrentTool(), c.id) << c.tool;
    }
    palette->SetRehearsalLetters(false);
}

TEST_F(Palette, ShiftToolsComeBackWhenShiftIsReleased)
{
    palette->SelectTool(16404);
    palette->SelectTool(16432);
    palette->SetFlags(CPalette::kExclusiveModes, 0x10);
    // The snapshot has to be taken before Shift changes the mode and the tools, since it is what
    // the release brings back.
    palette->SaveToolSnapshot();
    vl::setKeyDown(VK_SHIFT, true);
    palette->SetFlags(CPalette::kModeShiftTools | CPalette::kExclusiveModes, 0x8 | 0x8000);
    palette->SelectTool(16425);
    // The release is asked for once with Shift still down and once more after it is up. The second
    // call must not disturb the result: the old value and dot are checked, mode 0x10 is back, and
    // bits 0x8 and 0x4000 are clear.
    EXPECT_TRUE(palette->ReleaseShiftTools());
    vl::setKeyDown(VK_SHIFT, false);
    palette->ReleaseShiftTools();
    EXPECT_EQ(checked(), (std::set<int>{16404, 16432}));
    EXPECT_EQ(palette->GetMode() & (CPalette::kExclusiveModes | 0x8 | 0x4000), 0x10u);
}

// Tools put aside leave none checked, and the defaults bring back the tool and dot that were checked.
TEST_F(Palette, ToolsPutAsideComeBackWithTheDefaults)
{
    palette->SelectTool(16404);
    palette->SelectTool(16432);
    palette->SetFlags(CPalette::kExclusiveModes, CPalette::kModeInsert);
    palette->putToolsAside();
    EXPECT_TRUE(checked().empty());
    // The mode is moved to Select on purpose, so that finding Insert at the end proves that the
    // restore brings back the mode along with the tools.
    palette->SetFlags(CPalette::kExclusiveModes, CPalette::kModeSelect);
    palette->RestoreDefaultTools();
    EXPECT_EQ(checked(), (std::set<int>{16404, 16432}));
    EXPECT_EQ(palette->GetMode() & CPalette::kExclusiveModes, CPalette::kModeInsert);
}

// Bars 0 and 2 to 6 share one stored corner, which sets up the collisions that the cascade has to
// resolve. The palette commands are 16384 plus the bar index, so 16385 toggles bar 1. The test
// relies on the Recycle preference being on once the program has started.
TEST_F(Palette, PalettesRecycleCascadeAndBeep)
{
    palette->ShowPalettes(false);
    palette->SetPosition(0, CPalette::Pack(100, 100, true));
    palette->SetPosition(1, CPalette::Pack(300, 100, false));
    for (int i = 2; i < 7; ++i)
        palette->SetPosition(i, CPalette::Pack(100, 100, false));
    // With false, SyncPositions moves and shows the bars according to the stored words; with true
    // it goes the other way and captures where the bars are.
    palette->SyncPositions(false);
    ASSERT_TRUE(palette->GetBar(0)->IsVisible());
    // Recycle on: Barlines takes the place of Notes, which closes.
    palette->TogglePalette(16385, 0);
    EXPECT_TRUE(palette->GetBar(1)->IsVisible());
    EXPECT_FALSE(palette->GetBar(0)->IsVisible());
    // Bar 1 had its own place at 300, 100, but recycling overrides it with the corner of the bar
    // it replaces.
    EXPECT_EQ(corner(1), corner(0));
    // Shift and Ctrl: a beep and a cascade instead.
    const int beeps = vl::beepCount();
    vl::setKeyDown(VK_SHIFT, true);
    vl::setKeyDown(VK_CONTROL, true);
    palette->TogglePalette(16384, 0);
    EXPECT_EQ(vl::beepCount(), beeps + 1);
    EXPECT_TRUE(palette->GetBar(0)->IsVisible());
    EXPECT_TRUE(palette->GetBar(1)->IsVisible());
    EXPECT_NE(corner(0), corner(1));
    // A third palette at the same corner moves on once more.
    palette->TogglePalette(16386, 0);
    std::set<std::pair<long, long>> corners;
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(palette->GetBar(i)->IsVisible()) << i;
        corners.insert({corner(i).x, corner(i).y});
    }
    EXPECT_EQ(corners.size(), 3u);
    // Toggling a shown palette hides it.
    vl::releaseAllKeys();
    palette->TogglePalette(16386, 0);
    EXPECT_FALSE(palette->GetBar(2)->IsVisible());
}

// Checks the limits for a stored place far outside the screen. Horizontally the whole frame must
// fit, while vertically it is enough that half the frame's height stays above the bottom of the
// work area.
TEST_F(Palette, PositionsOffScreenArePulledBack)
{
    CRect work;
    GetWorkArea(work);
    // Each coordinate has 12 bits in the packed word, so 4000 still fits below the limit of 4095.
    palette->SetPosition(3, CPalette::Pack(4000, 4000, true));
    palette->SyncPositions(false);
    const QRect g = palette->GetBar(3)->dockWidget()->frameGeometry();
    // QRect::right() is the last column inside the rectangle, so one is added to compare it with
    // the exclusive right edge of the work area.
    EXPECT_LE(g.right() + 1, work.right);
    EXPECT_GE(g.left(), work.left);
    EXPECT_LE(g.top(), work.bottom - g.height() / 2);
    EXPECT_GE(g.top(), work.top);
}

TEST_F(Palette, PositionsSurviveARestartAndADamagedValueGivesTheDefaults)
{
    // The packed word holds the left edge in bits 0 to 11, the top in bits 12 to 23 and visibility
    // in bit 31. For 321 (0x141) and 123 (0x7B) that gives 0x8007B141.
    palette->SetPosition(4, CPalette::Pack(321, 123, true));
    palette->StorePositions(true);
    // Wiping the value in memory makes sure that the next read, which is StorePositions with
    // false, really fetches it from the profile.
    palette->SetPosition(4, 0);
    palette->StorePositions(false);
    EXPECT_EQ(palette->GetPosition(4), CPalette::Pack(321, 123, true));

    const BYTE damaged[5] = {1, 2, 3, 4, 5};
    WriteProfileBinaryEntry(IDS_PROFILE_PALETTES, damaged, sizeof damaged);
    palette->StorePositions(false);
    CRect work;
    GetWorkArea(work);
    // The defaults are relative to the work area, not to the screen: bar 1 is shown 224 pixels
    // below its top left corner, and bar 6 is hidden at an offset of 233, 136.
    EXPECT_EQ(palette->GetPosition(1), CPalette::Pack(work.left, work.top + 224, true));
    EXPECT_EQ(palette->GetPosition(6), CPalette::Pack(work.left + 233, work.top + 136, false));
}

// Switching to a record first saves the current tools into the record being left and then loads
// the new one. The palette holds a pointer to the current record, so a record must be forgotten
// before it is destroyed.
TEST_F(Palette, EachDocumentKeepsItsTools)
{
    CPaletteStateRecord first, second;
    palette->SwitchViewState(&first);
    EXPECT_TRUE(palette->IsShown());
    palette->ClearToolChecks(true);
    palette->SelectTool(16404);
    palette->SelectTool(16432);
    palette->SwitchViewState(&second);
    // The record started out empty, and leaving it after a change is what marks it valid.
    EXPECT_TRUE(first.m_valid);
    palette->ClearToolChecks(true);
    palette->SelectTool(16513);
    palette->SwitchViewState(&first);
    EXPECT_EQ(checked(), (std::set<int>{16404, 16432}));
    palette->SwitchViewState(&second);
    EXPECT_EQ(checked(), std::set<int>{16513});
    // A closing document's record is forgotten.
    palette->ForgetViewState(&second);
    // The forgotten record was the current one, so the palette ends with no record at all and
    // counts as not shown.
    EXPECT_EQ(palette->GetCurrentRecord(), nullptr);
    EXPECT_FALSE(palette->IsShown());
}

// Loading corrects out-of-range values for use, but those corrections must not flow back into a
// record the user never changed. Otherwise merely looking at a document would alter what is saved
// with it.
TEST_F(Palette, ARecordLeftAloneKeepsWhatTheFileGaveIt)
{
    // A record as a file may hold it: values the palette makes safe, a bar off the screen.
    CPaletteStateRecord record;
    record.m_valid = 1;
    record.m_checked[3] = 1;
    record.m_customValues = {0, 65, 4, 3, 200};
    record.m_modeWord = 0x100 | 0x800 | 0x80000000u;
    record.m_bars[2] = CPaletteBarPlace{1, -5000, 90000};
    // This copy is the yardstick: it is compared with the record after the visits, and again once
    // a tool has really changed.
    const CPaletteStateRecord read = record;
    CPaletteStateRecord other, untouched;
    // Two rounds visit each record again after it has been left, so a write that only happens on a
    // later visit is caught too.
    for (int round = 0; round < 2; ++round) {
        palette->SwitchViewState(&record);
        palette->SwitchViewState(&other);
        palette->SwitchViewState(&untouched);
        palette->SwitchViewState(&other);
    }
    EXPECT_EQ(record, read);
    EXPECT_EQ(record.m_bars[2].left, -5000);
    EXPECT_FALSE(untouched.m_valid) << "a record never changed stays empty";
    // A change is saved.
    palette->SwitchViewState(&record);
    palette->ClearToolChecks(true);
    palette->SelectTool(16513);
    palette->SwitchViewState(&other);
    EXPECT_NE(record, read);
    palette->SwitchViewState(&record);
    EXPECT_EQ(checked(), std::set<int>{16513});
    // The record lives on this function's stack and is current again, so the palette has to let go
    // of it before the function returns and TearDown runs.
    palette->ForgetViewState(&record);
}

TEST_F(Palette, RecordsFromFilesAreMadeSafe)
{
    CPaletteStateRecord record;
    record.m_valid = 1;
    record.m_customValues = {0, 65, 4, 3, 200};
    record.m_modeWord = 0x100 | 0x800 | 0x80000000u | 0x2;
    palette->SwitchViewState(&record);
    // Each value is checked by itself: 0 becomes 2, 65 becomes 4 and 200 becomes 1, while the
    // valid 4 and 3 in between stay as they were.
    EXPECT_EQ(palette->CustomValues(), (std::array<std::uint16_t, 5>{2, 4, 4, 3, 1}));
    // The conflicting and unknown mode bits are dropped and 0x10 takes their place, but the 0x2
    // bit is kept. The next step shows that a single valid mode, 0x200000, passes unchanged.
    EXPECT_EQ(palette->GetMode(), 0x10u | 0x2);
    record.m_modeWord = 0x200000;
    palette->ApplyViewState(record);
    EXPECT_EQ(palette->GetMode(), 0x200000u);
    palette->ForgetViewState(&record);
}

TEST_F(Palette, CustomToolsAskForTheirValues)
{
    // Each custom tool opens its dialog filled from the custom values; OK stores, Cancel keeps.
    const struct
    {
        int tool;
        UINT dialog;
        const char* caption;
        std::vector<std::pair<int, const char*>> typed;
        UINT button;
        std::array<std::uint16_t, 5> after;
    } cases[] = {
        {16431, 146, "Multiple-measure Rest", {{1152, "12"}}, IDOK, {12, 4, 4, 3, 1}},
        {16497, 147, "Time Signature", {{1152, "7"}, {1153, "8"}}, IDOK, {2, 7, 8, 3, 1}},
        {16503, 148, "Rhythmic Groups", {{1152, "5"}, {1153, "2"}}, IDOK, {2, 4, 4, 5, 2}},
        {16497, 147, "Time Signature", {{1152, "9"}}, IDCANCEL, {2, 4, 4, 3, 1}},
    };
    for (const auto& c : cases) {
        palette->CustomValues() = {2, 4, 4, 3, 1};
        palette->ClearToolChecks(true);
        UINT shown = 0;
        CString caption, first;
        // The handler runs while SelectTool is inside the modal dialog. It reads the prefilled
        // field before typing over it, and posts the click so that the dialog closes after the
        // handler has returned.
        whenDialogShown([&](CDialog& dlg) {
            shown = dynamic_cast<CPalCustomValueDlg*>(&dlg) ? 1 : 0;
            dlg.GetWindowText(caption);
            dlg.GetDlgItemText(1152, first);
            for (const auto& [id, text] : c.typed)
                dlg.SetDlgItemText(id, text);
            ::PostMessage(dlg.GetDlgItem(static_cast<int>(c.button))->GetSafeHwnd(), BM_CLICK, 0, 0);
        });
        EXPECT_TRUE(palette->SelectTool(c.tool));
        EXPECT_EQ(shown, 1u) << c.dialog;
        EXPECT_EQ(caption, CString(c.caption));
        EXPECT_EQ(first, CString(c.tool == 16431 ? "2" : c.tool == 16497 ? "4" : "3")) << c.dialog;
        EXPECT_EQ(palette->CustomValues(), c.after) << c.dialog;
        // This holds for the cancelled case as well: Cancel keeps the old values but still leaves
        // the tool checked.
        EXPECT_TRUE(palette->IsChecked(c.tool));
    }
    // A value outside the dialog's range is refused: the dialog stays until the user cancels.
    palette->ClearToolChecks(true);
    int refusals = 0;
    whenDialogShown([&](CDialog& dlg) {
        dlg.SetDlgItemText(1152, "65");
        // Sent and not posted, so the refusal is over when the next line looks at whether the
        // dialog window still exists.
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        refusals = dlg.GetSafeHwnd() ? 1 : 0;
        ::PostMessage(dlg.GetDlgItem(IDCANCEL)->GetSafeHwnd(), BM_CLICK, 0, 0);
    });
    const size_t boxesBefore = boxes.size();
    palette->SelectTool(16497);
    EXPECT_EQ(refusals, 1);
    EXPECT_GT(boxes.size(), boxesBefore);
    EXPECT_EQ(palette->CustomValues(), (std::array<std::uint16_t, 5>{2, 4, 4, 3, 1}));

    // Unchecking the tool, and choosing it while tools are being restored, open nothing.
    palette->SelectTool(16497);
    EXPECT_FALSE(palette->IsChecked(16497));
    palette->SetFlags(CPalette::kModeRestoring, CPalette::kModeRestoring);
    palette->SelectTool(16497);
    EXPECT_TRUE(palette->IsChecked(16497));
    palette->SetFlags(CPalette::kModeRestoring, 0);
    // Runs the pending events first, so that a dialog opened with a delay would also be seen by
    // the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownModalDialog(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<CPalCustomValueDlg*>(CWnd::fromWidget(w)) && w->isVisible());
}

// Besides writing pictures, this fails when a dialog or cursor cannot be produced. The sheet has
// nine columns of 40 pixels and two rows, which leaves a margin of 4 pixels around each 32-pixel
// cursor.
TEST_F(Palette, PicturesOfTheCustomDialogsAndCursors)
{
    // Written to the build folder to look at.
    for (int tool : {16431, 16497, 16503}) {
        palette->ClearToolChecks(true);
        whenDialogShown([tool](CDialog& dlg) {
            EXPECT_TRUE(dlg.widget()->grab().save(QString::fromStdString(vl::test::programDir()) + "/palette-dialog-" +
                                                  QString::number(tool) + ".png"));
            ::PostMessage(dlg.GetDlgItem(IDCANCEL)->GetSafeHwnd(), BM_CLICK, 0, 0);
        });
        palette->SelectTool(tool);
    }
    const UINT ids[] = {221, 20602, 20603, 165, 19353, 342, 343, 212, 20607};
    // Below them, the tool cursors the palette takes from the cursor pack.
    const int tools[] = {16400, 16403, 16405, 16420, 16450, 16480, 16500, 16530, 16560};
    QImage sheet(40 * 9, 80, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter p(&sheet);
    const auto draw = [&p](const QCursor* c, int column, int top) {
        p.drawPixmap(column * 40 + 4, top + 4, c->pixmap());
        // Marks the hot spot with one red pixel, so a wrong offset can be seen on the sheet.
        p.fillRect(column * 40 + 4 + c->hotSpot().x(), top + 4 + c->hotSpot().y(), 1, 1, Qt::red);
    };
    for (size_t i = 0; i < std::size(ids); ++i) {
        const QCursor* c = vl::qtCursor(vl::loadCursorResource(ids[i]));
        ASSERT_NE(c, nullptr);
        draw(c, static_cast<int>(i), 0);
    }
    palette->SetFlags(0xFFFFFFFF, CPalette::kModeInsert);
    for (size_t i = 0; i < std::size(tools); ++i) {
        palette->ApplyTool(tools[i], false, false, false);
        EXPECT_EQ(palette->GetMode() & CPalette::kModeFallbackCursor, 0u) << tools[i];
        const QCursor* c = vl::qtCursor(palette->GetEditCursor());
        ASSERT_NE(c, nullptr);
        draw(c, static_cast<int>(i), 40);
    }
    // The painter must finish before the image is saved and before the image goes out of scope.
    p.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString(vl::test::programDir()) + "/palette-cursors.png"));
}

TEST_F(Palette, TheContextMenuIsThePalettesMenuAndNeverNests)
{
    palette->ShowPalettes(false);
    palette->SetPosition(0, CPalette::Pack(100, 100, true));
    palette->SetPosition(1, CPalette::Pack(300, 100, true));
    for (int i = 2; i < 7; ++i)
        palette->SetPosition(i, CPalette::Pack(100, 300, false));
    palette->SyncPositions(false);
    app->SetPrefBool(PREF_RECYCLE_PALETTES, true);
    // Clears the candidate, so that finding 16384 afterwards can only come from the right click on
    // the first bar.
    palette->ForgetBarToRecycle();
    CPaletteBar* notes = palette->GetBar(0);
    CPaletteBar* barlines = palette->GetBar(1);
    const LPARAM at = MAKELPARAM(120, 120);

    QStringList texts;
    std::vector<bool> checks;
    // These starting values cannot pass the checks below, so a timer that finds no menu shows up
    // as a failure.
    int depthInside = -1, popupsInside = 0;
    // Sending WM_CONTEXTMENU returns only when the menu has closed, so the inspection is scheduled
    // beforehand and runs from the menu's own event loop. It must close the menu, or the test
    // would hang.
    QTimer::singleShot(50, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!shown)
            return;
        for (QAction* a : shown->actions())
            if (!a->isSeparator()) {
                texts << a->text();
                checks.push_back(a->isChecked());
            }
        depthInside = CPaletteBar::MenuDepth();
        // A second right click while the menu is up opens nothing more.
        barlines->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(barlines->GetSafeHwnd()), at);
        popupsInside = QApplication::activePopupWidget() == shown ? 1 : 2;
        shown->close();
    });
    notes->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(notes->GetSafeHwnd()), at);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(popupsInside, 1);
    EXPECT_EQ(CPaletteBar::MenuDepth(), 0);
    // Separators were left out, so the indexes count commands only. Menu order differs from bar
    // order: Barlines is bar 1 but entry 3. Only the start of each text is compared, because the
    // shortcut follows it.
    ASSERT_EQ(texts.size(), 12);
    EXPECT_EQ(texts.front().left(6), "&Notes");
    EXPECT_EQ(texts[3].left(10), "&Barlines ");
    EXPECT_EQ(texts.back().left(26), "Reset &Tools and Palettes\t");
    // The update handlers ran: the visible palettes and Recycle are checked.
    EXPECT_TRUE(checks[0]);  // Notes
    EXPECT_TRUE(checks[3]);  // Barlines
    EXPECT_FALSE(checks[1]); // Articulations
    EXPECT_TRUE(checks[10]); // Recycle
    // With Recycle on, the clicked bar is the next to give up its place.
    EXPECT_EQ(palette->GetBarToRecycle(), UINT(16384));
    EXPECT_TRUE(boxes.empty());

    // Only palette windows have the menu.
    app->SetPrefBool(PREF_RECYCLE_PALETTES, false);
    palette->ForgetBarToRecycle();
    bool opened = false;
    QTimer watch; // dies with this test, so that it cannot close a later test's menu
    watch.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = true;
            shown->close();
        }
    });
    watch.start(50);
    CVLToolBox& main = frame()->GetToolBox(CMainFrame::kMainBox);
    // The message goes to a palette but names the main tool box as the window clicked, and that
    // window decides whether a menu opens.
    notes->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(main.GetSafeHwnd()), at);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(palette->GetBarToRecycle(), 0u);
}

TEST_F(Palette, PlacesSurviveClosingAndStartingTheProgram)
{
    // A score is open, so closing the frame captures where the palettes float and stores it.
    {
        // Answers the dialog that comes up while the document opens; the block ends the helper's
        // life before the closing steps that follow.
        DialogAnswer ok("OK");
        ASSERT_NE(scoreTemplate()->OpenDocumentFile(nullptr), nullptr);
    }
    palette->ShowPalettes(true);
    palette->GetBar(3)->FloatAt(CPoint(210, 170));
    palette->GetBar(5)->FloatAt(CPoint(260, 190));
    palette->GetBar(1)->DelayShow(FALSE);
    // Lets the queued window events run, so the capture sees where the bars ended up and that bar
    // 1 is hidden.
    QCoreApplication::processEvents();
    ASSERT_TRUE(palette->SyncPositions(true));
    // Keeps the captured words and not the requested points, since the window system may have
    // placed a bar elsewhere. Bit 31 tells the shown bar 5 from the hidden bar 1.
    std::array<std::uint32_t, 7> before{};
    for (int i = 0; i < 7; ++i)
        before[static_cast<size_t>(i)] = palette->GetPosition(i);
    EXPECT_TRUE(before[5] & 0x80000000u);
    EXPECT_FALSE(before[1] & 0x80000000u);

    // Queued replies for the message boxes that closing the frame may raise, so that nothing waits
    // for a user.
    answers = {IDNO, IDNO};
    frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    // The closed frame asked the loop to end: taken here, before it could end this test program's loops.
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    app->ExitInstance();
    app.reset();
    QCoreApplication::processEvents();

    // The new frame reads them back, and the bars go there when shown.
    ASSERT_TRUE(start());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(palette->GetPosition(i), before[static_cast<size_t>(i)]) << i;
    palette->SyncPositions(false);
    EXPECT_EQ(corner(3), CPoint(static_cast<long>(before[3] & 0xFFF), static_cast<long>(before[3] >> 12 & 0xFFF)));
    EXPECT_TRUE(palette->GetBar(5)->IsVisible());
    EXPECT_FALSE(palette->GetBar(1)->IsVisible());
}

TEST_F(Palette, BarsAndMenus)
{
    EXPECT_TRUE(palette->IsPaletteWindow(palette->GetBar(0)));
    // A button inside a bar counts as a palette window too, not just the bar itself.
    EXPECT_TRUE(palette->IsPaletteWindow(palette->GetBar(6)->FindControl(16529)));
    EXPECT_FALSE(palette->IsPaletteWindow(&frame()->GetToolBox(CMainFrame::kMainBox)));
    // Every tool has a button but Lyric, Percussion Clef and the six spare ids.
    int buttons = 0;
    for (int id = 16400; id <= 16573; ++id) {
        const int bar = palette->GetToolState(id) & 0x1F;
        if (palette->GetBar(bar)->FindControl(id))
            ++buttons;
    }
    // The range 16400 to 16573 holds 174 ids. Each is looked up on the bar its own state names, so
    // a button placed on the wrong bar would lower the count.
    EXPECT_EQ(buttons, 174 - 8);
    // The frame's Palettes commands.
    frame()->SendMessage(WM_COMMAND, ID_PALETTES_HIDE_ALL, 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(palette->GetBar(i)->IsVisible());
    frame()->SendMessage(WM_COMMAND, ID_PALETTES_SHOW_ALL, 0);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(palette->GetBar(i)->IsVisible());
    const bool recycle = app->GetPrefBool(PREF_RECYCLE_PALETTES);
    frame()->SendMessage(WM_COMMAND, ID_PALETTES_RECYCLE, 0);
    EXPECT_NE(app->GetPrefBool(PREF_RECYCLE_PALETTES), recycle);
}

} // namespace
} // namespace vl::test
