// The score view's display and settings commands in a real score window: commands posted as WM_COMMAND,
// their states read through the view's update handlers.

#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "dialogs/DialogPropertiesManager.h"
#include "dialogs/GotoDlg.h"
#include "dialogs/layout/SystemDlg.h"
#include "dialogs/transpose/TransposeSheet.h"
#include "elements/ClefChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/NoteChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertyItem.h"
#include "host/settings/PropertySet.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/msg/CmdUI.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "score/TransposeContext.h"
#include "score/records/GuchLibrary.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/render/EngravedScore.h"
#include "tests/score/PrivateChordLibrary.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using vl::test::EngravedScore;

namespace {

// Whole notes over several pages; with twoParts a copy of the part follows it.
std::string writeCommandScore(const QTemporaryDir& dir, bool twoParts)
{
    EngravedScore s(4, 40);
    vl::test::fillPages(s);
    // The clone is made for the same score and appended, so its pages follow the first part's in
    // the score's page count.
    if (twoParts)
        s.document.GetScore()->AddPart(s.document.GetScore()->GetPart(0)->Clone(s.document.GetScore()));
    return vl::test::writeLaidOut(s, dir, "pages.zar");
}

// What an update handler left behind in a CCmdUI, copied out so that a test can compare it after
// the CCmdUI is gone.
struct State
{
    BOOL enabled = TRUE;
    int check = 0;
};

class ScoreViewCommands : public ::testing::Test
{
protected:
    // Returns void because ASSERT_TRUE needs that. Tests call this first: command() and state()
    // both go through view, which is null until a window has been opened.
    void open(bool twoParts = false)
    {
        vl::test::openInWindow(writeCommandScore(dir, twoParts), document, window);
        ASSERT_TRUE(window && window->view);
        view = window->view;
        window->paint();
    }

    // The window goes before the document it shows. The palette is a process-wide instance, so it
    // is reset here to keep one test's changes out of the next.
    void TearDown() override
    {
        window.reset();
        document.reset();
        CPalette::Instance().Reset();
    }

    // SendMessage returns when the handler has finished, including any modal dialog it ran. A test
    // can therefore check the result on the next line, but has to arrange its answers to a dialog
    // beforehand.
    void command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    // Runs the view's update handler for the id on a fresh CCmdUI and reads back what it set. An
    // id without a handler is reported with EXPECT, since ASSERT cannot be used in a function that
    // returns a value.
    State state(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        EXPECT_TRUE(ui.DoUpdate(view, TRUE)) << id << " has no state handler";
        return {ui.m_bEnabled, ui.m_nCheck};
    }

    // Members are destroyed in reverse order, so the settings and the folder outlast the document
    // and the window.
    vl::test::ProgramSettings settings;
    QTemporaryDir dir;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
    // Not owned: it points into window and is valid just as long as that window lives.
    CVelmora4View* view = nullptr;
};

} // namespace

// Runs one table of commands in order, reading the stored value and the menu state after each
// press. Rows build on the state left by the rows before them, so their order matters.
TEST_F(ScoreViewCommands, SettingsRowsSetTheirValueAndCheckTheirItem)
{
    open();
    CVelmora4Doc& doc = *document;
    // The active staff switch is kept in the program's settings, while the other preferences in
    // the table belong to the document.
    const IPropertiesOwner& program = settings.owner;
    // Another value than the command's two, as an old file may hold.
    doc.SetPrefInt(vl::viewcmd::kSettingPlayAsWritten, 2);
    // Both starting values are read before any command runs. The toggle rows expect the opposite
    // of them, so the test does not depend on the defaults.
    const bool activeStaff = program.GetPrefBool(CScoreCursor::kPrefShowActiveStaff);
    const bool errors = doc.GetPrefBool(vl::viewcmd::kSettingErrorMeasures);
    struct Row
    {
        UINT id;
        // A function rather than a number, because the value has to be read after the row's
        // command, not while the table is being built.
        std::function<int()> value;
        int expected;
        // The ids of the row's group: the command's own item is checked, the others not.
        std::vector<UINT> group;
    };
    const auto partNames = [&] { return doc.GetPrefInt(vl::viewcmd::kSettingPartNames); };
    const auto lyrics = [&] { return doc.GetPrefInt(vl::viewcmd::kSettingLyrics); };
    const auto playAsWritten = [&] { return doc.GetPrefInt(vl::viewcmd::kSettingPlayAsWritten); };
    const auto pageMode = [&] { return static_cast<int>(doc.GetScore()->GetPageViewMode()); };
    const std::vector<UINT> names = {63580, 63581, 63582, 63583, 63584, 63585};
    const std::vector<UINT> modes = {902, 903, 904, 905};
    // Neighbouring rows of a group expect different values, such as 3, 4, 5, 0, 2, 1 for the part
    // names, so a command that does nothing cannot pass on the value left by the row before.
    const Row rows[] = {
        // Part names: the ids map to values out of order.
        {63585, partNames, 3, names},
        {63583, partNames, 4, names},
        {63584, partNames, 5, names},
        {63580, partNames, 0, names},
        {63582, partNames, 2, names},
        {63581, partNames, 1, names},
        {63544, lyrics, 1, {63543, 63544}},
        {63543, lyrics, 0, {63543, 63544}},
        {32770, playAsWritten, 1, {32770}},
        {32918,
         [&] { return int(program.GetPrefBool(CScoreCursor::kPrefShowActiveStaff)); },
         !activeStaff,
         {}},
        {32960, [&] { return int(doc.GetPrefBool(vl::viewcmd::kSettingErrorMeasures)); }, !errors, {}},
        {905, pageMode, 1, modes},
        {903, pageMode, 2, modes},
        {902, pageMode, 3, modes},
        {904, pageMode, 0, modes},
    };
    for (const Row& row : rows) {
        command(row.id);
        EXPECT_EQ(row.value(), row.expected) << row.id;
        const State own = state(row.id);
        EXPECT_TRUE(own.enabled) << row.id;
        // A toggle's check follows its value.
        EXPECT_EQ(own.check, row.group.empty() ? row.expected : 1) << row.id;
        // Items of a group exclude one another: after 63585 the other five part name items must
        // all read 0.
        for (UINT other : row.group) {
            if (other != row.id) {
                EXPECT_EQ(state(other).check, 0) << row.id << " leaves " << other << " checked";
            }
        }
    }
    // "Play as written" and the toggles go back at the second press.
    command(32770);
    // The value has gone from 2 to 1 in the table and goes to 0 here, so a value outside the
    // command's two counts as "not yet on" at the first press.
    EXPECT_EQ(playAsWritten(), 0);
    EXPECT_EQ(state(32770).check, 0);
    command(32918);
    EXPECT_EQ(program.GetPrefBool(CScoreCursor::kPrefShowActiveStaff), activeStaff);
    command(32960);
    EXPECT_EQ(doc.GetPrefBool(vl::viewcmd::kSettingErrorMeasures), errors);
}

// Walks the cursor through a score of two parts. GetPageIndex counts pages over the whole score,
// GetPageNumber within the part.
TEST_F(ScoreViewCommands, NextPageStopsAtTheLastPageAndCrossesIntoTheNextPart)
{
    open(true);
    CScore* score = document->GetScore();
    CScoreCursor* cursor = view->GetCursor();
    ASSERT_NE(cursor, nullptr);
    const int firstPartPages = score->GetPart(0)->GetPageCount();
    // With a single page in the first part there would be no step inside a part to test before the
    // crossing.
    ASSERT_GE(firstPartPages, 2);
    ASSERT_GT(score->GetPageCount(), firstPartPages);
    EXPECT_FALSE(state(vl::viewcmd::kPreviousPage).enabled);
    EXPECT_TRUE(state(vl::viewcmd::kNextPage).enabled);
    // Takes one press fewer than the part has pages: with three pages, two presses lead from index
    // 0 to index 2, the part's last.
    for (int page = 1; page < firstPartPages; ++page)
        command(vl::viewcmd::kNextPage);
    ASSERT_EQ(cursor->GetPageIndex(), firstPartPages - 1);
    ASSERT_EQ(cursor->GetPart(), score->GetPart(0));
    // From the part's last page into the next part's first one, which comes into view.
    command(vl::viewcmd::kNextPage);
    // The index runs on across the parts while the number starts again: after a first part of
    // three pages the cursor is at index 3, number 0.
    EXPECT_EQ(cursor->GetPageIndex(), firstPartPages);
    EXPECT_EQ(cursor->GetPart(), score->GetPart(1));
    EXPECT_EQ(cursor->GetPageNumber(), 0);
    const CRect page = cursor->GetCurrentPageRect();
    // The view scrolls to the top of the page, but no further than its scroll limit. Near the end
    // of the score the limit may be the smaller of the two.
    EXPECT_EQ(view->GetScrollPosition().y, std::min<int>(page.top, view->GetScrollLimitPixels(SB_VERT)));
    EXPECT_TRUE(state(vl::viewcmd::kPreviousPage).enabled);
    // On the score's last page there is no next part to cross into, so the command has to be
    // disabled there.
    while (cursor->GetPageIndex() < score->GetPageCount() - 1)
        command(vl::viewcmd::kNextPage);
    EXPECT_FALSE(state(vl::viewcmd::kNextPage).enabled);
    command(vl::viewcmd::kPreviousPage);
    EXPECT_EQ(cursor->GetPageIndex(), score->GetPageCount() - 2);
    EXPECT_TRUE(state(vl::viewcmd::kNextPage).enabled);
}

// The colour mode is read through a static function, so it is not tied to this view. Each case
// therefore sets its starting mode with a command of its own.
TEST_F(ScoreViewCommands, VoiceVisibilitySwitchesBetweenBlackAndColourByVoice)
{
    open();
    const struct
    {
        // The mode's menu id is kBlackVoices plus the mode. From black, 0, the switch goes to 1;
        // from 1 and from colouring by part it goes back to 0.
        UINT before;
        int after;
    } cases[] = {
        {vl::viewcmd::kBlackVoices, 1}, {vl::viewcmd::kBlackVoices + 1, 0}, {vl::viewcmd::kColourByPart, 0}};
    for (const auto& c : cases) {
        command(c.before);
        command(vl::viewcmd::kVoiceVisibility);
        EXPECT_EQ(CVelmora4View::GetVoiceColourMode(), c.after) << c.before;
        EXPECT_EQ(state(vl::viewcmd::kBlackVoices + static_cast<UINT>(c.after)).check, 1) << c.before;
    }
}

namespace {

// Message boxes answered with OK, their texts kept.
struct MessageBoxes
{
    MessageBoxes()
    {
        // The hook keeps a pointer to this object. That is why the type cannot be copied and why
        // the destructor has to take the hook away again.
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& request) {
            texts.push_back(request.text);
            return IDOK;
        });
    }
    ~MessageBoxes() { vl::setMessageBoxHook({}); }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;
    std::vector<CString> texts;
};

// Quarter notes in two bars of one staff; with farNote a second head on the first stem far above the
// staff, where a transposition cannot follow it.
std::string writeTransposable(const QTemporaryDir& dir, bool farNote)
{
    EngravedScore s(1, 2);
    // The clef, the time signature and the notes are all made between begin() and end(), and so is
    // the far note, which uses the transaction that is open in between.
    s.begin();
    s.clef(0, 0, CClefChunk::kTreble);
    s.time(0, 4, 4);
    CNoteChunk* first = nullptr;
    for (int bar = 0; bar < 2; ++bar)
        for (int i = 0; i < 4; ++i) {
            // Each bar gets the pitches 60, 62, 64 and 66 at 0, 0.25, 0.5 and 0.75 of its length.
            CNoteChunk* note = s.note(0, bar, 60 + 2 * i, i * 0.25, vl::test::kQuarterMask);
            // Keeps the very first note, whose stem may take the far note below; later notes leave
            // it unchanged.
            first = first ? first : note;
        }
    if (farNote && first)
        CNoteChunk::CreateInStem(&s.transaction(), first->GetStem(), 0x88030);
    s.end();
    return vl::test::writeLaidOut(s, dir, "transpose.zar");
}

} // namespace

// Runs the same command on two scores, one that can be transposed and one that cannot, and
// compares the written bytes of the score before and after. Byte equality also catches changes
// that no single getter would show.
TEST_F(ScoreViewCommands, TranspositionIsOneUndoStepAndAFailedOneLeavesNothing)
{
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing" : "succeeding");
        vl::test::openInWindow(writeTransposable(dir, failing), document, window);
        ASSERT_TRUE(window && window->view);
        view = window->view;
        window->paint();
        const std::string saved = vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString());
        const int steps = document->GetUndoList().GetUndoCount();
        MessageBoxes boxes;
        // The steps are set up before the command, because the command does not return until the
        // sheet is closed. The click is posted, so the step has ended before OK is handled.
        vl::test::runSteps({{vl::test::whenShown<CTransposeSheet>(), [] {
                                 CTransposeSheet* sheet = vl::test::shown<CTransposeSheet>();
                                 sheet->GetTypePage().SetMode(CTransposeContext::kPitchMode);
                                 sheet->GetTypePage().SetSemitones(12);
                                 vl::test::postClick(*sheet, IDOK);
                             }}});
        command(vl::viewcmd::kTranspose);
        const std::string after = vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString());
        if (failing) {
            // A failure has to take back whatever was already moved: the bytes are the same as
            // before, no undo step is added, and the user gets exactly one message.
            EXPECT_EQ(after, saved);
            EXPECT_EQ(document->GetUndoList().GetUndoCount(), steps);
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(boxes.texts[0],
                      CString("Transposition failed. Try to unify signatures first and then try again."));
        } else {
            EXPECT_NE(after, saved);
            EXPECT_TRUE(boxes.texts.empty());
            // Asserted rather than expected, since the undo below would otherwise take back some
            // other step.
            ASSERT_EQ(document->GetUndoList().GetUndoCount(), steps + 1);
            command(vl::viewcmd::kUndo);
            EXPECT_EQ(vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()), saved);
        }
        // The next pass opens another score into the same two members, so this one is closed
        // first, the window before its document.
        window.reset();
        document.reset();
    }
}

// Uses a shell script as the outside program. It records its arguments, which shows whether a path
// with spaces and quotes arrives whole.
TEST_F(ScoreViewCommands, MusicXmlReachesTheOutsideProgramAsOneArgument)
{
    open();
    // Without a program the command is disabled and does nothing.
    EXPECT_FALSE(state(vl::viewcmd::kSaveAndOpenMusicXml).enabled);
    // A stub program that writes each of its arguments on a line of its own.
    const std::string stub = dir.path().toStdString() + "/stub program";
    const std::string record = dir.path().toStdString() + "/arguments.txt";
    {
        QFile script(QString::fromStdString(stub));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // "$@" in quotes keeps the arguments as they were passed. A path split at its spaces would
        // give several lines in the record instead of one.
        script.write(
            ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record + "'; done\n").c_str());
        // The script has to be executable by its owner to be started as a program.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // As typed on the preferences' MusicXML page.
    static_cast<CPropertyItem_string*>(settings.owner.GetPreferences()->Find(vl::viewcmd::kSettingMusicXmlProgram))
        ->SetValue(CString(("\"" + stub + "\" \"%1\"").c_str()));
    EXPECT_TRUE(state(vl::viewcmd::kSaveAndOpenMusicXml).enabled);
    // Spaces and quotes in the chosen path (a file dialog reads quotes in a typed name as a list of names,
    // so they sit in the folder's name).
    const std::string folder = dir.path().toStdString() + "/a \"quoted\" folder";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string target = folder + "/my score.xml";
    QString proposed;
    // Answers the file dialog: it first notes the name the command proposed, then selects the
    // target, and its true result accepts the dialog.
    vl::setCommonDialogHook([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        proposed = files.selectedFiles().value(0);
        files.selectFile(QString::fromStdString(target));
        return true;
    });
    command(vl::viewcmd::kSaveAndOpenMusicXml);
    // The hook refers to local variables of this test, so it must not outlive them.
    vl::setCommonDialogHook(nullptr);
    // The document has no title and the score none either.
    EXPECT_EQ(QFileInfo(proposed).completeBaseName(), QString("Unnamed"));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(target)));
    // The program runs on its own; the test waits for what it wrote (or gives up after a minute).
    QDeadlineTimer patience(60000);
    // QFileInfo gives size 0 for a file that does not exist, so one condition covers both "not yet
    // created" and "still empty". A new QFileInfo is made each time round, which avoids a cached
    // size.
    while (QFileInfo(QString::fromStdString(record)).size() == 0 && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // One line holding the exact path, quotes and spaces included, means that the program was
    // given a single argument.
    EXPECT_EQ(vl::test::readFile(record), target + "\n");
}

// Calls the view's static function directly, without a dialog, to make a document from the second
// part.
TEST_F(ScoreViewCommands, ApplyToNewMakesASecondDocumentAndLeavesTheSourceAlone)
{
    open(true);
    const std::string saved = vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString());
    CMultiDocTemplate scores(129, RUNTIME_CLASS(CVelmora4Doc), RUNTIME_CLASS(CFrameWnd),
                             RUNTIME_CLASS(CVelmora4View));
    CPart* source = document->GetScore()->GetPart(1);
    CVelmora4Doc* copy = CVelmora4View::CreateDocumentForPart(&scores, *document, source);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, document.get());
    ASSERT_EQ(copy->GetScore()->GetPartCount(), 1);
    EXPECT_EQ(copy->GetScore()->GetPart(0)->GetSystemManager().GetSystemCount(),
              source->GetSystemManager().GetSystemCount());
    // The copy is an untitled document, counted by the template that made it.
    EXPECT_EQ(scores.m_nUntitledCount, 1u);
    // The copy has a window of its own, showing it.
    POSITION position = copy->GetFirstViewPosition();
    EXPECT_NE(dynamic_cast<CVelmora4View*>(copy->GetNextView(position)), nullptr);
    EXPECT_EQ(vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()), saved);
    EXPECT_EQ(document->GetScore()->GetPartCount(), 2);
    // The test holds the copy by a plain pointer. Closing it, as in MFC, takes its window down and
    // deletes it, and this happens while the template still exists.
    copy->OnCloseDocument();
}

// Takes the way through the dialog and the application's own template list, unlike the test above,
// which passes the template in.
TEST_F(ScoreViewCommands, SystemManagersApplyToNewGivesTheCopyThisScoresPageView)
{
    open(true);
    // The page view is chosen before the bytes are saved, so that it is part of the state the
    // source must keep.
    command(vl::viewcmd::kHorizontalPages);
    ASSERT_EQ(document->GetScore()->GetPageViewMode(), CScore::kHorizontal);
    const std::string saved = vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString());
    {
        // The application's score template makes the new document.
        CVelmora4App app;
        // Puts the fixture's settings back in force after the application's constructor, so the
        // preference set below is the one the command reads.
        IPropertiesOwner::SetProgramSettings(&settings.owner);
        // Made with new because the application's list takes over templates added to it, as in
        // MFC.
        auto* scores = new CMultiDocTemplate(129, RUNTIME_CLASS(CVelmora4Doc), RUNTIME_CLASS(CFrameWnd),
                                             RUNTIME_CLASS(CVelmora4View));
        app.AddDocTemplate(scores);
        settings.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, false);
        MessageBoxes boxes;
        bool offered = false;
        vl::test::runSteps({{vl::test::whenShown<CEMFSystemDlg>(), [&offered] {
                                 CEMFSystemDlg& d = *vl::test::shown<CEMFSystemDlg>();
                                 // Something to apply: the measures' visibility.
                                 d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VISIBILITY, BM_CLICK);
                                 // Read after the click above, which gives the dialog something to
                                 // apply. The result is kept for the assertion after the command.
                                 offered = d.GetDlgItem(CEMFSystemDlg::IDC_APPLY_TO_NEW)->IsWindowEnabled();
                                 // The dialog is modal and has to be closed either way. If the
                                 // button is disabled, Cancel ends it and the test fails at the
                                 // assertion instead of waiting.
                                 vl::test::postClick(
                                     d,
                                     offered ? static_cast<int>(CEMFSystemDlg::IDC_APPLY_TO_NEW) : IDCANCEL);
                             }}});
        command(vl::viewcmd::kSystemManager);
        ASSERT_TRUE(offered);
        POSITION position = scores->GetFirstDocPosition();
        auto* copy = position ? dynamic_cast<CVelmora4Doc*>(scores->GetNextDoc(position)) : nullptr;
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->GetScore(), nullptr);
        EXPECT_EQ(copy->GetScore()->GetPartCount(), 1);
        EXPECT_EQ(copy->GetScore()->GetPageViewMode(), CScore::kHorizontal);
        EXPECT_EQ(vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()), saved);
        // The copy is closed inside the block, while the application and its template are still
        // there.
        copy->OnCloseDocument();
    }
    // The application set itself as the program settings for its lifetime.
    IPropertiesOwner::SetProgramSettings(&settings.owner);
}

TEST_F(ScoreViewCommands, GoToOpensTheTargetInANewViewWhenAsked)
{
    open(true);
    CMultiDocTemplate scores(129, RUNTIME_CLASS(CVelmora4Doc), RUNTIME_CLASS(CFrameWnd),
                             RUNTIME_CLASS(CVelmora4View));
    // The new view's window is made from the document's template, so the test lends it one for
    // this command.
    document->m_pDocTemplate = &scores;
    const int pages = document->GetScore()->GetPageCount();
    // At least three pages make sure that the last page, index 2 or higher, is not the page this
    // view is sent to first, index 1.
    ASSERT_GE(pages, 3);
    // The dialog's kind of target is shared between its instances, so setting it here makes the
    // number typed below a page number.
    CGotoDlg::SetSharedKind(CGotoDlg::kPage);
    constexpr int IDC_NUMBER = 1006, IDC_NEW_VIEW = 1008;
    // Prepares the answers and then runs the command. The inner function captures by value, so it
    // carries its own copies of page and newView.
    const auto goTo = [&](int page, bool newView) {
        vl::test::runSteps({{vl::test::whenShown<CGotoDlg>(), [=] {
                                 CGotoDlg& d = *vl::test::shown<CGotoDlg>();
                                 d.CheckDlgButton(IDC_NEW_VIEW, newView ? BST_CHECKED : BST_UNCHECKED);
                                 d.SetDlgItemText(IDC_NUMBER, std::to_string(page).c_str());
                                 vl::test::postClick(d, IDOK);
                             }}});
        command(vl::viewcmd::kGoTo);
    };
    const auto views = [&] {
        std::vector<CVelmora4View*> found;
        for (POSITION p = document->GetFirstViewPosition(); p;)
            found.push_back(dynamic_cast<CVelmora4View*>(document->GetNextView(p)));
        return found;
    };
    // In this view: the cursor moves, no window is made.
    goTo(2, false);
    // Page numbers in the dialog start at 1 and the cursor's index at 0, so page 2 is index 1.
    EXPECT_EQ(view->GetCursor()->GetPageIndex(), 1);
    ASSERT_EQ(views().size(), 1u);
    // In a new one: that view's cursor goes to the page, this one stays.
    goTo(pages, true);
    const std::vector<CVelmora4View*> shown = views();
    ASSERT_EQ(shown.size(), 2u);
    // The order in which the document lists its views is not assumed: the other view is whichever
    // is not the fixture's.
    CVelmora4View* other = shown[0] == view ? shown[1] : shown[0];
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->GetCursor(), nullptr);
    EXPECT_EQ(other->GetCursor()->GetPageIndex(), pages - 1);
    EXPECT_EQ(view->GetCursor()->GetPageIndex(), 1);
    EXPECT_NE(other->GetParentFrame(), view->GetParentFrame());
    // The second window is destroyed by the test, as the fixture looks after its own window alone.
    // Pending events are then handled while the template is still in place.
    other->GetParentFrame()->DestroyWindow();
    QCoreApplication::processEvents();
    // The template is a local variable and goes before the document does, so the document must not
    // keep pointing to it.
    document->m_pDocTemplate = nullptr;
}

TEST_F(ScoreViewCommands, DocumentPreferencesRenumberTheBarsFromTheChosenFirstNumber)
{
    open();
    const CSystemManager& grid = document->GetScore()->GetPart(0)->GetSystemManager();
    // If the first bar already had number 10, the checks at the end would prove nothing.
    ASSERT_NE(grid.GetSystem(0)->GetBarNumber(), 10);
    CString title;
    vl::test::runSteps({{vl::test::whenShown<CDialogPropertiesManager>(), [&title] {
                             CDialogPropertiesManager& d = *vl::test::shown<CDialogPropertiesManager>();
                             // The title can be read just while the dialog is open, so the step
                             // copies it out for the check after the command.
                             d.GetWindowText(title);
                             // The setting's id is also the id of its edit field, so the same
                             // constant serves for the dialog here and for the stored preference
                             // below.
                             d.SetDlgItemText(CSystemManager::kFirstBarNumberSetting, "10");
                             vl::test::postClick(d, IDOK);
                         }}});
    command(vl::viewcmd::kDocumentPreferences);
    EXPECT_EQ(title, CString("Document Preferences"));
    EXPECT_EQ(document->GetPrefInt(CSystemManager::kFirstBarNumberSetting), 10);
    EXPECT_EQ(grid.GetSystem(0)->GetBarNumber(), 10);
    // The numbering carries on from the chosen start: the first bar is 10, the second 11.
    EXPECT_EQ(grid.GetSystem(1)->GetBarNumber(), 11);
}

// Puts two tempo marks into one bar and applies four strengths of the command, undoing each so
// that the next starts again from 60 and 120.
TEST_F(ScoreViewCommands, NormalizeTempoMovesTheMarksTowardTheirMiddleInOneStep)
{
    open();
    CMeasure* bar = document->GetScore()->GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(0);
    CUndoTransaction& transaction = document->GetTransaction();
    const auto mark = [&](std::uint32_t position, std::int32_t tempo) {
        CTempoMarkChunk* made =
            CTempoMarkChunk::Create(&transaction, bar, position, transaction.NewObjectId());
        made->ChangeData(&transaction, 4, 0, tempo);
        return made;
    };
    transaction.Begin(0);
    CTempoMarkChunk* slow = mark(1000, 60);
    CTempoMarkChunk* fast = mark(9000, 120);
    transaction.End();
    // Taken after the marks were added, so their own undo step belongs to the starting state and
    // is not counted below.
    const std::string saved = vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString());
    const int steps = document->GetUndoList().GetUndoCount();
    // Toward the middle, 90: 60 + trunc(30 f + 0.5) and 120 + trunc(-30 f + 0.5).
    const struct
    {
        UINT id;
        // The rows fit f = 0.2, 0.4, 0.6 and 0.8. For 0.2 the slow mark gets 60 + trunc(6.5) = 66
        // and the fast one 120 + trunc(-5.5) = 115. Truncation is toward zero, so the fast mark
        // moves one less than the slow one.
        int slow, fast;
    } cases[] = {{33144, 66, 115}, {33145, 72, 109}, {33146, 78, 103}, {33147, 84, 97}};
    for (const auto& c : cases) {
        command(c.id);
        EXPECT_EQ(slow->GetData().tempo, c.slow) << c.id;
        EXPECT_EQ(fast->GetData().tempo, c.fast) << c.id;
        // Two marks change, yet a single step is added, so one undo restores both.
        ASSERT_EQ(document->GetUndoList().GetUndoCount(), steps + 1) << c.id;
        EXPECT_EQ(document->GetUndoList().GetStepNames(CUndoList::kUndoCommand).front(),
                  CString("Edit tempo"));
        command(vl::viewcmd::kUndo);
        EXPECT_EQ(vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()), saved) << c.id;
    }
}

// Follows one chord symbol from C13 to the library's G, checking on which thread the question was
// asked and that undo brings the old symbol back.
TEST_F(ScoreViewCommands, TranspositionRunsOffTheMainThreadAndAsksForAChordTheLibraryLacks)
{
    // A private library with a G major chord only.
    vl::test::PrivateChordLibrary chords;
    ASSERT_TRUE(chords.IsWritten());

    vl::test::openInWindow(writeTransposable(dir, false), document, window);
    ASSERT_TRUE(window && window->view);
    view = window->view;
    window->paint();
    // A C13 chord symbol over the first bar: the library has no G13 for it to become.
    CMeasure* bar = document->GetScore()->GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(0);
    CUndoTransaction& transaction = document->GetTransaction();
    transaction.Begin(0);
    CGuitarChordChunk* chord = CGuitarChordChunk::CreateInMeasure(&transaction, bar, 1000);
    transaction.End();
    ASSERT_NE(chord, nullptr);
    CGuitarChunkData c = chord->GetChord();
    // Root 1 is C here, and the transposition takes it to 5, which is G. The chord's data is set
    // before the bytes and the step count are taken, so it is part of the starting state.
    c.root = 1;
    std::strcpy(c.extension.data(), "13");
    chord->SetChord(c);
    const std::string saved = vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString());
    const int steps = document->GetUndoList().GetUndoCount();

    // The editor is stood in for: it answers the library's G.
    chords.StandInForTheEditor();
    vl::test::runSteps({{vl::test::whenShown<CTransposeSheet>(), [] {
                             CTransposeSheet* sheet = vl::test::shown<CTransposeSheet>();
                             CTransposeTypePage& type = sheet->GetTypePage();
                             type.SetMode(CTransposeContext::kKeyMode);
                             type.SetKey(1);
                             // The options are read, changed and set back, so those not named here
                             // keep their values. Chord symbols must be included in the
                             // transposition, and asking must be on, for the question to come up.
                             CTransposeTypePage::Options options = type.GetOptions();
                             options.transposeSymbols = true;
                             options.askForChord = true;
                             type.SetOptions(options);
                             vl::test::postClick(*sheet, IDOK);
                         }}});
    command(vl::viewcmd::kTranspose);

    // The job ran on the progress dialog's worker, which asked about the transposed chord.
    EXPECT_NE(chords.askedFrom, std::thread::id());
    EXPECT_NE(chords.askedFrom, std::this_thread::get_id());
    EXPECT_EQ(chords.askedRoot, 5) << "G13 is the chord asked about";
    EXPECT_EQ(chord->GetChord().root, 5);
    // The answer replaces the whole chord, not just its root: the 13 is gone because the G chosen
    // from the library has no extension.
    EXPECT_STREQ(chord->GetChord().extension.data(), "") << "the chosen library chord";
    // The work done on the worker and the chosen chord still end up in one undo step.
    ASSERT_EQ(document->GetUndoList().GetUndoCount(), steps + 1);
    command(vl::viewcmd::kUndo);
    EXPECT_EQ(vl::test::scoreBytes(*document->GetScore(), dir.path().toStdString()), saved);
}
