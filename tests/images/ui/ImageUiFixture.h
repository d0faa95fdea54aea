#pragma once
// Tests of the page-image windows run the real application with its image template: pages are made in
// code, written through the program's own savers and opened as a user would open them.

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ImageView.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/docview/FrameWnd.h"
#include "platform/msg/CmdUI.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QDir>
#include <QFileDialog>

#include <cstring>
#include <string>
#include <vector>

namespace vl::test {

// A bilevel page with ink (set bits) in the given rectangles.
inline RasterImage* inkPage(int width, int height, const std::vector<CRect>& ink)
{
    RasterImage* page = CreateBilevelImage(height, width);
    SetBitsInRect(page, 0, 0, width, height, 0);
    for (const CRect& r : ink)
        SetBitsInRect(page, r.left, r.top, r.Width(), r.Height(), 1);
    return page;
}

inline bool inkAt(const RasterImage* page, int x, int y)
{
    return (GetImageRow(page, y)[x >> 3] >> (7 - (x & 7))) & 1;
}

inline int inkCount(const RasterImage* page, const CRect& r)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += inkAt(page, x, y);
    return n;
}

// A grey page: white with a dark rectangle.
inline RasterImage* greyPage(int width, int height, const CRect& dark, BYTE level = 20)
{
    RasterImage* page = NewImageRecord();
    CreateImage(page, height, width, kPixelGrey8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            GetImageRow(page, y)[x] = dark.PtInRect(CPoint(x, y)) ? level : 240;
    return page;
}

inline BOOL commandEnabled(CCmdTarget* target, UINT id)
{
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(target, FALSE);
    return ui.m_bEnabled;
}

class ImageUiFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(start());
    }
    void TearDown() override
    {
        vl::setCommonDialogHook({});
        AppFixture::TearDown();
    }

    // Writes the pages (freed afterwards) and opens the file.
    CImageDoc* openPages(const std::string& name, std::vector<RasterImage*> pages, DWORD format)
    {
        const std::string path = dir.file(name);
        EXPECT_EQ(SaveImagesAsFile(path.c_str(), pages.data(), static_cast<int>(pages.size()), format), 0);
        for (RasterImage* p : pages)
            DeleteImage(p);
        return open(path);
    }
    CImageDoc* open(const std::string& path)
    {
        return dynamic_cast<CImageDoc*>(app->OpenDocumentFile(path.c_str()));
    }
    static CImageView* viewOf(CImageDoc* doc)
    {
        POSITION pos = doc->GetFirstViewPosition();
        return dynamic_cast<CImageView*>(doc->GetNextView(pos));
    }
    // Answers the next save dialogs: each answer picks a filter row (1-based) and a file name (or
    // cancels when empty). The rows the dialog showed selected are noted.
    void answerSaveDialogs(std::vector<std::pair<int, std::string>> answers)
    {
        m_saveAnswers = std::move(answers);
        vl::setCommonDialogHook([this](QDialog& d) {
            auto& files = static_cast<QFileDialog&>(d);
            shownRows.push_back(static_cast<int>(files.nameFilters().indexOf(files.selectedNameFilter())) +
                                1);
            shownNames.push_back(files.selectedFiles().value(0).toStdString());
            if (m_saveAnswers.empty())
                return false;
            const auto answer = m_saveAnswers.front();
            m_saveAnswers.erase(m_saveAnswers.begin());
            if (answer.second.empty())
                return false;
            files.selectNameFilter(files.nameFilters().value(answer.first - 1));
            files.selectFile(QString::fromStdString(answer.second));
            return true;
        });
    }
    static int filePages(const std::string& path)
    {
        int count = 0;
        return GetImageFilePageCount(path.c_str(), &count) == 0 ? count : -1;
    }

    std::vector<int> shownRows;
    std::vector<std::string> shownNames;

private:
    std::vector<std::pair<int, std::string>> m_saveAnswers;
};

} // namespace vl::test
