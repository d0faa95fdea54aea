#pragma once
// CExpressionDlg: the "Expression" dialog. The user picks a term of expressions.dat in one of four
// languages (the choice lasts for the program's run), reads its definition, or types any text.

#include "dialogs/text/ExpressionList.h"
#include "platform/dlg/Dialog.h"

class CExpressionDlg : public CDialog
{
public:
    static constexpr UINT IDD = 349;
    enum : int {
        IDC_TEXT = 1001,
        IDC_ITALIAN = 1002,
        IDC_ENGLISH = 1005,
        IDC_DEFINITION = 1007,
    };

    explicit CExpressionDlg(CWnd* pParent = nullptr);

    // The starting text before DoModal, the result after OK.
    CString m_text;

    static int GetCurrentLanguage() { return s_language; }
    static void SetCurrentLanguage(int language);
    // Where the list is read from (tests use their own file).
    static void SetListPath(const CString& path);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnLanguage();
    void OnTextEdited();
    void OnTermChosen();
    DECLARE_MESSAGE_MAP()

private:
    void fillTerms();
    void showDefinition(const CString& term);

    CExpressionList m_list;
    static int s_language;
};
