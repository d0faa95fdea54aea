/*
 * Edits the list of plug-in libraries for the native sounds player, one path per line with the
 * instrument first. The lines are loaded from the program settings, and adding, replacing, moving
 * or removing one changes only the list box and sets m_changed. OnApply writes the list back to
 * the settings and restarts the current player. A line's index is also the player's index for that
 * plug-in's editor and parameter windows, so those buttons are off while changes are waiting to be
 * applied.
 */
#include "dialogs/NativePlaybackSetupDialog.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/core/Log.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/ListBox.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/native/NativeSoundsPlayer.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Set by the constructor and cleared by the destructor, so it follows the life of the dialog
// object and not of its window.
CNativePlaybackSetupDialog* g_open = nullptr;

constexpr UINT kShowEditor = 50043, kHideEditor = 50044, kShowParameters = 50045, kHideParameters = 50046;

// The settings are handed out as const, but OnApply has to write to them. The result can be null,
// and callers check for that.
IPropertiesOwner* settings()
{
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

// The folder the library choice starts in: the first plug-in folder that exists.
std::string pluginFolder()
{
    // The order is the priority. With HOME set to /home/u the two system folders come first, then
    // /home/u/.vst and /home/u/.lxvst, and VST_PATH, taken as one folder, comes last. If none
    // exists the first entry is returned anyway.
    std::vector<std::string> folders{"/usr/lib/vst", "/usr/lib/lxvst"};
    if (const char* home = std::getenv("HOME")) {
        folders.push_back(std::string(home) + "/.vst");
        folders.push_back(std::string(home) + "/.lxvst");
    }
    if (const char* path = std::getenv("VST_PATH"); path && *path)
        folders.emplace_back(path);
    // The overload with an error code does not throw, so a folder that cannot be examined is
    // simply passed over.
    for (const std::string& folder : folders)
        if (std::error_code error; std::filesystem::is_directory(folder, error))
            return folder;
    return folders.front();
}

} // namespace

BEGIN_MESSAGE_MAP(CNativePlaybackSetupDialog, CDialog)
ON_CONTROL(LBN_SELCHANGE, CNativePlaybackSetupDialog::kList, OnSelChange)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kAdd, OnAdd)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kChange, OnChange)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kMoveUp, OnMoveUp)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kMoveDown, OnMoveDown)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kRemove, OnRemove)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kApply, OnApply)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kEditor, OnEditor)
ON_BN_CLICKED(CNativePlaybackSetupDialog::kParameters, OnParameters)
END_MESSAGE_MAP()

CNativePlaybackSetupDialog::CNativePlaybackSetupDialog(CWnd* pParent) : CDialog(IDD, pParent)
{
    g_open = this;
}

CNativePlaybackSetupDialog::~CNativePlaybackSetupDialog()
{
    // Another dialog constructed later may have taken the pointer over; it must not be cleared
    // then.
    if (g_open == this)
        g_open = nullptr;
}

CNativePlaybackSetupDialog* CNativePlaybackSetupDialog::GetOpen()
{
    return g_open;
}

CListBox* CNativePlaybackSetupDialog::list() const
{
    return static_cast<CListBox*>(GetDlgItem(kList));
}

BOOL CNativePlaybackSetupDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const IPropertiesOwner* owner = settings();
    const CString stored = owner ? owner->GetSettingString(CNativeSoundsPlayer::kPluginPathsSetting) : CString();
    // Empty lines stay: the user sees the setting as it is and Apply drops them.
    for (const CString& line : CNativeSoundsPlayer::SplitPluginPaths(stored))
        list()->AddString(line);
    CheckDlgButton(kModulation, m_modulation ? BST_CHECKED : BST_UNCHECKED);
    // Filling the list does not count as a change. The flag must be cleared before UpdateButtons,
    // which reads it.
    m_changed = false;
    UpdateButtons();
    return TRUE;
}

void CNativePlaybackSetupDialog::UpdateButtons()
{
    CListBox* box = list();
    // Without a selection this is negative, so every rule below that depends on a line fails.
    const int selected = box->GetCurSel();
    const int count = box->GetCount();
    CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer();
    const bool windows = player && !m_changed && selected >= 0;
    // The first line is the instrument: it is replaced, never removed or moved.
    const struct
    {
        int id;
        bool enabled;
    } rules[] = {
        {kChange, selected >= 0},
        {kRemove, selected >= 1},
        {kMoveUp, selected >= 2},
        {kMoveDown, selected >= 1 && selected < count - 1},
        {kApply, m_changed && player},
        {kEditor, windows},
        {kParameters, windows},
        {kAdd, true},
    };
    for (const auto& rule : rules)
        GetDlgItem(rule.id)->EnableWindow(rule.enabled);
    // The captions follow the player's real window state, so they name what the next click would
    // do.
    const bool editorShown = player && selected >= 0 && player->EditorVisible(selected);
    const bool parametersShown = player && selected >= 0 && player->ParametersVisible(selected);
    SetDlgItemText(kEditor, CString::Load(editorShown ? kHideEditor : kShowEditor));
    SetDlgItemText(kParameters, CString::Load(parametersShown ? kHideParameters : kShowParameters));
}

void CNativePlaybackSetupDialog::markChanged()
{
    m_changed = true;
    UpdateButtons();
}

// An empty result means the user cancelled, and callers then leave the list and m_changed alone.
CString CNativePlaybackSetupDialog::ChoosePlugin()
{
    CFileDialog dialog(TRUE, "so", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       "VST plugins (*.so)|*.so|All Files (*.*)|*.*||", this);
    // The dialog structure keeps only a pointer to this text, so the string has to live until
    // DoModal returns.
    const std::string folder = pluginFolder();
    dialog.m_ofn.lpstrInitialDir = folder.c_str();
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

void CNativePlaybackSetupDialog::OnSelChange()
{
    UpdateButtons();
}

void CNativePlaybackSetupDialog::OnAdd()
{
    const CString path = ChoosePlugin();
    if (path.IsEmpty())
        return;
    list()->AddString(path);
    markChanged();
}

void CNativePlaybackSetupDialog::OnChange()
{
    const int selected = list()->GetCurSel();
    if (selected < 0)
        return;
    const CString path = ChoosePlugin();
    if (path.IsEmpty())
        return;
    // Inserting first pushes the old path to the next index, where it is then deleted. The
    // selection is set again so that it stays on the replaced line.
    list()->InsertString(selected, path);
    list()->DeleteString(UINT(selected + 1));
    list()->SetCurSel(selected);
    markChanged();
}

void CNativePlaybackSetupDialog::moveSelection(int by)
{
    CListBox* box = list();
    const int selected = box->GetCurSel();
    const int target = selected + by;
    if (selected < 0 || target < 0 || target >= box->GetCount())
        return;
    CString line;
    box->GetText(selected, line);
    box->DeleteString(UINT(selected));
    box->InsertString(target, line);
    box->SetCurSel(target);
    markChanged();
}

void CNativePlaybackSetupDialog::OnMoveUp()
{
    moveSelection(-1);
}

void CNativePlaybackSetupDialog::OnMoveDown()
{
    moveSelection(1);
}

void CNativePlaybackSetupDialog::OnRemove()
{
    const int selected = list()->GetCurSel();
    if (selected < 0)
        return;
    list()->DeleteString(UINT(selected));
    markChanged();
}

void CNativePlaybackSetupDialog::OnApply()
{
    std::string chain;
    CListBox* box = list();
    for (int i = 0; i < box->GetCount(); ++i) {
        CString line;
        box->GetText(i, line);
        // Each path ends with a line feed and empty lines are skipped, so "a.so", an empty line
        // and "b.so" become "a.so\nb.so\n".
        if (!line.IsEmpty())
            chain += line.str() + "\n";
    }
    // The setting is stored before the restart, so the new list is in place when the player starts
    // again. OnOK can get here without a player; then the setting is all that changes.
    if (IPropertiesOwner* owner = settings())
        owner->SetSettingString(CNativeSoundsPlayer::kPluginPathsSetting, chain.c_str());
    if (CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer(); player && !player->Restart())
        VL_LOG_ERROR("the native sounds player did not start again with the new plug-ins");
    // This happens even if the restart failed: the failure is only logged, and the stored list
    // remains.
    m_changed = false;
    UpdateButtons();
}

void CNativePlaybackSetupDialog::OnEditor()
{
    const int selected = list()->GetCurSel();
    if (CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer(); player && selected >= 0) {
        if (player->EditorVisible(selected))
            player->HideEditor(selected);
        else
            player->ShowEditor(selected);
    }
    // The click has changed a window's visibility, so the button caption has to be read again from
    // the player.
    UpdateButtons();
}

void CNativePlaybackSetupDialog::OnParameters()
{
    const int selected = list()->GetCurSel();
    if (CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer(); player && selected >= 0) {
        if (player->ParametersVisible(selected))
            player->HideParameters(selected);
        else
            player->ShowParameters(selected);
    }
    UpdateButtons();
}

void CNativePlaybackSetupDialog::OnOK()
{
    // Pending list changes are applied as if Apply had been pressed. The modulation flag is taken
    // over only here, so Apply alone does not change it.
    if (m_changed)
        OnApply();
    m_modulation = IsDlgButtonChecked(kModulation) == BST_CHECKED;
    CDialog::OnOK();
}
