#pragma once
// CMainFrame: the program's one top-level window, holding the document windows. It keeps one tool layout
// per kind of active view (none, score, MIDI, image, print preview, score with the view's flag) and
// switches between them as the user moves between windows; it receives the command line of a second
// start of the program and runs the dialogs and message boxes that worker threads ask for.

#include "platform/docview/MDIFrameWnd.h"

#include <array>
#include <memory>
#include <string>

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
    DECLARE_MESSAGE_MAP()

private:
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
};
