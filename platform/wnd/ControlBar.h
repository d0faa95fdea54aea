#pragma once
// CControlBar: a self-drawn tool box that docks on any side of its frame or floats (QDockWidget). Each
// time it docks or floats it asks CalcDynamicLayout for its size in the new place. Frames save and restore
// where their bars are (CFrameWnd::SaveBarState / LoadBarState).

#include "platform/wnd/Wnd.h"

#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_TOP (CBRS_ALIGN_TOP)
#define CBRS_LEFT (CBRS_ALIGN_LEFT)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT)
#define CBRS_FLOATING 0x0001L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_BORDER_BOTTOM 0x0800L

#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_TOOLBAR 0xE800

#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

class QDockWidget;

class CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    // The bar starts docked at the top of pParentWnd (a frame).
    BOOL Create(LPCTSTR lpszTitle, CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    // The sides (CBRS_ALIGN_*) the bar may dock on; 0 keeps it floating.
    void EnableDocking(DWORD dwDockStyle);
    BOOL IsFloating() const;
    // The side it is docked on (CBRS_ALIGN_*), 0 while floating.
    DWORD dockedSide() const;

    // The size the bar wants: nLength is the proposed length (-1: its own choice), dwMode LM_* bits.
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);

    QDockWidget* dockWidget() const { return m_pDock; }
    // Applies the layout for where the bar is now.
    void relayout();

protected:
    // A floating bar's frame is its dock window: WM_CLOSE reaching the bar while it floats closes that
    // frame, which hides the bar (it is not destroyed).
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QDockWidget* m_pDock = nullptr;
};

namespace vl {
// Frame side: docking, floating and the saved layout of a frame's bars.
void dockControlBar(CWnd* frame, CControlBar* bar, UINT nDockBarID);
void floatControlBar(CWnd* frame, CControlBar* bar, CPoint point);
// State kept as binary value "BarState" in the section `profileName` of the settings store.
void showControlBar(CControlBar* bar, BOOL bShow);
void saveBarState(CWnd* frame, LPCTSTR profileName);
BOOL loadBarState(CWnd* frame, LPCTSTR profileName);
} // namespace vl
