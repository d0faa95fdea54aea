/*
 * Offers expression terms in a combo box and shows the definition of the text in it. The language
 * buttons filter only the terms offered, while definitions are looked up in all languages.
 * Language and list path are static, so they carry over from one dialog to the next. The text
 * being edited stays in the combo box until OnOK copies it to m_text.
 */
#include "dialogs/text/ExpressionDlg.h"

#include "platform/dlg/ComboBox.h"

#include <algorithm>

namespace {

CString& listPath()
{
    static CString path;
    return path;
}

} // namespace

int CExpressionDlg::s_language = 0;

BEGIN_MESSAGE_MAP(CExpressionDlg, CDialog)
ON_BN_CLICKED(IDC_ITALIAN, OnLanguage)
ON_BN_CLICKED(IDC_ITALIAN + 1, OnLanguage)
ON_BN_CLICKED(IDC_ITALIAN + 2, OnLanguage)
ON_BN_CLICKED(IDC_ENGLISH, OnLanguage)
ON_CONTROL(CBN_EDITCHANGE, IDC_TEXT, OnTextEdited)
ON_CONTROL(CBN_SELCHANGE, IDC_TEXT, OnTermChosen)
END_MESSAGE_MAP()

CExpressionDlg::CExpressionDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CExpressionDlg::SetCurrentLanguage(int language)
{
    // The range keeps IDC_ITALIAN plus the language on one of the four radio buttons: 7 becomes 3,
    // which is IDC_ENGLISH.
    s_language = std::clamp(language, 0, CExpressionList::kLanguages - 1);
}

void CExpressionDlg::SetListPath(const CString& path)
{
    listPath() = path;
}

BOOL CExpressionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.Load(listPath().IsEmpty() ? CExpressionList::GetDefaultPath() : listPath());
    // A starting text selects the language of its first match, or 0 when it is unknown. An empty
    // one leaves the last language chosen.
    if (!m_text.IsEmpty())
        SetCurrentLanguage(m_list.FindLanguage(m_text));
    CheckRadioButton(IDC_ITALIAN, IDC_ENGLISH, IDC_ITALIAN + s_language);
    fillTerms();
    showDefinition(m_text);
    return TRUE;
}

void CExpressionDlg::fillTerms()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TEXT));
    if (!combo)
        return;
    // Refilling the list keeps what is typed.
    CString typed = m_text;
    // During OnInitDialog the window is not visible yet and m_text holds the text; later the combo
    // box has the newer one.
    if (combo->GetSafeHwnd() && IsWindowVisible())
        combo->GetWindowText(typed);
    combo->ResetContent();
    // A term that occurs more than once in this language is offered once.
    for (const CExpressionEntry& entry : m_list.GetEntries())
        if (entry.language == s_language && !entry.term.IsEmpty() &&
            combo->FindStringExact(-1, entry.term.c_str()) == CB_ERR)
            combo->AddString(entry.term.c_str());
    combo->SetWindowText(typed.c_str());
}

void CExpressionDlg::showDefinition(const CString& term)
{
    SetDlgItemText(IDC_DEFINITION, m_list.FindDefinition(term).c_str());
}

void CExpressionDlg::OnLanguage()
{
    const int checked = GetCheckedRadioButton(IDC_ITALIAN, IDC_ENGLISH);
    if (checked == 0)
        return;
    SetCurrentLanguage(checked - IDC_ITALIAN);
    fillTerms();
}

void CExpressionDlg::OnTextEdited()
{
    CString text;
    // Text that matches no term clears the definition.
    GetDlgItemText(IDC_TEXT, text);
    showDefinition(text);
}

void CExpressionDlg::OnTermChosen()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TEXT));
    const int item = combo ? combo->GetCurSel() : CB_ERR;
    if (item == CB_ERR)
        return;
    // The edit field may still hold the old text when the selection changes, so the term is taken
    // from the list entry.
    CString term;
    combo->GetLBText(item, term);
    combo->SetWindowText(term.c_str());
    showDefinition(term);
}

void CExpressionDlg::OnOK()
{
    GetDlgItemText(IDC_TEXT, m_text);
    CDialog::OnOK();
}
