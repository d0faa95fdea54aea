#pragma once
// CVLToolBox: the program's own tool bar. It holds an ordered list of controls (bitmap buttons,
// separators, sliders) and lays them out itself, in rows across or down; a button may own a fly-out, a
// hidden tool box that pops up beside it and whose chosen button then takes the button's place. Controls
// post their commands to the main window and learn their enabled and checked states from the frame's
// command-update handlers, as a standard tool bar does.

#include "platform/msg/CmdUI.h"
#include "platform/wnd/ControlBar.h"

#include <algorithm>
#include <climits>
#include <vector>

class CVLToolBoxCtrl;
class CVLToolBoxBtn;
namespace vl::toolbox {
struct BoxContents;
}

class CVLToolBox : public CControlBar
{
    DECLARE_DYNAMIC(CVLToolBox)
public:
    // The style of the frame's tool boxes and of fly-outs and palette bars.
    static constexpr DWORD kToolBoxStyle =
        CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC;
    static constexpr DWORD kFlyoutStyle =
        CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_SIZE_FIXED;

    CVLToolBox();
    ~CVLToolBox() override;

    // The title is the string of the bar's id. False without a frame or when the window fails.
    virtual BOOL Create(CWnd* frame, DWORD style, UINT id);
    // Creates one of the frame's tool boxes with its fixed contents and title, dockable on every side.
    BOOL CreateFilled(CWnd* frame, const vl::toolbox::BoxContents& contents);
    CVLToolBoxBtn* AddButton(UINT commandId, UINT normal, UINT over, UINT disabled, UINT pressed);
    void AddSeparator();
    // Depth first through fly-outs.
    CVLToolBoxCtrl* FindControl(int id) const;
    void NotifyCommandSelected(int id);
    void CloseFlyouts();
    void Close();
    void FloatAt(CPoint screenPoint);
    void OnButtonClicked(CVLToolBoxBtn* button, bool hide);
    // Shows or hides the bar (applied at once; the frame lays itself out again).
    void DelayShow(BOOL show);
    BOOL IsVisible() const;

    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    virtual void OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler);

    const std::vector<CVLToolBoxCtrl*>& Controls() const { return m_controls; }
    int GetCount() const { return static_cast<int>(m_controls.size()); }
    CWnd* GetFrame() const { return m_pFrame; }
    CVLToolBoxBtn* GetOwningButton() const { return m_pOwningButton; }
    void SetOwningButton(CVLToolBoxBtn* button) { m_pOwningButton = button; }
    CRect GetPopupRect() const { return m_popupRect; }
    void SetPopupRect(const CRect& rect) { m_popupRect = rect; }
    CSize GetLayoutSize() const { return m_layoutSize; }

    int m_buttonWidth = 40;
    int m_buttonHeight = 40;
    int m_buttonsPerRow = INT_MAX;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    // Every control's window goes here once created.
    void appendControl(CVLToolBoxCtrl* control) { m_controls.push_back(control); }
    CSize layoutHorizontal();
    CSize layoutVertical();

private:
    std::vector<CVLToolBoxCtrl*> m_controls;
    CVLToolBoxBtn* m_pOwningButton = nullptr;
    CWnd* m_pFrame = nullptr;
    CRect m_popupRect;
    CSize m_layoutSize;
    // Close posts WM_CLOSE numbered in wParam; a show afterwards overtakes every close asked before it.
    WPARAM m_closeSerial = 0;
    WPARAM m_overtakenCloses = 0;
};

// The command-update object of a tool box: acts on the control being updated.
class CVLToolCmdUI : public CCmdUI
{
public:
    CVLToolBoxCtrl* m_pControl = nullptr;
    CWnd* m_pOther = nullptr;
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR) override {}
};
