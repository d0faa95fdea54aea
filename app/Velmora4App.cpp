/*
 * Starts and ends the program and routes its messages, commands and file openings. InitInstance
 * reads the settings, registers the templates, makes the main frame and playback, and then acts on
 * the command line; ExitInstance takes the playback objects down in the order of their
 * dependencies. While the program runs, PreTranslateMessage first offers messages to playback,
 * step entry and the drum kit. The open commands end in OpenDocumentFile, which picks a template
 * and settles what happens to a file that is already open. The playback objects are made on first
 * use, so asking for one after ExitInstance would create it again.
 */
#include "app/Velmora4App.h"

#include "app/AboutDlg.h"
#include "app/AppIds.h"
#include "app/Autosaver.h"
#include "app/ChildFrame.h"
#include "app/DealersDlg.h"
#include "app/FileAssociation.h"
#include "app/FolderBrowser.h"
#include "app/MainFrame.h"
#include "app/MultiExtDocTemplate.h"
#include "app/MusicFontCheck.h"
#include "app/PdfPrinters.h"
#include "app/RcDataResource.h"
#include "app/Splash.h"
#include "app/StartupIds.h"
#include "app/TaskDlg.h"
#include "app/Velmora4Doc.h"
#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "dialogs/EMFFrame.h"
#include "dialogs/StepRecWnd.h"
#include "dialogs/chords/GuchPicker.h"
#include "host/Paths.h"
#include "host/SoundHost.h"
#include "images/ImageFiles.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ImageFileNames.h"
#include "images/ui/ImageFrame.h"
#include "images/ui/ImageView.h"
#include "images/ui/PdfToTiff.h"
#include "images/ui/ThresholdDlg.h"
#include "midi/InstrumentNames.h"
#include "midi/Midi.h"
#include "midi/MidiInstrumentList.h"
#include "midiedit/MidiBaseFrame.h"
#include "midiedit/MidiClipboard.h"
#include "midiedit/MidiOverView.h"
#include "midiedit/console/MCBitmapCache.h"
#include "midiedit/console/MCComboBox.h"
#include "midiedit/console/MCScrollBar.h"
#include "platform/core/Log.h"
#include "platform/core/StringTable.h"
#include "platform/dl/Module.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/CommandLineText.h"
#include "platform/docview/View.h"
#include "platform/msg/KeyState.h"
#include "platform/scan/ScanSource.h"
#include "platform/thread/Clock.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayback.h"
#include "playback/PlaybackConsole.h"
#include "playback/TimerLibrary.h"
#include "playback/VirtualDrumKit.h"
#include "score/Score.h"
#include "view/Velmora4View.h"

#include <QDir>

#include <exception>
#include <string>
#include <vector>

// A range entry catches every id between its two ends, so an id added or renumbered inside a range
// lands in that handler too.
BEGIN_MESSAGE_MAP(CVelmora4App, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_HELP_DEALERS, OnDealers)
ON_COMMAND(ID_APP_SHOW_TASK_WINDOW, OnShowTaskWindow)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND_EX(ID_FILE_OPEN_SCORES, OnFileOpenVariant)
ON_COMMAND_EX(ID_FILE_OPEN_IMAGES, OnFileOpenVariant)
ON_COMMAND_EX(ID_FILE_OPEN_MIDI_TO_SCORE, OnFileOpenVariant)
ON_COMMAND(ID_FILE_OPEN_RECENT_SCORE, OnOpenRecentScore)
ON_COMMAND(ID_APP_PREFERENCES, OnProgramPreferences)
ON_COMMAND(ID_FILE_NEW_MIDI, OnNewMidi)
ON_COMMAND(ID_FILE_MIDI_INPUT, OnMidiInput)
ON_COMMAND(ID_APP_RECOGNIZE, OnRecognize)
ON_COMMAND(ID_APP_ACQUIRE, OnAcquire)
ON_COMMAND(ID_APP_SELECT_SCANNER, OnSelectScanner)
ON_UPDATE_COMMAND_UI_RANGE(ID_APP_ACQUIRE, ID_APP_SELECT_SCANNER, OnUpdateScannerCommand)
ON_COMMAND_RANGE(ID_SCAN_OWN_INTERFACE, ID_SCAN_SCANNER_INTERFACE, OnScanInterface)
ON_UPDATE_COMMAND_UI_RANGE(ID_SCAN_OWN_INTERFACE, ID_SCAN_SCANNER_INTERFACE, OnUpdateScanInterface)
ON_COMMAND_RANGE(ID_MIDI_VELOCITY_NUMBER, ID_MIDI_TIME_MEASURES, OnMidiDisplay)
ON_UPDATE_COMMAND_UI_RANGE(ID_MIDI_VELOCITY_NUMBER, ID_MIDI_TIME_MEASURES, OnUpdateMidiDisplay)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnPrintSetup)
ON_COMMAND_RANGE(ID_HELP_ONLINE_MANUAL, ID_HELP_ONLINE_MANUAL, OnHelpCommand)
ON_COMMAND_RANGE(ID_HELP_DOWNLOAD_MANUAL, ID_HELP_UPDATES, OnHelpCommand)
ON_COMMAND_RANGE(ID_HELP_INTRODUCTION, ID_HELP_INTRODUCTION, OnHelpCommand)
END_MESSAGE_MAP()

namespace {

// Members are destroyed in reverse order, which by itself would take the router before the
// playback that was handed it. ExitInstance resets playback first instead.
struct Singletons
{
    std::unique_ptr<CMidiPlayback> playback;
    std::unique_ptr<CMidiChannelRouter> router;
    std::unique_ptr<CVirtualDrumKit> drumKit;
    std::unique_ptr<CMidiClipboard> midiClipboard;
};

Singletons& singletons()
{
    // Made on the first call, so it is ready even when the application object's constructor asks
    // for the clipboard.
    static Singletons s;
    return s;
}

// Fills the slot on the first call and returns the same object from then on. If memory runs out,
// the nothrow new leaves the slot empty: the caller gets null and the next call tries again.
template <class T> T* createOnFirstUse(std::unique_ptr<T>& slot)
{
    if (!slot)
        slot.reset(new (std::nothrow) T);
    return slot.get();
}

} // namespace

CVelmora4App* GetVelmoraApp()
{
    // Null when there is no application object or it is of another class, so callers have to test
    // the result.
    return dynamic_cast<CVelmora4App*>(AfxGetApp());
}

CMainFrame* GetMainFrame()
{
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CMidiPlayback* GetMidiPlayback()
{
    std::unique_ptr<CMidiPlayback>& slot = singletons().playback;
    if (!slot) {
        slot.reset(new (std::nothrow) CMidiPlayback);
        if (slot) {
            slot->SetRouter(GetMidiChannelRouter());
            // The main window is taken as it is at the first call, so that call belongs after
            // InitInstance has set m_pMainWnd.
            slot->CreateHidden(AfxGetMainWnd());
        }
    }
    return slot.get();
}

CMidiChannelRouter* GetMidiChannelRouter()
{
    return createOnFirstUse(singletons().router);
}

CMidiClipboard& GetMidiClipboard()
{
    std::unique_ptr<CMidiClipboard>& slot = singletons().midiClipboard;
    // make_unique throws when memory runs out instead of leaving null, which is what allows this
    // getter to return a reference.
    if (!slot)
        slot = std::make_unique<CMidiClipboard>();
    return *slot;
}

CVirtualDrumKit* GetVirtualDrumKit()
{
    return createOnFirstUse(singletons().drumKit);
}

namespace {

// Every open score document.
template <class Visit> void forEachScoreDocument(Visit visit)
{
    CVelmora4App* app = GetVelmoraApp();
    CDocTemplate* scores = app ? app->GetTemplateByMask(TEMPLATE_SCORE) : nullptr;
    if (!scores)
        return;
    // GetNextDoc moves pos on before the visit, so the loop no longer depends on the document
    // being visited.
    for (POSITION pos = scores->GetFirstDocPosition(); pos;)
        if (auto* doc = dynamic_cast<CVelmora4Doc*>(scores->GetNextDoc(pos)))
            visit(*doc);
}

} // namespace

void UpdateAllScoreEventTimes()
{
    forEachScoreDocument([](CVelmora4Doc& doc) {
        if (CScore* score = doc.GetScore())
            score->ComputeEventTimes();
    });
}

void RefreshRoutingAfterDeviceChange()
{
    // Channels stay locked only under the native sounds player: its plug-ins are set up per channel.
    const bool lockChannels = vl::sound::IsNativeSoundsPlayerCurrent();
    forEachScoreDocument([lockChannels](CVelmora4Doc& doc) {
        if (CMidi* song = doc.GetMidi()) {
            song->GetInstrumentList()->MarkAllForRouting();
            song->SetChannelsLocked(lockChannels);
        }
    });
    // The console is told last, when the songs have been marked and their channels locked or
    // released.
    NotifyPlaybackConsole(nullptr, CMidiChannelRouter::kConsoleDevices, 0);
}

// The tick taken here is the starting point from which ExitInstance works out the running time.
CVelmora4App::CVelmora4App() : m_startTick(GetTickCount())
{
    // The MIDI clipboard lives as long as the application, across the documents it copies from.
    GetMidiClipboard();
    SetProgramSettings(this);
    InstallChordLibraryPicker(&m_requests);
}

// Undoes the constructor's registrations in reverse, so that neither the chord picker nor the
// settings pointer is left referring to this object or its m_requests.
CVelmora4App::~CVelmora4App()
{
    UninstallChordLibraryPicker();
    SetProgramSettings(nullptr);
    singletons().midiClipboard.reset();
}

// The order of the AddDocTemplate calls matters: score, MIDI, image. CountOpenDocuments and
// GetTemplateByMask pair the template at index i with mask bit 1 << i, and FindTemplateForPath
// falls back to the first one. A new template goes at the end, and those two methods look at the
// first three only.
bool CVelmora4App::registerTemplates()
{
    m_scoreTemplate = new CVelmoraMultiDocTemplate(IDR_SCORE_TEMPLATE, RUNTIME_CLASS(CVelmora4Doc),
                                                   RUNTIME_CLASS(CEMFFrame), RUNTIME_CLASS(CVelmora4View));
    AddDocTemplate(m_scoreTemplate);
    RegisterFileAssociation(IDR_SCORE_TEMPLATE);
    m_midiTemplate = new CMultiExtDocTemplate(IDR_MIDI_TEMPLATE, RUNTIME_CLASS(CVelmora4Doc),
                                              RUNTIME_CLASS(CMidiBaseFrame), RUNTIME_CLASS(CMidiOverView));
    AddDocTemplate(m_midiTemplate);
    m_imageTemplate = new CMultiExtDocTemplate(IDR_IMAGE_TEMPLATE, RUNTIME_CLASS(CImageDoc),
                                               RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
    AddDocTemplate(m_imageTemplate);
    return true;
}

// The steps depend on their order: the registry key comes before the stored settings, the
// templates before a file can be opened, and the frame before playback. FALSE means the program
// does not go on: the base start-up, the templates or the frame failed, or a print command has
// been dealt with.
BOOL CVelmora4App::InitInstance()
{
    if (!CWinApp::InitInstance())
        return FALSE;
    m_splash = std::make_unique<CSplash>();
    m_splash->Show();
    CString maker;
    if (!maker.LoadString(IDS_REGISTRY_KEY))
        maker = "Corvane";
    SetRegistryKey(maker);
    CheckMusicFont();
    // Reads the list of four recent files from under the key set above, so it cannot move ahead of
    // SetRegistryKey.
    LoadStdProfileSettings(4);
    DetectPdfPrinters();
    BuildProgramPreferences(*this, DefaultPdfDriver());
    BuildProgramSettings(*this, CString());
    // The MIDI model tells the router of every instrument change.
    vl::midi::SetChannelRouter(GetMidiChannelRouter());
    // mkpath also makes missing parent folders and succeeds when the folder is already there.
    QDir().mkpath(QString::fromStdString(GetUserDataPath(CString()).str()));
    LoadCustomNamesAtStartup();
    LoadCursorLibrary(CCursorLibrary::DefaultFolder());
    if (!registerTemplates())
        return FALSE;
    // Grey pages opened for recognition ask the user for their threshold.
    InstallThresholdPicker();
    // The playback console's controls: their picture cache and window classes.
    CMCBitmapCache::Instance();
    CMCScrollBar::RegisterWindowClass();
    CMCComboBox::RegisterWindowClass();

    // Each switch counts only when it is the whole command line. Both bypass ParseCommandLine and
    // become posted commands once the frame exists. With an empty line, info keeps its defaults
    // and no shell command is run.
    const bool recognizeOrScan = m_lpCmdLine == "-r" || m_lpCmdLine == "-s";
    CCommandLineInfo info;
    if (!recognizeOrScan && !m_lpCmdLine.IsEmpty())
        ParseCommandLine(info);

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        // The frame deleted itself if its window was made; otherwise it is still ours.
        if (!frame->m_hWnd)
            delete frame;
        return FALSE;
    }
    // Has to be set before playback is made, because GetMidiPlayback passes AfxGetMainWnd() to
    // CreateHidden.
    m_pMainWnd = frame;

    // Playback: the window the timing library posts to, the library, the devices it offers and echo.
    if (CMidiPlayback* playback = GetMidiPlayback()) {
        playback->LoadTimerLibrary();
        GetMidiChannelRouter()->RefreshDevices();
        // A start that only prints, and then ends, plays nothing: echo would open the output devices
        // and load the synthesizer's sounds for nothing.
        if (!vl::isPrintCommand(info))
            playback->StartEchoFromSettings();
    }
    CVLTempoToolBoxSlider::SetTempoSink(
        [](DWORD word, LONG port) { CTimerLibrary::MidiMessage(word, port); });

    // The task window is for a start with nothing to do: a recognition, a scan or a file named on the
    // command line must not be hidden behind it.
    bool commandLineAction = false;
    if (recognizeOrScan) {
        // Posted, so the recognition or scan waits in the queue instead of running in the middle
        // of start-up.
        frame->PostMessage(WM_COMMAND, m_lpCmdLine == "-r" ? ID_APP_RECOGNIZE : ID_APP_ACQUIRE);
        commandLineAction = true;
    } else if (!m_lpCmdLine.IsEmpty()) {
        commandLineAction = info.m_nShellCommand != CCommandLineInfo::FileNothing;
        const bool printing = info.m_nShellCommand == CCommandLineInfo::FilePrint ||
                              info.m_nShellCommand == CCommandLineInfo::FilePrintTo;
        // Printing ends the program once the job is out; a file that cannot be opened has shown why,
        // and the program stays with no document.
        if (!ProcessShellCommand(info) && printing)
            return FALSE;
    }

    m_splash->Close();
    frame->ShowWindow(m_nCmdShow);
    frame->UpdateWindow();
    frame->SetForegroundWindow();
    frame->DragAcceptFiles();

    const int starts = GetSettingInt(SETTING_START_COUNT) + 1;
    SetSettingInt(SETTING_START_COUNT, starts);
    // True at starts 1000, 2000 and so on; 1999 % 1000 is 999 and stays silent. The first test is
    // needed because 0 % 1000 is 0 as well.
    if (starts > 0 && starts % 1000 == 0)
        AfxMessageBox(vl::formatString(IDS_CONGRATULATIONS, {std::to_string(starts).c_str()}),
                      MB_OK | MB_ICONINFORMATION);

    if (HasTwainSources())
        SetActionFlag(ACTION_TWAIN_PRESENT);

    ScanForRecoveryFiles(*this);
    frame->SetTimer(CAutosaver::kTimerId, CAutosaver::kTimerPeriod);

    // Posting lets this method go on and return before the task window starts its own modal loop.
    if (!commandLineAction && GetPrefBool(PREF_SHOW_TASK_WINDOW))
        frame->PostMessage(WM_COMMAND, ID_APP_SHOW_TASK_WINDOW);
    return TRUE;
}

// A failed load is reported but does not stop the program: InitInstance ignores the result and
// carries on without the library.
bool CVelmora4App::LoadCursorLibrary(const std::string& folder)
{
    if (m_cursorLibrary.Load(folder))
        return true;
    AfxMessageBox(IDS_NO_CURSOR_LIBRARY, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// Shuts down users before the things they use, and leaves the base class until last. Moving a step
// up or down can leave a live object calling one that is gone.
int CVelmora4App::ExitInstance()
{
    SetSettingDword(SETTING_TOTAL_RUNNING_TIME,
                    CAboutDlg::TotalRunningSeconds(GetSettingDword(SETTING_TOTAL_RUNNING_TIME), m_startTick,
                                                   GetTickCount()));
    // After a normal start the splash window no longer exists and Close returns at once; the test
    // covers a start that ended before m_splash was made.
    if (m_splash)
        m_splash->Close();
    // The sink calls into CTimerLibrary, so it is removed before the library is unloaded.
    CVLTempoToolBoxSlider::SetTempoSink(nullptr);
    // Playback was given the router through SetRouter, so it goes while the router still exists.
    singletons().playback.reset();
    // Finished here, while the library's threads and the windows still exist.
    CTimerLibrary::Unload();
    // The MIDI model has to let go of the router before the next line destroys it.
    vl::midi::SetChannelRouter(nullptr);
    singletons().router.reset();
    singletons().drumKit.reset();
    SetThresholdPicker(nullptr);
    CMCBitmapCache::Instance().Clear();
    return CWinApp::ExitInstance();
}

// FALSE keeps a message from setting off another round of idle work. Timer messages arrive
// steadily, above all during playback, and would otherwise keep that work running without a pause.
BOOL CVelmora4App::IsIdleMessage(MSG* pMsg)
{
    if (pMsg->message == WM_TIMER || CMidiPlayback::IsTimerMessage(pMsg->message))
        return FALSE;
    return CWinApp::IsIdleMessage(pMsg);
}

// An exception from routing or pre-translation is logged and shown to the user, and the program
// goes on. TRUE then marks the message as handled, so it is not dispatched after a half-finished
// translation. The guard does not cover the window procedures, which run after this method has
// returned FALSE.
BOOL CVelmora4App::PreTranslateMessage(MSG* pMsg)
{
    try {
        if (RouteAppMessage(*pMsg))
            return TRUE;
        return CWinApp::PreTranslateMessage(pMsg);
    } catch (const std::exception& e) {
        VL_LOG_ERROR("message 0x%x: %s", pMsg->message, e.what());
    } catch (...) {
        VL_LOG_ERROR("message 0x%x: unknown exception", pMsg->message);
    }
    AfxMessageBox(IDS_CRITICAL_ERROR, MB_OK | MB_ICONSTOP);
    return TRUE;
}

// The first taker ends the search, and true means the message goes no further. A timer message is
// offered to playback alone: if playback declines it, false is returned at once, without asking
// the step keys or the drum kit.
bool CVelmora4App::RouteAppMessage(const MSG& msg)
{
    if (CMidiPlayback::IsTimerMessage(msg.message)) {
        CMidiPlayback* playback = GetMidiPlayback();
        return playback && playback->HandleTimerMessage(msg);
    }
    if (TranslateStepKey(msg))
        return true;
    // GetVirtualDrumKit makes the kit if need be, so the first message to get this far creates it.
    if (CVirtualDrumKit* kit = GetVirtualDrumKit(); kit && kit->PreTranslate(msg))
        return true;
    return false;
}

CDocTemplate* CVelmora4App::FindTemplateForPath(LPCTSTR path)
{
    for (CDocTemplate* t : m_templates) {
        CDocument* match = nullptr;
        // The match values rise with certainty, so this accepts yesAttemptNative and also
        // yesAlreadyOpen, which ranks above it. An open file therefore finds its own template
        // again. Weaker matches are passed over, and a path that no template claims goes to the
        // first one registered.
        if (t->MatchDocType(path, match) >= CDocTemplate::yesAttemptNative)
            return t;
    }
    return m_templates.empty() ? nullptr : m_templates.front();
}

// Returns the document now open for the path, or null for an empty path, for a switch that was
// posted as a command, and for a failed load. A file that is already open and unmodified is
// brought forward. If it has changes, the user is asked: No brings it forward as it stands, and
// Yes closes it without saving and reads the file again.
CDocument* CVelmora4App::OpenDocumentFile(LPCTSTR lpszFileName)
{
    // A document opened from anywhere must not be hidden behind the task window.
    CloseTaskWindow();
    const CString path = lpszFileName ? lpszFileName : "";
    if (path == "-r" || path == "-s") {
        if (m_pMainWnd)
            m_pMainWnd->PostMessage(WM_COMMAND, path == "-r" ? ID_APP_RECOGNIZE : ID_APP_ACQUIRE);
        return nullptr;
    }
    if (path.IsEmpty())
        return nullptr;
    CDocTemplate* tmpl = FindTemplateForPath(path);
    if (!tmpl)
        return nullptr;
    CDocument* open = nullptr;
    // Asked a second time because FindTemplateForPath returns only the template and drops the
    // document it matched.
    if (tmpl->MatchDocType(path, open) == CDocTemplate::yesAlreadyOpen && open) {
        bool reload = false;
        if (open->IsModified()) {
            const CString text = vl::formatString(IDS_DOCUMENT_RELOAD, {open->GetTitle().c_str()});
            reload = AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
        }
        if (!reload) {
            // One live copy per file: the open one comes forward.
            POSITION pos = open->GetFirstViewPosition();
            if (CView* view = open->GetNextView(pos))
                if (CFrameWnd* frame = view->GetParentFrame()) {
                    frame->ActivateFrame();
                    if (m_pMainWnd && frame->GetTopLevelFrame() != m_pMainWnd)
                        m_pMainWnd->SetForegroundWindow();
                }
            return open;
        }
        // The user has agreed to lose the changes, so the flag is cleared before closing and
        // nothing on the way out sees a modified document.
        open->SetModifiedFlag(FALSE);
        // Closing destroys the document, so open must not be followed after this call.
        open->OnCloseDocument();
    }
    CDocument* doc = tmpl->OpenDocumentFile(path);
    // A PDF file never becomes a document itself: it opens as the TIFF pages it was converted into, and
    // the caller (the command line, a drop, the recent files) gets that document.
    if (!doc && vl::splitImagePath(path).ext.CompareNoCase("pdf") == 0) {
        const CString tiff = vl::tiffNameForPdf(path);
        // Looks for the TIFF among the documents already open. Any answer but yesAlreadyOpen
        // clears open, so the caller gets null when the conversion left no document behind.
        if (CDocTemplate* tiffTemplate = FindTemplateForPath(tiff))
            if (tiffTemplate->MatchDocType(tiff, open) != CDocTemplate::yesAlreadyOpen)
                open = nullptr;
        doc = open;
    }
    return doc;
}

// Adds up the documents of every template whose bit is set. Mask 5 (binary 101) counts indexes 0
// and 2, the score and image documents, and skips MIDI.
int CVelmora4App::CountOpenDocuments(int templateMask) const
{
    int count = 0;
    for (size_t i = 0; i < m_templates.size() && i < 3; ++i)
        if (templateMask & (1 << i))
            for (POSITION pos = m_templates[i]->GetFirstDocPosition(); pos; m_templates[i]->GetNextDoc(pos))
                ++count;
    return count;
}

// With several bits set the lowest one wins: mask 6 (binary 110) gives index 1, the MIDI template.
// The result is null when no bit matches or the templates are not registered yet.
CDocTemplate* CVelmora4App::GetTemplateByMask(int templateMask) const
{
    for (size_t i = 0; i < m_templates.size() && i < 3; ++i)
        if (templateMask & (1 << i))
            return m_templates[i];
    return nullptr;
}

// Follows main frame, active child and active view, and gives null as soon as one of them is
// missing, for instance when no document window is open.
CView* CVelmora4App::GetActiveAppView() const
{
    auto* frame = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd);
    CMDIChildWnd* child = frame ? frame->MDIGetActive() : nullptr;
    return child ? child->GetActiveView() : nullptr;
}

// Returns the matching bit of the mask, not 1, so callers should test for nonzero. No active view,
// or a view of another kind, gives 0.
int CVelmora4App::ActiveViewKindMatches(int templateMask) const
{
    CView* view = GetActiveAppView();
    if (!view)
        return 0;
    if (dynamic_cast<CVelmora4View*>(view))
        return templateMask & TEMPLATE_SCORE;
    if (dynamic_cast<CImageView*>(view))
        return templateMask & TEMPLATE_IMAGE;
    if (dynamic_cast<CMidiView*>(view))
        return templateMask & TEMPLATE_MIDI;
    return 0;
}

void CVelmora4App::UpdateAllDocuments(LPARAM hint, CObject* hintObject)
{
    for (CDocTemplate* t : m_templates)
        for (POSITION pos = t->GetFirstDocPosition(); pos;)
            t->GetNextDoc(pos)->UpdateAllViews(nullptr, hint, hintObject);
}

void CVelmora4App::OnAppAbout()
{
    ShowAboutBox(nullptr);
}

void CVelmora4App::OnDealers()
{
    CDealersDlg dealers(m_pMainWnd);
    dealers.DoModal();
}

void CVelmora4App::OnShowTaskWindow()
{
    // The dialog lives on the stack for one modal run. CloseTaskWindow can end that run from
    // outside, through the pointer that OnInitDialog records.
    CTaskDlg task(m_pMainWnd);
    task.DoModal();
}

void CVelmora4App::OnFileOpen()
{
    runOpenDialog();
}

BOOL CVelmora4App::OnFileOpenVariant(UINT nID)
{
    // Makes runOpenDialog keep the filter stored below instead of choosing one by the active view.
    // The numbers agree with its own choice: 1 for scores, 2 for MIDI, 3 for images.
    SetActionFlag(ACTION_OPEN_PRESET_FILTER);
    int filter = 1;
    if (nID == ID_FILE_OPEN_IMAGES)
        filter = 3;
    else if (nID == ID_FILE_OPEN_MIDI_TO_SCORE) {
        filter = 2;
        SetActionFlag(ACTION_MIDI_TO_SCORE_AFTER_OPEN);
    }
    SetSettingInt(SETTING_OPEN_FILTER_INDEX, filter);
    runOpenDialog();
    return TRUE;
}

void CVelmora4App::OnOpenRecentScore()
{
    // With an empty setting this only closes the task window, since OpenDocumentFile returns null
    // for an empty path.
    OpenDocumentFile(GetSettingString(SETTING_LAST_SCORE));
}

void CVelmora4App::runOpenDialog()
{
    CView* view = GetActiveAppView();
    // The flag serves a single dialog: clearing it here lets the next plain Open follow the active
    // view again. With neither flag nor view, the filter stored last stays in force.
    if (HasActionFlag(ACTION_OPEN_PRESET_FILTER))
        ClearActionFlag(ACTION_OPEN_PRESET_FILTER);
    else if (view)
        SetSettingInt(SETTING_OPEN_FILTER_INDEX, dynamic_cast<CVelmora4View*>(view) ? 1
                                                 : dynamic_cast<CImageView*>(view)  ? 3
                                                                                    : 2);
    const CString filter = vl::rcDataFilterList(IDR_FILTER_OPEN);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       filter, m_pMainWnd);
    // Filter indexes count from 1, so a stored 0 is raised to 1, the first filter.
    dialog.m_ofn.nFilterIndex = static_cast<DWORD>(std::max(1, GetSettingInt(SETTING_OPEN_FILTER_INDEX)));

    // Has to outlive DoModal, because lpstrInitialDir may only point at this string's text.
    CString folder;
    bool chosen = false;
    // 0x8000 is the bit that says a key is down. Shift and Ctrl held together ask for a folder
    // first; if that is cancelled, the folder stored for the active view's kind is used as usual.
    if ((GetKeyState(VK_SHIFT) & 0x8000) && (GetKeyState(VK_CONTROL) & 0x8000))
        chosen = BrowseForFolder(IDS_SELECT_FOLDER, folder) == 1;
    if (!chosen && view) {
        const UINT setting = dynamic_cast<CImageView*>(view)      ? SETTING_IMAGE_FOLDER
                             : dynamic_cast<CVelmora4View*>(view) ? SETTING_SCORE_FOLDER
                                                                  : SETTING_MIDI_FOLDER;
        folder = GetSettingString(setting);
    }
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    // The user may have switched filters in the dialog, so the final choice is stored, but only
    // after OK.
    SetSettingInt(SETTING_OPEN_FILTER_INDEX, static_cast<int>(dialog.m_ofn.nFilterIndex));
    // Each selected file is opened on its own. Results are not looked at, so one that returns null
    // does not stop the rest.
    for (const std::string& path : dialog.paths())
        OpenDocumentFile(path.c_str());
}
