#pragma once
// The recent-file list: most recent first, no duplicates (paths compared exactly), at most m_nSize
// entries, kept in the settings under "Recent File List" as "File1" ... "FileN".

#include "platform/core/String.h"

#include <vector>

class CCmdUI;

class CRecentFileList
{
public:
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize);

    int GetSize() const { return m_nSize; }
    // Empty beyond the stored entries.
    CString operator[](int nIndex) const;
    virtual void Add(LPCTSTR lpszPathName);
    virtual void Remove(int nIndex);
    virtual void ReadList();
    virtual void WriteList();
    // Shows the list in the menu item of the update (a menu's first recent-file item): one item per file,
    // numbered from 1, or the item's own text, greyed, while the list is empty.
    virtual void UpdateMenu(CCmdUI* pCmdUI);
    virtual ~CRecentFileList() = default;

    UINT m_nStart;

private:
    CString m_strSection;
    CString m_strEntryFormat;
    int m_nSize;
    std::vector<CString> m_files;
    // The menu item's text before the list replaced it.
    CString m_strOriginal;
};
