#pragma once
// CStatusBar: the frame's status line on QStatusBar. Panes are given by string ids (SetIndicators); the
// first ID_SEPARATOR pane stretches and shows messages, the others show the text of their id and are kept
// up to date at idle time by the update handlers of their ids (a disabled pane shows nothing).

#include "platform/msg/CmdUI.h"
#include "platform/wnd/Wnd.h"

#include <memory>
#include <vector>

#define ID_SEPARATOR 0
#define AFX_IDW_STATUS_BAR 0xE801
#define CBRS_BOTTOM 0x8000L

#define SBPS_NORMAL 0x0000u
#define SBPS_NOBORDERS 0x0100u
#define SBPS_POPOUT 0x0200u
#define SBPS_DISABLED 0x04000000u
#define SBPS_STRETCH 0x08000000u

class QImage;
class QLabel;

class CStatusBar : public CWnd
{
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
    // cxWidth in pixels; 0 keeps the width of the pane's text.
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // The pane's rectangle in the bar's client coordinates (empty before the bar is laid out).
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    // A picture shown in place of the pane's text (a null image removes it).
    void SetPaneIcon(int nIndex, const QImage& icon);
    const QImage* GetPaneIcon(int nIndex) const;
    void SetTipText(int nIndex, LPCTSTR lpszTip);
    CString GetTipText(int nIndex) const;
    void SetMinHeight(int cyMin);

    // Runs the panes' update handlers through `target` (the frame), as idle processing does.
    void OnUpdateCmdUI(CCmdTarget* target, BOOL bDisableIfNoHndler);

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Pane
    {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        CString text;
        CString tip;
        std::shared_ptr<QImage> icon;
        QLabel* label = nullptr;
    };
    void showPane(Pane& pane);
    std::vector<Pane> m_panes;
};

// Applies an update handler's answers to a status-bar pane.
class CStatusCmdUI : public CCmdUI
{
public:
    CStatusBar* m_pBar = nullptr;
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;
};
