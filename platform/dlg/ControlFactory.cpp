/*
 * Turns one entry of a dialog template into a live control. Both entry points map the class name
 * to a Kind. createTemplateControl allocates the matching object and passes it to createControlAs,
 * which makes the window and also serves objects the program already has. Text and list items from
 * the template are applied there, so both routes give the same control. Failure comes back as
 * FALSE or null, and only objects allocated here are deleted here.
 */
#include "platform/dlg/ControlFactory.h"

#include "platform/dlg/Button.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/ListCtrl.h"
#include "platform/dlg/ProgressCtrl.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/dlg/Static.h"
#include "platform/dlg/TabCtrl.h"

#include <QString>

namespace vl {

namespace {

// Both switches below cover these values without a default case, so a new kind needs a branch in
// each of them and a name in kindOf.
enum class Kind {
    Button,
    Edit,
    Static,
    ListBox,
    ComboBox,
    Slider,
    Spin,
    Progress,
    ScrollBar,
    Tab,
    List,
    Custom
};

// Compares in lower case because templates may spell a class in any mix: "SysTabControl32" becomes
// "systabcontrol32" and gives Kind::Tab. The literals below must therefore stay lower case. A name
// that matches none of them is Custom, not an error.
Kind kindOf(const std::string& className)
{
    const QString name = QString::fromStdString(className).toLower();
    if (name == "button")
        return Kind::Button;
    if (name == "edit")
        return Kind::Edit;
    if (name == "static")
        return Kind::Static;
    if (name == "listbox")
        return Kind::ListBox;
    if (name == "combobox")
        return Kind::ComboBox;
    if (name == "msctls_trackbar32")
        return Kind::Slider;
    if (name == "msctls_updown32")
        return Kind::Spin;
    if (name == "msctls_progress32")
        return Kind::Progress;
    if (name == "scrollbar")
        return Kind::ScrollBar;
    if (name == "systabcontrol32")
        return Kind::Tab;
    if (name == "syslistview32")
        return Kind::List;
    return Kind::Custom;
}

// Gives null when the object is not a T, which createControlAs uses to refuse an object that does
// not fit the template's class.
template <class T> T* as(CWnd* object)
{
    return dynamic_cast<T*>(object);
}

} // namespace

// A standard class needs an object of the matching C++ type; a CEdit offered for a "button" entry
// leaves the switch and returns FALSE with nothing created. The object stays the caller's in
// either case.
BOOL createControlAs(CWnd* object, const DialogControlTemplate& c, const CRect& px, CWnd* parent)
{
    const DWORD style = c.style | WS_CHILD | WS_VISIBLE;
    const UINT id = c.id;
    switch (kindOf(c.className)) {
    case Kind::Button:
        if (auto* o = as<CButton>(object))
            return o->Create(c.text.c_str(), style, px, parent, id);
        break;
    case Kind::Edit:
        if (auto* o = as<CEdit>(object)) {
            if (!o->Create(style, px, parent, id))
                return FALSE;
            // CEdit's Create takes no text, so the template's text is set once the window exists.
            o->SetWindowText(c.text.c_str());
            return TRUE;
        }
        break;
    case Kind::Static:
        if (auto* o = as<CStatic>(object))
            return o->Create(c.text.c_str(), style, px, parent, id);
        break;
    case Kind::ListBox:
        if (auto* o = as<CListBox>(object)) {
            if (!o->Create(style, px, parent, id))
                return FALSE;
            // Items can only be added to an existing list, so this follows a successful Create.
            for (const std::string& item : c.items)
                o->AddString(item.c_str());
            return TRUE;
        }
        break;
    case Kind::ComboBox:
        if (auto* o = as<CComboBox>(object)) {
            if (!o->Create(style, px, parent, id))
                return FALSE;
            for (const std::string& item : c.items)
                o->AddString(item.c_str());
            return TRUE;
        }
        break;
    case Kind::Slider:
        if (auto* o = as<CSliderCtrl>(object))
            return o->Create(style, px, parent, id);
        break;
    case Kind::Spin:
        if (auto* o = as<CSpinButtonCtrl>(object))
            return o->Create(style, px, parent, id);
        break;
    case Kind::Progress:
        if (auto* o = as<CProgressCtrl>(object))
            return o->Create(style, px, parent, id);
        break;
    case Kind::ScrollBar:
        if (auto* o = as<CScrollBar>(object))
            return o->Create(style, px, parent, id);
        break;
    case Kind::Tab:
        if (auto* o = as<CTabCtrl>(object))
            return o->Create(style, px, parent, id);
        break;
    case Kind::List:
        if (auto* o = as<CListCtrl>(object))
            return o->Create(style, px, parent, id);
        break;
    case Kind::Custom:
        // Custom takes any CWnd and passes the class name on, so object must not be null here.
        return object->Create(c.className.c_str(), c.text.c_str(), style, px, parent, id);
    }
    return FALSE;
}

CWnd* createTemplateControl(const DialogControlTemplate& c, const CRect& px, CWnd* parent)
{
    // Held as ControlWnd rather than CWnd because m_bAutoDelete, set at the end, is declared
    // there.
    ControlWnd* object = nullptr;
    switch (kindOf(c.className)) {
    case Kind::Button:
        object = new CButton;
        break;
    case Kind::Edit:
        object = new CEdit;
        break;
    case Kind::Static:
        object = new CStatic;
        break;
    case Kind::ListBox:
        object = new CListBox;
        break;
    case Kind::ComboBox:
        object = new CComboBox;
        break;
    case Kind::Slider:
        object = new CSliderCtrl;
        break;
    case Kind::Spin:
        object = new CSpinButtonCtrl;
        break;
    case Kind::Progress:
        object = new CProgressCtrl;
        break;
    case Kind::ScrollBar:
        object = new CScrollBar;
        break;
    case Kind::Tab:
        object = new CTabCtrl;
        break;
    case Kind::List:
        object = new CListCtrl;
        break;
    case Kind::Custom:
        // A class registered by the program gets a plain ControlWnd, and the class name given to
        // Create tells it apart.
        object = new ControlWnd;
        break;
    }
    if (!createControlAs(object, c, px, parent)) {
        // m_bAutoDelete is still false at this point, so PostNcDestroy cannot have deleted the
        // object during a failed Create and this is its one deletion.
        delete object;
        return nullptr;
    }
    // From here the object deletes itself in PostNcDestroy; the caller must not delete it.
    object->m_bAutoDelete = true;
    return object;
}

} // namespace vl
