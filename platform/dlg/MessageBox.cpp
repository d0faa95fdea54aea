/*
 * Turns a Windows-style message box call into a QMessageBox and maps the button pressed back to
 * its ID. The plain and the check box versions both end in showBox(), which first looks for a
 * hook. If one is set, it supplies the answer and no window is made. Otherwise buttonsFor() gives
 * the buttons as an ordered list, and the position in that list ties together default button,
 * closing answer and result.
 */
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/CheckedMessageBox.h"

#include "platform/core/StringTable.h"
#include "platform/dlg/QtText.h"
#include "platform/wnd/Wnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <vector>

namespace {

// The static is built on first use, so a hook can be set even while other globals are still being
// constructed. The reference serves both reading and replacing it.
std::function<int(const vl::MessageBoxRequest&)>& hook()
{
    static std::function<int(const vl::MessageBoxRequest&)> h;
    return h;
}

struct ButtonSpec
{
    int id;
    QMessageBox::StandardButton button;
};

// The order matters: showBox() counts the default button in it and matches the pressed button by
// position. MB_OK and unknown types get a single OK button.
std::vector<ButtonSpec> buttonsFor(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
        return {
            {IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO:
        return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_CANCELTRYCONTINUE:
        // Qt has no standard Try Again or Continue button, so Retry and Ignore stand in; the
        // returned IDs are still IDTRYAGAIN and IDCONTINUE.
        return {{IDCANCEL, QMessageBox::Cancel},
                {IDTRYAGAIN, QMessageBox::Retry},
                {IDCONTINUE, QMessageBox::Ignore}};
    default:
        return {{IDOK, QMessageBox::Ok}};
    }
}

std::function<bool(const vl::MessageBoxRequest&, const CString&)>& checkHook()
{
    static std::function<bool(const vl::MessageBoxRequest&, const CString&)> h;
    return h;
}

int showBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType, LPCTSTR checkText, bool* checked);

} // namespace

namespace vl {
void setMessageBoxHook(std::function<int(const MessageBoxRequest&)> h)
{
    hook() = std::move(h);
}

void setCheckBoxHook(std::function<bool(const MessageBoxRequest&, const CString& checkText)> h)
{
    checkHook() = std::move(h);
}
} // namespace vl

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType)
{
    return showBox(hWnd, lpText, lpCaption, uType, nullptr, nullptr);
}

int MessageBoxWithCheck(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType, LPCTSTR checkText,
                        bool& checked)
{
    // Gives a defined answer even when a message box hook is set without a check box hook.
    checked = false;
    // A non-null checked pointer is what makes showBox() add the check box, so a null text becomes
    // an empty one.
    return showBox(hWnd, lpText, lpCaption, uType, checkText ? checkText : "", &checked);
}

namespace {

int showBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType, LPCTSTR checkText, bool* checked)
{
    const CString caption = lpCaption ? CString(lpCaption) : vl::fromQt(QApplication::applicationName());
    if (hook()) {
        const vl::MessageBoxRequest request{CString(lpText ? lpText : ""), caption, uType};
        // The check box hook is asked before the answer hook and gets the same request. It is
        // consulted only while a message box hook is set.
        if (checked && checkHook())
            *checked = checkHook()(request, CString(checkText));
        return hook()(request);
    }
    CWnd* owner = CWnd::FromHandle(hWnd);
    // The owner may be a control; its top-level window becomes the parent, so the box is modal to
    // the whole window.
    QMessageBox box(owner && owner->widget() ? owner->widget()->window() : nullptr);
    box.setWindowTitle(vl::toQt(caption));
    box.setText(vl::toQt(lpText));
    if (checked)
        box.setCheckBox(new QCheckBox(vl::toQt(checkText), &box));
    switch (uType & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    const std::vector<ButtonSpec> specs = buttonsFor(uType);
    std::vector<QAbstractButton*> buttons;
    for (const ButtonSpec& entry : specs)
        buttons.push_back(box.addButton(entry.button));
    // The default button bits, shifted down, give a position from 0. MB_DEFBUTTON2 is 0x100 and
    // gives 1, the second button. MB_DEFBUTTON4 gives 3, which a Yes/No box lacks, so it falls
    // back to 0.
    const size_t def = ((uType & MB_DEFMASK) >> 8) < specs.size() ? ((uType & MB_DEFMASK) >> 8) : 0;
    box.setDefaultButton(static_cast<QPushButton*>(buttons[def]));
    // Closing the box answers Cancel where there is one, else the only button.
    int escape = -1;
    // Yes/No and Abort/Retry/Ignore have no Cancel and more than one button, so escape stays -1
    // and the choice is left to Qt.
    for (size_t i = 0; i < specs.size(); ++i)
        if (specs[i].id == IDCANCEL || specs.size() == 1)
            escape = static_cast<int>(i);
    if (escape >= 0)
        box.setEscapeButton(buttons[static_cast<size_t>(escape)]);
    box.exec();
    if (checked)
        *checked = box.checkBox()->isChecked();
    // specs and buttons were filled in step, so the same index gives the ID of the button pressed.
    for (size_t i = 0; i < specs.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return specs[i].id;
    return escape >= 0 ? specs[static_cast<size_t>(escape)].id : IDCANCEL;
}

} // namespace

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    return MessageBox(nullptr, lpszText, nullptr, nType);
}

// Loads the prompt from the string table and passes it to the text version; the help ID is
// ignored.
int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT)
{
    CString text;
    text.LoadString(nIDPrompt);
    return AfxMessageBox(text.c_str(), nType);
}

namespace {
// Atomic, so that counting and reading may happen on different threads.
std::atomic<int> g_beeps{0};
}

BOOL MessageBeep(UINT)
{
    ++g_beeps;
    QApplication::beep();
    return TRUE;
}

int vl::beepCount()
{
    return g_beeps.load();
}
