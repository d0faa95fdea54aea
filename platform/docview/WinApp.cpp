/*
 * Starts the program, feeds messages and idle time to the application object, and routes files to
 * document templates. The constructor publishes the object in g_app and installs the pre-translate
 * hook, so it must exist before AfxWinMain runs. From then on each hooked message may schedule
 * idle work through a shared zero-delay timer and is then offered to the windows. File commands,
 * the recent list and the command line meet in OpenDocumentFile, which picks a template.
 * ExitInstance writes the recent list on both the normal and the failed start-up path.
 */
#include "platform/docview/WinApp.h"

#include "platform/core/Log.h"
#include "platform/docview/CommandLineText.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/DocViewIds.h"
#include "platform/docview/Document.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/MDIChildWnd.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/docview/View.h"
#include "platform/msg/CmdUI.h"
#include "platform/settings/ProfileStore.h"
#include "platform/wnd/MessagePump.h"
#include "platform/wnd/Wnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

namespace {

// Set by the constructor and cleared by the destructor, so the free functions return null outside
// that span.
CWinApp* g_app = nullptr;
QTimer* g_idleTimer = nullptr;

// Idle work is scheduled before translation, so a message consumed as an accelerator still
// refreshes the command state.
BOOL appPreTranslate(MSG* msg)
{
    if (!g_app)
        return FALSE;
    if (g_app->IsIdleMessage(msg))
        g_app->scheduleIdle();
    return g_app->PreTranslateMessage(msg);
}

} // namespace

CWinApp* AfxGetApp()
{
    return g_app;
}
CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

// The program has one module; its handle only needs to be distinct from "no module".
HINSTANCE AfxGetInstanceHandle()
{
    return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
}
HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (g_app)
        VL_LOG_ERROR("a second application object replaces the first");
    g_app = this;
    m_strAppName = lpszAppName ? CString(lpszAppName) : CString();
    // Without a name from the caller, the title comes from the string resources.
    if (m_strAppName.IsEmpty())
        m_strAppName.LoadString(AFX_IDS_APP_TITLE);
    vl::setPreTranslateHook(&appPreTranslate);
}

CWinApp::~CWinApp()
{
    // Templates handed to AddDocTemplate belong to the application and must not be deleted
    // elsewhere.
    for (CDocTemplate* t : m_templates)
        delete t;
    m_templates.clear();
    delete g_idleTimer;
    g_idleTimer = nullptr;
    // If another application object has taken over, its pointer and hook stay in place.
    if (g_app == this) {
        g_app = nullptr;
        vl::setPreTranslateHook(nullptr);
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    return 0;
}

int CWinApp::Run()
{
    vl::ensureMessagePump();
    // Without a main window there is nothing to end the event loop, so it is not entered, yet
    // ExitInstance still runs.
    if (m_pMainWnd)
        QApplication::exec();
    return ExitInstance();
}

void CWinApp::scheduleIdle()
{
    // Each counting message restarts the idle sequence at 0, so the command update in OnIdle runs
    // again.
    m_idleCount = 0;
    if (!g_idleTimer) {
        g_idleTimer = new QTimer;
        g_idleTimer->setSingleShot(true);
        g_idleTimer->setInterval(0);
        QObject::connect(g_idleTimer, &QTimer::timeout, [] {
            if (g_app)
                g_app->runIdle();
        });
    }
    // A running timer is left alone, so a burst of messages leads to one idle run. The zero
    // interval makes it fire once Qt has handled its pending events.
    if (!g_idleTimer->isActive())
        g_idleTimer->start();
}

void CWinApp::runIdle()
{
    // Idle work stops as soon as messages are waiting again.
    while (vl::postedMessageCount() == 0 && OnIdle(m_idleCount++)) {
    }
}

// Refreshes toolbars and other command displays on the first call only. The default takes two
// calls: count 0 returns TRUE, count 1 returns FALSE and ends the loop in runIdle.
BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount == 0)
        if (CWnd* main = m_pMainWnd; main && main->m_hWnd) {
            main->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
        }
    return lCount < 1;
}

// Decides whether a message restarts idle work, remembering the last message to do so. Two moves
// in a row to (10, 10) count once, but any other message in between makes the second count again.
BOOL CWinApp::IsIdleMessage(MSG* pMsg)
{
    if (pMsg->message == WM_MOUSEMOVE) {
        // Only a real move counts.
        const bool same = m_lastMouseMessage == WM_MOUSEMOVE && pMsg->pt.x == m_lastMousePoint.x &&
                          pMsg->pt.y == m_lastMousePoint.y;
        m_lastMousePoint = pMsg->pt;
        m_lastMouseMessage = pMsg->message;
        return !same;
    }
    m_lastMouseMessage = pMsg->message;
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

// Offers the message to the target window, then to each parent, until one consumes it.
BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    CWnd* main = m_pMainWnd;
    for (CWnd* w = CWnd::FromHandle(pMsg->hwnd); w; w = w->GetParent()) {
        if (w->PreTranslateMessage(pMsg))
            return TRUE;
        // The main window has just had its turn, so the call after the loop must not offer it the
        // message twice.
        if (w == main)
            return FALSE;
    }
    // Reached when the chain ended without meeting the main window, as with a separate top-level
    // window, whose keys can still match the main window's accelerators.
    return main && main->m_hWnd && main->PreTranslateMessage(pMsg);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate)
        m_templates.push_back(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_templates.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

// A position is the template's index plus one, leaving null to mean the end. With two templates
// the positions run 1, 2, null, and an invalid position yields null for both results.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& rPosition) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(rPosition);
    if (index == 0 || index > m_templates.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    rPosition = index < m_templates.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return m_templates[index - 1];
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName)
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (CDocTemplate* t : m_templates) {
        CDocument* match = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, match);
        // The comparison is strict, so among equal matches the template added first wins. One that
        // answers noAttempt is never chosen.
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
            // The open document must follow the best template, or a weaker match could leave its
            // document behind.
            open = match;
        }
        if (c == CDocTemplate::yesAlreadyOpen)
            break;
    }
    if (!best)
        return nullptr;
    if (open) {
        // Activating the frame of the first view is enough to bring the document forward. A
        // document without views is still returned.
        POSITION pos = open->GetFirstViewPosition();
        if (CView* view = open->GetNextView(pos))
            if (CFrameWnd* frame = view->GetParentFrame())
                frame->ActivateFrame();
        return open;
    }
    return best->OpenDocumentFile(lpszFileName);
}

BOOL CWinApp::SaveAllModified()
{
    // The first refusal stops the round, so later templates are not asked.
    for (CDocTemplate* t : m_templates)
        if (!t->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* t : m_templates)
        t->CloseAllDocuments(bEndSession);
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    // The application name is passed as it is now, so it has to be set before this call.
    vl::ProfileStore::setApplicationKey(m_strRegistryKey.str(),
                                        m_strAppName.IsEmpty() ? "Velmora" : m_strAppName.str());
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // Until this is called the list is null, and the methods that use it check for that.
    m_pRecentFileList =
        std::make_unique<CRecentFileList>(0, "Recent File List", "File", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(lpszPathName);
}

// The four profile methods pass straight through to the store shared by the application.
UINT CWinApp::GetProfileInt(LPCTSTR s, LPCTSTR e, int d)
{
    return vl::ProfileStore::application().GetProfileInt(s, e, d);
}
BOOL CWinApp::WriteProfileInt(LPCTSTR s, LPCTSTR e, int v)
{
    return vl::ProfileStore::application().WriteProfileInt(s, e, v);
}
CString CWinApp::GetProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR d)
{
    return vl::ProfileStore::application().GetProfileString(s, e, d);
}
BOOL CWinApp::WriteProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR v)
{
    return vl::ProfileStore::application().WriteProfileString(s, e, v);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    vl::parseArguments(m_arguments, rCmdInfo);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // Going through command dispatch lets a derived class's own handler for New take effect.
        // Success is judged by whether a main window exists afterwards.
        OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr);
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Set before printing, so that a window shown with m_nCmdShow stays hidden.
        m_nCmdShow = SW_HIDE;
        vl::printCommandFile(*this, rCmdInfo);
        // Printing from the command line ends the program once the job is out.
        return FALSE;
    case CCommandLineInfo::FileNothing:
    default:
        return TRUE;
    }
}

// Shows the open or save dialog, starting from the path in fileName. On cancel it returns FALSE
// and leaves fileName unchanged.
BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate)
{
    CString title;
    title.LoadString(nIDSTitle);
    QStringList filters;
    auto addFilter = [&](CDocTemplate* t) {
        CString name, ext;
        // A template lacking either the filter name or the extension is left out of the dialog.
        if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt))
            filters << QString::fromUtf8(name.c_str());
    };
    if (pTemplate)
        addFilter(pTemplate);
    else
        for (CDocTemplate* t : m_templates)
            addFilter(t);
    CString all;
    if (all.LoadString(AFX_IDS_ALLFILTER))
        filters << QString::fromUtf8(all.c_str());
    QWidget* parent = m_pMainWnd ? m_pMainWnd->widget() : nullptr;
    const QString start = QString::fromUtf8(fileName.c_str());
    const QString chosen = bOpenFileDialog
                               ? QFileDialog::getOpenFileName(parent, QString::fromUtf8(title.c_str()), start,
                                                              filters.join(";;"))
                               : QFileDialog::getSaveFileName(parent, QString::fromUtf8(title.c_str()), start,
                                                              filters.join(";;"));
    if (chosen.isEmpty())
        return FALSE;
    fileName = chosen.toStdString();
    return TRUE;
}

void CWinApp::OnFileNew()
{
    // The first template added is the default for new documents, and a null path asks it for an
    // empty one.
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString path;
    if (DoPromptFileName(path, AFX_IDS_OPENFILE, 0, TRUE, nullptr))
        OpenDocumentFile(path);
}

void CWinApp::OnAppExit()
{
    // Sending WM_CLOSE instead of stopping the loop gives the main window its usual chance to
    // handle closing.
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (m_pRecentFileList)
        m_pRecentFileList->UpdateMenu(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return FALSE;
    // The command ids are consecutive, so ID_FILE_MRU_FILE1 + 2 selects index 2.
    const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    const CString path = (*m_pRecentFileList)[index];
    // FALSE marks the command as not handled, so routing may go on. A file that fails to open
    // still counts as handled below.
    if (path.IsEmpty())
        return FALSE;
    // A recent file that cannot be opened any more leaves the list.
    if (!OpenDocumentFile(path))
        m_pRecentFileList->Remove(index);
    return TRUE;
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        VL_LOG_ERROR("no application object");
        return 1;
    }
    app->m_arguments.clear();
    for (int i = 1; i < argc; ++i)
        app->m_arguments.emplace_back(argv[i]);
    app->m_lpCmdLine.Empty();
    // Arguments "a" and "b" give "a b". An argument containing spaces loses its bounds here, which
    // is why ParseCommandLine reads m_arguments.
    for (size_t i = 0; i < app->m_arguments.size(); ++i)
        app->m_lpCmdLine += (i ? " " : "") + app->m_arguments[i].str();
    vl::ensureMessagePump();
    // A FALSE from InitInstance skips the message loop, but a main window already made is
    // destroyed and ExitInstance supplies the exit code.
    if (!app->InitInstance()) {
        if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}
