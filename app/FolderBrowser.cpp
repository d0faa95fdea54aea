/*
 * Asks for a folder using a copy of the caller's path, and takes an empty choice as a cancel.
 */
#include "app/FolderBrowser.h"

#include "platform/dlg/CommonDialogs.h"
#include "platform/docview/WinApp.h"

int BrowseForFolder(UINT titleId, CString& path)
{
    CString title;
    title.LoadString(titleId);
    CString folder = path;
    if (!vl::chooseFolder(AfxGetMainWnd(), title, folder) || folder.IsEmpty())
        return 2;
    path = folder;
    return 1;
}
