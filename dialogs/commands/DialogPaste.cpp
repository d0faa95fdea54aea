/*
 * Asks how a paste should treat the bars at its target. AskBeforePaste decides whether the dialog
 * runs at all; OnInitDialog turns the clipboard's option flags into button states, and the click
 * handlers turn the buttons back into flags in the same option record. As no copy is kept here, OK
 * and Cancel differ only in the answer to the caller.
 */
#include "dialogs/commands/DialogPaste.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/wnd/WindowMessageMap.h"
#include "score/ScoreClipboard.h"

namespace {

// Program preference: show the paste options dialog before pasting.
constexpr UINT kPastePrefAskBefore = 80;

} // namespace

BEGIN_MESSAGE_MAP(CDialogPaste, CDialog)
ON_BN_CLICKED(CDialogPaste::kInsert, OnBarsChoice)
ON_BN_CLICKED(CDialogPaste::kMerge, OnBarsChoice)
ON_BN_CLICKED(CDialogPaste::kReplace, OnBarsChoice)
ON_BN_CLICKED(CDialogPaste::kBefore, OnPlacementChoice)
ON_BN_CLICKED(CDialogPaste::kAfter, OnPlacementChoice)
ON_BN_CLICKED(CDialogPaste::kShowAgain, OnShowAgain)
END_MESSAGE_MAP()

CDialogPaste::CDialogPaste(CScoreClipboard& clipboard, CWnd* parent)
    : CDialog(IDD, parent), m_clipboard(clipboard)
{
}

// A missing program settings object counts as wanting the question: only a preference that can be
// read and is off skips the dialog.
bool CDialogPaste::AskBeforePaste(CScoreClipboard& clipboard)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    if (program && !program->GetPrefBool(kPastePrefAskBefore))
        return true;
    CDialogPaste dialog(clipboard);
    return dialog.DoModal() == IDOK;
}

void CDialogPaste::enablePlacement(bool enable)
{
    for (int id : {kBefore, kAfter})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable ? TRUE : FALSE);
}

BOOL CDialogPaste::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CPasteOptions& options = m_clipboard.GetOptions();
    // insertBars outranks replaceBars, so with both set Insert is shown; with neither set it is
    // Merge.
    if (options.insertBars)
        CheckRadioButton(kInsert, kReplace, kInsert);
    else
        CheckRadioButton(kInsert, kReplace, options.replaceBars ? kReplace : kMerge);
    enablePlacement(options.insertBars != 0);
    CheckRadioButton(kBefore, kAfter, options.beforeBarline ? kBefore : kAfter);
    CheckDlgButton(kShowAgain, BST_CHECKED);
    return TRUE;
}

void CDialogPaste::OnBarsChoice()
{
    CPasteOptions& options = m_clipboard.GetOptions();
    const int chosen = GetCheckedRadioButton(kInsert, kReplace);
    // Both flags are rewritten from the one choice: Insert gives 1 and 0, Replace 0 and 1, Merge 0
    // and 0.
    options.insertBars = chosen == kInsert ? 1 : 0;
    options.replaceBars = chosen == kReplace ? 1 : 0;
    enablePlacement(chosen == kInsert);
}

void CDialogPaste::OnPlacementChoice()
{
    m_clipboard.GetOptions().beforeBarline = IsDlgButtonChecked(kBefore) == BST_CHECKED ? 1 : 0;
}

void CDialogPaste::OnShowAgain()
{
    m_clipboard.SetAskBeforePaste(IsDlgButtonChecked(kShowAgain) == BST_CHECKED);
}
