#pragma once
// CPrintInfo: the state of one print job or preview as the view's print callbacks see it.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <algorithm>

class CPrintInfo
{
public:
    // A maximum page of 0xFFFF means "unknown": the job runs until OnPrepareDC clears
    // m_bContinuePrinting.
    static constexpr UINT kUnknownMaxPage = 0xFFFF;

    void SetMinPage(UINT page) { m_nMinPage = page; }
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The range the user chose, within the document's pages (all of them by default).
    UINT GetFromPage() const { return m_nFromPage ? std::max(m_nFromPage, m_nMinPage) : m_nMinPage; }
    UINT GetToPage() const { return m_nToPage ? std::min(m_nToPage, m_nMaxPage) : m_nMaxPage; }

    BOOL m_bPreview = FALSE;
    BOOL m_bDirect = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    UINT m_nFromPage = 0; // 0: from the first page
    UINT m_nToPage = 0;   // 0: to the last page
    CString m_strPageDesc;
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw; // the page's drawable area in logical units, set before each OnPrint

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = kUnknownMaxPage;
};
