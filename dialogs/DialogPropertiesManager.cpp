/*
 * Builds a preferences dialog at run time from the pages, groups and items of a property set.
 * Values move in two stages: ExchangeAll passes them between the set's values and the edit copies,
 * and UpdateData passes them between the edit copies and the controls. OnInitDialog makes the
 * windows of all pages at once, and showSelectedPage only shows or hides them. Labels that display
 * a value take no part in the data exchange, so updateValueDisplays must run after an edit copy
 * they show has changed. Apply is the step that commits.
 */
#include "dialogs/DialogPropertiesManager.h"

#include "app/DocumentCommands.h"
#include "app/FontFaceNames.h"
#include "app/SelectPDFPrinterDlg.h"
#include "app/Velmora4Doc.h"
#include "app/settings/DocumentCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "platform/dlg/Button.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/dlg/Static.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

// One BN_CLICKED range takes the fixed buttons, the item buttons and the check boxes alike, and
// OnButtonClicked tells them apart by id. UDN_DELTAPOS is likewise caught for every spin control.
BEGIN_MESSAGE_MAP(CDialogPropertiesManager, CDialog)
ON_CONTROL(LBN_SELCHANGE, CDialogPropertiesManager::kPageList, OnPageSelected)
ON_CONTROL(CBN_SELCHANGE, CDPMExceptionalBehavior::kPageUnits, OnUnitsChanged)
ON_NOTIFY_RANGE(UDN_DELTAPOS, 0, 0xFFFF, OnSpinDelta)
ON_CONTROL_RANGE(BN_CLICKED, 0, 0xFFFF, OnButtonClicked)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace {

using C = CPropertyControl;

// Where the controls of a group start inside its box.
const CPoint kControlOrigin(9, 20);
// The caption strip: navy inside a black outline, the page caption in white.
constexpr COLORREF kStripColour = RGB(0, 0, 128);

// A display label is recognised by the kDisplayIdOffset bit in its control id. The kNoControlId
// test keeps a control without an id from being judged by its bits.
bool showsValue(const C& control)
{
    return control.m_controlId != C::kNoControlId && (control.m_controlId & C::kDisplayIdOffset) != 0;
}

// A label that shows a colour rather than a text: a swatch, or the edit colour of a colour item.
bool showsColour(const CPropertyItem& item, const C& control)
{
    return control.m_kind == C::kLabel && showsValue(control) &&
           (control.m_swatch || item.GetType() == kPropertyDword);
}

// The cast is not checked at run time: it relies on the type code passed in belonging to Item.
// Another type gives null, which lets callers chain the item types in if branches.
template <class Item> Item* as(CPropertyItem& item, int type)
{
    return item.GetType() == type ? static_cast<Item*>(&item) : nullptr;
}

} // namespace

// An owner without a preference set gives IDCANCEL and no dialog. The font lists and the edit
// copies are prepared before DoModal, because OnInitDialog builds and fills the controls from the
// set.
INT_PTR CDialogPropertiesManager::ShowPreferencesDialog(IPropertiesOwner& owner, CView* view, BYTE documentMode,
                                                        int initialPage, CWnd* parent)
{
    CPropertySet* set = owner.GetPreferences();
    if (!set)
        return IDCANCEL;
    if (documentMode) {
        std::vector<CString> faces;
        EnumFontFaceNames(faces);
        FillDocumentFontLists(owner, faces);
    }
    CDialogPropertiesManager dialog(*set, view, documentMode, initialPage, parent);
    set->ExchangeAll(FALSE);
    return dialog.DoModal();
}

CDialogPropertiesManager::CDialogPropertiesManager(CPropertySet& set, CView* view, BYTE documentMode,
                                                   int initialPage, CWnd* parent)
    : CDialog(IDD, parent), m_set(set), m_view(view), m_documentMode(documentMode),
      m_initialPage(initialPage), m_exceptional(*this)
{
}

CDialogPropertiesManager::~CDialogPropertiesManager() = default;

size_t CDialogPropertiesManager::GetCreatedWindowCount() const
{
    size_t count = 0;
    for (const auto& [owner, windows] : m_windows)
        count += windows.size();
    return count;
}

// Gives -1 when there is no list or no selection; showSelectedPage then hides every page and
// clears the caption.
int CDialogPropertiesManager::GetSelectedPage() const
{
    const auto* list = dynamic_cast<const CListBox*>(GetDlgItem(kPageList));
    return list ? list->GetCurSel() : -1;
}

BOOL CDialogPropertiesManager::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_set.GetTitle());
    CRect list, strip;
    if (CWnd* w = GetDlgItem(kPageList))
        w->GetWindowRect(&list);
    if (CWnd* w = GetDlgItem(kCaptionStrip))
        w->GetWindowRect(&strip);
    // Only the sizes of the list and the strip count here, so screen coordinates do. With a list
    // 150 wide and a strip 25 high the origin is (173, 40): a group registered at (0, 0) has its
    // box there, and its controls start from (182, 60).
    const CPoint origin(list.Width() + 23, strip.Height() + 15);
    ScreenToClient(&strip);
    m_strip.Create(strip, this, C::kNoControlId);
    m_strip.SetColour(kStripColour, true);
    m_strip.ShowWindow(SW_SHOW);

    for (const auto& [index, page] : m_set.GetPages())
        for (const auto& [key, group] : page->GetGroups()) {
            CRect box = group->GetRect();
            box.OffsetRect(origin);
            auto frame = std::make_unique<CButton>();
            frame->Create(CString::Load(group->GetCaption()), WS_CHILD | BS_GROUPBOX, box, this,
                          C::kNoControlId);
            // The group box is filed under its group and has no WS_VISIBLE style, so it stays
            // hidden until showSelectedPage finds it by that key.
            m_windows[group.get()].push_back(std::move(frame));
            for (const auto& [id, item] : group->GetItems())
                createItemWindows(*item, box.TopLeft() + kControlOrigin);
        }

    if (auto* pages = dynamic_cast<CListBox*>(GetDlgItem(kPageList))) {
        // Inserted at the end, so the list's positions are the page indices whatever its sorting.
        for (const auto& [index, page] : m_set.GetPages())
            pages->InsertString(pages->GetCount(), CString::Load(page->GetCaption()));
        // The first page is selected before the search, so it remains the choice when no page was
        // asked for or no caption matches.
        pages->SetCurSel(0);
        if (m_initialPage >= 1) {
            // The page is asked for by the string id of its caption, not by its index, so the
            // loaded text is compared with the list entries and the first match wins.
            const CString wanted = CString::Load(static_cast<UINT>(m_initialPage));
            for (int i = 0; i < pages->GetCount(); ++i) {
                CString caption;
                pages->GetText(i, caption);
                if (caption == wanted) {
                    pages->SetCurSel(i);
                    break;
                }
            }
        }
    }
    // The list must already have its selection here, since showSelectedPage reads the page from
    // it.
    showSelectedPage();
    updateValueDisplays();
    UpdateData(FALSE);
    // Comes after UpdateData(FALSE), so that the unit remembered is the one just loaded into the
    // combo box. The later conversions start from it.
    m_exceptional.OnUnitsChanged(true);
    return TRUE;
}

void CDialogPropertiesManager::createItemWindows(const CPropertyItem& item, const CPoint& origin)
{
    auto& windows = m_windows[&item];
    for (const auto& control : item.GetControls())
        for (auto& window : createControlWindows(item, *control, origin))
            windows.push_back(std::move(window));
}

std::vector<std::unique_ptr<CWnd>> CDialogPropertiesManager::createControlWindows(const CPropertyItem& item,
                                                                                 const CPropertyControl& control,
                                                                                 const CPoint& origin)
{
    CRect rect = control.m_rect;
    rect.OffsetRect(origin);
    CRect second = control.m_secondRect;
    second.OffsetRect(origin);
    // A companion window takes the next id: with a control id of 100, its browse button, spin
    // arrows or slider label is 101. OnSpinDelta, OnButtonClicked and updateSliderLabel all count
    // on this, so the following id must stay free for controls of these variants.
    const UINT id = static_cast<UINT>(control.m_controlId);
    const CString first = control.m_texts.empty() ? CString() : control.m_texts.front();
    std::vector<std::unique_ptr<CWnd>> made;
    switch (control.m_kind) {
    case C::kLabel: {
        if (showsColour(item, control)) {
            auto swatch = std::make_unique<CPreferencesSwatch>();
            swatch->Create(rect, this, id);
            swatch->SetColour(control.m_colour, false);
            made.push_back(std::move(swatch));
            break;
        }
        auto label = std::make_unique<CStatic>();
        label->Create(first, WS_CHILD | SS_LEFT, rect, this, id);
        made.push_back(std::move(label));
        break;
    }
    case C::kPushButton:
    case C::kCheckBox: {
        auto button = std::make_unique<CButton>();
        const DWORD kind = control.m_kind == C::kPushButton ? BS_PUSHBUTTON : BS_AUTOCHECKBOX;
        button->Create(first, WS_CHILD | WS_TABSTOP | kind, rect, this, id);
        made.push_back(std::move(button));
        break;
    }
    case C::kEditBox: {
        auto edit = std::make_unique<CEdit>();
        edit->Create(WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, rect, this, id);
        // Taken before the unique_ptr is moved into the result. The CEdit object itself does not
        // move, so the pointer is still good for SetBuddy below.
        CEdit* buddy = edit.get();
        made.push_back(std::move(edit));
        if (control.m_variant == C::kEditBrowse) {
            auto browse = std::make_unique<CButton>();
            browse->Create(first, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, second, this, id + 1);
            made.push_back(std::move(browse));
        } else if (control.m_variant == C::kEditSpin) {
            auto spin = std::make_unique<CSpinButtonCtrl>();
            // The arrows fill a strip 16 wide directly right of the edit box: an edit box ending
            // at 120 gets arrows from 120 to 136.
            const CRect arrows(rect.right, rect.top, rect.right + 16, rect.bottom);
            spin->Create(WS_CHILD | UDS_ALIGNRIGHT, arrows, this, id + 1);
            spin->SetBuddy(buddy);
            spin->SetRange32(control.m_lower, control.m_upper);
            made.push_back(std::move(spin));
        }
        break;
    }
    case C::kDropDownList: {
        auto combo = std::make_unique<CComboBox>();
        // With CBS_SORT the positions follow the sorted texts and not the order of m_texts.
        // exchangeItem stores the position for an integer item and the text for a string item, so
        // sorting suits only the latter.
        combo->Create(WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | (control.m_sorted ? CBS_SORT : 0),
                      rect, this, id);
        for (const CString& text : control.m_texts)
            combo->AddString(text);
        made.push_back(std::move(combo));
        break;
    }
    case C::kSlider: {
        auto slider = std::make_unique<CSliderCtrl>();
        slider->Create(WS_CHILD | WS_TABSTOP | TBS_NOTICKS, rect, this, id);
        slider->SetRange(control.m_lower, control.m_upper);
        made.push_back(std::move(slider));
        if (control.m_variant == C::kSliderValueLabel) {
            auto label = std::make_unique<CStatic>();
            label->Create("", WS_CHILD | SS_LEFT, second, this, id + 1);
            made.push_back(std::move(label));
        }
        break;
    }
    default:
        break;
    }
    return made;
}

void CDialogPropertiesManager::showSelectedPage()
{
    const int selected = GetSelectedPage();
    int index = 0;
    // The counter relies on the pages being walked in the same order as when OnInitDialog filled
    // the list, so that the n-th page belongs to list position n.
    for (const auto& [key, page] : m_set.GetPages()) {
        const int show = index++ == selected ? SW_SHOW : SW_HIDE;
        for (const auto& [groupKey, group] : page->GetGroups()) {
            for (auto& window : m_windows[group.get()])
                window->ShowWindow(show);
            for (const auto& [id, item] : group->GetItems())
                for (auto& window : m_windows[item])
                    window->ShowWindow(show);
        }
    }
    CString caption;
    if (auto* pages = dynamic_cast<CListBox*>(GetDlgItem(kPageList)); pages && selected >= 0)
        pages->GetText(selected, caption);
    m_strip.SetCaption(caption);
    Invalidate();
}

void CDialogPropertiesManager::OnPageSelected()
{
    showSelectedPage();
}

void CDialogPropertiesManager::updateValueDisplays()
{
    for (const auto& [id, item] : m_set.GetItems())
        for (const auto& control : item->GetControls()) {
            // Controls that take input are left to exchangeItem, and labels marked as swatches
            // keep the fixed colour they were created with.
            if (!showsValue(*control) || control->m_kind != C::kLabel || control->m_swatch)
                continue;
            if (auto* colour = as<CPropertyItem_dword>(*item, kPropertyDword)) {
                if (auto* swatch = dynamic_cast<CPreferencesSwatch*>(GetDlgItem(control->m_controlId)))
                    swatch->SetColour(colour->GetEdit(), true);
                continue;
            }
            CString text;
            if (auto* font = as<CPropertyItem_font>(*item, kPropertyFont))
                text = font->GetEdit().lfFaceName;
            else if (auto* string = dynamic_cast<CPropertyItem_string*>(item.get()))
                text = string->GetEdit();
            else
                continue;
            SetDlgItemText(control->m_controlId, text);
        }
}

void CDialogPropertiesManager::exchangeItem(CDataExchange* pDX, CPropertyItem& item)
{
    // An item's main control carries the item's own id, which ties the two together. In the DDX
    // branches a local variable goes both ways: on loading it fills the control and is stored back
    // unchanged, on saving it brings the control's value into the edit copy.
    const int id = static_cast<int>(item.GetId());
    switch (item.GetEditorKind()) {
    case C::kCheckBox:
        if (auto* flag = as<CPropertyItem_bool>(item, kPropertyBool)) {
            int state = flag->GetEdit();
            DDX_Check(pDX, id, state);
            flag->SetEdit(state);
        } else if (auto* number = as<CPropertyItem_int>(item, kPropertyInt)) {
            int state = number->GetEdit();
            DDX_Check(pDX, id, state);
            number->SetEdit(state);
        }
        break;
    case C::kEditBox:
        if (auto* real = as<CPropertyItem_double>(item, kPropertyDouble)) {
            double value = real->GetEdit();
            DDX_Text(pDX, id, value);
            real->SetEdit(value);
        } else if (auto* number = as<CPropertyItem_int>(item, kPropertyInt)) {
            int value = number->GetEdit();
            DDX_Text(pDX, id, value);
            number->SetEdit(value);
            // Loading also moves the spin control to the number, because OnSpinDelta steps from
            // the spin's position and not from the text in the edit box.
            auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(id + 1));
            if (!pDX->m_bSaveAndValidate && spin && spin->GetPos32() != value)
                spin->SetPos32(value);
        } else if (auto* text = dynamic_cast<CPropertyItem_string*>(&item)) {
            CString value = text->GetEdit();
            DDX_Text(pDX, id, value);
            text->SetEdit(value);
        }
        break;
    case C::kDropDownList: {
        auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(id));
        if (!combo)
            break;
        if (auto* number = as<CPropertyItem_int>(item, kPropertyInt)) {
            // A list without a selection keeps the edit copy: a stored value outside the list survives.
            if (!pDX->m_bSaveAndValidate)
                combo->SetCurSel(number->GetEdit());
            else if (combo->GetCurSel() >= 0)
                number->SetEdit(combo->GetCurSel());
        } else if (auto* text = as<CPropertyItem_string>(item, kPropertyString)) {
            // String items are saved and found by their text, so the order of the list does not
            // matter to them. Without a selection the edit copy is left alone.
            if (pDX->m_bSaveAndValidate) {
                if (combo->GetCurSel() >= 0) {
                    CString chosen;
                    combo->GetLBText(combo->GetCurSel(), chosen);
                    text->SetEdit(chosen);
                }
            } else {
                for (int i = 0; i < combo->GetCount(); ++i) {
                    CString entry;
                    combo->GetLBText(i, entry);
                    if (entry == text->GetEdit()) {
                        combo->SetCurSel(i);
                        break;
                    }
                }
            }
        }
        break;
    }
    case C::kSlider:
        if (auto* number = as<CPropertyItem_int>(item, kPropertyInt)) {
            int value = number->GetEdit();
            DDX_Slider(pDX, id, value);
            number->SetEdit(value);
            // Must follow DDX_Slider, because the label is made from the slider's position and not
            // from the edit copy.
            if (!pDX->m_bSaveAndValidate)
                updateSliderLabel(item, id);
        }
        break;
    default:
        break;
    }
}

void CDialogPropertiesManager::DoDataExchange(CDataExchange* pDX)
{
    // Items without a control of their own id are passed over, so an exchange that runs before the
    // item windows exist does not touch them.
    CDialog::DoDataExchange(pDX);
    for (const auto& [id, item] : m_set.GetItems())
        if (GetDlgItem(static_cast<int>(id)))
            exchangeItem(pDX, *item);
}

void CDialogPropertiesManager::updateSliderLabel(const CPropertyItem& item, int controlId)
{
    auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(controlId));
    if (!slider)
        return;
    // The control's first text serves as the format string and needs one integer placeholder: "%d
    // %%" at position 50 shows "50 %".
    for (const auto& control : item.GetControls())
        if (control->m_controlId == controlId && control->m_variant == C::kSliderValueLabel &&
            !control->m_texts.empty()) {
            CString label;
            label.Format(control->m_texts.front(), slider->GetPos());
            SetDlgItemText(controlId + 1, label);
        }
}

void CDialogPropertiesManager::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A slider reports its moves as scroll messages, so the pointer really stands for the slider
    // and is used only as a CWnd. Dragging changes just the label; the edit copy follows at the
    // next UpdateData(TRUE).
    auto* window = reinterpret_cast<CWnd*>(pScrollBar);
    const int id = window ? window->GetDlgCtrlID() : 0;
    if (CPropertyItem* item = m_set.Find(static_cast<UINT>(id)))
        updateSliderLabel(*item, id);
    else
        CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CDialogPropertiesManager::OnSpinDelta(UINT id, NMHDR* header, LRESULT* result)
{
    auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(id)));
    const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
    *result = 0;
    if (!spin || !change)
        return;
    int lower = 0, upper = 0;
    // UDN_DELTAPOS arrives before the spin control moves, so the new position is worked out here,
    // while the zero result lets the move go ahead. With a range of 1 to 10, position 10 and a
    // delta of 1, 11 is clamped to 10. The range may be given upside down, and std::clamp needs
    // its lower bound first, hence min and max.
    spin->GetRange32(lower, upper);
    const int position = std::clamp(spin->GetPos32() + change->iDelta, std::min(lower, upper),
                                    std::max(lower, upper));
    // The spin control is created without UDS_SETBUDDYINT, so it does not write the number into
    // the edit box itself.
    if (CWnd* buddy = spin->GetBuddy()) {
        CString text;
        text.Format("%d", position);
        buddy->SetWindowText(text);
    }
    // id - 1 is the edit box beside the arrows. Its item is not edited by a push button, so the
    // call ends in refreshing the value displays.
    OnButtonClicked(id - 1);
}

void CDialogPropertiesManager::OnUnitsChanged()
{
    // The converted length goes straight into its control and reaches the edit copy at the next
    // UpdateData(TRUE).
    m_exceptional.OnUnitsChanged(false);
}

void CDialogPropertiesManager::refill()
{
    // Everything shown is loaded again from the edit copies, so control contents not yet saved
    // into them are overwritten.
    updateValueDisplays();
    UpdateData(FALSE);
    Invalidate();
}

bool CDialogPropertiesManager::Apply()
{
    updateValueDisplays();
    // A control with an invalid number keeps the focus and nothing is committed.
    if (!UpdateData(TRUE))
        return false;
    // The edit copies become the values first, so that saving and re-applying work with the new
    // ones.
    m_set.ExchangeAll(TRUE);
    m_set.SaveAll();
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* frame = main ? main->GetActiveFrame() : nullptr;
    CView* view = frame ? frame->GetActiveView() : nullptr;
    // This runs for the program's preferences as well as a document's, and goes to the document in
    // the active frame rather than to m_view. With no frame, view or score document the step is
    // skipped, and Apply still succeeds.
    if (auto* doc = view ? dynamic_cast<CVelmora4Doc*>(view->GetDocument()) : nullptr) {
        CDocumentCommands::ReapplySettings(*doc);
        frame->Invalidate();
    }
    return true;
}

void CDialogPropertiesManager::OnOK()
{
    // Apply has already saved the controls, so the dialog is ended directly. After a failed Apply
    // it stays open for the entry to be corrected.
    if (Apply())
        EndDialog(IDOK);
}

void CDialogPropertiesManager::restoreDefaults()
{
    // Only the edit copies change, so Cancel still undoes a restore. The reset has to come before
    // LoadAllEdits, or it would wipe out the program's values just loaded.
    m_set.ResetAllEdits();
    // A document returns to the program's values of the ids it shares with the program's preferences.
    if (m_documentMode)
        m_set.LoadAllEdits();
    refill();
}

bool CDialogPropertiesManager::clickItemButton(CPropertyItem& item, UINT id)
{
    // The result tells whether the item is edited by a push button, not whether anything was
    // changed. A cancelled sub-dialog leaves the edit copy as it was and still gives true.
    if (item.GetEditorKind() != C::kPushButton)
        return false;
    // The font and colour branches change only the edit copy and need no refill, since
    // OnButtonClicked updates the value displays afterwards.
    if (auto* font = as<CPropertyItem_font>(item, kPropertyFont)) {
        CFontDialog dialog(&font->GetEdit(), CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT, nullptr, this);
        if (dialog.DoModal() == IDOK) {
            LOGFONT chosen{};
            dialog.GetCurrentFont(&chosen);
            font->SetEdit(chosen);
        }
    } else if (auto* colour = as<CPropertyItem_dword>(item, kPropertyDword)) {
        CColorDialog dialog(colour->GetEdit(), CC_RGBINIT, this);
        if (dialog.DoModal() == IDOK)
            colour->SetEdit(dialog.GetColor());
    } else if (auto* name = as<CPropertyItem_string>(item, kPropertyString); name && id == kPdfPrinterName) {
        CSelectPDFPrinterDlg dialog(this);
        if (dialog.DoModal() == IDOK && !dialog.m_printerName.IsEmpty()) {
            name->SetEdit(dialog.m_printerName);
            // Choosing a printer by name also switches the driver item to kPdfDriverOther. The
            // driver may have a control of its own, which is why refill follows and not just an
            // update of the displays.
            if (auto* driver = dynamic_cast<CPropertyItem_int*>(m_set.Find(kPdfDriver, kPropertyInt)))
                driver->SetEdit(kPdfDriverOther);
            refill();
        }
    } else if (auto* command = as<CPropertyItem_command>(item, kPropertyCommand)) {
        // What the controls hold is saved first, so that the refill below does not throw it away.
        UpdateData(TRUE);
        // Commands of a document's preferences go to the view that opened them, those of the
        // program to the main window. SendMessage returns only after the command has been handled,
        // so the driver can be read again right below.
        CWnd* target = m_documentMode ? static_cast<CWnd*>(m_view) : AfxGetMainWnd();
        if (target)
            target->SendMessage(WM_COMMAND, command->GetCommand(), 0);
        if (id >= kFirstInstallItem && id <= kLastInstallItem) {
            // The installer may have changed the driver behind the dialog's back.
            if (CPropertyItem* driver = m_set.Find(kPdfDriver))
                driver->Exchange(FALSE);
            refill();
            showSelectedPage();
        }
    }
    return true;
}

void CDialogPropertiesManager::OnButtonClicked(UINT id)
{
    switch (id) {
    case IDOK:
        OnOK();
        return;
    case IDCANCEL:
        OnCancel();
        return;
    case kApply:
        Apply();
        return;
    case kRestoreDefault:
        restoreDefaults();
        return;
    default:
        break;
    }
    // An id that belongs to no item may be a companion button, so the id one lower is tried as
    // well. The id > 0 test keeps the unsigned subtraction from wrapping round.
    CPropertyItem* item = m_set.Find(id);
    if (!item && id > 0)
        item = m_set.Find(id - 1);
    // The item's own id is passed, not that of the button clicked, because clickItemButton
    // compares it with the printer and installer item ids.
    if (item)
        clickItemButton(*item, item->GetId());
    // Clicks on check boxes end here too. Their new state stays in the control until the next
    // UpdateData(TRUE).
    updateValueDisplays();
    Invalidate();
}
