/*
 * Shows a modal list of scanners and keeps the one the user picks as the chosen device.
 * TWAIN_SelectImageSource brings the scan session up, gives the dialog the device list and the
 * present default, and stores the choice after IDOK. A list row is tied to its device by index
 * alone, so the list box and m_devices must keep the same order.
 */
#include "platform/scan/ScanSourceDlg.h"

#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"
#include "platform/res/Resources.h"

namespace {

// Ids 1 and 2 are IDOK and IDCANCEL, and 1000 must equal IDC_SOURCES. No sort style is set, so
// rows stay in the order they are added, which OnOK relies on.
const char* const kTemplate = R"({"caption": "Select Source", "size": [220, 110], "controls": [
    {"id": -1, "class": "static", "rect": [7, 7, 206, 8], "text": "Sources:"},
    {"id": 1000, "class": "listbox", "styles": ["WS_VSCROLL", "WS_TABSTOP", "LBS_NOTIFY"], "rect": [7, 18, 150, 84]},
    {"id": 1, "class": "button", "styles": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [163, 18, 50, 14], "text": "Select"},
    {"id": 2, "class": "button", "styles": ["WS_TABSTOP"], "rect": [163, 36, 50, 14], "text": "Cancel"}]})";

} // namespace

CScanSourceDlg::CScanSourceDlg(std::vector<ScanDevice> devices, CString selected, CWnd* parent)
    : m_devices(std::move(devices)), m_selected(std::move(selected))
{
    vl::DialogTemplate t;
    vl::parseDialogTemplate(kTemplate, "scanner sources", t, nullptr);
    InitModalIndirect(t, parent);
}

BOOL CScanSourceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SOURCES));
    // The first row is the fallback when m_selected matches no device; -1 means no selection in an
    // empty list.
    int selection = m_devices.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        const ScanDevice& d = m_devices[i];
        CString item;
        item.Format("%s %s (%s)", d.vendor.c_str(), d.model.c_str(), d.name.c_str());
        list->AddString(item);
        if (d.name == m_selected)
            selection = static_cast<int>(i);
    }
    list->SetCurSel(selection);
    GetDlgItem(IDOK)->EnableWindow(!m_devices.empty());
    return TRUE;
}

void CScanSourceDlg::OnOK()
{
    const int selection = static_cast<CListBox*>(GetDlgItem(IDC_SOURCES))->GetCurSel();
    // Returning before the base call keeps the dialog open when no row is selected.
    if (selection < 0 || selection >= static_cast<int>(m_devices.size()))
        return;
    m_choice = m_devices[static_cast<std::size_t>(selection)].name;
    CDialog::OnOK();
}

bool TWAIN_SelectImageSource(CWnd* window)
{
    const int stateBefore = GetScanSessionState();
    if (!LoadSourceManager()) {
        MessageBox(nullptr, "Unable to load Source Manager (libsane)", "TWAIN Error",
                   MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!OpenSourceManager(window)) {
        MessageBox(nullptr, "Unable to open Source Manager (libsane)", "TWAIN Error",
                   MB_OK | MB_ICONEXCLAMATION);
        UnloadSourceManager();
        return false;
    }
    CScanSourceDlg dlg(ListScanDevices(), GetDefaultScanDevice(), window);
    const bool chosen = dlg.DoModal() == IDOK && !dlg.GetChoice().IsEmpty();
    if (chosen)
        SetChosenScanDevice(dlg.GetChoice());
    // A session that was at state 3 or above before the call stays open; a lower one is taken down
    // in reverse order of opening.
    if (stateBefore < 3) {
        CloseSourceManager();
        UnloadSourceManager();
    }
    return chosen;
}
