/*
 * Runs the main window: it builds the bars, hands over to an already running instance, and keeps
 * one bar layout for each kind of view. LoadFrame settles the hand-over before the window exists;
 * OnCreate then docks the bars, records their default state and ends in the no-document layout.
 * After that, activating a view or losing the last one changes m_viewKind, which stores the
 * outgoing arrangement in m_slots and brings in the saved or default one for the new kind. An
 * m_viewKind of -1 means no layout is current. Requests from worker threads and later starts
 * arrive as window messages.
 */
#include "app/MainFrame.h"

#include "app/AppIds.h"
#include "app/Autosaver.h"
#include "app/ProfileEntries.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/WindowPlacement.h"
#include "app/toolbars/Palette.h"
#include "app/toolbars/PaletteBar.h"
#include "app/toolbars/ToolBoxContents.h"
#include "app/toolbars/ToolbarIds.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "dialogs/NativePlaybackSetupDialog.h"
#include "dialogs/commands/DialogUndoRedo.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/core/Log.h"
#include "platform/docview/CommandLineInfo.h"
#include "platform/docview/CommandLineText.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/Document.h"
#include "platform/docview/MDIChildWnd.h"
#include "platform/docview/View.h"
#include "platform/ipc/SingleInstance.h"
#include "platform/msg/Atom.h"
#include "platform/wnd/BarRows.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayback.h"
#include "playback/native/NativeSoundsPlayer.h"
#include "score/Part.h"
#include "score/Score.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>

#include <utility>
#include <vector>

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_MESSAGE(WM_VL_OPEN_FROM_INSTANCE, OnOpenFromInstance)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(vl::MainThreadRequests::kRunDialogMessage, OnWorkerRequest)
ON_MESSAGE(vl::MainThreadRequests::kMessageBoxMessage, OnWorkerRequest)
ON_MESSAGE(WM_VL_CHILD_DESTROYED, OnChildDestroyed)
ON_COMMAND(ID_APP_RESET_FRAME, OnResetFrame)
ON_COMMAND(ID_APP_RESET_TOOLS, OnResetTools)
ON_COMMAND_RANGE(ID_PALETTE_FIRST, ID_PALETTE_LAST, OnTogglePalette)
ON_UPDATE_COMMAND_UI_RANGE(ID_PALETTE_FIRST, ID_PALETTE_LAST, OnUpdateTogglePalette)
ON_COMMAND(ID_PALETTES_SHOW_ALL, OnShowAllPalettes)
ON_COMMAND(ID_PALETTES_HIDE_ALL, OnHideAllPalettes)
ON_COMMAND(ID_PALETTES_RECYCLE, OnRecycle)
ON_UPDATE_COMMAND_UI(ID_PALETTES_RECYCLE, OnUpdateRecycle)
ON_COMMAND_EX(ID_VIEW_NAVIGATOR, OnToggleBar)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnToggleBar)
ON_COMMAND_EX(ID_VIEW_ZAR_TOOLBAR, OnToggleBar)
ON_COMMAND_EX(ID_VIEW_IMAGE_TOOLBAR, OnToggleBar)
ON_COMMAND_EX(ID_VIEW_MINI_CONSOLE, OnToggleBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_NAVIGATOR, OnUpdateToggleBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateToggleBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_ZAR_TOOLBAR, OnUpdateToggleBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_IMAGE_TOOLBAR, OnUpdateToggleBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_MINI_CONSOLE, OnUpdateToggleBar)
ON_COMMAND_RANGE(CVLMiniConsole::kToBeginning, CVLMiniConsole::kRecord, OnTransport)
ON_COMMAND(ID_MIDI_DEVICES, OnMidiDevices)
ON_COMMAND(ID_NATIVE_PLAYBACK_SETUP, OnNativePlaybackSetup)
ON_COMMAND(ID_NATIVE_PLUGIN_EDITOR, OnNativePluginEditor)
ON_UPDATE_COMMAND_UI(ID_NATIVE_PLUGIN_EDITOR, OnUpdateNativePluginEditor)
ON_UPDATE_COMMAND_UI_RANGE(CVLMiniConsole::kToBeginning, CVLMiniConsole::kRecord, OnUpdateTransport)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_MIDI_PANE, OnUpdateScoreOrMidiPane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_IMAGE, OnUpdateScoreOrImagePane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_ZOOM, OnUpdateAnyViewPane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_POSITION, OnUpdateAnyViewPane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_PAGE, OnUpdateAnyViewPane)
END_MESSAGE_MAP()

namespace {

// After the bars of a layout were shown and hidden: the window at its size again (a maximized one keeps the
// screen's). The bars a layout shows join their rows before those it hides leave them, and the window grows
// to hold both for that moment; bars that need more than the window's width are put in more rows. A kind's
// first layout has its top bars packed in as few rows as the width allows; a saved one keeps rows that fit.
void mainFrameKeepSize(CWnd* frame, QSize size, bool firstLayout)
{
    auto* window = qobject_cast<QMainWindow*>(frame->widget());
    if (!window)
        return;
    const bool fixed = window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
    if (fixed)
        size = window->size();
    vl::fitTopBarRows(frame, size.width(), firstLayout);
    if (fixed)
        return;
    // The layout is brought up to date first: its old minimum size, from when both sets of bars
    // were shown, could otherwise hold the window larger than `size`.
    if (QLayout* layout = window->layout())
        layout->activate();
    window->resize(size);
}

// The frame leaves this strip of the work area free at its left edge.
constexpr int kLeftStrip = 54;

} // namespace

CMainFrame::CMainFrame() = default;
CMainFrame::~CMainFrame() = default;

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == CAutosaver::kTimerId)
        CAutosaver::OnTimer();
    else
        CMDIFrameWnd::OnTimer(nIDEvent);
}

CRect CMainFrame::DefaultPlacement()
{
    // The strip comes off the left only, so a work area from 0 to 1920 gives a window from 54 to
    // 1920, 1866 wide. Both the first placement and a frame reset start from this.
    CRect work;
    GetWorkArea(work);
    return CRect(work.left + kLeftStrip, work.top, work.right, work.bottom);
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CWinApp* app = AfxGetApp();
    // The hand-over is tried before the window is created, so a start that is handed over ends
    // with FALSE and shows no frame. The object stays a member because it goes on receiving the
    // command lines of later starts.
    m_instance = std::make_unique<vl::SingleInstance>(vl::SingleInstance::defaultPath("main"));
    // Quoted so that the running program can take a print command's arguments apart again.
    const std::string commandLine = app ? vl::joinArguments(app->m_arguments) : std::string();
    switch (m_instance->start(commandLine)) {
    case vl::SingleInstance::Start::HandedOver:
        VL_LOG_INFO("another instance runs and has the command line");
        m_instance.reset();
        return FALSE;
    case vl::SingleInstance::Start::Failed:
        // Without the socket this start still works on its own.
        VL_LOG_WARNING("single-instance hand-over is not available");
        break;
    case vl::SingleInstance::Start::First:
        break;
    }
    if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    m_instance->setReceiver(m_hWnd, WM_VL_OPEN_FROM_INSTANCE);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    const CRect place = DefaultPlacement();
    MoveWindow(place.left, place.top, place.Width(), place.Height(), FALSE);
    RestoreWindowRect(IDS_PROFILE_WINDOW_RECT, this);
    // The bars in their fixed order; the palette is built after them once it exists. The default layout
    // is saved after them.
    if (!createToolBox(kMainBox, AFX_IDW_DOCKBAR_TOP) || !createToolBox(kZarBox, AFX_IDW_DOCKBAR_TOP))
        return -1;
    // The voice buttons sit in the ZAR box, so this has to follow its creation; without the box
    // the call returns having done nothing. Mode 0, used when there is no application object,
    // leaves the colour pictures as they were created.
    CVelmora4App* velmora = GetVelmoraApp();
    SetVoiceButtonImages(velmora ? velmora->GetSettingInt(SETTING_VOICE_COLOUR_MODE) : 0, true);
    if (!m_wndConsole.Create(this, CVLToolBox::kToolBoxStyle, ID_MINI_CONSOLE_BAR))
        return -1;
    m_wndConsole.SetWindowText(CString::Load(IDS_MINI_CONSOLE_TITLE));
    m_wndConsole.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndConsole, AFX_IDW_DOCKBAR_TOP);
    m_wndConsole.Enable(false);
    RecalcLayout();
    if (!createToolBox(kImageBox, AFX_IDW_DOCKBAR_TOP) || !createToolBox(kNavigatorBox, AFX_IDW_DOCKBAR_LEFT))
        return -1;
    ShowControlBar(&GetToolBox(kNavigatorBox), TRUE, FALSE);
    if (!m_wndStatusBar.CreateBar(this))
        return -1;
    if (!createToolBox(kPrintPreviewBox, AFX_IDW_DOCKBAR_TOP))
        return -1;
    // Taken before the palette is built, so its bars are not part of the default state that
    // ResetLayouts loads back.
    SaveBarStateEntry(IDS_BARSTATE_DEFAULT_TOOLBAR, this);
    if (!CPalette::Instance().Build(this))
        return -1;
    if (CVelmora4App* app = GetVelmoraApp())
        app->GetMainThreadRequests().setTarget(m_hWnd);
    // With -1, ResetLayouts loads the default bar state and clears the slots, but its closing
    // SetViewKind(-1) returns at once. The no-document layout is then applied by
    // switchToNoDocument, which uses the defaults because the previous kind is -1.
    m_viewKind = -1;
    ResetLayouts();
    if (m_viewKind != kNoDocument)
        switchToNoDocument();
    CPalette::Instance().StorePositions(false);
    m_wndConsole.Enable(false);
    refreshConsoleFromActiveDocument();
    return 0;
}

void CMainFrame::OnTogglePalette(UINT nID)
{
    CPalette::Instance().TogglePalette(nID, 0);
}

void CMainFrame::OnUpdateTogglePalette(CCmdUI* pCmdUI)
{
    CPaletteBar* bar = CPalette::Instance().GetBar(static_cast<int>(pCmdUI->m_nID - ID_PALETTE_FIRST));
    pCmdUI->SetCheck(bar && bar->IsVisible());
}

void CMainFrame::OnShowAllPalettes()
{
    CPalette::Instance().ForgetBarToRecycle();
    CPalette::Instance().ShowPalettes(true);
}

void CMainFrame::OnHideAllPalettes()
{
    CPalette::Instance().ForgetBarToRecycle();
    CPalette::Instance().ShowPalettes(false);
}

void CMainFrame::OnRecycle()
{
    CPalette::Instance().ForgetBarToRecycle();
    if (CVelmora4App* app = GetVelmoraApp())
        app->SetPrefBool(PREF_RECYCLE_PALETTES, !app->GetPrefBool(PREF_RECYCLE_PALETTES));
}

void CMainFrame::OnUpdateRecycle(CCmdUI* pCmdUI)
{
    CVelmora4App* app = GetVelmoraApp();
    pCmdUI->SetCheck(app && app->GetPrefBool(PREF_RECYCLE_PALETTES));
}

bool CMainFrame::createToolBox(int index, UINT dockBar)
{
    // The index picks both the box and its contents, so this order has to match the box constants.
    // Print preview is fifth here but sixth in DefaultShows, where the mini console stands before
    // it, so box constants and column numbers agree only as far as Image.
    static const vl::toolbox::BoxContents* const kBoxContents[kToolBoxes] = {
        &vl::toolbox::kNavigatorBox, &vl::toolbox::kMainBox, &vl::toolbox::kZarBox, &vl::toolbox::kImageBox,
        &vl::toolbox::kPrintPreviewBox};
    CVLToolBox& box = GetToolBox(index);
    if (!box.CreateFilled(this, *kBoxContents[index]))
        return false;
    DockControlBar(&box, dockBar);
    return true;
}

bool CMainFrame::DefaultShows(int kind, int bar)
{
    // Rows: kinds 0-5; columns: Navigator, Main, ZAR, Image, mini console, Print preview.
    static constexpr bool kShown[kLayoutKinds][6] = {
        {true, true, true, false, false, false},   {true, true, true, false, true, false},
        {true, true, false, false, true, false},   {true, true, false, true, false, false},
        {false, false, false, false, false, true}, {true, true, true, false, true, false},
    };
    // A kind or bar out of range counts as not shown. Kind 4, for example, has only column 5 set,
    // so Print preview stands alone, and kinds 1 and 5 share the same set of bars.
    return kind >= 0 && kind < kLayoutKinds && bar >= 0 && bar < 6 && kShown[kind][bar];
}

CControlBar* CMainFrame::barForCommand(UINT id)
{
    switch (id) {
    case ID_VIEW_NAVIGATOR:
        return &GetToolBox(kNavigatorBox);
    case ID_VIEW_TOOLBAR:
        return &GetToolBox(kMainBox);
    case ID_VIEW_ZAR_TOOLBAR:
        return &GetToolBox(kZarBox);
    case ID_VIEW_IMAGE_TOOLBAR:
        return &GetToolBox(kImageBox);
    case ID_VIEW_MINI_CONSOLE:
        return &m_wndConsole;
    default:
        return nullptr;
    }
}

BOOL CMainFrame::OnToggleBar(UINT nID)
{
    // The cast holds only while each bar that barForCommand returns is a CVLToolBox, which matters
    // when an id is added there. FALSE for a missing bar lets the command go on to other handlers.
    auto* bar = static_cast<CVLToolBox*>(barForCommand(nID));
    if (!bar || !bar->GetSafeHwnd())
        return FALSE;
    ShowControlBar(bar, !bar->IsVisible(), FALSE);
    return TRUE;
}

void CMainFrame::OnUpdateToggleBar(CCmdUI* pCmdUI)
{
    auto* bar = static_cast<CVLToolBox*>(barForCommand(pCmdUI->m_nID));
    pCmdUI->SetCheck(bar && bar->GetSafeHwnd() && bar->IsVisible());
}

void CMainFrame::OnMidiDevices()
{
    if (CMidiPlayback* playback = CMidiPlayback::Instance())
        playback->StopPlayback();
    CMidiChannelRouter* router = GetMidiChannelRouter();
    if (router && router->EditMidiDevices(this))
        RefreshRoutingAfterDeviceChange();
}

void CMainFrame::OnNativePlaybackSetup()
{
    constexpr UINT kModWheelVelocity = 1825;
    auto* settings = dynamic_cast<IPropertiesOwner*>(AfxGetApp());
    CNativePlaybackSetupDialog dialog(this);
    dialog.m_modulation = settings && settings->GetSettingBool(kModWheelVelocity);
    dialog.DoModal();
    if (settings)
        settings->SetSettingBool(kModWheelVelocity, dialog.m_modulation != 0);
    UpdateAllScoreEventTimes();
}

void CMainFrame::OnNativePluginEditor()
{
    CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer();
    if (!player)
        return;
    if (player->EditorVisible(0))
        player->HideEditor(0);
    else
        player->ShowEditor(0);
}

void CMainFrame::OnUpdateNativePluginEditor(CCmdUI* pCmdUI)
{
    CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer();
    pCmdUI->Enable(player != nullptr);
    pCmdUI->SetCheck(player && player->EditorVisible(0));
}

void CMainFrame::OnTransport(UINT nID)
{
    switch (nID) {
    case CVLMiniConsole::kToBeginning:
        m_wndConsole.OnToBeginning();
        break;
    case CVLMiniConsole::kStop:
        m_wndConsole.OnStop();
        break;
    case CVLMiniConsole::kPlayPause:
        m_wndConsole.OnPlayPause();
        break;
    // The message map sends only ids from kToBeginning to kRecord here, so the default case serves
    // kRecord. Another id placed in that range needs a case of its own, or it would call OnRecord.
    default:
        m_wndConsole.OnRecord();
        break;
    }
}

void CMainFrame::OnUpdateTransport(CCmdUI* pCmdUI)
{
    m_wndConsole.UpdateTransportCommand(pCmdUI);
}

void CMainFrame::refreshConsoleFromActiveDocument()
{
    // The console is told of the active view's document. With no such view nothing is sent, so its
    // enabled state has to be set separately, as the callers do just before.
    CVelmora4App* app = GetVelmoraApp();
    CView* view = app ? app->GetActiveAppView() : nullptr;
    if (view && m_wndConsole.GetSafeHwnd())
        m_wndConsole.OnDocumentHint(view->GetDocument(), CVelmora4Doc::kHintRecordingSetUp);
}

void CMainFrame::SetVoiceButtonImages(int colourMode, bool visible)
{
    CVLToolBox& zar = GetToolBox(kZarBox);
    if (!zar.GetSafeHwnd())
        return;
    if (auto* button = dynamic_cast<CVLToolBoxBtn*>(zar.FindControl(static_cast<int>(ID_VOICE_VISIBILITY)))) {
        if (visible)
            button->SetBitmaps(645, 647, 646, 644);
        else
            button->SetBitmaps(649, 651, 650, 648);
    }
    auto* colour = dynamic_cast<CVLToolBoxBtn*>(zar.FindControl(static_cast<int>(ID_VOICE_COLOR)));
    // Modes outside 1 to 4 have no pictures and keep the present ones. Mode 3 gives first = 628 +
    // 8 = 636, so the button gets 637, 639, 638 and 636.
    if (!colour || colourMode < 1 || colourMode > 4)
        return;
    // Mode m shows the pictures 629 + 4(m - 1) on (normal, over, disabled, pressed).
    const UINT first = 628 + 4 * static_cast<UINT>(colourMode - 1);
    colour->SetBitmaps(first + 1, first + 3, first + 2, first);
}

void CMainFrame::GetVoiceColorButtonRect(CRect& rect) const
{
    rect.SetRectEmpty();
    const CVLToolBox& zar = m_toolBoxes[kZarBox];
    if (!zar.GetSafeHwnd())
        return;
    if (CVLToolBoxCtrl* button = zar.FindControl(static_cast<int>(ID_VOICE_COLOR)))
        button->GetWindowRect(&rect);
}

void CMainFrame::OnClose()
{
    // The layout and palette positions are read while the bars still stand, before the base class
    // closes the frame. The window rectangle is stored only in the normal state, so closing while
    // maximized or minimized keeps the one stored earlier.
    SaveLayoutSlot();
    if (!IsZoomed() && !IsIconic())
        SaveWindowRect(IDS_PROFILE_WINDOW_RECT, this);
    CVelmora4App* app = GetVelmoraApp();
    if (app && app->CountOpenDocuments(TEMPLATE_SCORE) > 0)
        CPalette::Instance().SyncPositions(true);
    CPalette::Instance().StorePositions(true);
    CFrameWnd::OnClose();
}

LRESULT CMainFrame::OnOpenFromInstance(WPARAM wParam, LPARAM)
{
    const auto atom = static_cast<ATOM>(wParam);
    CString text;
    const BOOL read = vl::atomText(atom, text);
    // The atom is global and this side releases it, so it is deleted right after reading, whether
    // or not the text could be read.
    GlobalDeleteAtom(atom);
    if (!read)
        return 0;
    CWinApp* app = AfxGetApp();
    // A later start's print command is carried out here; any other text is one path.
    CCommandLineInfo command;
    vl::parseArguments(vl::splitArguments(text.str()), command);
    if (vl::isPrintCommand(command)) {
        if (app)
            vl::printForAnotherStart(*app, command);
        return 0;
    }
    // The two quotes come off separately. A quoted path a.b goes from 5 characters to 4 and then
    // 3, while a lone quote becomes empty and opens nothing.
    if (text.GetLength() > 0 && text[0] == '"')
        text = text.Mid(1);
    if (text.GetLength() >= 2 && text[text.GetLength() - 1] == '"')
        text = text.Left(text.GetLength() - 1);
    if (app && !text.IsEmpty())
        app->OpenDocumentFile(text);
    return 0;
}

LRESULT CMainFrame::OnWorkerRequest(WPARAM, LPARAM)
{
    CVelmora4App* app = GetVelmoraApp();
    return app ? app->GetMainThreadRequests().service() : 0;
}

void CMainFrame::OnDestroy()
{
    // The palette's bars live in this frame.
    CPalette::Instance().Reset();
    // Cleared so that worker requests are no longer aimed at a window that is going away.
    if (CVelmora4App* app = GetVelmoraApp())
        app->GetMainThreadRequests().setTarget(nullptr);
    CMDIFrameWnd::OnDestroy();
}

LRESULT CMainFrame::OnChildDestroyed(WPARAM, LPARAM)
{
    AfterChildDestroyed();
    return 0;
}

void CMainFrame::OnResetFrame()
{
    ResetFramePosition();
}

void CMainFrame::OnResetTools()
{
    ResetFramePosition();
    ResetLayouts();
}

bool CMainFrame::IsLayoutSlotSaved(int kind) const
{
    return kind >= 0 && kind < kLayoutKinds && m_slots[static_cast<size_t>(kind)].saved;
}

void CMainFrame::SaveLayoutSlot()
{
    // Without a current kind there is no slot to write. This lets ResetLayouts and the first
    // layout switch run without storing the arrangement they are about to replace.
    if (m_viewKind < 0 || m_viewKind >= kLayoutKinds)
        return;
    LayoutSlot& slot = m_slots[static_cast<size_t>(m_viewKind)];
    slot.saved = true;
    slot.state.clear();
    if (QMainWindow* window = mainWindow()) {
        const QByteArray state = window->saveState();
        slot.state.assign(state.constData(), static_cast<size_t>(state.size()));
    }
}

void CMainFrame::applyLayoutSlot(int kind)
{
    const LayoutSlot& slot = m_slots[static_cast<size_t>(kind)];
    QMainWindow* window = mainWindow();
    if (!window || slot.state.empty())
        return;
    // The saved state holds every dock; the palette's bars and fly-outs keep where and whether they are.
    std::vector<std::pair<QDockWidget*, std::pair<bool, QRect>>> kept;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        if (dock->objectName().startsWith(QStringLiteral("bar-163"))) // ids 16366-16390
            kept.push_back({dock, {dock->isVisibleTo(window), dock->geometry()}});
    // Measured before the restore, which can grow the window, and given to mainFrameKeepSize to
    // bring it back.
    const QSize size = window->size();
    window->restoreState(QByteArray(slot.state.data(), static_cast<qsizetype>(slot.state.size())));
    mainFrameKeepSize(this, size, false);
    for (auto& [dock, place] : kept) {
        // A docked widget takes its geometry from the main window's layout, so it is made floating
        // before its rectangle is set. Visibility comes last, so a bar the restore has hidden
        // reappears already in place.
        dock->setFloating(true);
        dock->setGeometry(place.second);
        dock->setVisible(place.first);
    }
}

void CMainFrame::applyDefaultLayout(int kind)
{
    const QSize size = mainWindow() ? mainWindow()->size() : QSize();
    CControlBar* bars[6] = {&GetToolBox(kNavigatorBox), &GetToolBox(kMainBox), &GetToolBox(kZarBox),
                            &GetToolBox(kImageBox),     &m_wndConsole,         &GetToolBox(kPrintPreviewBox)};
    if (bars[kMainBox]->GetSafeHwnd())
        ShowControlBar(bars[kMainBox], TRUE, FALSE);
    for (int bar = 0; bar < 6; ++bar)
        if (bars[bar]->GetSafeHwnd())
            ShowControlBar(bars[bar], DefaultShows(kind, bar), FALSE);
    if (m_wndConsole.GetSafeHwnd())
        m_wndConsole.Enable(kind == kScore || kind == kMidi || kind == kScoreFlagged);
    if (m_wndStatusBar.GetSafeHwnd())
        m_wndStatusBar.ShowWindow(SW_SHOW);
    mainFrameKeepSize(this, size, true);
    // SaveLayoutSlot writes to the slot of m_viewKind, not of `kind`, so callers must set
    // m_viewKind first. Both SetViewKind and switchToNoDocument do.
    SaveLayoutSlot();
}

void CMainFrame::SetViewKind(int kind, bool force)
{
    if (kind == m_viewKind)
        return;
    // Print preview gives way to a score layout only when forced, so activating a score view
    // during a preview does not take the preview's bars away. MIDI and image layouts are not held
    // back.
    if (!force && m_viewKind == kPrintPreview && (kind == kScore || kind == kScoreFlagged))
        return;
    // The outgoing layout must be saved while m_viewKind still names it. This happens even when
    // the new kind then proves out of range, in which case the bars stay as they are.
    SaveLayoutSlot();
    if (kind < 0 || kind >= kLayoutKinds)
        return;
    const int previous = m_viewKind;
    m_viewKind = kind;
    // A saved layout is used only when switching from a real kind; after -1, at the start or in a
    // reset, the defaults apply.
    if (IsLayoutSlotSaved(kind) && previous != -1)
        applyLayoutSlot(kind);
    else
        applyDefaultLayout(kind);
}

void CMainFrame::switchToNoDocument()
{
    // Unlike SetViewKind, this neither compares the kinds nor holds on to print preview, so a
    // preview is left too once the last view has gone. OnCreate and AfterChildDestroyed check
    // first that the layout is not already the no-document one.
    SaveLayoutSlot();
    const int previous = m_viewKind;
    m_viewKind = kNoDocument;
    if (IsLayoutSlotSaved(kNoDocument) && previous != -1)
        applyLayoutSlot(kNoDocument);
    else
        applyDefaultLayout(kNoDocument);
}

void CMainFrame::ResetLayouts()
{
    LoadBarStateEntry(IDS_BARSTATE_DEFAULT_TOOLBAR, this);
    for (LayoutSlot& slot : m_slots)
        slot = LayoutSlot{};
    // Setting -1 gets SetViewKind past its same-kind and print-preview checks and stops it from
    // saving the old arrangement into a cleared slot. Starting with kind 2, slot 2 is empty, so
    // row 2 of DefaultShows is applied and then saved as the new slot 2.
    const int kind = m_viewKind;
    m_viewKind = -1;
    SetViewKind(kind, false);
}

void CMainFrame::OnViewKindActivated(int viewKind, bool flag)
{
    if (viewKind != kViewNone && viewKind != kViewScore)
        CPalette::Instance().SwitchViewState(nullptr);
    int layout = kNoDocument;
    if (viewKind == kViewScore)
        layout = flag ? kScoreFlagged : kScore;
    else if (viewKind == kViewMidi)
        layout = kMidi;
    else if (viewKind == kViewImage)
        layout = kImage;
    // kViewNone leaves the bars alone: a frame may lose its active view while other documents are
    // still open, and AfterChildDestroyed decides when the no-document layout is due.
    if (viewKind == kViewScore || viewKind == kViewMidi || viewKind == kViewImage)
        SetViewKind(layout, false);
    // SetViewKind can return without switching, so the console is set here as well. It follows the
    // activated view rather than m_viewKind: both score layouts and MIDI enable it, image and no
    // view disable it.
    if (m_wndConsole.GetSafeHwnd())
        m_wndConsole.Enable((viewKind == kViewScore && layout == kScore) || layout == kMidi ||
                            layout == kScoreFlagged);
    refreshConsoleFromActiveDocument();
}

void CMainFrame::ActivateFrameToolsForView(int viewKind, bool flag)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->OnViewKindActivated(viewKind, flag);
}

void CMainFrame::ResetFramePosition()
{
    CPalette& palette = CPalette::Instance();
    palette.ForgetBarToRecycle();
    // Restored first, so that the move applies to a window in its normal state.
    if (IsIconic() || IsZoomed())
        ShowWindow(SW_RESTORE);
    const CRect place = DefaultPlacement();
    MoveWindow(place.left, place.top, place.Width(), place.Height(), TRUE);
    CVelmora4App* app = GetVelmoraApp();
    if (app && app->CountOpenDocuments(TEMPLATE_SCORE) > 0) {
        palette.SetDefaultPositions();
        palette.CloseAllFlyouts();
        palette.SyncPositions(false);
    }
}

void CMainFrame::AfterChildDestroyed()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // One view on any document is enough to keep the layout; documents without a view do not
    // count. With two scores open, closing one finds the other's view and returns, and closing the
    // second reaches the switch below.
    for (POSITION tp = app->GetFirstDocTemplatePosition(); tp;) {
        CDocTemplate* t = app->GetNextDocTemplate(tp);
        for (POSITION dp = t->GetFirstDocPosition(); dp;)
            if (CDocument* doc = t->GetNextDoc(dp); doc->GetFirstViewPosition())
                return;
    }
    if (m_viewKind != kNoDocument)
        switchToNoDocument();
}

void CMainFrame::OnUpdateScoreOrMidiPane(CCmdUI* pCmdUI)
{
    CVelmora4App* app = GetVelmoraApp();
    pCmdUI->Enable(app && app->ActiveViewKindMatches(TEMPLATE_SCORE | TEMPLATE_MIDI));
}

void CMainFrame::OnUpdateScoreOrImagePane(CCmdUI* pCmdUI)
{
    CVelmora4App* app = GetVelmoraApp();
    pCmdUI->Enable(app && app->ActiveViewKindMatches(TEMPLATE_SCORE | TEMPLATE_IMAGE));
}

void CMainFrame::OnUpdateAnyViewPane(CCmdUI* pCmdUI)
{
    CVelmora4App* app = GetVelmoraApp();
    pCmdUI->Enable(app && app->ActiveViewKindMatches(TEMPLATE_SCORE | TEMPLATE_MIDI | TEMPLATE_IMAGE));
}

void CMainFrame::DropDownUndoList(UINT command, const CRect& button)
{
    CMDIChildWnd* child = MDIGetActive();
    auto* document = dynamic_cast<CVelmora4Doc*>(child ? child->GetActiveDocument() : nullptr);
    if (!document)
        return;
    // The list window is created at first use and kept for later ones. After a failed Create the
    // pointer is cleared, so the next call tries again rather than using a dialog without a
    // window.
    if (!m_undoDropDown) {
        m_undoDropDown = std::make_unique<CDialogUndoRedo>();
        if (!m_undoDropDown->Create(this)) {
            m_undoDropDown.reset();
            return;
        }
    }
    // The button's rectangle comes in screen coordinates, and the list opens at its lower left
    // corner in the frame's client coordinates.
    CPoint under(button.left, button.bottom);
    ScreenToClient(&under);
    m_undoDropDown->ShowList(document->GetUndoList(), command, under, [document] {
        // The steps may have moved systems between lines: the pages are laid out again, twice as after
        // any undo of several steps.
        if (CScore* score = document->GetScore())
            for (int pass = 0; pass < 2; ++pass)
                score->Repaginate(nullptr);
        document->UpdateAllViews(nullptr);
    });
}
