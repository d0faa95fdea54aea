#pragma once
// CDialogPaste: the paste options of the score clipboard: before or after the barline, insert, merge with
// or replace the bars there, and whether to ask again before each paste. A choice changes the options at
// once (a cancelled dialog keeps it; the paste itself is called off).

#include "platform/dlg/Dialog.h"

class CScoreClipboard;

class CDialogPaste : public CDialog
{
public:
    static constexpr UINT IDD = 308;
    static constexpr int kShowAgain = 2041, kBefore = 2042, kAfter = 2043, kInsert = 2044, kMerge = 2045,
                         kReplace = 2099;

    CDialogPaste(CScoreClipboard& clipboard, CWnd* parent = nullptr);
    // The music clipboard's options hook: the dialog runs before a paste while the program's preference
    // asks for it; false (Cancel) calls the paste off.
    static bool AskBeforePaste(CScoreClipboard& clipboard);

protected:
    BOOL OnInitDialog() override;
    void OnBarsChoice();
    void OnPlacementChoice();
    void OnShowAgain();
    DECLARE_MESSAGE_MAP()

private:
    void enablePlacement(bool enable);

    CScoreClipboard& m_clipboard;
};
