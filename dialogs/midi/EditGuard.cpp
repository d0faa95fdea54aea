/*
 * Checks an edit's text against a rule on each change and puts the last accepted text back when
 * the rule refuses it. Text set by the program skips the rule.
 */
#include "dialogs/midi/EditGuard.h"

#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/Dialog.h"

#include <algorithm>

void CEditGuard::SetText(CDialog& dialog, const CString& text)
{
    m_accepted = text;
    // Setting the text raises the edit's change notification, which comes back into OnChange; the
    // flag lets it pass there without a check.
    m_setting = true;
    dialog.SetDlgItemText(m_id, text);
    m_setting = false;
}

bool CEditGuard::OnChange(CDialog& dialog)
{
    if (m_setting)
        return true;
    CString text;
    dialog.GetDlgItemText(m_id, text);
    if (m_rule(text)) {
        m_accepted = text;
        return true;
    }
    MessageBeep(MB_OK);
    SetText(dialog, m_accepted);
    if (CWnd* edit = dialog.GetDlgItem(m_id))
        edit->SendMessage(EM_SETSEL, 0, -1);
    return false;
}

bool CEditGuard::IsDigits(const CString& text)
{
    const std::string& s = text.str();
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Leading zeros are allowed: "007" passes, "00" does not.
bool CEditGuard::IsPositive(const CString& text)
{
    const std::string& s = text.str();
    return IsDigits(text) && std::any_of(s.begin(), s.end(), [](char c) { return c != '0'; });
}

bool CEditGuard::IsSignedSmall(const CString& text)
{
    std::string s = text.str();
    const bool negative = !s.empty() && s[0] == '-';
    if (negative)
        s.erase(0, 1);
    // At most two digits keeps the number small before it is compared.
    if (s.size() > 2 || !IsDigits(CString(s.c_str())))
        return false;
    // One or two digits are certain here, so the conversion cannot throw: "-64" compares 64 and
    // passes, "65" fails.
    return std::stoi(s) <= 64;
}
