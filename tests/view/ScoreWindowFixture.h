#pragma once
// What the score view's tests share: a score of whole notes over several pages, the program's settings
// registered for a test's lifetime, and a score view in a shown frame window (offscreen) that paints on
// demand.

#include "app/Velmora4Doc.h"
#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/Palette.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "score/ScoreFile.h"
#include "elements/HitAreaPool.h"
#include "score/Score.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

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
    // A frame closed by the test (it deletes itself) is set to null first.
    ~ScoreWindow()
    {
        if (frame)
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

// The window's view scrolled to the point of a canvas 4000 pixels square; null without a view.
inline CVelmora4View* scrolledView(ScoreWindow& window, CPoint scroll)
{
    if (window.view) {
        window.view->SetScrollSizes(4000, 4000, 10, 10);
        window.view->ScrollToPixels(scroll.x, scroll.y);
    }
    return window.view;
}

// The built score spaced, laid out and written to a file of the name in the folder; its path.
inline std::string writeLaidOut(EngravedScore& s, const QTemporaryDir& dir, const char* name)
{
    s.respace();
    s.layOut();
    const std::string path = dir.path().toStdString() + "/" + name;
    CString message;
    EXPECT_TRUE(vl::writeScoreFile(*s.document.GetScore(), path.c_str(), message)) << message.c_str();
    return path;
}

// The score file opened by a new document and shown in a 900 x 700 window scrolled to the top left, the
// palette reset to insert mode.
inline void openInWindow(const std::string& path, std::unique_ptr<CVelmora4Doc>& document,
                         std::unique_ptr<ScoreWindow>& window)
{
    document = std::make_unique<CVelmora4Doc>();
    document->m_bAutoDelete = FALSE;
    ASSERT_TRUE(document->OnOpenDocument(path.c_str()));
    CPalette& palette = CPalette::Instance();
    palette.Reset();
    palette.SetFlags(0xFFFFFFFF, CPalette::kModeInsert);
    window = std::make_unique<ScoreWindow>(document.get(), 900, 700);
    ASSERT_NE(window->view, nullptr);
    window->view->OnInitialUpdate();
    window->view->ScrollToPixels(0, 0);
}

// The bytes the score writes now, through the file "now.zar" in `folder`.
inline std::string scoreBytes(const CScore& score, const std::string& folder)
{
    const std::string out = folder + "/now.zar";
    CString message;
    EXPECT_TRUE(vl::writeScoreFile(score, out.c_str(), message)) << message.c_str();
    return readFile(out);
}

// The window x of an x in a row's layout units (the x of its hit areas).
inline int windowXAt(CVelmora4View* view, CLineStaff* row, LONG x)
{
    CScoreDrawContext& context = view->GetCursor()->GetDrawContext();
    context.SelectStaff(row);
    const LONG origin = context.CurrentStaff() ? context.CurrentStaff()->x : 0;
    return DocToDevice(origin + x, view->GetZoom()) - view->GetScrollPosition().x + view->GetLeftBand();
}

// Where a measure begins in a row, in the row's layout units (its barline before it); the row's end for
// a measure not in it.
inline LONG measureXIn(const CLineStaff* row, const CMeasure* target)
{
    LONG x = 0;
    for (CMeasure* m : row->GetMeasures()) {
        if (m == target)
            break;
        x += m->GetSystemWidth();
    }
    return x;
}

// The window point of a measure position (0..32768) and staff step (0 the bottom line of five) in a row.
inline CPoint windowPointAt(CVelmora4View* view, CLineStaff* row, const CMeasure* target,
                            std::uint32_t position, int step)
{
    CScoreCursor* cursor = view->GetCursor();
    cursor->ResetPosition();
    CScoreDrawContext& context = cursor->GetDrawContext();
    EXPECT_NE(row, nullptr);
    if (!row)
        return CPoint(0, 0);
    LONG x = measureXIn(row, target);
    x += target->GetSystemLeftPart() +
         static_cast<LONG>(static_cast<long long>(position) * target->GetSystemInnerWidth() / 32768);
    const int windowX = windowXAt(view, row, x);
    const int y = context.StepToY(0x80000 | (CLineStaff::kFiveLineBottom + step));
    return CPoint(windowX, y - view->GetScrollPosition().y + view->GetTopBand());
}

// The window point of the middle of a row's hit area (its left edge with `left`) at the staff step.
inline CPoint windowPointOfArea(CVelmora4View* view, CLineStaff* row, const CLayoutArea& area, int step,
                                bool left = false)
{
    CScoreDrawContext& context = view->GetCursor()->GetDrawContext();
    context.SelectStaff(row);
    const CScoreDrawContext::StaffRecord* record = context.CurrentStaff();
    const LONG x =
        (record ? record->x : 0) + (left ? area.m_rect.left : (area.m_rect.left + area.m_rect.right) / 2);
    const int y = context.StepToY(0x80000 | (CLineStaff::kFiveLineBottom + step));
    const CPoint scroll = view->GetScrollPosition();
    return CPoint(DocToDevice(x, view->GetZoom()) - scroll.x + view->GetLeftBand(),
                  y - scroll.y + view->GetTopBand());
}

// A hit area of the score's pages (element areas and line areas) and its row.
struct RowArea
{
    CLineStaff* row = nullptr;
    const CLayoutArea* area = nullptr;
};

// The first hit area, page by page and row by row, whose element passes `wanted`.
inline RowArea findArea(const CScore& score, const std::function<bool(const CChunk&)>& wanted)
{
    for (int p = 0; p < score.GetPageCount(); ++p) {
        const CLayoutPage* page = score.GetPage(p);
        for (int l = 0; page && l < page->GetLineCount(); ++l) {
            CLayoutLine* line = page->GetLine(l);
            for (int r = 0; r < line->GetRowCount(); ++r) {
                CLineStaff* row = line->GetRow(r);
                row->EnsureLaidOut();
                for (const std::vector<int>* list : {&row->GetAreas(), &row->GetLineAreas()})
                    for (int index : *list) {
                        const CLayoutArea* area = row->GetAreaPool()->Get(index);
                        if (area && area->m_owner && wanted(*area->m_owner))
                            return {row, area};
                    }
            }
        }
    }
    return {};
}

// A shown dialog drawn over the middle of the window's picture, as the user sees it.
inline QImage dialogOverWindow(CWnd& dialog, CWnd& window)
{
    QImage picture = window.widget()->grab().toImage();
    const QImage box = dialog.widget()->grab().toImage();
    QPainter painter(&picture);
    painter.drawImage((picture.width() - box.width()) / 2, (picture.height() - box.height()) / 2, box);
    return picture;
}

// The columns from x1 to x2 (clipped to the pictures) where two pictures of one size differ: how many
// pixels, and the leftmost and rightmost column holding one (-1 without).
struct PictureChange
{
    int pixels = 0;
    int left = -1;
    int right = -1;
};
inline PictureChange pictureChange(const QImage& a, const QImage& b, int x1, int x2)
{
    PictureChange change;
    if (a.size() != b.size())
        return change;
    for (int x = std::max(0, x1); x <= std::min(a.width() - 1, x2); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++change.pixels;
                change.left = change.left < 0 ? x : change.left;
                change.right = x;
            }
    return change;
}

} // namespace vl::test
