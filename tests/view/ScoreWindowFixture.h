#pragma once
// What the score view's tests share: a score of whole notes over several pages, the program's settings
// registered for a test's lifetime, and a score view in a shown frame window (offscreen) that paints on
// demand.

#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "score/ScoreFile.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

namespace vl::test {

// One whole note in every measure of the first staff, laid out into pages.
inline void fillPages(EngravedScore& s)
{
    s.begin();
    for (int y = 0; y < s.grid().GetSystemCount(); ++y)
        s.note(0, y, 60 + y % 7, 0.0, kWholeMask);
    s.end();
    s.layOut();
}

// The bytes the score writes now, through the file "now.zar" in `folder`.
inline std::string scoreBytes(const CScore& score, const std::string& folder)
{
    const std::string out = folder + "/now.zar";
    CString message;
    EXPECT_TRUE(vl::writeScoreFile(score, out.c_str(), message)) << message.c_str();
    return readFile(out);
}

// The program's preferences and settings registered for the test's lifetime.
struct ProgramSettings
{
    ProgramSettings()
    {
        BuildProgramPreferences(owner, 0);
        BuildProgramSettings(owner, CString());
        IPropertiesOwner::SetProgramSettings(&owner);
    }
    ~ProgramSettings() { IPropertiesOwner::SetProgramSettings(nullptr); }
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;
    IPropertiesOwner owner;
};

// A score view in a frame of the given size, showing the document (none: a view without a document).
struct ScoreWindow
{
    explicit ScoreWindow(CDocument* document = nullptr, int width = 500, int height = 400)
    {
        // The document belongs to the test, not to its last view.
        if (document)
            document->m_bAutoDelete = FALSE;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CVelmora4View);
        context.m_pCurrentDoc = document;
        frame = new CFrameWnd;
        frame->Create(nullptr, "Score", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height), nullptr, nullptr, 0,
                      &context);
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(width, height);
        QCoreApplication::processEvents();
        view = dynamic_cast<CVelmora4View*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    }
    ~ScoreWindow()
    {
        frame->DestroyWindow();
        QCoreApplication::processEvents();
    }
    ScoreWindow(const ScoreWindow&) = delete;
    ScoreWindow& operator=(const ScoreWindow&) = delete;
    // Paints the whole window now and returns what it shows.
    QImage paint() { return paintView(view); }
    static QImage paintView(CVelmora4View* view)
    {
        view->Invalidate(FALSE);
        view->UpdateWindow();
        QImage* image = view->backingImage();
        return image ? image->copy() : QImage();
    }
    CFrameWnd* frame = nullptr;
    CVelmora4View* view = nullptr;
};

} // namespace vl::test
