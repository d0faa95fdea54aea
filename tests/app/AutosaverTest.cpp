/*
 * Exercises autosave and crash recovery on real files. The autosave tests set a rule and an
 * interval, change a document through undo transactions, and look for a copy at the path its
 * autosaver reports. The recovery tests put files into the autosave folder, run
 * ScanForRecoveryFiles, and compare the message boxes, the opened documents and the remaining
 * files. Preferences, the clock and the log sink outlive a single document, so tests set them
 * before the step that depends on them.
 */
#include "tests/app/AppFixture.h"

#include "app/Autosaver.h"
#include "elements/OpScore.h"
#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"
#include "platform/shell/Shell.h"
#include "score/ScoreFile.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <sys/stat.h>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// The app, dir, boxes and answers used below are inherited from AppFixture. A test fills answers
// before a scan and reads the texts collected in boxes after it.
class Autosave : public AppFixture
{
protected:
    void TearDown() override
    {
        // The timer test installs a clock that captures a local variable by reference. That
        // variable is gone once the test body returns, so the clock is reset before the base class
        // takes the application down.
        CAutosaver::SetClock(nullptr);
        AppFixture::TearDown();
    }

    void startWithRule(int rule, int n)
    {
        // On failure the macro returns from this helper, so no preference is set on an application
        // that did not start. It also requires the helper to return void.
        ASSERT_TRUE(start());
        app->SetPrefInt(CAutosaver::kPrefSaveRule, rule);
        app->SetPrefInt(CAutosaver::kPrefInterval, n);
    }
    static std::string folder() { return vl::autosaveFolder().str(); }
    static bool exists(const std::string& path)
    {
        // symlink_status examines the link itself, so a link counts as existing even when its
        // target is gone. The error code overload reports a missing path through its status
        // instead of throwing.
        std::error_code error;
        return fs::exists(fs::symlink_status(path, error));
    }
    // One committed change of the document: the score's parameter 0 flips.
    static void change(CVelmora4Doc& doc)
    {
        // Flipping the value, rather than setting a fixed one, makes every call a real change. The
        // whole Begin/End pair counts as one step towards the interval.
        CUndoTransaction& t = doc.GetTransaction();
        t.Begin(0);
        t.Execute(new COpScoreParam(doc.GetScore(), 0, doc.GetScore()->GetParam(0) ? 0 : 1));
        t.End();
    }
    // A score file with the title, as a document of this program writes it.
    std::string writeCopy(const std::string& path, const char* title)
    {
        // The function returns a value, so the check below has to be EXPECT; ASSERT compiles only
        // in functions returning void.
        CScore score;
        score.SetTitle(title);
        CString message;
        EXPECT_TRUE(vl::writeScoreFile(score, path.c_str(), message)) << message.str();
        return readFile(path);
    }
    std::vector<CVelmora4Doc*> scoreDocuments() const
    {
        // GetNextDoc advances pos itself, hence the loop without an increment. A document of
        // another class would enter the list as null, which the caller has to check.
        std::vector<CVelmora4Doc*> docs;
        for (POSITION pos = scoreTemplate()->GetFirstDocPosition(); pos;)
            docs.push_back(dynamic_cast<CVelmora4Doc*>(scoreTemplate()->GetNextDoc(pos)));
        return docs;
    }
};

// With n = 5 the fifth step is a commit, the tenth a redo and the fifteenth an undo, so each kind
// of step has to trigger a write once.
TEST_F(Autosave, EveryNthCommitUndoOrRedoWritesTheCopyAndTheCountStaysBelowN)
{
    startWithRule(CAutosaver::kEveryChanges, 5);
    CVelmora4Doc doc;
    const std::string copy = doc.GetAutosaver().GetRecoveryPath().str();
    ASSERT_FALSE(copy.empty());
    std::vector<int> written;
    for (int k = 1; k <= 15; ++k) {
        // Commits, then undo and redo in turn.
        if (k <= 8)
            change(doc);
        else if (k % 2 == 1)
            ASSERT_TRUE(doc.GetUndoList().Undo());
        else
            ASSERT_TRUE(doc.GetUndoList().Redo());
        // The write happens inside the fifth step, so the count read afterwards must already have
        // dropped; without the reset it would be 5 here.
        EXPECT_LE(doc.GetAutosaver().GetChangeCount(), 4);
        if (exists(copy)) {
            written.push_back(k);
            // Removing the copy makes its next appearance proof of a new write, not a leftover of
            // the previous one.
            fs::remove(copy);
        }
    }
    EXPECT_EQ(written, (std::vector<int>{5, 10, 15}));
}

TEST_F(Autosave, EditsUndoAndRedoMarkTheDocumentChangedAndSavingClearsIt)
{
    // An interval of 100 is far above the few steps taken here, so no copy is written by count and
    // the flag depends on edits and saves alone.
    startWithRule(CAutosaver::kEveryChanges, 100);
    CVelmora4Doc doc;
    EXPECT_FALSE(doc.IsModified());
    change(doc);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.DoSave(dir.file("marked.zar").c_str()));
    EXPECT_FALSE(doc.IsModified());
    // Undo after a save moves the score away from what is on disk, so it counts as a change just
    // as an edit does. The redo after the second save checks the same in the other direction.
    ASSERT_TRUE(doc.GetUndoList().Undo());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.DoSave(dir.file("marked.zar").c_str()));
    ASSERT_TRUE(doc.GetUndoList().Redo());
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Autosave, RulesAndIntervalsFromThePreferences)
{
    struct Case
    {
        // A plain int, so that the table can also hold values that match no rule, such as 7 and
        // -4.
        int rule;
        int n;
        int changes;
        // Six changes with n = 2 would reach the count three times, so a missing copy in those
        // rows is due to the rule and not to too few changes.
        bool written;
    } cases[] = {
        {CAutosaver::kEveryMinutes, 2, 6, false}, // only the timer writes
        {CAutosaver::kNever, 2, 6, false},
        {7, 1, 3, false},  // no rule: never
        {-4, 1, 3, false}, // likewise
        {CAutosaver::kWhicheverFirst, 3, 3, true},
        {CAutosaver::kEveryChanges, 0, 1, true},  // n below 1 counts as 1
        {CAutosaver::kEveryChanges, -1, 1, true}, // likewise
    };
    startWithRule(0, 0);
    for (const Case& c : cases) {
        app->SetPrefInt(CAutosaver::kPrefSaveRule, c.rule);
        app->SetPrefInt(CAutosaver::kPrefInterval, c.n);
        // A new document for each row starts its count at zero. The check has to run before the
        // end of the loop body, because closing the document deletes its copy.
        CVelmora4Doc doc;
        for (int k = 0; k < c.changes; ++k)
            change(doc);
        EXPECT_EQ(exists(doc.GetAutosaver().GetRecoveryPath().str()), c.written) << c.rule << " " << c.n;
    }
}

TEST_F(Autosave, RecoveryNumbersComeFromTheSettingAndWrapAfter9999)
{
    ASSERT_TRUE(start());
    // The setting holds the last number handed out: after 9999 comes 0, which is stored back, and
    // the second document then gets 1.
    app->SetSettingInt(CAutosaver::kSettingLastNumber, 9999);
    {
        CVelmora4Doc doc;
        EXPECT_EQ(doc.GetAutosaver().GetFileName(), CString("recover0000.zar"));
        EXPECT_EQ(doc.GetAutosaver().GetRecoveryPath().str(), folder() + "/recover0000.zar");
        EXPECT_EQ(app->GetSettingInt(CAutosaver::kSettingLastNumber), 0);
        // A second document open at the same time takes the next number.
        CVelmora4Doc second;
        EXPECT_EQ(second.GetAutosaver().GetFileName(), CString("recover0001.zar"));
    }
    // A damaged setting still gives a number in range; a copy left from an earlier run is passed over.
    app->SetSettingInt(CAutosaver::kSettingLastNumber, -77);
    writeFile(folder() + "/recover0024.zar", "left for the next start");
    // After 23 the next number would be 24, but that file exists, so the document must take 25 and
    // leave the contents of 24 as they were.
    app->SetSettingInt(CAutosaver::kSettingLastNumber, 23);
    CVelmora4Doc doc;
    EXPECT_EQ(doc.GetAutosaver().GetFileName(), CString("recover0025.zar"));
    EXPECT_EQ(readFile(folder() + "/recover0024.zar"), "left for the next start");
}

TEST_F(Autosave, TheTimerWritesCopiesWhoseChangesAreNMinutesOld)
{
    std::uint64_t now = 1000;
    // The clock counts milliseconds and reads now by reference, so assigning to now moves the time
    // without waiting.
    CAutosaver::SetClock([&] { return now; });
    startWithRule(CAutosaver::kEveryMinutes, 2);
    CVelmora4Doc idle;
    CVelmora4Doc edited;
    const std::string copy = edited.GetAutosaver().GetRecoveryPath().str();
    const auto tick = [&](std::uint64_t at) {
        now = at;
        // Posting the timer message by hand makes the check run at exactly the chosen time.
        frame()->PostMessage(WM_TIMER, CAutosaver::kTimerId);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // This change is made at 1000 with an interval of 2 minutes, or 120000 ms. The first tick is
    // one millisecond short of that and the second reaches it exactly.
    change(edited);
    tick(1000 + 119999);
    EXPECT_FALSE(exists(copy));
    tick(1000 + 120000);
    EXPECT_TRUE(exists(copy));
    // A document without changes writes nothing.
    EXPECT_FALSE(exists(idle.GetAutosaver().GetRecoveryPath().str()));
    // The copy is up to date until the next change, whose age counts from then.
    fs::remove(copy);
    // The edit is long past its two minutes, but it has been written already, so the deleted copy
    // must not come back.
    tick(1000 + 500000);
    EXPECT_FALSE(exists(copy));
    // The clock stands at 501000 here, so the copy is due at 621000, however long ago the earlier
    // change was.
    change(edited);
    tick(1000 + 500000 + 120000);
    EXPECT_TRUE(exists(copy));

    // Whichever comes first: the timer for one change, the count for three.
    app->SetPrefInt(CAutosaver::kPrefSaveRule, CAutosaver::kWhicheverFirst);
    // The document is already open, so the new rule and interval have to reach it without
    // reopening.
    app->SetPrefInt(CAutosaver::kPrefInterval, 3);
    fs::remove(copy);
    change(edited);
    tick(now + 3 * 60000);
    EXPECT_TRUE(exists(copy));
    fs::remove(copy);
    for (int k = 0; k < 3; ++k)
        change(edited);
    EXPECT_TRUE(exists(copy));
    // Every n actions never writes by time.
    app->SetPrefInt(CAutosaver::kPrefSaveRule, CAutosaver::kEveryChanges);
    fs::remove(copy);
    change(edited);
    // An hour passes with one change against a count of three, so neither time nor count may
    // produce a copy.
    tick(now + 3600000);
    EXPECT_FALSE(exists(copy));
}

TEST_F(Autosave, SavingOrClosingDeletesTheCopy)
{
    startWithRule(CAutosaver::kEveryChanges, 1);
    // Declared outside the block so that the path can still be checked after the document is
    // destroyed.
    std::string copy;
    {
        CVelmora4Doc doc;
        copy = doc.GetAutosaver().GetRecoveryPath().str();
        change(doc);
        ASSERT_TRUE(exists(copy));
        ASSERT_TRUE(doc.DoSave(dir.file("saved.zar").c_str()));
        EXPECT_FALSE(exists(copy));
        EXPECT_EQ(doc.GetAutosaver().GetChangeCount(), 0);
        // With an interval of 1 this single change brings the copy back, which leaves one on disk
        // for the close at the end of the block to delete.
        change(doc);
        EXPECT_TRUE(exists(copy));
        // The copy is the score as it stands, and writing it leaves the document's own file alone.
        EXPECT_EQ(doc.GetPathName(), CString(dir.file("saved.zar")));
        CString message;
        auto copied = vl::readScoreFile(copy.c_str(), nullptr, message);
        ASSERT_NE(copied, nullptr) << message.str();
        EXPECT_EQ(copied->GetParam(0), doc.GetScore()->GetParam(0));
    }
    EXPECT_FALSE(exists(copy));
}

TEST_F(Autosave, AFolderOpenToOthersOrALinkIsNeverUsed)
{
    startWithRule(CAutosaver::kEveryChanges, 1);
    const std::string autosave = folder();
    ASSERT_FALSE(autosave.empty());
    // World-writable: no copy is written and the scan finds nothing.
    ::chmod(autosave.c_str(), 0777);
    writeCopy(autosave + "/recover0100.zar", "Planted");
    EXPECT_TRUE(vl::autosaveFolder().IsEmpty());
    {
        // Refused copies are logged once per document, not at every change.
        int logged = 0;
        vl::setLogSink([&](vl::LogLevel, const std::string& line) {
            logged += line.find("cannot be written") != std::string::npos;
        });
        // An interval of 1 makes each of the three changes attempt a write, so a message per
        // attempt would give 3 instead of 1.
        CVelmora4Doc doc;
        for (int k = 0; k < 3; ++k)
            change(doc);
        // The sink refers to the local logged, so it is removed before that variable goes out of
        // scope.
        vl::setLogSink({});
        EXPECT_EQ(logged, 1);
        // The path is built from the folder name saved earlier, because autosaveFolder() returns
        // an empty path while the folder is refused.
        EXPECT_FALSE(exists(autosave + "/" + doc.GetAutosaver().GetFileName().str()));
    }
    ScanForRecoveryFiles(*app);
    EXPECT_TRUE(boxes.empty());
    // The planted file is neither offered nor deleted: a refused folder is left untouched.
    EXPECT_TRUE(exists(autosave + "/recover0100.zar"));

    // A link in place of the folder, even to a private folder of the user's.
    const std::string elsewhere = dir.file("elsewhere");
    // The target gets private permissions, so the link itself is the one remaining reason to
    // refuse it.
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    writeCopy(elsewhere + "/recover0101.zar", "Planted");
    fs::remove_all(autosave);
    fs::create_directory_symlink(elsewhere, autosave);
    EXPECT_TRUE(vl::autosaveFolder().IsEmpty());
    ScanForRecoveryFiles(*app);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(exists(elsewhere + "/recover0101.zar"));
    // This removes the link and not the folder it points to. With the path free again,
    // autosaveFolder() must return it as usable.
    fs::remove(autosave);
    EXPECT_EQ(vl::autosaveFolder().str(), autosave);
}

TEST_F(Autosave, TheScanAsksOnceAndReopensEveryCopyAsAnUntitledModifiedDocument)
{
    ASSERT_TRUE(start());
    const std::string a = folder() + "/recover0007.zar";
    const std::string b = folder() + "/recover0012.zar";
    writeCopy(a, "First");
    writeCopy(b, "Second");
    // One answer is enough for both copies, since the question is asked once for the whole scan.
    answers = {IDYES};
    ScanForRecoveryFiles(*app);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Velmora ended abnormally.\nWould you like to retrieve your latest job?");
    EXPECT_EQ(app->GetActionFlags(), 0u);
    const auto docs = scoreDocuments();
    ASSERT_EQ(docs.size(), 2u);
    std::vector<CString> titles;
    for (CVelmora4Doc* doc : docs) {
        ASSERT_NE(doc, nullptr);
        titles.push_back(doc->GetScore()->GetTitle());
        EXPECT_TRUE(doc->GetPathName().IsEmpty());
        EXPECT_FALSE(doc->GetTitle().IsEmpty()) << "named as a new document is";
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->IsRetrieved());
    }
    // The copies open in ascending number, 7 before 12. The steps below rely on this: docs[0]
    // belongs to a and docs[1] to b.
    EXPECT_EQ(titles, (std::vector<CString>{"First", "Second"}));
    // Nor are the copies files the user opened.
    const CRecentFileList* recent = app->m_pRecentFileList.get();
    ASSERT_NE(recent, nullptr);
    for (int k = 0; k < recent->GetSize(); ++k)
        EXPECT_EQ((*recent)[k].Find("recover"), -1) << (*recent)[k].str();
    // The recovery copy is not the last score the user opened.
    EXPECT_NE(app->GetSettingString(SETTING_LAST_SCORE), CString(a));
    // A copy stays until its document has written its own, so that a second crash loses nothing.
    EXPECT_TRUE(exists(a));
    EXPECT_TRUE(exists(b));
    // Set only now, so that the first change below is already due for a copy. Writing it is what
    // releases the old file a.
    app->SetPrefInt(CAutosaver::kPrefSaveRule, CAutosaver::kEveryChanges);
    app->SetPrefInt(CAutosaver::kPrefInterval, 1);
    change(*docs[0]);
    EXPECT_FALSE(exists(a));
    EXPECT_TRUE(exists(docs[0]->GetAutosaver().GetRecoveryPath().str()));
    // Closing normally lets the other go too.
    docs[1]->OnCloseDocument();
    EXPECT_FALSE(exists(b));
    // A scan finds no copy of a document still open.
    boxes.clear();
    // The copy written by docs[0] is still in the folder, yet it must not be offered while that
    // document is open.
    ScanForRecoveryFiles(*app);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Autosave, AnsweringNoDeletesEveryCopy)
{
    ASSERT_TRUE(start());
    writeCopy(folder() + "/recover0001.zar", "First");
    writeCopy(folder() + "/recover0002.zar", "Second");
    answers = {IDNO};
    ScanForRecoveryFiles(*app);
    // A single No covers both files: one box is shown, nothing is opened and both copies are gone.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(scoreDocuments().empty());
    EXPECT_FALSE(exists(folder() + "/recover0001.zar"));
    EXPECT_FALSE(exists(folder() + "/recover0002.zar"));
}

TEST_F(Autosave, TheScanTouchesOnlyRecoveryCopiesAndItsOwnTemporaries)
{
    ASSERT_TRUE(start());
    const std::string f = folder();
    // Each entry here misses one condition for a recovery copy: this one is a directory, the next
    // two have other names, one carries an extra suffix and the last is a link.
    fs::create_directory(f + "/recover0003.zar");
    writeFile(f + "/notes.txt", "mine");
    writeFile(f + "/recover12.zar", "mine");
    writeFile(f + "/recover0004.zar.bak", "mine");
    const std::string target = dir.file("target.zar");
    writeCopy(target, "Linked");
    fs::create_symlink(target, f + "/recover0005.zar");
    // No writer stands behind this temporary, so the scan deletes it, and does so without asking.
    writeFile(f + "/recover0006.zar.tmp-a1B2c3", "half a copy");
    // A copy another instance is writing keeps its temporary.
    vl::ReplacingFile running(f + "/recover0007.zar");
    ASSERT_TRUE(exists(running.temporaryPath()));
    // The object running is still alive during the scan, and that is what sets its temporary apart
    // from the abandoned one above.
    ScanForRecoveryFiles(*app);
    EXPECT_TRUE(exists(running.temporaryPath()));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(scoreDocuments().empty());
    for (const char* kept :
         {"recover0003.zar", "notes.txt", "recover12.zar", "recover0004.zar.bak", "recover0005.zar"})
        EXPECT_TRUE(exists(f + "/" + kept)) << kept;
    EXPECT_FALSE(exists(f + "/recover0006.zar.tmp-a1B2c3"));
    // The link's target must keep its contents, which shows that the scan did not act through the
    // link.
    EXPECT_FALSE(readFile(target).empty());
}

TEST_F(Autosave, ACopyThatFailsToLoadIsReportedAndDeleted)
{
    ASSERT_TRUE(start());
    const std::string copy = folder() + "/recover0009.zar";
    // The name is that of a proper copy, so the question is still asked; the damage shows only
    // when the file is loaded.
    writeFile(copy, "ZAR damaged beyond repair");
    answers = {IDYES};
    ScanForRecoveryFiles(*app);
    // The question, then the loader's message.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1], boxes[0]);
    EXPECT_FALSE(boxes[1].empty());
    EXPECT_TRUE(scoreDocuments().empty());
    // Were the file kept, the next scan would ask about the same unreadable copy again.
    EXPECT_FALSE(exists(copy));
}

TEST_F(Autosave, TheRecoveryQuestionAsTheUserSeesIt)
{
    ASSERT_TRUE(start());
    writeCopy(folder() + "/recover0001.zar", "First");
    // The real box this time, pictured and then answered No.
    vl::setMessageBoxHook({});
    const QString picture = QString::fromStdString(vl::test::programDir()) + "/autosave-recovery-question.png";
    QString text;
    // The scan does not return while the modal box is open, so the answer has to come from a timer
    // that fires in the box's own event loop.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Earlier timeouts may find no box yet and simply wait for the next one. Once the box is
        // found the timer stops, so the handler acts on it once.
        answer.stop();
        text = box->text();
        box->grab().save(picture);
        box->button(QMessageBox::No)->click();
    });
    answer.start(10);
    ScanForRecoveryFiles(*app);
    EXPECT_EQ(text, "Velmora ended abnormally.\nWould you like to retrieve your latest job?");
    // Loading the picture back from disk proves that it was really saved.
    EXPECT_FALSE(QImage(picture).isNull());
    EXPECT_TRUE(scoreDocuments().empty());
    EXPECT_FALSE(exists(folder() + "/recover0001.zar"));
}

} // namespace
} // namespace vl::test
