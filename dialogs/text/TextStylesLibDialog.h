#pragma once
// CTextStylesLibDialog: the "Text Style Library" dialog. The user picks library styles to bring into the
// score and may remove styles from the library; removals last only when confirmed with OK (the library is
// then marked changed and written by its owner).

#include "platform/dlg/Dialog.h"
#include "score/records/ETextStyleMgr.h"

class CETextStyleLib;

class CTextStylesLibDialog : public CDialog
{
public:
    static constexpr UINT IDD = 24811;
    static constexpr int IDC_LIST = 1021;
    static constexpr int IDC_REMOVE = 1022;

    CTextStylesLibDialog(CETextStyleLib& library, CWnd* pParent = nullptr);

    // After OK: the chosen library styles, in library order.
    const CETextStyleMgr& GetResult() const { return m_result; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnRemove();
    DECLARE_MESSAGE_MAP()

private:
    void fillList();
    // The library indexes of the selected entries, ascending.
    std::vector<int> selectedIndexes() const;

    CETextStyleLib& m_library;
    CETextStyleMgr m_result;
    CETextStyleMgr m_removed;
};
