#pragma once
// CEMFFrame: the window of a score document's score view. Its client is a CEMFSplitter, which shows the
// score alone or beside the scanned page image; the window's "View Panes" and "Split screen" commands
// choose the arrangement, and a resize shares the window evenly between two panes again. The first score
// window opens maximized.

#include "app/ChildFrame.h"
#include "dialogs/EMFSplitter.h"

class CCmdUI;

class CEMFFrame : public CChildFrame
{
    DECLARE_DYNCREATE(CEMFFrame)
public:
    // "View TIFF and ZAR", "View TIFF only", "View ZAR only", "Horizontal", "Vertical", "Close Overlay".
    enum : UINT {
        ID_VIEW_IMAGE_AND_SCORE = 34200,
        ID_VIEW_IMAGE_ONLY,
        ID_VIEW_SCORE_ONLY,
        ID_SPLIT_HORIZONTAL,
        ID_SPLIT_VERTICAL,
        ID_CLOSE_OVERLAY
    };
    // Setting: "Close Overlay" asks first. Preference: the overlay view mode is kept.
    static constexpr UINT kSettingAskOverlay = 1809, kPrefKeepOverlay = 73;

    CEMFSplitter& GetSplitter() { return m_splitter; }

    // The first score window, made while the main frame shows no other, opens maximized.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) override;
    void ActivateFrame(int nCmdShow = -1) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnSize(UINT nType, int cx, int cy);
    // The playback console follows the activated window's document.
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnViewImageAndScore();
    void OnViewImageOnly();
    void OnViewScoreOnly();
    void OnSplitHorizontal();
    void OnSplitVertical();
    void OnCloseOverlay();
    void OnUpdateViewCommand(CCmdUI* pCmdUI);
    void OnUpdateOrientation(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    CEMFSplitter m_splitter;
    bool m_openMaximized = false;
};
