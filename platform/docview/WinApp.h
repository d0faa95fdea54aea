#pragma once
// CWinApp: the one application object. It owns the document templates, the recent-file list and the
// command line, pre-translates every message (the window chain from the target up to the main frame,
// where accelerators are), runs idle processing when the message stream falls quiet (OnIdle, filtered by
// IsIdleMessage) and is the last command target after the frames.

#include "platform/core/StdIds.h"
#include "platform/core/String.h"
#include "platform/docview/CommandLineInfo.h"
#include "platform/docview/RecentFileList.h"
#include "platform/msg/CmdTarget.h"

#include <memory>
#include <vector>

class CCmdUI;
class CDocTemplate;
class CDocument;
class CWnd;

class CWinApp : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the message loop until the main window is gone (WM_QUIT), then ExitInstance.
    virtual int Run();
    // lCount counts calls since the last idle-starting message; return TRUE for another call.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& rPosition) const;
    // Opens a path with the template that fits it best; an open document is just activated.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    // Reads the recent-file list (nMaxMRU entries); it is written back at exit.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // FALSE when the command failed (or printed), so that start-up ends.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    // The file dialog of Open and Save As, filtered by the templates' descriptions.
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);

    CWnd* m_pMainWnd = nullptr;
    CString m_strAppName;
    CString m_strRegistryKey;
    // The program's arguments after its name, joined by spaces, and one by one.
    CString m_lpCmdLine;
    std::vector<CString> m_arguments;
    int m_nCmdShow = SW_SHOWNORMAL;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
    // The printer named by a print-to command line, for the print job that follows.
    CString m_strPrintToPrinter;

    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    BOOL OnOpenRecentFile(UINT nID);
    // The File menu's recent-file item shows the list.
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

    // Called by the message hooks; runs OnIdle once the queue and Qt's events are done.
    void scheduleIdle();
    void runIdle();

protected:
    DECLARE_MESSAGE_MAP()

    std::vector<CDocTemplate*> m_templates;

private:
    LONG m_idleCount = 0;
    POINT m_lastMousePoint{-1, -1};
    UINT m_lastMouseMessage = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// The program's start: records the arguments, then InitInstance and Run of the application object.
// Needs a QApplication.
int AfxWinMain(int argc, char** argv);
