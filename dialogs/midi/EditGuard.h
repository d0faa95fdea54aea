#pragma once
// CEditGuard: keeps one edit of a dialog to the texts its rule accepts. Each change is checked as it is
// typed; a refused change is undone (the last accepted text comes back), the message beep sounds and the
// text is selected, so that the next keystroke replaces it.

#include "platform/core/String.h"

#include <functional>
#include <utility>

class CDialog;

class CEditGuard
{
public:
    using Rule = std::function<bool(const CString& text)>;

    CEditGuard(int id, Rule rule) : m_id(id), m_rule(std::move(rule)) {}

    // Shows a text the program sets, taken as accepted.
    void SetText(CDialog& dialog, const CString& text);
    // The edit's change notification: false when the change was refused and undone.
    bool OnChange(CDialog& dialog);
    const CString& GetText() const { return m_accepted; }
    int GetId() const { return m_id; }

    // Rules: digits only and not empty; the same but not a number of zero; a whole number from -64 to 64.
    static bool IsDigits(const CString& text);
    static bool IsPositive(const CString& text);
    static bool IsSignedSmall(const CString& text);

private:
    int m_id;
    Rule m_rule;
    CString m_accepted;
    bool m_setting = false;
};
