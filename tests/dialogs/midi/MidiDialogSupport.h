#pragma once
// What the MIDI edit dialogs' tests do as a user would: type into an edit (each change notified), leave it,
// click, scroll, and keep a picture of the dialog.

#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/MessageBox.h"
#include "platform/msg/Messages.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>

namespace vl::test {

inline void type(CWnd& d, int id, const char* text)
{
    qobject_cast<QLineEdit*>(d.GetDlgItem(id)->widget())->setText(QString::fromUtf8(text));
}

inline void leave(CWnd& d, int id)
{
    d.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(d.GetDlgItem(id)->GetSafeHwnd()));
}

inline void click(CWnd& d, int id)
{
    qobject_cast<QAbstractButton*>(d.GetDlgItem(id)->widget())->click();
}

inline bool checked(CWnd& d, int id)
{
    return qobject_cast<QAbstractButton*>(d.GetDlgItem(id)->widget())->isChecked();
}

inline void snapshot(CWnd& d, const char* name)
{
    d.widget()->grab().save(QString::fromStdString(picturePath(name)));
}

// One step of a spin control's arrows as the dialog hears of it (up for a positive delta).
inline void spinBy(CWnd& d, int spin, int delta)
{
    NMUPDOWN change{};
    change.hdr.code = UDN_DELTAPOS;
    change.hdr.idFrom = static_cast<UINT_PTR>(spin);
    change.hdr.hwndFrom = d.GetDlgItem(spin)->GetSafeHwnd();
    change.iDelta = delta;
    d.SendMessage(WM_NOTIFY, static_cast<WPARAM>(spin), reinterpret_cast<LPARAM>(&change));
}

// Runs the dialog, lets `act` work on it, then presses `button` (none: `act` ends the dialog).
template <class D> INT_PTR runDialog(D& dialog, std::function<void(D&)> act, int button = IDOK)
{
    runSteps({{whenShown<D>(), [act, button] {
                   D& d = *shown<D>();
                   act(d);
                   if (button)
                       postClick(d, button);
               }}});
    return dialog.DoModal();
}

} // namespace vl::test
