/*
 * Keeps a document's path, title, modified flag and list of views, and decides when it is saved,
 * closed and deleted. Views join and leave through AddView and RemoveView, and both end in
 * OnChangedViewList, which closes the document once the last view has gone. OnCloseDocument works
 * the other way round, destroying the frames so that their views leave. It does not ask about
 * changes, so callers go through SaveModified or CanCloseFrame first. Saving runs from DoFileSave
 * through DoSave to OnSaveDocument, which derived classes supply.
 */
#include "platform/docview/Document.h"

#include "platform/core/Log.h"
#include "platform/core/StdIds.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/DocViewIds.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"

#include <QMessageBox>

#include <algorithm>
#include <fstream>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views still attached lose their document rather than point at a dead one.
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
    // Taken out of the list here, so the template never holds a deleted document.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName;
    const int slash = m_strPathName.ReverseFind('/');
    // The title is what follows the last slash: "/home/a.tif" gives "a.tif". A path without a
    // slash is the title as it stands.
    SetTitle(slash >= 0 ? m_strPathName.Mid(slash + 1) : m_strPathName);
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

// Removing the last view may delete this document by way of OnChangedViewList, so a caller must
// not touch it afterwards.
void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    // The view is cut loose before the notification, while both objects surely still exist.
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    // Positions are indexes plus one, as in the template's document list, with null for the end.
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(rPosition);
    if (index == 0 || index > m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* view = m_viewList[index - 1];
    rPosition = index < m_viewList.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return view;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A view's update may close other views; work on a copy and skip those that left.
    const std::vector<CView*> views = m_viewList;
    for (CView* view : views)
        if (view != pSender && std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
            view->OnUpdate(pSender, lHint, pHint);
}

// Leaves the title alone, since the template sets the default one before calling this.
BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    // A null path becomes an empty one, which fails to open and takes the same error route as an
    // unreadable file.
    std::ifstream in(lpszPathName ? lpszPathName : "", std::ios::binary);
    if (!in) {
        VL_LOG_WARNING("cannot open %s", lpszPathName ? lpszPathName : "(null)");
        AfxMessageBox(vl::formatString(AFX_IDP_FAILED_TO_OPEN_DOC, {lpszPathName ? lpszPathName : ""}),
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Cleared after the file has proved readable, so a failed open leaves the present contents as
    // they were.
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName)
{
    VL_LOG_ERROR("%s has no way to save %s", GetRuntimeClass()->m_lpszClassName,
                 lpszPathName ? lpszPathName : "");
    return FALSE;
}

void CDocument::OnCloseDocument()
{
    // Destroying the frames leads back into RemoveView and OnChangedViewList; the flag keeps a
    // second close from starting inside the first.
    if (m_closing)
        return;
    m_closing = true;
    const BOOL autoDelete = m_bAutoDelete;
    // Closing the frames removes the views; keep the document alive until they are gone.
    m_bAutoDelete = FALSE;
    // Each pass gets rid of at least the front view, so the loop ends. A frame with several views
    // may take them all in one pass, which is why the list is read afresh every time.
    while (!m_viewList.empty()) {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->m_hWnd) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        } else
            view->DestroyWindow();
        // A view that survives its frame's destruction is detached here.
        if (!m_viewList.empty() && m_viewList.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    // After this the object may be gone, so nothing may follow that uses a member. A document that
    // is not deleted clears the flag and can be closed again later.
    if (m_bAutoDelete)
        delete this;
    else
        m_closing = false;
}

void CDocument::DeleteContents() {}

void CDocument::OnChangedViewList()
{
    // While m_closing is set the close loop is already at work, and only the titles are refreshed.
    if (m_viewList.empty() && m_bAutoDelete && !m_closing)
        OnCloseDocument();
    else
        UpdateFrameCounts();
}

// Yes returns the result of the save itself, so a failed write or a cancelled file prompt counts
// as a refusal to close, just like Cancel. No gives TRUE and leaves the modified flag set.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CString text = vl::formatString(AFX_IDP_ASK_TO_SAVE, {name.c_str()});
    CString caption;
    caption.LoadString(AFX_IDS_APP_TITLE);
    const auto answer =
        QMessageBox::question(nullptr, QString::fromUtf8(caption.c_str()), QString::fromUtf8(text.c_str()),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return FALSE;
    if (answer == QMessageBox::Yes)
        return DoFileSave();
    return TRUE;
}

// The question is put only when every view of the document sits in pFrame, or when it has no
// views.
BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame)
{
    // Another frame still shows the document: closing this one loses nothing.
    for (CView* view : m_viewList)
        if (view->GetParentFrame() != pFrame)
            return TRUE;
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CString path = lpszPathName ? lpszPathName : "";
    if (path.IsEmpty()) {
        // Offers the current path, or the title of an untitled document, as the starting name; the
        // prompt puts the chosen one into path.
        path = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        CWinApp* app = AfxGetApp();
        if (!app || !app->DoPromptFileName(path, AFX_IDS_SAVEFILE, 0, FALSE, m_pDocTemplate))
            return FALSE;
    }
    // Path and modified flag change after the write has succeeded, so a failure leaves the
    // document modified under its old name.
    if (!OnSaveDocument(path))
        return FALSE;
    if (bReplace)
        SetPathName(path);
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // An untitled document passes null, which makes DoSave ask for a name.
    return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.c_str());
}

// Redoes the title of each view's frame; a frame holding two views is refreshed twice, which does
// no harm.
void CDocument::UpdateFrameCounts()
{
    for (CView* view : m_viewList)
        if (CFrameWnd* frame = view->GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
}

// Commands the document does not handle go on to its template.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDocument::OnFileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}
void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}
