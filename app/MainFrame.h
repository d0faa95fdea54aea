#pragma once
// CMainFrame: the program's one top-level window, holding the document windows. It keeps one tool layout
// per kind of active view (none, score, MIDI, image, print preview, score with the view's flag) and
// switches between them as the user moves between windows; it receives the command line of a second
// start of the program and runs the dialogs and message boxes that worker threads ask for.

#include "app/toolbars/VLMiniConsole.h"
#include "app/toolbars/VLStatusBar.h"
#include "app/toolbars/VLToolBox.h"
#include "platform/docview/MDIFrameWnd.h"

#include <array>
#include <memory>
#include <string>

class CDialogUndoRedo;

namespace vl {
class SingleInstance;
}

class CMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNAMIC(CMainFrame)
public:
    enum LayoutKind { kNoDocument, kScore, kMidi, kImage, kPrintPreview, kScoreFlagged, kLayoutKinds };
    // View kinds that views report when they become active.
    enum ViewKind { kViewNone = 0, kViewScore = 1, kViewMidi = 2, kViewImage = 4 };

    CMainFrame();
    ~CMainFrame() override;

    // Refuses (FALSE) when another instance runs: that one gets this start's command line instead.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    int GetViewKind() const { return m_viewKind; }
    // Switches to the layout of a kind; print preview keeps its layout against score windows unless
    // forced.
    void SetViewKind(int kind, bool force);
    void OnViewKindActivated(int viewKind, bool flag);
    static void ActivateFrameToolsForView(int viewKind, bool flag);
    bool IsLayoutSlotSaved(int kind) const;
    void SaveLayoutSlot();
    void ResetLayouts();
    // Back to the default place: the work area less a strip at its left edge.
    void ResetFramePosition();
    static CRect DefaultPlacement();
    // When no document has a view any more, the layout of no document returns.
    void AfterChildDestroyed();

    CVLStatusBar& GetStatusBar() { return m_wndStatusBar; }
    // The score view last activated or focused; null when it is gone.
    CView* GetActiveScoreView() const { return m_activeScoreView; }
    void SetActiveScoreView(CView* view) { m_activeScoreView = view; }
    CVLMiniConsole& GetMiniConsole() { return m_wndConsole; }
    enum ToolBoxIndex { kNavigatorBox, kMainBox, kZarBox, kImageBox, kPrintPreviewBox, kToolBoxes };
    CVLToolBox& GetToolBox(int index) { return m_toolBoxes[static_cast<size_t>(index)]; }
    // The score view's voice modes show on the ZAR box's Voice Visibility and Voice Color buttons.
    void SetVoiceButtonImages(int colourMode, bool visible);
    // The Voice Color button in screen coordinates; empty when there is none.
    void GetVoiceColorButtonRect(CRect& rect) const;
    // The drop-down of the Undo or Redo button (CUndoList::kUndoCommand or kRedoCommand) for the active
    // document's history, under the button (screen rectangle); made once and kept hidden between uses.
    void DropDownUndoList(UINT command, const CRect& button);
    CDialogUndoRedo* GetUndoDropDown() const { return m_undoDropDown.get(); }
    // Which bars a kind shows by default: Navigator, Main, ZAR, Image, mini console, Print preview.
    static bool DefaultShows(int kind, int bar);

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    LRESULT OnOpenFromInstance(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    // The autosave timer: documents whose uncopied changes are old enough write their recovery copies.
    void OnTimer(UINT_PTR nIDEvent);
    // Dialogs and message boxes that worker threads asked for.
    LRESULT OnWorkerRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnChildDestroyed(WPARAM wParam, LPARAM lParam);
    void OnResetFrame();
    void OnResetTools();
    // Status panes: enabled while the active view's template is in the pane's mask.
    void OnUpdateScoreOrMidiPane(CCmdUI* pCmdUI);
    void OnUpdateScoreOrImagePane(CCmdUI* pCmdUI);
    void OnUpdateAnyViewPane(CCmdUI* pCmdUI);
    void OnTogglePalette(UINT nID);
    void OnUpdateTogglePalette(CCmdUI* pCmdUI);
    void OnShowAllPalettes();
    void OnHideAllPalettes();
    void OnRecycle();
    void OnUpdateRecycle(CCmdUI* pCmdUI);
    BOOL OnToggleBar(UINT nID);
    void OnUpdateToggleBar(CCmdUI* pCmdUI);
    void OnTransport(UINT nID);
    void OnMidiDevices();
    void OnNativePlaybackSetup();
    void OnNativePluginEditor();
    void OnUpdateNativePluginEditor(CCmdUI* pCmdUI);
    void OnUpdateTransport(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    bool createToolBox(int index, UINT dockBar);
    CControlBar* barForCommand(UINT id);
    void refreshConsoleFromActiveDocument();
    void applyLayoutSlot(int kind);
    void applyDefaultLayout(int kind);
    void switchToNoDocument();

    // The docking state of the frame's bars (tool boxes, mini console, print preview bar) per kind.
    struct LayoutSlot
    {
        bool saved = false;
        std::string state;
    };
    std::array<LayoutSlot, kLayoutKinds> m_slots;
    int m_viewKind = -1;
    std::unique_ptr<vl::SingleInstance> m_instance;
    std::array<CVLToolBox, kToolBoxes> m_toolBoxes;
    CVLMiniConsole m_wndConsole;
    CVLStatusBar m_wndStatusBar;
    CView* m_activeScoreView = nullptr;
    std::unique_ptr<CDialogUndoRedo> m_undoDropDown;
};
