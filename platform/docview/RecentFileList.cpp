/*
 * Keeps recent paths in memory, copies them to and from the settings store, and shows them in a
 * menu. Add and Remove change only m_files, so a change is not stored until WriteList is called.
 * UpdateMenu replaces the menu's items from m_files at every update, giving them consecutive ids
 * in list order.
 */
#include "platform/docview/RecentFileList.h"

#include "platform/core/StdIds.h"
#include "platform/settings/ProfileStore.h"
#include "platform/wnd/Menu.h"

#include <QDir>

#include <algorithm>

namespace {

// The format serves as a plain prefix, and numbering starts at 1: "File" with index 0 gives
// "File1".
CString entryName(const CString& format, int index)
{
    CString name;
    name.Format("%s%d", format.c_str(), index + 1);
    return name;
}

} // namespace

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize)
    : m_nStart(nStart), m_strSection(lpszSection), m_strEntryFormat(lpszEntryFormat),
      m_nSize(std::max(nSize, 0))
{
}

CString CRecentFileList::operator[](int nIndex) const
{
    return nIndex >= 0 && nIndex < static_cast<int>(m_files.size()) ? m_files[static_cast<size_t>(nIndex)]
                                                                    : CString();
}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName || m_nSize == 0)
        return;
    // The path is copied before the list changes, so the argument may point into an entry of the
    // list itself. With room for three, adding c to a, b, c gives c, a, b; adding d then gives d,
    // c, a.
    const CString path(lpszPathName);
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (static_cast<int>(m_files.size()) > m_nSize)
        m_files.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < static_cast<int>(m_files.size()))
        m_files.erase(m_files.begin() + nIndex);
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    vl::ProfileStore& store = vl::ProfileStore::application();
    for (int i = 0; i < m_nSize; ++i) {
        const CString path = store.GetProfileString(m_strSection, entryName(m_strEntryFormat, i), "");
        // Gaps and repeats are skipped, so stored values a, empty, a, b load as a, b.
        if (!path.IsEmpty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end())
            m_files.push_back(path);
    }
}

void CRecentFileList::WriteList()
{
    vl::ProfileStore& store = vl::ProfileStore::application();
    store.WriteProfileString(m_strSection, nullptr, nullptr);
    for (size_t i = 0; i < m_files.size(); ++i)
        store.WriteProfileString(m_strSection, entryName(m_strEntryFormat, static_cast<int>(i)), m_files[i]);
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    // An update that does not come from a menu, such as a button's, has no items to replace and
    // only gets its enabled state.
    auto* item = dynamic_cast<CMenuCmdUI*>(pCmdUI);
    CMenu* menu = item ? item->m_pMenu : nullptr;
    if (!menu) {
        pCmdUI->Enable(!m_files.empty());
        return;
    }
    // The text is fetched while it is still the item's own; later updates would find a file name
    // there.
    if (m_strOriginal.IsEmpty())
        menu->GetMenuString(pCmdUI->m_nIndex, m_strOriginal, MF_BYPOSITION);
    // The items of the last showing go; the list's take their place.
    for (int i = 0; i < m_nSize; ++i)
        menu->DeleteMenu(m_nStart + ID_FILE_MRU_FILE1 + static_cast<UINT>(i), MF_BYCOMMAND);
    if (m_files.empty()) {
        menu->InsertMenu(pCmdUI->m_nIndex, MF_BYPOSITION | MF_STRING | MF_GRAYED,
                         m_nStart + ID_FILE_MRU_FILE1, m_strOriginal);
        pCmdUI->m_nIndexMax = menu->GetMenuItemCount();
        pCmdUI->m_bEnableChanged = TRUE;
        pCmdUI->Enable(FALSE);
        return;
    }
    const QString home = QDir::homePath();
    for (size_t i = 0; i < m_files.size(); ++i) {
        QString shown = QString::fromStdString(m_files[i].str());
        // The slash in the test keeps "/home/user2" from matching a home of "/home/user". With
        // that home, "/home/user/a&b.txt" as first entry becomes "&1 ~/a&&b.txt".
        if (!home.isEmpty() && shown.startsWith(home + u'/'))
            shown = u'~' + shown.mid(home.size());
        // An ampersand in a path would mark a mnemonic.
        shown.replace(u'&', QStringLiteral("&&"));
        const CString text = (i < 9 ? "&" : "") + std::to_string(i + 1) + " " + shown.toStdString();
        menu->InsertMenu(pCmdUI->m_nIndex + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING,
                         m_nStart + ID_FILE_MRU_FILE1 + static_cast<UINT>(i), text);
    }
    // The update goes on after the items put in.
    pCmdUI->m_nIndex += static_cast<UINT>(m_files.size()) - 1;
    // The number of items has changed, so the update's upper bound is read again; otherwise it
    // would stop too early or run past the end.
    pCmdUI->m_nIndexMax = menu->GetMenuItemCount();
    pCmdUI->m_bEnableChanged = TRUE;
}
