// The application's own commands: new MIDI documents, Recognize, Acquire and the scanner list, the scan
// interface choice, the MIDI views' display units, the program's preferences, print set-up and the Help
// menu's manual and web pages; and the routing of the active document's commands.

#include "app/AppIds.h"
#include "app/DocumentCommands.h"
#include "app/MultiExtDocTemplate.h"
#include "app/ScanCommands.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "dialogs/DialogPropertiesManager.h"
#include "dialogs/commands/DownloadManualDlg.h"
#include "images/ui/ScanDlg.h"
#include "platform/dl/Module.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/PrintDialog.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/View.h"
#include "platform/msg/CmdUI.h"
#include "platform/scan/ScanSource.h"
#include "platform/shell/Shell.h"
#include "platform/wnd/Cursor.h"

#include <QFileInfo>

#include <iterator>

namespace {

// The display commands of the MIDI views: the setting each one sets and the value it sets.
struct DisplayCommand
{
    UINT command;
    UINT setting;
    int value;
};
constexpr DisplayCommand kDisplayCommands[] = {
    {ID_MIDI_TIME_MEASURES, SETTING_MIDI_TIME_DISPLAY, 0},
    {ID_MIDI_TIME_TICKS, SETTING_MIDI_TIME_DISPLAY, 1},
    {ID_MIDI_VELOCITY_NUMBER, SETTING_MIDI_VELOCITY_DISPLAY, 1},
    {ID_MIDI_VELOCITY_PERCENT, SETTING_MIDI_VELOCITY_DISPLAY, 0},
};

const DisplayCommand* findDisplayCommand(UINT command)
{
    for (const DisplayCommand& c : kDisplayCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

// Opens a web address or a file with the desktop's handler, with the wait cursor meanwhile.
bool openThroughShell(const CString& target)
{
    const HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const bool opened = reinterpret_cast<INT_PTR>(ShellExecute(nullptr, "open", target, nullptr, nullptr,
                                                               SW_SHOWNORMAL)) > 32;
    SetCursor(old);
    return opened;
}

} // namespace

BOOL CVelmora4App::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CView* view = GetActiveAppView();
    auto* document = view ? dynamic_cast<CVelmora4Doc*>(view->GetDocument()) : nullptr;
    if (!document)
        return FALSE;
    CDocumentCommands commands(*document);
    return commands.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CVelmora4App::OnProgramPreferences()
{
    CDialogPropertiesManager::ShowPreferencesDialog(*this, nullptr, 0, -1, m_pMainWnd);
}

void CVelmora4App::openNewDocument(CDocTemplate* docTemplate, DWORD flags)
{
    SetActionFlag(flags);
    if (docTemplate)
        docTemplate->OpenDocumentFile(nullptr);
    // A new document that failed before reading its flags must not leave them for the next one.
    ClearActionFlag(flags);
}

void CVelmora4App::OnNewMidi()
{
    openNewDocument(m_midiTemplate, ACTION_NEW_MIDI);
}

void CVelmora4App::OnMidiInput()
{
    openNewDocument(m_midiTemplate, ACTION_NEW_MIDI | ACTION_MIDI_RECORD);
}

void CVelmora4App::OnRecognize()
{
    openNewDocument(m_scoreTemplate, ACTION_RECOGNIZE);
}

void CVelmora4App::OnAcquire()
{
    CScanCommands(*this).OnAcquire();
}

void CVelmora4App::OnSelectScanner()
{
    TWAIN_SelectImageSource(m_pMainWnd);
}

void CVelmora4App::OnUpdateScannerCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasActionFlag(ACTION_TWAIN_PRESENT));
}

void CVelmora4App::OnScanInterface(UINT id)
{
    const DWORD options = GetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS);
    SetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS, id == ID_SCAN_SCANNER_INTERFACE
                                                        ? options | CScanDlg::kOptSourceInterface
                                                        : options & ~DWORD(CScanDlg::kOptSourceInterface));
}

void CVelmora4App::OnUpdateScanInterface(CCmdUI* pCmdUI)
{
    const bool scannerInterface =
        (GetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS) & CScanDlg::kOptSourceInterface) != 0;
    pCmdUI->SetRadio(scannerInterface == (pCmdUI->m_nID == ID_SCAN_SCANNER_INTERFACE));
}

void CVelmora4App::OnMidiDisplay(UINT id)
{
    const DisplayCommand* c = findDisplayCommand(id);
    if (!c || GetSettingInt(c->setting) == c->value)
        return;
    SetSettingInt(c->setting, c->value);
    UpdateAllDocuments(0, nullptr);
}

void CVelmora4App::OnUpdateMidiDisplay(CCmdUI* pCmdUI)
{
    const DisplayCommand* c = findDisplayCommand(pCmdUI->m_nID);
    pCmdUI->SetCheck(c && GetSettingInt(c->setting) == c->value);
}

void CVelmora4App::OnPrintSetup()
{
    CPrintDialog dialog(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                  PD_NOSELECTION, m_pMainWnd);
    dialog.DoModal();
}

void CVelmora4App::OpenWebPage(UINT stringId)
{
    openThroughShell(CString::Load(stringId));
}

bool CVelmora4App::OpenProgramFolderDocument(UINT stringId)
{
    const QFileInfo file(QString::fromStdString(vl::programFolder() + "/" + CString::Load(stringId).str()));
    if (!file.isFile())
        return false;
    // As an address, so that the desktop opens it with the document's own program.
    return openThroughShell(CString(("file://" + file.absoluteFilePath().toStdString()).c_str()));
}

void CVelmora4App::showManualNotFound()
{
    AfxMessageBox(
        CDownloadManualDlg::TextFor(CString::Load(IDS_MANUAL_NOT_FOUND), CString(vl::programFolder())),
        MB_OK | MB_ICONINFORMATION);
}

void CVelmora4App::OnHelpCommand(UINT id)
{
    switch (id) {
    case ID_HELP_ONLINE_MANUAL:
        OpenWebPage(IDS_MANUAL_ONLINE_ADDRESS);
        break;
    case ID_HELP_UPDATES:
        OpenWebPage(IDS_UPDATES_ADDRESS);
        break;
    case ID_HELP_DOWNLOAD_MANUAL: {
        CDownloadManualDlg dialog(m_pMainWnd);
        dialog.DoModal();
        break;
    }
    case ID_HELP_USER_MANUAL:
        if (!OpenProgramFolderDocument(IDS_MANUAL_FILE) && !OpenProgramFolderDocument(IDS_MANUAL_SECOND_FILE))
            showManualNotFound();
        break;
    case ID_HELP_INTRODUCTION:
        // The desktop shows no error of its own for a missing file, so the program says it.
        if (!OpenProgramFolderDocument(IDS_INTRODUCTION_FILE))
            showManualNotFound();
        break;
    default:
        break;
    }
}
