#include "images/ui/ImageDoc.h"

#include "images/ImageFiles.h"

IMPLEMENT_DYNCREATE(CImageDoc, CDocument)

CImageDoc::CImageDoc() = default;

CImageDoc::~CImageDoc()
{
    DeleteContents();
}

BOOL CImageDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    DeleteContents();
    DWORD format = 0;
    RasterImage* page = LoadImageFilePage(lpszPathName, 1, false, &format);
    if (!page)
        return FALSE;
    if (!AddPage(page)) {
        DeleteImage(page);
        return FALSE;
    }
    return TRUE;
}

void CImageDoc::DeleteContents()
{
    for (RasterImage* page : m_pages)
        DeleteImage(page);
    m_pages.clear();
}

bool CImageDoc::AddPage(RasterImage* page)
{
    if (!page || GetPageCount() >= kMaxPages)
        return false;
    m_pages.push_back(page);
    return true;
}

const RasterImage* CImageDoc::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}
