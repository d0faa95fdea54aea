#pragma once
// CVelmora4App: the program's one application object. It starts the program in a fixed order (settings,
// document templates, main frame, playback, command line, start counter), keeps the program-wide
// singletons and the action flags through which commands tell the next new document what they want.

#include "app/CursorLibrary.h"
#include "app/MainThreadRequests.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/WinApp.h"
#include "score/records/DrumPattern.h"

#include <array>
#include <memory>
#include <string>

class CCmdUI;
class CDialog;
class CDocTemplate;
class CMainFrame;
class CMidiChannelRouter;
class CMidiPlayback;
class CMultiExtDocTemplate;
class CSplash;
class CView;

class CVelmora4App : public CWinApp, public IPropertiesOwner
{
public:
    CVelmora4App();
    ~CVelmora4App() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL IsIdleMessage(MSG* pMsg) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // After its own commands, the commands of the active view's score document (CDocumentCommands).
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // "-r" and "-s" start a recognition or an acquisition; a path opens with the template that fits it.
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName) override;

    // Messages that must not wait for normal dispatch: the timing library's, the drum kit's keys.
    bool RouteAppMessage(const MSG& msg);

    // The first registered template that matches the path by extension; the score template otherwise.
    CDocTemplate* FindTemplateForPath(LPCTSTR path);
    // The number of open documents of the templates in the mask (1 score, 2 MIDI, 4 images).
    int CountOpenDocuments(int templateMask) const;
    CDocTemplate* GetTemplateByMask(int templateMask) const;
    int ActiveViewKindMatches(int templateMask) const;
    CView* GetActiveAppView() const;
    void UpdateAllDocuments(LPARAM hint, CObject* hintObject);

    DWORD GetActionFlags() const { return m_actionFlags; }
    bool HasActionFlag(DWORD flag) const { return (m_actionFlags & flag) != 0; }
    void SetActionFlag(DWORD flag) { m_actionFlags |= flag; }
    void ClearActionFlag(DWORD flag) { m_actionFlags &= ~flag; }
    DWORD GetStartTick() const { return m_startTick; }

    // From a worker thread: the dialog, or an OK/Cancel box, runs on the main thread and the worker gets
    // its result.
    int RunModalOnMainThread(CDialog& dialog) { return m_requests.runModal(dialog); }
    int MessageBoxOnMainThread(const CString& text, const CString& caption)
    {
        return m_requests.messageBox(text, caption);
    }
    vl::MainThreadRequests& GetMainThreadRequests() { return m_requests; }

    // The recovery copy that crash recovery asks a new document to open.
    CString m_recoveryPath;
    // The image file Recognize starts from: the one the image view hands it, or the last file a scan
    // wrote (empty otherwise).
    CString m_recognitionSourcePath;
    // A starting kind the next "Go To" dialog takes once (1 score part, 2 page, 3 measure; 0 none).
    int m_pendingGotoKind = 0;
    // The automatic drum pattern that new MIDI drum documents start from.
    CDrumPattern m_drumPattern;
    // 1 for each of KnownPdfPrinters() installed at start-up.
    std::array<BYTE, 3> m_pdfPrinters{};

    // The tool cursors of the palette; null while the pack is not loaded.
    const CCursorLibrary* GetCursorLibrary() const
    {
        return m_cursorLibrary.IsLoaded() ? &m_cursorLibrary : nullptr;
    }
    // Start-up's loading of the cursor pack: the user is told when it cannot be loaded.
    bool LoadCursorLibrary(const std::string& folder);

protected:
    void OnAppAbout();
    void OnDealers();
    void OnShowTaskWindow();
    void OnFileOpen();
    BOOL OnFileOpenVariant(UINT nID);
    void OnOpenRecentScore();
    void OnProgramPreferences();
    void OnNewMidi();
    void OnMidiInput();
    // Choose Interface: the program's scan dialog or the scanner's own window (setting 208, bit 3).
    void OnScanInterface(UINT id);
    void OnUpdateScanInterface(CCmdUI* pCmdUI);
    // The MIDI views' time and velocity units; every document's views follow a change.
    void OnMidiDisplay(UINT id);
    void OnUpdateMidiDisplay(CCmdUI* pCmdUI);
    void OnPrintSetup();
    void OnHelpCommand(UINT id);
    // Acquire (CScanCommands) and the scanner list; both need the scanner library (action flag 0x1000).
    void OnAcquire();
    void OnSelectScanner();
    void OnUpdateScannerCommand(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

public:
    // Recognize: a new score document recognizes the pages the user picks, m_recognitionSourcePath's first.
    void OnRecognize();
    // Opens the address of the string through the desktop.
    void OpenWebPage(UINT stringId);
    // Opens the program folder's file named by the string through the desktop; false when it is missing.
    bool OpenProgramFolderDocument(UINT stringId);

private:
    // The open dialog's filter list, the index setting and the folder of the active view's kind.
    void runOpenDialog();
    bool registerTemplates();
    // The template opens a new document that reads the action flags; they are cleared when it returns.
    void openNewDocument(CDocTemplate* docTemplate, DWORD flags);
    void showManualNotFound();

    vl::MainThreadRequests m_requests;
    DWORD m_actionFlags = 0;
    DWORD m_startTick = 0;
    CCursorLibrary m_cursorLibrary;
    // Shown while the program starts; its own timer may close its window first.
    std::unique_ptr<CSplash> m_splash;
    CMultiExtDocTemplate* m_scoreTemplate = nullptr;
    CMultiExtDocTemplate* m_midiTemplate = nullptr;
    CMultiExtDocTemplate* m_imageTemplate = nullptr;
};

CVelmora4App* GetVelmoraApp();
CMainFrame* GetMainFrame();

// Program-wide singletons, created on first use and deleted by ExitInstance.
CMidiPlayback* GetMidiPlayback();
CMidiChannelRouter* GetMidiChannelRouter();

// The score of every open score document computes its event times again (the MIDI device settings changed).
void UpdateAllScoreEventTimes();
// After the MIDI Devices command: every open score document's instruments are routed again.
void RefreshRoutingAfterDeviceChange();
