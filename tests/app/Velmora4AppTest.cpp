/*
 * Runs the application object inside the test process and checks how paths, command lines, action
 * flags and window messages turn into documents, message boxes and frame layouts. A test starts
 * the program through the fixture, drives it by direct calls or messages, then looks at the
 * templates' documents, the texts gathered in boxes and the commands noted in log. Answers to
 * dialogs and questions must be in place before the call that raises them. Posted work arrives
 * only when the event loop turns, hence the pumping and spinning before many checks. Calling
 * TearDown and SetUp by hand stands for a second run, which still finds the files and settings of
 * the first.
 */
#include "tests/app/AppFixture.h"
#include "tests/images/ImageTestSupport.h"

#include "app/ChildFrame.h"
#include "host/Paths.h"
#include "images/ImageFiles.h"
#include "images/ui/ImageDoc.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/docview/CommandLineText.h"
#include "platform/msg/Atom.h"
#include "platform/print/Printers.h"
#include "playback/VirtualDrumKit.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "tests/support/TempDir.h"

#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace vl::test {

// MFC searches a derived class's map before its base's, so these three commands end in the
// recording handlers instead of those of CVelmora4App. The tests read the result as words in log:
// "recognize ", "acquire " and "task ".
BEGIN_MESSAGE_MAP(RecordingApp, CVelmora4App)
ON_COMMAND(ID_APP_RECOGNIZE, OnRecognize)
ON_COMMAND(ID_APP_ACQUIRE, OnAcquire)
ON_COMMAND(ID_APP_SHOW_TASK_WINDOW, OnTaskWindow)
END_MESSAGE_MAP()

namespace {

using App = AppFixture;

// The text after the last dot of the file name decides, in either case, and whatever is unknown or
// missing falls to the score template. So "/m/a.mid.bak" is a score because only ".bak" counts,
// and "/m.mid/noext" is one because a dot in a folder name does not count.
TEST_F(App, ExtensionsChooseTheTemplate)
{
    ASSERT_TRUE(start());
    struct Case
    {
        const char* path;
        int mask;
    } cases[] = {
        {"/m/a.zar", TEMPLATE_SCORE}, {"/m/a.ZAR", TEMPLATE_SCORE},     {"/m/a.mid", TEMPLATE_MIDI},
        {"/m/a.midi", TEMPLATE_MIDI}, {"/m/a.RMI", TEMPLATE_MIDI},      {"/m/a.PDF", TEMPLATE_IMAGE},
        {"/m/a.tif", TEMPLATE_IMAGE}, {"/m/a.tiff", TEMPLATE_IMAGE},    {"/m/a.bmp", TEMPLATE_IMAGE},
        {"/m/a.xml", TEMPLATE_SCORE}, {"/m/a.nif", TEMPLATE_SCORE},     {"/m/a.xyz", TEMPLATE_SCORE},
        {"/m/noext", TEMPLATE_SCORE}, {"/m.mid/noext", TEMPLATE_SCORE}, {"/m/a.mid.bak", TEMPLATE_SCORE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app->FindTemplateForPath(c.path), app->GetTemplateByMask(c.mask)) << c.path;
}

TEST_F(App, OnlyExactDashRAndDashSStartRecognitionOrAcquisition)
{
    ASSERT_TRUE(start({"-r"}));
    // The command is not carried out within start() for certain, so the loop is turned until the
    // log has an entry. The further turn after it gives a task window command the chance to show
    // up before the whole log is compared.
    ASSERT_TRUE(spinUntil([&] { return !app->log.empty(); }));
    QCoreApplication::processEvents();
    // The task window stays away after a recognition start.
    EXPECT_EQ(app->log, "recognize ");
    app->log.clear();
    // The pseudo paths work wherever paths are opened; other spellings are paths. Acquire needs the
    // scanner library's flag (which the fixture clears after start-up).
    app->SetActionFlag(ACTION_TWAIN_PRESENT);
    // All three calls return null, so the return value cannot tell a pseudo path from a path that
    // failed. The log can: "acquire " alone means that "-s" was acted on and that neither "-R" nor
    // "-r " started a recognition.
    EXPECT_EQ(app->OpenDocumentFile("-s"), nullptr);
    EXPECT_EQ(app->OpenDocumentFile("-R"), nullptr);
    EXPECT_EQ(app->OpenDocumentFile("-r "), nullptr);
    ASSERT_TRUE(spinUntil([&] { return !app->log.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(app->log, "acquire ");
}

TEST_F(App, OtherCommandLinesAreTheStandardOnes)
{
    // "-r " is a flag of the standard command line: a new document, whose dialog is cancelled here.
    DialogAnswer cancel("Cancel");
    ASSERT_TRUE(start({"-r "}));
    EXPECT_TRUE(cancel.clicked());
    QCoreApplication::processEvents();
    // A plain start also notes the task window, so the log is searched for the one word rather
    // than compared as a whole.
    EXPECT_EQ(app->log.find("recognize"), std::string::npos);
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE | TEMPLATE_MIDI | TEMPLATE_IMAGE), 0);
}

// The counter lives in the settings and not in the application object: the first start leaves 1,
// and the second, made with a fresh object, finds that and leaves 2.
TEST_F(App, StartCounterPersistsAndShowsTheTaskWindow)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(spinUntil([&] { return !app->log.empty(); }));
    EXPECT_EQ(app->log, "task ");
    EXPECT_EQ(app->GetSettingInt(SETTING_START_COUNT), 1);
    TearDown();
    SetUp();
    ASSERT_TRUE(start());
    EXPECT_EQ(app->GetSettingInt(SETTING_START_COUNT), 2);
}

TEST_F(App, TheMainWindowShowsTheProgramsIcon)
{
    const QImage picture(QString::fromStdString(vl::test::programDir() + "/resources/icons/128.png"));
    ASSERT_FALSE(picture.isNull());
    ASSERT_TRUE(start());
    ASSERT_NE(frame(), nullptr);
    QWidget* window = frame()->widget();
    // Qt sets this attribute when a widget is given an icon of its own. Without the check, an icon
    // merely inherited from the application would pass the comparison below as well.
    EXPECT_TRUE(window->testAttribute(Qt::WA_SetWindowIcon));
    // QImage counts images of different pixel formats as unequal, so both sides are brought to
    // ARGB32 first.
    EXPECT_EQ(window->windowIcon().pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32),
              picture.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(App, EveryThousandthStartIsCelebrated)
{
    ASSERT_TRUE(start());
    // The stored 998 becomes 999 at the next start, which shows no box, and 1000 at the one after,
    // which shows the message. Both sides of the boundary are covered this way.
    app->SetSettingInt(SETTING_START_COUNT, 998);
    TearDown();
    SetUp();
    ASSERT_TRUE(start());
    EXPECT_TRUE(boxes.empty());
    TearDown();
    SetUp();
    ASSERT_TRUE(start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "1000!\nCongratulations!");
}

TEST_F(App, TimerMessagesNeitherIdleNorReachTheDrumKitUnlessKeys)
{
    ASSERT_TRUE(start());
    auto message = [](UINT id, WPARAM w = 0) {
        MSG m{};
        m.message = id;
        m.wParam = w;
        return m;
    };
    // A message for which IsIdleMessage answers false does not set off another round of idle work.
    // Messages that arrive steadily would otherwise keep the idle handlers running; an ordinary
    // WM_COMMAND, checked below, does count.
    for (UINT id : {UINT(WM_TIMER), 0x506u, 0x507u, 0x508u, 0x509u, 0x50Bu}) {
        MSG m = message(id);
        EXPECT_FALSE(app->IsIdleMessage(&m)) << std::hex << id;
    }
    MSG command = message(WM_COMMAND);
    EXPECT_TRUE(app->IsIdleMessage(&command));
    MSG key = message(WM_KEYDOWN, 'A');
    MSG space = message(WM_KEYDOWN, VK_SPACE);
    // The same key message gives three results in turn: not taken before Start, taken while the
    // kit runs, and not taken again after Stop. While it runs the release of 'A' is taken too, but
    // the space bar and WM_CHAR still go their normal way.
    EXPECT_FALSE(app->RouteAppMessage(key));
    GetVirtualDrumKit()->Start(CVirtualDrumKit::kInjectAsInput);
    EXPECT_TRUE(app->RouteAppMessage(key));
    EXPECT_TRUE(app->RouteAppMessage(message(WM_KEYUP, 'A')));
    EXPECT_FALSE(app->RouteAppMessage(space));
    EXPECT_FALSE(app->RouteAppMessage(message(WM_CHAR, 'A')));
    GetVirtualDrumKit()->Stop();
    EXPECT_FALSE(app->RouteAppMessage(key));
}

TEST_F(App, ResetPutsTheFrameBackEvenWhenMaximised)
{
    ASSERT_TRUE(start());
    // The four edges are put in a tuple so that two placements can be compared in one expectation.
    auto placement = [&] {
        CRect r;
        frame()->GetWindowRect(&r);
        return std::make_tuple(r.left, r.top, r.right, r.bottom);
    };
    frame()->MoveWindow(300, 200, 400, 300);
    frame()->SendMessage(WM_COMMAND, ID_APP_RESET_FRAME);
    QCoreApplication::processEvents();
    // The placement after the first reset is the yardstick for the second one. That one starts
    // from a maximised window and uses the other command, so it must restore the window as well as
    // move it.
    const auto reset = placement();
    // The work area less the strip at its left edge.
    EXPECT_NEAR(std::get<0>(reset), CMainFrame::DefaultPlacement().left, 2);
    frame()->ShowWindow(SW_SHOWMAXIMIZED);
    QCoreApplication::processEvents();
    frame()->SendMessage(WM_COMMAND, ID_APP_RESET_TOOLS);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame()->IsZoomed());
    EXPECT_EQ(placement(), reset);
}

TEST_F(App, CommandLinePathOpensItsDocument)
{
    const std::string midi = writeMidiFile("song.mid");
    ASSERT_TRUE(start({midi}));
    ASSERT_EQ(app->CountOpenDocuments(TEMPLATE_MIDI), 1);
    POSITION pos = midiTemplate()->GetFirstDocPosition();
    auto* doc = dynamic_cast<CVelmora4Doc*>(midiTemplate()->GetNextDoc(pos));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), CString(midi));
    // A MIDI file gives a document with MIDI data and no score, so code that handles such a
    // document has to allow for a null GetScore().
    EXPECT_EQ(doc->GetScore(), nullptr);
    ASSERT_NE(doc->GetMidi(), nullptr);
    EXPECT_TRUE(doc->IsMidiAttached());
    EXPECT_GE(doc->GetMidi()->GetPartCount(), 1);
    // A command line that cannot be opened says why, and the program stays with no document (and without
    // the task window, which would hide the message's answer).
    TearDown();
    SetUp();
    // The start still succeeds although the file is missing: a failed open is reported in a box
    // and does not end the program.
    EXPECT_TRUE(start({dir.file("missing.mid")}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("missing.mid"), std::string::npos) << boxes[0];
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE | TEMPLATE_MIDI | TEMPLATE_IMAGE), 0);
    // One turn of the loop, so that a task window command still waiting in the queue would be in
    // the log before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(app->log.find("task"), std::string::npos);
    // A damaged score named on the command line: its message, and the program goes on.
    TearDown();
    SetUp();
    // Emptied so that the single box counted below can only come from this start.
    boxes.clear();
    const std::string damaged = dir.file("damaged.zar");
    writeFile(damaged, "Dear friend, this is not a score.");
    EXPECT_TRUE(start({damaged}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "This file is not a score file.");
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE | TEMPLATE_MIDI | TEMPLATE_IMAGE), 0);
}

TEST_F(App, StartUpNotesThatScanningIsAvailable)
{
    ASSERT_TRUE(start());
    // The application's own flags have been cleared by now, so the test reads the copy that was
    // taken at start-up.
    EXPECT_TRUE(startFlags & ACTION_TWAIN_PRESENT);
}

TEST_F(App, NewDocumentsFollowTheActionFlags)
{
    ASSERT_TRUE(start());
    // Only the drum document uses this pattern: its four measures of three beats become four
    // systems in 3/4. The plain and the recording MIDI documents keep one system in 4/4.
    app->m_drumPattern.measures = 4;
    app->m_drumPattern.beats = 3;
    struct Case
    {
        DWORD flags;
        bool made;
        bool score;
        int systems;
        int beats;
    } cases[] = {
        {ACTION_NEW_MIDI, true, false, 1, 4},
        {ACTION_NEW_MIDI | ACTION_MIDI_RECORD, true, false, 1, 4},
        {ACTION_MIDI_DRUM_DOCUMENT, true, false, 4, 3},
        {ACTION_RECOGNIZE, false, false, 0, 0},
        {ACTION_SCORE_FROM_MIDI, false, false, 0, 0},
        // The first matching bit wins and only it is taken.
        {ACTION_SCORE_FROM_MIDI | ACTION_NEW_MIDI, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        app->SetActionFlag(c.flags);
        // Recognition asks for its pages first: cancelled here.
        std::unique_ptr<DialogAnswer> cancel;
        if (c.flags == ACTION_RECOGNIZE)
            cancel = std::make_unique<DialogAnswer>("Cancel");
        // The documents are all requested from the score template, even those that hold only MIDI
        // data. The flag set above decides what is made.
        auto* doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
        if (cancel) {
            EXPECT_TRUE(cancel->clicked());
        }
        ASSERT_EQ(doc != nullptr, c.made) << std::hex << c.flags;
        // Here two flags are set and only ACTION_SCORE_FROM_MIDI is used up, which makes no
        // document. The other flag is left over and has to be cleared by hand, or the check for
        // zero below would fail.
        if (c.flags == (ACTION_SCORE_FROM_MIDI | ACTION_NEW_MIDI)) {
            EXPECT_EQ(app->GetActionFlags(), DWORD(ACTION_NEW_MIDI));
            app->ClearActionFlag(ACTION_NEW_MIDI);
        }
        // A flag is used up even when no document comes of it, as with the cancelled recognition.
        // One left standing would change what the next new document turns into.
        EXPECT_EQ(app->GetActionFlags(), 0u) << std::hex << c.flags;
        if (!doc)
            continue;
        EXPECT_EQ(doc->GetScore() != nullptr, c.score);
        ASSERT_EQ(doc->GetMidi()->GetPartCount(), 1);
        CMidiPart* part = doc->GetMidi()->GetPart(0);
        EXPECT_EQ(part->GetTrackCount(), 2);
        ASSERT_EQ(part->GetSystemCount(), c.systems);
        int signature[4] = {};
        // The last system is asked, index 3 for the drum document, which shows that the 3/4
        // reaches the end of the pattern. The first two numbers of the signature are the beats and
        // the note value they are counted in.
        part->GetSystem(c.systems - 1)->GetTimeSignature(signature);
        EXPECT_EQ(signature[0], c.beats) << std::hex << c.flags;
        EXPECT_EQ(signature[1], 4);
        doc->OnCloseDocument();
    }
}

TEST_F(App, NewScoreComesFromTheDialog)
{
    ASSERT_TRUE(start());
    {
        // The inner block ends this answer's life before the OK answer is made, so the two cannot
        // both reply to the next dialog.
        DialogAnswer cancel("Cancel");
        EXPECT_EQ(scoreTemplate()->OpenDocumentFile(nullptr), nullptr);
        EXPECT_TRUE(cancel.clicked());
    }
    DialogAnswer ok("OK");
    auto* doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    EXPECT_TRUE(ok.clicked());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetScore(), nullptr);
    EXPECT_TRUE(doc->IsScoreAttached());
    // The dialog offers the custom one-staff system first.
    ASSERT_EQ(doc->GetScore()->GetPartCount(), 1);
    // A score made from the dialog also has MIDI data attached, unlike a document from a MIDI
    // file, which has no score. Both halves are checked here.
    const CSystemManager& grid = doc->GetScore()->GetPart(0)->GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 1);
    EXPECT_GT(grid.GetSystemCount(), 0);
    EXPECT_TRUE(doc->IsMidiAttached());
    // A new document has no file: a plain Save asks for a name.
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
}

TEST_F(App, AScoreOnTheCommandLineOpensAsItWasSaved)
{
    ASSERT_TRUE(start());
    const std::string path = saveNewScore("sonata.zar");
    ASSERT_FALSE(path.empty());
    TearDown();
    SetUp();
    ASSERT_TRUE(start({path}));
    ASSERT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 1);
    POSITION pos = scoreTemplate()->GetFirstDocPosition();
    auto* doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->GetNextDoc(pos));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetScore(), nullptr);
    EXPECT_TRUE(doc->IsScoreAttached());
    EXPECT_EQ(doc->GetScore()->GetTitle(), CString("Sonata"));
    EXPECT_EQ(doc->GetScore()->GetComposer(), CString("Anonymous"));
    ASSERT_EQ(doc->GetScore()->GetPartCount(), 1);
    // The dialog's first system type, a solo part from its template score: ten lines of four measures.
    EXPECT_EQ(doc->GetScore()->GetPart(0)->GetSystemManager().GetSystemCount(), 40);
    // Opening must not count as a change; otherwise closing an untouched score would ask whether
    // to save it.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(app->GetSettingString(SETTING_LAST_SCORE), CString(path));
    // The model is the file: written again, it gives the same bytes.
    const std::string again = dir.file("again.zar");
    ASSERT_TRUE(doc->OnSaveDocument(again.c_str()));
    EXPECT_EQ(readFile(again), readFile(path));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(App, SavingANewScoreAsksForANameAndReplacesNothingOnCancel)
{
    ASSERT_TRUE(start());
    DialogAnswer ok("OK");
    CDocument* doc = scoreTemplate()->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    const std::string target = dir.file("Chosen");
    int asked = 0;
    // The hook stays in place for both closes and tells them apart by its counter: it returns
    // false at the first call, which acts as Cancel, and true at the second. It refers to local
    // variables, so it has to be removed before the test returns.
    vl::setCommonDialogHook([&](QDialog& d) {
        ++asked;
        static_cast<QFileDialog&>(d).selectFile(QString::fromStdString(target));
        return asked > 1; // the first time the user cancels
    });
    // Two questions follow each other at a close: whether to save, answered with Yes here, and
    // under what name. Cancelling the second must also call off the close, so the document is
    // still counted afterwards.
    answers = {IDYES};
    frameOf(doc)->SendMessage(WM_CLOSE);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 1);
    // The first close has used up its answer, so a new one is supplied before the second.
    answers = {IDYES};
    frameOf(doc)->SendMessage(WM_CLOSE);
    vl::setCommonDialogHook(nullptr);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 0);
    // The name was chosen without an extension; the file is found with ".zar" added.
    EXPECT_FALSE(readFile(target + ".zar").empty());
}

TEST_F(App, RecoveryCopiesAndDrumScoresComeFromTheirFlags)
{
    ASSERT_TRUE(start());
    app->m_recoveryPath = saveNewScore("recover0001.zar").c_str();
    app->SetActionFlag(ACTION_RECOVERY_COPY);
    // The new document gives way to the recovered one, which has no file of its own yet.
    EXPECT_EQ(scoreTemplate()->OpenDocumentFile(nullptr), nullptr);
    // The null result above does not mean failure: the flag is used up and the recovered document
    // is found through the template instead.
    EXPECT_EQ(app->GetActionFlags(), 0u);
    ASSERT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 1);
    POSITION pos = scoreTemplate()->GetFirstDocPosition();
    auto* recovered = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->GetNextDoc(pos));
    ASSERT_NE(recovered, nullptr);
    // An empty path together with the modified flag makes sure that the recovered work is asked
    // about at closing and cannot silently take the recovery file as its own.
    EXPECT_TRUE(recovered->GetPathName().IsEmpty());
    EXPECT_TRUE(recovered->IsModified());
    EXPECT_TRUE(recovered->IsRetrieved());
    EXPECT_EQ(recovered->GetScore()->GetTitle(), CString("Sonata"));

    // Unlike the recovery, this flag gives the new document itself as the result, with one part of
    // one staff.
    app->SetActionFlag(ACTION_DRUM_SCORE);
    auto* drums = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(app->GetActionFlags(), 0u);
    ASSERT_EQ(drums->GetScore()->GetPartCount(), 1);
    EXPECT_EQ(drums->GetScore()->GetPart(0)->GetSystemManager().GetStaffCount(), 1);
}

TEST_F(App, ClosingAModifiedDocumentAsksToSave)
{
    ASSERT_TRUE(start());
    // This flag makes a document without the new score dialog, so the only box in the test is the
    // question about saving.
    app->SetActionFlag(ACTION_NEW_MIDI);
    CDocument* doc = scoreTemplate()->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    CFrameWnd* window = frameOf(doc);
    ASSERT_NE(window, nullptr);
    // Cancel keeps the document open and modified, so the next close asks again and the box count
    // goes to 2. No then closes it without saving.
    answers = {IDCANCEL};
    window->SendMessage(WM_CLOSE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(doc->GetTitle().str()), std::string::npos) << boxes[0];
    ASSERT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 1);
    answers = {IDNO};
    window->SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 0);
}

TEST_F(App, OpeningAnOpenFileActivatesItOrReloadsIt)
{
    ASSERT_TRUE(start());
    const std::string midi = writeMidiFile("song.mid");
    CDocument* first = app->OpenDocumentFile(midi.c_str());
    ASSERT_NE(first, nullptr);
    // Unchanged: the open document, no question.
    EXPECT_EQ(app->OpenDocumentFile(midi.c_str()), first);
    EXPECT_TRUE(boxes.empty());
    first->SetModifiedFlag(TRUE);
    // No leaves the open document and its unsaved state alone and returns the same object. Yes
    // reads the file again, and from then on the test uses only the returned pointer, since the
    // old object need not have survived.
    answers = {IDNO};
    EXPECT_EQ(app->OpenDocumentFile(midi.c_str()), first);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"song.mid\" has been modified since last saving.\nReload ?"),
              std::string::npos);
    EXPECT_TRUE(first->IsModified());
    answers = {IDYES};
    CDocument* reloaded = app->OpenDocumentFile(midi.c_str());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FALSE(reloaded->IsModified());
    // Reloading replaces the document; it must not leave a second one for the same file.
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_MIDI), 1);
}

TEST_F(App, DamagedFilesGiveClearMessages)
{
    ASSERT_TRUE(start());
    const std::string fakeScore = dir.file("letter.zar");
    writeFile(fakeScore, "Dear friend, this is not a score.");
    EXPECT_EQ(app->OpenDocumentFile(fakeScore.c_str()), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "This file is not a score file.");
    // The extension in capitals still leads to the MIDI template, which is why the message is
    // about MIDI and not about a score.
    const std::string fakeMidi = dir.file("noise.MID");
    writeFile(fakeMidi, "RIFF....garbage");
    EXPECT_EQ(app->OpenDocumentFile(fakeMidi.c_str()), nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("MIDI"), std::string::npos) << boxes[1];
    // No extension: refused without a message.
    const std::string bare = dir.file("bare");
    writeFile(bare, "x");
    EXPECT_EQ(app->OpenDocumentFile(bare.c_str()), nullptr);
    // Still the two boxes from before: the file without an extension added none.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE | TEMPLATE_MIDI | TEMPLATE_IMAGE), 0);
}

TEST_F(App, HandedOverPathsLoseTheirQuotes)
{
    ASSERT_TRUE(start());
    const std::string midi = writeMidiFile("quoted song.mid");
    // The path travels as a global atom whose number is the message's parameter. The quotes are
    // part of the text, as they would be for a path with a blank in it.
    const ATOM atom = GlobalAddAtom(("\"" + midi + "\"").c_str());
    frame()->PostMessage(WM_VL_OPEN_FROM_INSTANCE, atom);
    ASSERT_TRUE(spinUntil([&] { return app->CountOpenDocuments(TEMPLATE_MIDI) == 1; }));
    CString text;
    // The receiver must delete the atom once it has read it. Global atoms outlive the message, so
    // they would pile up if it did not.
    EXPECT_FALSE(vl::atomText(atom, text));
    // A lone quote is kept, and opens nothing.
    frame()->PostMessage(WM_VL_OPEN_FROM_INSTANCE, GlobalAddAtom("\""));
    frame()->PostMessage(WM_VL_OPEN_FROM_INSTANCE, GlobalAddAtom("-r"));
    ASSERT_TRUE(spinUntil([&] { return app->log.find("recognize") != std::string::npos; }));
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_MIDI), 1);
}

// A later start's print command is carried out by the running program, which goes on running: "/pt FILE
// PRINTER" from a second start prints a file with a blank in its name on that printer and closes it again;
// "/p FILE" prints on the default printer a file the user has open, which stays open. The switch is never
// taken for a file name.
TEST_F(App, HandedOverPrintCommandsArePrinted)
{
    ASSERT_TRUE(start());
    const std::string score = saveNewScore("printed score.zar");
    // The built-in PDF printer writes into the user's documents folder (else the home folder), here the
    // test's own.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir.path().c_str(), 1);
    // Asked for only after HOME has been changed, because the answer depends on that folder.
    const std::string pdf = vl::defaultPdfOutput("printed score.zar").str();
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    second.setProcessEnvironment(env);
    second.start(QString::fromStdString(programDir() + "/Velmora"),
                 {"/pt", QString::fromStdString(score), vl::kPdfPrinterName});
    EXPECT_TRUE(second.waitForStarted(10000));
    // Spinning keeps this process's event loop going while the second one runs. The first instance
    // has to answer the hand-over from that loop, so a blocking wait here would hold up both.
    EXPECT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_TRUE(spinUntil([&] { return std::filesystem::exists(pdf); }, 10000)) << pdf;
    // The file was opened just for printing, so no document may be left behind.
    EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // "/p" names no printer, so this part runs only where the default one is the PDF printer,
    // whose output can be found as a file.
    if (vl::defaultPrinterName() == CString(vl::kPdfPrinterName)) {
        // The first job's file is removed so that its return proves the second job.
        std::filesystem::remove(pdf);
        ASSERT_NE(app->OpenDocumentFile(score.c_str()), nullptr);
        // joinArguments makes one command line of the switch and a path with a blank in it, in the
        // form the receiver can take apart again.
        frame()->PostMessage(WM_VL_OPEN_FROM_INSTANCE,
                             GlobalAddAtom(vl::joinArguments({"/p", score}).c_str()));
        EXPECT_TRUE(spinUntil([&] { return std::filesystem::exists(pdf); }, 10000)) << pdf;
        EXPECT_EQ(app->CountOpenDocuments(TEMPLATE_SCORE), 1);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
    setenv("HOME", home.c_str(), 1);
    EXPECT_TRUE(app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd());
}

TEST_F(App, WorkersAskTheirQuestionsThroughTheMainFrame)
{
    ASSERT_TRUE(start());
    answers = {IDCANCEL};
    // Written by the worker and read by the main thread, hence atomic. Zero serves as "no answer
    // yet", since the button ids are not zero.
    std::atomic<int> result{0};
    std::thread worker(
        [&] { result = app->MessageBoxOnMainThread("Recognition failed for page 3", "WARNING"); });
    // The question is put on the main thread while the worker waits for the answer. Joining before
    // the loop has turned would leave each thread waiting for the other.
    const bool answered = spinUntil([&] { return result != 0; });
    // The join comes before the assertion on purpose: a failed ASSERT returns from the test, and
    // destroying a thread that is still joinable ends the whole process.
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxes, std::vector<std::string>{"Recognition failed for page 3"});
}

TEST_F(App, SecondStartHandsItsPathToTheFirst)
{
    ASSERT_TRUE(start());
    const std::string midi = writeMidiFile("handed.mid");
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    second.setProcessEnvironment(env);
    second.start(QString::fromStdString(programDir() + "/Velmora"), {QString::fromStdString(midi)});
    ASSERT_TRUE(second.waitForStarted(10000));
    // The first instance answers the hand-over from its event loop while the second waits.
    ASSERT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    // NormalExit says only that the second process did not crash; it says nothing about its exit
    // code.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // The second process may be gone before the first has opened the path, so the document is
    // waited for separately.
    ASSERT_TRUE(spinUntil([&] { return app->CountOpenDocuments(TEMPLATE_MIDI) == 1; }));
    POSITION pos = midiTemplate()->GetFirstDocPosition();
    EXPECT_EQ(midiTemplate()->GetNextDoc(pos)->GetPathName(), CString(midi));
}

TEST_F(App, WindowsOfOneDocumentAreNumbered)
{
    ASSERT_TRUE(start());
    const std::string midi = writeMidiFile("two.mid");
    CDocument* doc = app->OpenDocumentFile(midi.c_str());
    ASSERT_NE(doc, nullptr);
    auto* first = dynamic_cast<CChildFrame*>(frameOf(doc));
    ASSERT_NE(first, nullptr);
    // The overview names the part it shows after the document's name.
    CString title;
    first->GetWindowText(title);
    // With one window the title carries no number. The second window brings in ":1" and ":2",
    // placed between the document's name and the suffix.
    EXPECT_EQ(title, CString("two.mid : Score Part  1"));
    CFrameWnd* second = midiTemplate()->CreateNewFrame(doc, nullptr);
    ASSERT_NE(second, nullptr);
    midiTemplate()->InitialUpdateFrame(second, doc);
    dynamic_cast<CVelmora4Doc*>(doc)->SetFrameTitleSuffix(second, "Track 1");
    // The first window's title is rebuilt by hand here, so that the number it gets from the second
    // window is in the text read next.
    first->OnUpdateFrameTitle(TRUE);
    first->GetWindowText(title);
    EXPECT_EQ(title, CString("two.mid:1 : Score Part  1"));
    second->GetWindowText(title);
    EXPECT_EQ(title, CString("two.mid:2 : Track 1"));
}

TEST_F(App, LayoutFollowsTheActiveViewKind)
{
    ASSERT_TRUE(start());
    CMainFrame* main = frame();
    EXPECT_EQ(main->GetViewKind(), CMainFrame::kNoDocument);
    // The flag picks between two layouts for the same view kind: kScore without it and
    // kScoreFlagged with it.
    main->OnViewKindActivated(CMainFrame::kViewScore, false);
    EXPECT_EQ(main->GetViewKind(), CMainFrame::kScore);
    main->OnViewKindActivated(CMainFrame::kViewScore, true);
    EXPECT_EQ(main->GetViewKind(), CMainFrame::kScoreFlagged);
    main->SetViewKind(CMainFrame::kPrintPreview, false);
    // Print preview keeps its layout against score windows unless forced.
    main->OnViewKindActivated(CMainFrame::kViewScore, false);
    EXPECT_EQ(main->GetViewKind(), CMainFrame::kPrintPreview);
    main->SetViewKind(CMainFrame::kScore, true);
    EXPECT_EQ(main->GetViewKind(), CMainFrame::kScore);
    // Leaving a layout stores it in its own slot, so the preview's slot is filled by the switch to
    // kScore just above. ResetLayouts at the end of the test empties it again.
    EXPECT_TRUE(main->IsLayoutSlotSaved(CMainFrame::kPrintPreview));
    main->OnViewKindActivated(CMainFrame::kViewImage, false);
    EXPECT_EQ(main->GetViewKind(), CMainFrame::kImage);
    // Closing the last document window brings back the layout of no document.
    const std::string midi = writeMidiFile("kind.mid");
    CDocument* doc = app->OpenDocumentFile(midi.c_str());
    ASSERT_NE(doc, nullptr);
    // The frame learns of the new active view through the event loop, so the kind is waited for
    // and not read at once.
    ASSERT_TRUE(spinUntil([&] { return main->GetViewKind() == CMainFrame::kMidi; }));
    // The document window's menu replaces the frame's own while it is active.
    EXPECT_EQ(::GetMenu(main->m_hWnd), frameOf(doc)->m_menuDefault.GetSafeHmenu());
    EXPECT_NE(frameOf(doc)->m_menuDefault.GetSafeHmenu(), nullptr);
    frameOf(doc)->SendMessage(WM_CLOSE);
    ASSERT_TRUE(spinUntil([&] { return main->GetViewKind() == CMainFrame::kNoDocument; }));
    EXPECT_EQ(::GetMenu(main->m_hWnd), main->m_menuDefault.GetSafeHmenu());
    main->ResetLayouts();
    EXPECT_FALSE(main->IsLayoutSlotSaved(CMainFrame::kPrintPreview));
}

TEST_F(App, FileOpenOpensEveryChosenFileInOrderFromTheActiveKindsFolder)
{
    ASSERT_TRUE(start());
    // Deliberately out of alphabetical order: a list sorted on the way would not match at the end.
    const std::vector<std::string> names = {"c.mid", "a.mid", "b.mid"};
    for (const std::string& n : names)
        writeMidiFile(n);
    // Opened first so that a MIDI view is active when the dialog comes up, since the active kind
    // decides the filter and the folder offered.
    CDocument* first = app->OpenDocumentFile(writeMidiFile("first.mid").c_str());
    ASSERT_TRUE(spinUntil([&] { return app->GetActiveAppView() != nullptr; }));
    app->SetSettingString(SETTING_MIDI_FOLDER, dir.path().c_str());
    // A value other than the one expected, so the 2 found afterwards shows that the MIDI filter of
    // the dialog was stored.
    app->SetSettingInt(SETTING_OPEN_FILTER_INDEX, 1);
    QString shownFilter, shownFolder;
    QStringList filters;
    vl::setCommonDialogHook([&](QDialog& d) {
        auto& files = static_cast<QFileDialog&>(d);
        filters = files.nameFilters();
        shownFilter = files.selectedNameFilter();
        shownFolder = files.directory().absolutePath();
        files.selectFile("\"c.mid\" \"a.mid\" \"b.mid\"");
        return true;
    });
    frame()->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    vl::setCommonDialogHook(nullptr);
    EXPECT_EQ(filters.size(), 6);
    // A MIDI window is active: the MIDI filter and the last MIDI folder.
    EXPECT_EQ(shownFilter, QString("MIDI Files (*.rmi *.mid)"));
    EXPECT_EQ(shownFolder, QString::fromStdString(dir.path()));
    EXPECT_EQ(app->GetSettingInt(SETTING_OPEN_FILTER_INDEX), 2);
    std::vector<std::string> opened;
    // The document opened beforehand is passed over, which leaves the chosen files in the order in
    // which they were opened.
    for (POSITION pos = midiTemplate()->GetFirstDocPosition(); pos;)
        if (CDocument* doc = midiTemplate()->GetNextDoc(pos); doc != first)
            opened.push_back(ExtractFileName(doc->GetPathName()).str());
    EXPECT_EQ(opened, names);
}

TEST_F(App, PageImagesOpenInTheImageTemplate)
{
    ASSERT_TRUE(start());
    // The height comes first: 120 rows of 200 pixels. At one bit a pixel a row has 200 / 8 = 25
    // bytes of ink to set, and the width of 200 is checked again after loading.
    vl::test::ImagePtr held = vl::test::blankBilevel(120, 200);
    ASSERT_NE(held, nullptr);
    // A borrowed pointer, needed because SaveImagesAsFile takes an array of pages; held goes on
    // owning the image.
    RasterImage* page = held.get();
    // A black band across the page (ink is a set bit).
    for (int y = 40; y < 60; ++y)
        std::memset(GetImageRow(page, y), 0xFF, 200 / 8);
    const std::string path = dir.file("page.BMP");
    ASSERT_EQ(SaveImagesAsFile(path.c_str(), &page, 1, kFormatBmp), 0);
    auto* doc = dynamic_cast<CImageDoc*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocTemplate(), imageTemplate());
    ASSERT_EQ(doc->GetPageCount(), 1);
    EXPECT_EQ(GetImageWidth(doc->GetPage(0)), 200);
    EXPECT_EQ(frame()->GetViewKind(), CMainFrame::kImage);
}

TEST_F(App, TheMidiOverviewShowsTracksAndMeasures)
{
    ASSERT_TRUE(start());
    CDocument* doc = app->OpenDocumentFile(writeMidiFile("look.mid").c_str());
    ASSERT_NE(doc, nullptr);
    CFrameWnd* window = frameOf(doc);
    window->widget()->resize(600, 200);
    QCoreApplication::processEvents();
    const QImage picture = frame()->widget()->grab().toImage();
    // Saved before the checks, so the picture is there to look at when one of them fails.
    picture.save(QString::fromStdString(programDir() + "/midi-overview.png"));
    // The grid of the note's track is drawn in the view: bar lines and beat lines.
    bool barLine = false, beatLine = false;
    // The whole main window is searched for one pixel of each exact colour. This shows that both
    // kinds of line are drawn, not where they are, and a change to either colour in the view has
    // to be made here too.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            barLine = barLine || picture.pixelColor(x, y) == QColor(160, 0, 0);
            beatLine = beatLine || picture.pixelColor(x, y) == QColor(128, 128, 224);
        }
    EXPECT_TRUE(barLine);
    EXPECT_TRUE(beatLine);
}

} // namespace
} // namespace vl::test
