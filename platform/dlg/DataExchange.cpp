/*
 * Copies values between a dialog's controls and the program's variables. Each DDX_ function works
 * in both directions, chosen by m_bSaveAndValidate: true reads the control into the variable,
 * false shows the variable. The DDV_ functions then check the value. CDataExchange remembers the
 * control prepared last, so a check has to follow directly after the exchange of its control. A
 * failure shows a prompt, returns the focus to that control and leaves the whole exchange by an
 * exception.
 */
#include "platform/dlg/DataExchange.h"

#include "platform/core/StringTable.h"
#include "platform/dlg/Button.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/QtText.h"
#include "platform/dlg/SliderCtrl.h"

#include <QLocale>

#include <climits>
#include <cmath>

namespace {

// Prompts in resources/strings/platform.tsv.
constexpr UINT kPromptInteger = 61445;
constexpr UINT kPromptNumber = 61446;
// The two range prompts take the lower and upper bound as arguments, and the one after them takes
// the largest length.
constexpr UINT kPromptIntegerRange = 61447;
constexpr UINT kPromptNumberRange = 61448;
constexpr UINT kPromptMaxChars = 61449;

// Never returns, because Fail throws; callers rely on this and go on as if the value were good.
// The focus is set after the message box has closed.
[[noreturn]] void failWith(CDataExchange* pDX, const CString& prompt)
{
    AfxMessageBox(prompt.c_str(), MB_ICONEXCLAMATION);
    pDX->Fail();
}

// A missing control reads as empty text, which the numeric exchanges reject as not a number.
CString textOf(CDataExchange* pDX, int nIDC)
{
    CString text;
    if (CWnd* control = pDX->PrepareEditCtrl(nIDC))
        control->GetWindowText(text);
    return text;
}

void setText(CDataExchange* pDX, int nIDC, const CString& text)
{
    if (CWnd* control = pDX->PrepareEditCtrl(nIDC))
        control->SetWindowText(text.c_str());
}

// Parses as long long so that the bounds of the target type can be checked before narrowing: "-1"
// for a UINT is below lo and fails instead of wrapping. On failure the variable keeps its old
// value.
template <class T> void exchangeInteger(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi)
{
    if (!pDX->m_bSaveAndValidate) {
        setText(pDX, nIDC, CString(std::to_string(value)));
        return;
    }
    bool ok = false;
    const long long v = vl::toQt(textOf(pDX, nIDC).c_str()).trimmed().toLongLong(&ok);
    if (!ok || v < lo || v > hi)
        failWith(pDX, vl::formatString(kPromptInteger, {}));
    value = static_cast<T>(v);
}

template <class T> void exchangeReal(CDataExchange* pDX, int nIDC, T& value)
{
    if (!pDX->m_bSaveAndValidate) {
        // Seven digits for a float and 15 for a double hide binary noise: 0.1f is shown as 0.1,
        // not 0.100000001490116.
        setText(pDX, nIDC,
                vl::fromQt(QString::number(static_cast<double>(value), 'g', sizeof(T) == 4 ? 7 : 15)));
        return;
    }
    bool ok = false;
    const QString text = vl::toQt(textOf(pDX, nIDC).c_str()).trimmed();
    // The form with a decimal point is tried first, as that is what the load branch writes. Only
    // if it fails is the user's locale tried, so "1,5" also works where the comma is the decimal
    // sign.
    double v = text.toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(text, &ok);
    // The parser accepts words such as "inf" and "nan", so a successful parse is not enough.
    if (!ok || !std::isfinite(v))
        failWith(pDX, vl::formatString(kPromptNumber, {}));
    value = static_cast<T>(v);
}

// Both bounds are allowed: with 1 to 5, the value 5 passes and 6 fails. Nothing is checked while
// loading the dialog.
template <class T> void checkRange(CDataExchange* pDX, T value, T lo, T hi, UINT prompt)
{
    if (!pDX->m_bSaveAndValidate || (value >= lo && value <= hi))
        return;
    const std::string a = vl::fromQt(QString::number(lo)).c_str();
    const std::string b = vl::fromQt(QString::number(hi)).c_str();
    failWith(pDX, vl::formatString(prompt, {a.c_str(), b.c_str()}));
}

} // namespace

CWnd* CDataExchange::PrepareCtrl(int nIDC)
{
    // Stored even if the control is not found, since Fail and DDV_MaxChars look it up again by
    // this id.
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
}

CWnd* CDataExchange::PrepareEditCtrl(int nIDC)
{
    CWnd* control = PrepareCtrl(nIDC);
    // Has to come after PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    if (CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr) {
        control->SetFocus();
        // Selects all the text so that the next key typed replaces the rejected entry.
        if (m_bEditLastControl)
            control->SendMessage(EM_SETSEL, 0, -1);
    }
    throw vl::DataExchangeFailure{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    if (pDX->m_bSaveAndValidate)
        value = textOf(pDX, nIDC);
    else
        setText(pDX, nIDC, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    exchangeInteger(pDX, nIDC, value, INT_MIN, INT_MAX);
}
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    exchangeInteger(pDX, nIDC, value, 0, UINT_MAX);
}
void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    exchangeInteger(pDX, nIDC, value, LONG_MIN, LONG_MAX);
}
void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    exchangeReal(pDX, nIDC, value);
}
void DDX_Text(CDataExchange* pDX, int nIDC, float& value)
{
    exchangeReal(pDX, nIDC, value);
}

// The value is the BST_ state, not a plain yes or no. A missing control leaves it unchanged.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* control = pDX->PrepareCtrl(nIDC);
    if (!control)
        return;
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(control->SendMessage(BM_GETCHECK));
    else
        control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

// Exchanges a radio group as the index of its checked button, where nIDC is the first button. Only
// radio buttons are counted: for radio, label, checked radio, the saved value is 1. The order is
// that of the parent's child list.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    CWnd* first = pDX->PrepareCtrl(nIDC);
    CWnd* parent = first ? first->GetParent() : nullptr;
    if (!parent)
        return;
    // The group: from nIDC up to the next control that starts a group.
    const auto& siblings = parent->children();
    auto it = std::find(siblings.begin(), siblings.end(), first);
    // Stays -1 when no button of the group is checked.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    for (int index = 0; it != siblings.end(); ++it) {
        // The first control normally has WS_GROUP itself, so it must not end the search.
        if (*it != first && ((*it)->GetStyle() & WS_GROUP))
            break;
        auto* button = dynamic_cast<CButton*>(*it);
        if (!button)
            continue;
        const UINT type = button->GetButtonStyle();
        if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (button->GetCheck())
                value = index;
        } else {
            // Sets each button explicitly, so a value of -1 or one past the group clears them all.
            button->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    auto* combo = dynamic_cast<CComboBox*>(pDX->PrepareCtrl(nIDC));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    auto* combo = dynamic_cast<CComboBox*>(pDX->PrepareEditCtrl(nIDC));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate) {
        combo->GetWindowText(value);
    } else if (combo->SelectString(-1, value.c_str()) == CB_ERR) {
        // Reached when no list entry could be selected for the value; the text is then set
        // directly.
        combo->SetWindowText(value.c_str());
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    auto* list = dynamic_cast<CListBox*>(pDX->PrepareCtrl(nIDC));
    if (!list)
        return;
    if (pDX->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    auto* slider = dynamic_cast<CSliderCtrl*>(pDX->PrepareCtrl(nIDC));
    if (!slider)
        return;
    if (pDX->m_bSaveAndValidate)
        value = slider->GetPos();
    else
        slider->SetPos(value);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Works the same in both directions, and attaches only once: later exchanges find a window
    // handle and leave the object alone.
    if (!rControl.GetSafeHwnd() && pDX->m_pDlgWnd)
        rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd);
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kPromptIntegerRange);
}
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kPromptIntegerRange);
}
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kPromptIntegerRange);
}
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kPromptNumberRange);
}
void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal)
{
    checkRange(pDX, value, minVal, maxVal, kPromptNumberRange);
}

void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        // While loading, the limit is set on the control prepared last, so typing is already held
        // to it.
        if (auto* control = pDX->m_pDlgWnd ? pDX->m_pDlgWnd->GetDlgItem(pDX->m_idLastControl) : nullptr)
            control->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
        return;
    }
    // Counts UTF-16 units of the converted text, not bytes; a character outside the basic plane
    // counts as two. Exactly nChars still passes.
    if (vl::toQt(value.c_str()).size() > nChars)
        failWith(pDX, vl::formatString(kPromptMaxChars, {std::to_string(nChars).c_str()}));
}
