#pragma once
// CChildFrame: the frame of every document window. Its title is the document's, numbered ":1", ":2"
// when the document has several windows, followed by a suffix that MIDI views set.

#include "platform/docview/MDIChildWnd.h"

class CChildFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CChildFrame)
public:
    static constexpr int kMaxTitle = 515;

    CChildFrame();

    void SetTitleSuffix(const CString& suffix);
    const CString& GetTitleSuffix() const { return m_titleSuffix; }
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // A window shown for the first time takes most of the main frame's document area.
    void ActivateFrame(int nCmdShow = -1) override;

protected:
    // The active document window's menu is the main frame's menu.
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CString m_titleSuffix;
};
