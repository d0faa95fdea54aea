/*
 * Builds a dialog's window and child controls from a template, runs it modally or modeless, and
 * moves values between controls and program variables. DoModal, Create and CreateIndirect all go
 * through build, which attaches the window, makes the controls and only then sends WM_INITDIALOG,
 * so OnInitDialog finds the controls in place. Escape, Enter and closing the window become
 * WM_COMMAND messages, which the message map routes to OnOK or OnCancel and from there to
 * EndDialog. The map m_layout, filled by build, keeps each control's template and pixel rectangle
 * so that adoptControl can later put another object in its place.
 */
#include "platform/dlg/Dialog.h"

#include "platform/core/Log.h"
#include "platform/dlg/ControlFactory.h"
#include "platform/dlg/ControlWnd.h"
#include "platform/dlg/QtText.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

#include <cstring>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// The dialog's window: Enter presses the default button, Escape cancels.
class DialogWidget : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The widget keeps no pointer to its dialog but looks it up on each key press; without a
        // CDialog behind it, Qt's own key handling applies.
        auto* dialog = dynamic_cast<CDialog*>(CWnd::fromWidget(this));
        if (!dialog) {
            QWidget::keyPressEvent(event);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            press(dialog, IDCANCEL);
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier) {
            // GetDefID carries DC_HASDEFID in its high word, so only the low word is the control
            // id.
            press(dialog, LOWORD(dialog->GetDefID()));
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Acts like a click on the control. A disabled button swallows the key, but an id without a
    // control still sends the command with a null handle, so Escape also cancels a dialog that has
    // no Cancel button.
    static void press(CDialog* dialog, UINT id)
    {
        CWnd* button = dialog->GetDlgItem(static_cast<int>(id));
        if (button && !button->IsWindowEnabled())
            return;
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(button ? button->GetSafeHwnd() : nullptr));
    }
};

// Default heights (dialog units) of controls placed by the automatic layout.
int autoHeight(const vl::DialogControlTemplate& c)
{
    const QString name = QString::fromStdString(c.className).toLower();
    if (name == "button") {
        // Group boxes, push buttons and check or radio buttons share one class name; only the type
        // bits of the style tell them apart.
        const DWORD type = c.style & BS_TYPEMASK;
        return type == BS_GROUPBOX ? 30 : (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) ? 14 : 10;
    }
    if (name == "static")
        return 8;
    if (name == "listbox")
        return 48;
    if (name == "combobox")
        return 60;
    return 12;
}

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Returns FALSE if a window already exists or cannot be attached. A control that cannot be made is
// only logged, and the rest of the dialog is still built.
BOOL CDialog::build(const vl::DialogTemplate& t, CWnd* pParentWnd, bool modal)
{
    if (m_hWnd)
        return FALSE;
    // Set before WM_INITDIALOG is sent, because a handler that calls EndDialog there already
    // depends on it.
    m_modal = modal;
    m_baseUnits = vl::dialogBaseUnits(t.fontFace, t.fontPoints);
    // A template with WS_CHILD makes a pane inside its parent (a property page): keys it leaves go on
    // to the parent's own dialog.
    const bool child = (t.style & WS_CHILD) && pParentWnd && pParentWnd->widget();
    // The owner is the top-level window around the parent, so a parent that is itself a control
    // still gives a proper owner.
    QWidget* ownerWidget = pParentWnd && pParentWnd->widget() ? pParentWnd->widget()->window() : nullptr;
    QWidget* w = child ? new QWidget(pParentWnd->widget()) : new DialogWidget(ownerWidget, Qt::Dialog);
    QFont font(QString::fromStdString(t.fontFace));
    font.setPointSize(t.fontPoints);
    w->setFont(font);
    const CRect size = vl::dialogUnitsToPixels(CRect(0, 0, t.size.cx, t.size.cy), m_baseUnits);
    // A sizing frame lets the user (and the program) resize the dialog; others keep the template's size.
    if (t.style & WS_THICKFRAME)
        w->resize(size.Width(), size.Height());
    else
        w->setFixedSize(size.Width(), size.Height());
    SetOwner(pParentWnd);
    if (!attachWidget(w, child ? pParentWnd : nullptr, 0, child ? t.style : t.style | WS_POPUP, 0,
                      t.caption.c_str(), nullptr))
        return FALSE;

    // Controls without a rectangle go in one column below each other.
    const int margin = 7, gap = 4;
    // Counted in dialog units. A push button placed first takes 7 to 21, so the next control
    // starts at 21 + 4 = 25. Controls with their own rectangle do not move it.
    int nextY = margin;
    for (const vl::DialogControlTemplate& c : t.controls) {
        CRect dlu = c.rect;
        if (!c.hasRect) {
            dlu = CRect(margin, nextY, t.size.cx - margin, nextY + autoHeight(c));
            nextY = dlu.bottom + gap;
        }
        const CRect px = vl::dialogUnitsToPixels(dlu, m_baseUnits);
        if (!vl::createTemplateControl(c, px, this))
            VL_LOG_ERROR("dialog %u: control %u of class '%s' could not be made", m_nIDTemplate, c.id,
                         c.className.c_str());
        // Stored even when the control could not be made, so adoptControl can still supply one for
        // this id.
        m_layout[c.id] = {c, px};
    }
    // Centred on the owner, or on the screen.
    if (child) {
        // The result is not used: a pane neither takes the focus nor is centred.
        SendMessage(WM_INITDIALOG, 0, 0);
        return m_hWnd != nullptr;
    }
    const QRect area = ownerWidget ? ownerWidget->frameGeometry()
                                   : (QGuiApplication::primaryScreen()
                                          ? QGuiApplication::primaryScreen()->availableGeometry()
                                          : QRect(0, 0, 1024, 768));
    // A 300 by 200 dialog over an area centred on (500, 400) gets its corner at (350, 300).
    w->move(area.center() - QPoint(size.Width() / 2, size.Height() / 2));

    // A handler that returns FALSE has chosen the focus itself, so the search is skipped.
    if (SendMessage(WM_INITDIALOG, 0, 0)) {
        // The first control that takes the focus gets it.
        for (CWnd* child : children())
            if ((child->GetStyle() & WS_TABSTOP) && child->IsWindowEnabled()) {
                child->SetFocus();
                break;
            }
    }
    return m_hWnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    const vl::DialogTemplate* t = m_indirect ? &*m_indirect : vl::Resources::instance().dialog(m_nIDTemplate);
    if (!t)
        return -1;
    // Reset before build, since WM_INITDIALOG may already call EndDialog and a later reset would
    // lose its result.
    m_bEnded = false;
    m_nResult = IDCANCEL;
    if (!build(*t, m_pParentWnd, true))
        return -1;
    // OnInitDialog may already have ended the dialog.
    if (!m_bEnded)
        RunModalLoop();
    // The controls go away here, so a caller reads results from the members that OnOK filled, not
    // from the controls.
    DestroyWindow();
    return m_nResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    const vl::DialogTemplate* t = vl::Resources::instance().dialog(nIDTemplate);
    if (!t || !build(*t, pParentWnd, false))
        return FALSE;
    // Without WS_VISIBLE in the template the dialog exists but showing it is left to the caller.
    if (t->style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::CreateIndirect(const vl::DialogTemplate& dialogTemplate, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    if (!build(dialogTemplate, pParentWnd, false))
        return FALSE;
    if (dialogTemplate.style & WS_VISIBLE)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CDialog::InitModalIndirect(const vl::DialogTemplate& dialogTemplate, CWnd* pParentWnd)
{
    // Keeps a copy, so the caller's template need not live until DoModal, which makes the window.
    m_indirect = dialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

// An override that skips this version leaves the controls as the template made them. TRUE lets
// build choose the first focus.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// Destroys nothing: DoModal does that after its loop returns. A modeless dialog is only hidden,
// and as its window still exists, another Create fails until DestroyWindow has been called.
void CDialog::EndDialog(int nResult)
{
    m_nResult = nResult;
    m_bEnded = true;
    if (m_modal)
        EndModalLoop(nResult);
    else
        ShowWindow(SW_HIDE);
}

// The exception stops the exchange at the first failing call, so when saving, members listed
// before it already hold new values and later ones keep their old ones.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const vl::DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        // Closing takes the command route so that an overridden OnCancel or a handler for IDCANCEL
        // runs as it does for the button.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case DM_GETDEFID:
        return GetDefID();
    case DM_SETDEFID:
        SetDefID(static_cast<UINT>(wParam));
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CDialog::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    if (CWnd* item = GetDlgItem(nID))
        item->SetWindowText(lpszString);
}

int CDialog::GetDlgItemText(int nID, CString& rString) const
{
    rString = "";
    if (CWnd* item = GetDlgItem(nID))
        item->GetWindowText(rString);
    return rString.GetLength();
}

// Copies at most nMaxCount - 1 characters and adds the zero: "Hello" with nMaxCount 4 gives "Hel"
// and returns 3.
int CDialog::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const
{
    if (!lpStr || nMaxCount <= 0)
        return 0;
    CString text;
    GetDlgItemText(nID, text);
    const int n = std::min(text.GetLength(), nMaxCount - 1);
    std::memcpy(lpStr, text.c_str(), static_cast<size_t>(n));
    lpStr[n] = '\0';
    return n;
}

void CDialog::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    // The value 0xFFFFFFFF appears as -1 when signed and as 4294967295 otherwise.
    const std::string text = bSigned ? std::to_string(static_cast<int>(nValue)) : std::to_string(nValue);
    SetDlgItemText(nID, text.c_str());
}

// The whole trimmed text must be a number: " 12 " gives 12, "12a" fails. A failure returns 0,
// which only *lpTrans tells from a real 0. A signed -5 comes back as 0xFFFFFFFB, to be cast by the
// caller.
UINT CDialog::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    CString text;
    GetDlgItemText(nID, text);
    bool ok = false;
    const QString trimmed = vl::toQt(text.c_str()).trimmed();
    UINT value = 0;
    if (bSigned) {
        const int v = trimmed.toInt(&ok);
        value = static_cast<UINT>(v);
    } else {
        value = trimmed.toUInt(&ok);
    }
    if (lpTrans)
        *lpTrans = ok;
    return ok ? value : 0;
}

void CDialog::CheckDlgButton(int nIDButton, UINT nCheck)
{
    SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck);
}

UINT CDialog::IsDlgButtonChecked(int nIDButton) const
{
    CWnd* item = GetDlgItem(nIDButton);
    return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK)) : 0;
}

// The ids of the group must be consecutive, as each one in the range gets a message. An
// nIDCheckButton outside the range clears the whole group.
void CDialog::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        CheckDlgButton(id, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED);
}

int CDialog::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (IsDlgButtonChecked(id))
            return id;
    return 0;
}

LRESULT CDialog::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* item = GetDlgItem(nID);
    return item ? item->SendMessage(message, wParam, lParam) : 0;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (!pWndCtrl)
        return;
    pWndCtrl->SetFocus();
    if (auto* edit = dynamic_cast<vl::ControlWnd*>(pWndCtrl))
        edit->SendMessage(EM_SETSEL, 0, -1);
}

void CDialog::NextDlgCtrl() const
{
    if (widget())
        if (QWidget* focus = widget()->focusWidget())
            focus->nextInFocusChain()->setFocus(Qt::TabFocusReason);
}

void CDialog::PrevDlgCtrl() const
{
    if (widget())
        if (QWidget* focus = widget()->focusWidget())
            focus->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    if (lpRect)
        *lpRect = vl::dialogUnitsToPixels(CRect(*lpRect), m_baseUnits);
}

// Accepts only an id from the template and an object that has no window yet. The old control is
// destroyed and a new one made, and only the window text is carried over.
BOOL CDialog::adoptControl(UINT nID, CWnd* control)
{
    auto it = m_layout.find(nID);
    if (!control || control->GetSafeHwnd() || it == m_layout.end())
        return FALSE;
    CString text;
    CWnd* old = GetDlgItem(static_cast<int>(nID));
    if (old) {
        old->GetWindowText(text);
        old->DestroyWindow();
    }
    vl::DialogControlTemplate c = it->second.first;
    // An empty text leaves the template's own text in force.
    if (!text.IsEmpty())
        c.text = text.c_str();
    if (!vl::createControlAs(control, c, it->second.second, this))
        return FALSE;
    // Called once the window exists, so an override can already use it.
    control->PreSubclassWindow();
    // Back into its place in the tab order: after the control the template lists before it.
    QWidget* previous = nullptr;
    for (const auto& [id, entry] : m_layout) {
        (void)entry;
        if (id >= nID)
            break;
        if (CWnd* before = GetDlgItem(static_cast<int>(id)); before && before->widget())
            previous = before->widget();
    }
    if (previous && control->widget())
        QWidget::setTabOrder(previous, control->widget());
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    auto* dialog = dynamic_cast<CDialog*>(pParent);
    return dialog ? dialog->adoptControl(nID, this) : FALSE;
}
