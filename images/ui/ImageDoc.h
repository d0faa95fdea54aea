#pragma once
// CImageDoc: the document of page images (TIFF, BMP). It holds at most 32 pages; the first page of the
// file is shown until page handling lands with the image editor.

#include "platform/docview/Document.h"

#include <vector>

struct RasterImage;

class CImageDoc : public CDocument
{
    DECLARE_DYNCREATE(CImageDoc)
public:
    static constexpr int kMaxPages = 32;

    CImageDoc();
    ~CImageDoc() override;

    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    void DeleteContents() override;
    // False when the document is full or no page is given; the caller then keeps the page.
    bool AddPage(RasterImage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    const RasterImage* GetPage(int index) const;

private:
    std::vector<RasterImage*> m_pages;
};
