/*
 * Builds the Qt widget that fits a button's style bits and keeps Win32 check states, texts and
 * messages in step with it. Create picks the widget, hands it to createControl and connects Qt's
 * clicked signal to CButton::clicked, which corrects the check state Qt has just changed and then
 * tells the parent. States and texts are read from the widget each time, not cached. When the
 * widget is of another kind, the getters fall back to unchecked or empty.
 */
#include "platform/dlg/Button.h"

#include "platform/dlg/OwnerDraw.h"
#include "platform/dlg/QtText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

IMPLEMENT_DYNAMIC(CButton, CWnd)

namespace {

// Manual radio buttons count too, so clicked() also clears them when an automatic one of their
// group is chosen.
bool isRadio(UINT type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}
bool isCheck(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// An owner-drawn button: its parent paints it.
class OwnerDrawButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // Set by Create straight after construction; paintEvent relies on it, so it must be in place
    // before the first paint.
    CButton* owner = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        UINT state = 0;
        if (isDown())
            state |= ODS_SELECTED;
        if (!isEnabled())
            state |= ODS_DISABLED;
        if (hasFocus())
            state |= ODS_FOCUS;
        QPainter painter(this);
        // The DC and rectangle stay empty here, as the painter and the widget's rectangle go along
        // as separate arguments. A button has no items, so item number and data are 0.
        DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(owner->GetDlgCtrlID()),
                           0,          ODA_DRAWENTIRE,
                           state,      owner->GetSafeHwnd(),
                           nullptr,    {},
                           0};
        vl::paintOwnerDrawItem(painter, rect(), dis, [this](LPDRAWITEMSTRUCT d) { owner->DrawItem(d); });
    }
};

} // namespace

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    const UINT type = dwStyle & BS_TYPEMASK;
    const QString text = vl::toQt(lpszCaption);
    QAbstractButton* button = nullptr;
    QWidget* widget = nullptr;
    if (type == BS_GROUPBOX) {
        widget = new QGroupBox(text);
    } else if (isRadio(type)) {
        auto* radio = new QRadioButton(text);
        radio->setAutoExclusive(false); // groups follow WS_GROUP, not the parent widget
        button = radio;
    } else if (isCheck(type)) {
        auto* check = new QCheckBox(text);
        check->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = check;
    } else if (type == BS_OWNERDRAW) {
        auto* od = new OwnerDrawButton(text);
        od->owner = this;
        button = od;
    } else {
        auto* push = new QPushButton(text);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        // Qt would otherwise let a push button in a dialog act as the default one while it has the
        // focus.
        push->setAutoDefault(false);
        button = push;
    }
    // A group box is no QAbstractButton, so it leaves `button` null and gets no click handler.
    if (button) {
        widget = button;
        QObject::connect(button, &QAbstractButton::clicked, button, [this] { clicked(); });
    }
    return createControl(widget, dwStyle, rect, pParentWnd, nID);
}

// Runs after Qt has toggled the button itself. The manual check box and radio button are therefore
// toggled back, and an automatic radio button is set again, since without auto-exclusion a second
// click would have cleared it. setChecked does not emit clicked, so none of this comes back here.
// The parent is told last and sees the final states.
void CButton::clicked()
{
    const UINT type = GetButtonStyle();
    auto* button = qobject_cast<QAbstractButton*>(widget());
    // Only the automatic kinds change their own state; for the others the program decides.
    if (button && (type == BS_CHECKBOX || type == BS_RADIOBUTTON))
        button->setChecked(!button->isChecked());
    if (type == BS_AUTORADIOBUTTON) {
        SetCheck(BST_CHECKED);
        // Clear the other radio buttons of the group: from the group's first control to the next group.
        if (CWnd* parent = GetParent()) {
            const auto& siblings = parent->children();
            auto self = std::find(siblings.begin(), siblings.end(), static_cast<CWnd*>(this));
            // With radio buttons A (WS_GROUP), B and C, then D (WS_GROUP), a click on C walks back
            // to A, clears A and B, skips C itself and stops at D.
            auto first = self;
            while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP))
                --first;
            for (auto it = first; it != siblings.end(); ++it) {
                if (it != first && ((*it)->GetStyle() & WS_GROUP))
                    break;
                auto* other = dynamic_cast<CButton*>(*it);
                if (other && other != this && isRadio(other->GetButtonStyle()))
                    other->SetCheck(BST_UNCHECKED);
            }
        }
    }
    notifyParent(BN_CLICKED);
}

int CButton::GetCheck() const
{
    if (auto* check = qobject_cast<QCheckBox*>(widget()); check && check->isTristate())
        return check->checkState() == Qt::PartiallyChecked
                   ? BST_INDETERMINATE
                   : (check->isChecked() ? BST_CHECKED : BST_UNCHECKED);
    auto* button = qobject_cast<QAbstractButton*>(widget());
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck)
{
    auto* button = qobject_cast<QAbstractButton*>(widget());
    // Plain push buttons are not checkable, and a group box fails the cast: both ignore the call.
    if (!button || !button->isCheckable())
        return;
    if (auto* check = qobject_cast<QCheckBox*>(button); check && check->isTristate())
        check->setCheckState(nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                         : (nCheck ? Qt::Checked : Qt::Unchecked));
    else
        button->setChecked(nCheck != BST_UNCHECKED);
}

UINT CButton::GetState() const
{
    // The check state takes the low bits (0 to 2) and the pressed bit is added: a ticked button
    // held down gives 1 | 4 = 5.
    UINT state = static_cast<UINT>(GetCheck());
    if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isDown())
        state |= 0x0004;
    return state;
}

void CButton::SetWindowText(LPCTSTR lpszString)
{
    const QString text = vl::toQt(lpszString);
    if (auto* button = qobject_cast<QAbstractButton*>(widget()))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(widget()))
        box->setTitle(text);
}

void CButton::GetWindowText(CString& rString) const
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget()))
        rString = vl::fromQt(button->text());
    else if (auto* box = qobject_cast<QGroupBox*>(widget()))
        rString = vl::fromQt(box->title());
    else
        rString = "";
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_GETCHECK:
        return GetCheck();
    case BM_SETCHECK:
        SetCheck(static_cast<int>(wParam));
        return 0;
    case BM_GETSTATE:
        return GetState();
    case BM_CLICK:
        // click() emits the same signal as the mouse, so check state and BN_CLICKED follow as
        // usual.
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isEnabled())
            button->click();
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    vl::sendDrawItem(this, lpDrawItemStruct);
}
