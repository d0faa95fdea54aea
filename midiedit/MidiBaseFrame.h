#pragma once
// CMidiBaseFrame: the window of a MIDI document's views. When a document window becomes active, the
// playback console follows its document; the score window's frame uses the same handling.

#include "app/ChildFrame.h"

class IMidiConsoleFollower;

class CMidiBaseFrame : public CChildFrame
{
    DECLARE_DYNCREATE(CMidiBaseFrame)
public:
    static void SetConsole(IMidiConsoleFollower* console);
    static IMidiConsoleFollower* GetConsole();
    // The console follows the document of the activated frame's view when it differs from the document of
    // the deactivated frame's view (either frame may be missing).
    static void FollowActivation(CFrameWnd* activated, BOOL activate, CWnd* deactivated);

protected:
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    DECLARE_MESSAGE_MAP()
};
