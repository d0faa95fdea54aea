#pragma once
// The window a plug-in draws its own editor into: the plug-in gets the window's native handle when the
// editor opens, and idle calls from a window timer while it is open. Closing it only hides it and tells
// the player's window listener.

#include "platform/dlg/Dialog.h"

class CVstEffect;
class CVstWndListener;

class CVstEditorWnd : public CDialog
{
public:
    static constexpr UINT IDD = 354;
    // The size an editor gets when its rectangle is empty in that direction.
    static constexpr int kDefaultWidth = 800, kDefaultHeight = 400;

    CVstEditorWnd(CVstEffect* effect, CVstWndListener* listener);
    ~CVstEditorWnd() override;

    // Asks the editor's rectangle, makes the window and opens the editor in it; false (nothing made)
    // when the plug-in has no editor or no rectangle.
    BOOL CreateEditor(CWnd* parent);
    // Gives the window a client area of this size, keeping its top-left corner; sizes are kept sane.
    void SizeClient(int width, int height);

protected:
    void OnCancel() override;
    void OnOK() override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CVstEffect* m_effect;
    CVstWndListener* m_listener;
    bool m_open = false;
};
