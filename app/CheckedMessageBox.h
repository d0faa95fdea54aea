#pragma once
// CCheckedMessageBox: a message box with a "do not show again" check box whose state goes back to the
// caller. It answers like the standard box (icon by type, one to three buttons, the standard return codes)
// and can carry custom button labels for three-way questions. The box stores nothing: each caller keeps the
// silencing in a preference of its own and reads and writes it around the call.

#include "platform/dlg/Dialog.h"

class CCheckedMessageBox : public CDialog
{
    DECLARE_DYNAMIC(CCheckedMessageBox)
public:
    enum { IDD = 180 };
    enum : UINT {
        IDC_THIRD_BUTTON = 1024,
        IDC_CHECK = 1040,
        IDC_ICON = 1088,
        IDC_MESSAGE = 1089,
    };
    // The standard labels: "Abort", "Retry", "Ignore", "Yes", "No", "Cancel", "OK".
    enum : UINT { IDS_ABORT = 24598, IDS_RETRY, IDS_IGNORE, IDS_YES, IDS_NO, IDS_CANCEL, IDS_OK };
    // The usual label of the check box: "Do not display this dialog box in the future".
    static constexpr UINT IDS_DO_NOT_DISPLAY = 30;

    explicit CCheckedMessageBox(CWnd* pParent = nullptr);

    // Each arms the box, runs it modally and returns the code of the button (IDOK ... IDNO); -1 when the
    // box cannot be shown.
    int Show(const CString& caption, const CString& message, const CString& checkText, UINT type,
             int checkValue);
    int ShowById(UINT captionId, UINT messageId, UINT checkTextId, UINT type, int checkValue);
    // Three labels: the Yes-No-Cancel set; no third: Yes-No; no second: OK.
    int ShowWithButtons(UINT captionId, UINT messageId, UINT checkTextId, const CString& label1,
                        const CString& label2, const CString& label3, int checkValue);
    // The same with the texts themselves.
    int ShowChoice(const CString& caption, const CString& message, const CString& checkText,
                   const CString& label1, const CString& label2, const CString& label3, int checkValue);
    // Labels from string ids (0: none); `extraType` is or-ed into the type.
    int ShowFull(UINT captionId, UINT messageId, UINT checkTextId, UINT label1Id, UINT label2Id,
                 UINT label3Id, UINT extraType, int checkValue);
    // Two custom buttons (IDYES, IDNO), no check box.
    int ShowCustom(UINT captionId, const CString& message, UINT label1Id, UINT label2Id);

    // The check box's state when the box closed.
    int GetCheckValue() const { return m_nCheck; }

    // The code button 1, 2 or 1024 (index 0..2) gives in a button set, or 0 when that button does not close
    // the box.
    static int buttonCode(UINT type, int button);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnThirdButton();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    int arm(const CString& caption, const CString& message, const CString& checkText, UINT type,
            int checkValue);
    void setCustomLabels(const CString& label1, const CString& label2, const CString& label3);
    void press(int button);
    void layOut();

    int m_nCheck = 0;
    int m_bArmed = 0;
    int m_bShowCheck = 1;
    CString m_strCaption;
    CString m_strMessage;
    CString m_strCheckText;
    UINT m_nType = 0;
    int m_bCustomLabels = 0;
    CString m_strLabel[3];
};

// The program's silenceable hint, owned by the main window. The check box starts from *checkValue (ticked
// when null) and its final state is written back there.
int ShowCheckedMessageBox(UINT captionId, UINT messageId, UINT checkTextId, UINT type, int* checkValue);
int ShowCheckedMessageBoxWithButtons(UINT captionId, UINT messageId, UINT checkTextId, const CString& label1,
                                     const CString& label2, const CString& label3, int* checkValue);
// A three-way question with its own button labels: IDYES for the first, IDNO for the second, IDCANCEL for
// the third (also Escape and the close box). The check box starts from *doNotShow (clear when null) and
// its final state is written back there.
int ShowCheckedChoiceBox(const CString& caption, const CString& message, const CString& checkText,
                         const CString& label1, const CString& label2, const CString& label3, int* doNotShow);
