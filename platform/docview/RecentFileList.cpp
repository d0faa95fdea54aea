#include "platform/docview/RecentFileList.h"

#include "platform/settings/ProfileStore.h"

#include <algorithm>

namespace {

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
