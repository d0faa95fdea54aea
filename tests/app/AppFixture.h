#pragma once
// Tests of the shell run the real application object over a private settings store, the test
// program's private runtime folder (so its own single-instance socket) and the program's resources; message
// boxes and the new-score dialog are answered by the test.

#include "app/AppIds.h"
#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/View.h"
#include "platform/msg/MessageQueue.h"
#include "score/Score.h"
#include "tests/host/settings/SettingsStoreFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vl::test {

// Records the commands that start-up posts (they have no handlers of their own yet).
class RecordingApp : public CVelmora4App
{
public:
    std::string log;
    // The image file that recognition was given, as the Recognize handler saw it.
    std::string recognizedPath;

protected:
    void OnRecognize()
    {
        log += "recognize ";
        recognizedPath = m_recognitionSourcePath.str();
    }
    void OnAcquire() { log += "acquire "; }
    void OnTaskWindow() { log += "task "; }
    DECLARE_MESSAGE_MAP()
};

inline bool spinUntil(const std::function<bool()>& done, int milliseconds = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

// Clicks the button with this text in the next modal dialog that opens, while it lives.
class DialogAnswer
{
public:
    explicit DialogAnswer(const QString& buttonText)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, buttonText] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            for (QPushButton* b : modal->findChildren<QPushButton*>())
                if (b->text() == buttonText) {
                    m_timer.stop();
                    m_clicked = true;
                    b->click();
                    return;
                }
        });
        m_timer.start(10);
    }
    bool clicked() const { return m_clicked; }

private:
    QTimer m_timer;
    bool m_clicked = false;
};

class AppFixture : public SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        // Recovery copies live under the temporary folder: each test has its own, so that the start-up
        // scan never meets copies of other tests or of the user.
        if (const char* old = std::getenv("TMPDIR"))
            m_oldTmpdir = old;
        setenv("TMPDIR", dir.path().c_str(), 1);
        vl::setMessageBoxHook([this](const vl::MessageBoxRequest& r) {
            boxes.push_back(r.text.str());
            if (answers.empty())
                return IDOK;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
    }
    void TearDown() override
    {
        if (app) {
            app->CloseAllDocuments(TRUE);
            if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
                app->m_pMainWnd->DestroyWindow();
            app->ExitInstance();
            app.reset();
        }
        // The closed main frame asked the loop to end; once delivered, that would end every later
        // modal loop of this test program at once.
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        QCoreApplication::processEvents();
        vl::setMessageBoxHook({});
        if (m_oldTmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", m_oldTmpdir.c_str(), 1);
        SettingsStoreFixture::TearDown();
    }

    BOOL start(const std::vector<std::string>& arguments = {})
    {
        app = std::make_unique<RecordingApp>();
        for (const std::string& a : arguments) {
            app->m_arguments.emplace_back(a);
            app->m_lpCmdLine += (app->m_lpCmdLine.IsEmpty() ? "" : " ") + a;
        }
        const BOOL started = app->InitInstance();
        // The scanner check sets its flag on any machine with libsane; tests of the other flags see theirs.
        startFlags = app->GetActionFlags();
        app->ClearActionFlag(ACTION_TWAIN_PRESENT);
        return started;
    }
    DWORD startFlags = 0;
    CMainFrame* frame() const { return GetMainFrame(); }
    CDocTemplate* scoreTemplate() const { return app->GetTemplateByMask(TEMPLATE_SCORE); }
    CDocTemplate* midiTemplate() const { return app->GetTemplateByMask(TEMPLATE_MIDI); }
    CDocTemplate* imageTemplate() const { return app->GetTemplateByMask(TEMPLATE_IMAGE); }
    // The first view of the first open score, the main window sized for a picture first.
    CView* firstScoreView(int width, int height) const
    {
        frame()->widget()->resize(width, height);
        POSITION pos = scoreTemplate()->GetFirstDocPosition();
        CDocument* doc = pos ? scoreTemplate()->GetNextDoc(pos) : nullptr;
        POSITION views = doc ? doc->GetFirstViewPosition() : nullptr;
        return views ? doc->GetNextView(views) : nullptr;
    }
    static CFrameWnd* frameOf(CDocument* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        CView* view = doc->GetNextView(pos);
        return view ? view->GetParentFrame() : nullptr;
    }
    // A small Standard MIDI File: one track, one note.
    std::string writeMidiFile(const std::string& name) const
    {
        static const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0, 6,    0,    0,  0, 1,
                                              0,    0x78, 'M',  'T',  'r',  'k',  0, 0,    0,    12, 0, 0x90,
                                              0x3C, 0x40, 0x78, 0x80, 0x3C, 0x40, 0, 0xFF, 0x2F, 0};
        const std::string path = dir.file(name);
        writeFile(path, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
        return path;
    }

    // A new score from the dialog with a title and composer, saved under the name and closed.
    std::string saveNewScore(const char* name)
    {
        DialogAnswer ok("OK");
        auto* doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
        EXPECT_TRUE(ok.clicked());
        if (!doc)
            return {};
        doc->GetScore()->SetTitle("Sonata");
        doc->GetScore()->SetComposer("Anonymous");
        const std::string path = dir.file(name);
        EXPECT_TRUE(doc->OnSaveDocument(path.c_str()));
        doc->OnCloseDocument();
        return path;
    }

    TempDir dir;
    std::unique_ptr<RecordingApp> app;
    std::vector<std::string> boxes;
    std::vector<int> answers;

private:
    std::string m_oldTmpdir;
};

} // namespace vl::test
