/*
 * Lets the dialog edit a copy of the score's styles, so Cancel leaves the score untouched, and
 * records everything OK brings between one Begin and End.
 */
#include "dialogs/text/TextStylesCommand.h"

#include "dialogs/text/TextStylesDlg.h"
#include "elements/UndoTransaction.h"
#include "score/Score.h"

namespace {

constexpr UINT IDS_PREVIEW_TEXT = 24800;
constexpr UINT IDS_CHANGE_TEXT_STYLES = 44128;

} // namespace

int CTextStylesCommand::Run(int current, bool locked)
{
    if (!m_score || !m_transaction)
        return -1;
    CETextStyleMgr styles = m_score->GetTextStyles();
    CString preview;
    preview.LoadString(IDS_PREVIEW_TEXT);
    CTextStylesDlg dialog(styles, preview, nullptr);
    dialog.m_current = current;
    dialog.m_locked = locked;
    if (dialog.DoModal() != IDOK)
        return -1;
    const int result = dialog.GetTargetIndex();
    m_transaction->Begin(IDS_CHANGE_TEXT_STYLES);
    // The dialog reports deleted styles by their index in the score, not by their place in its
    // shortened list.
    for (int deleted : dialog.GetDeleted())
        m_score->ReplaceTextStyle(*m_transaction, static_cast<std::uint16_t>(deleted));
    m_score->ChangeTextStyles(*m_transaction, styles);
    // Comes after the set has changed, because the chosen index may belong to a style just added.
    if (result >= 0)
        m_score->SetSelectedTextsStyle(*m_transaction, static_cast<std::uint16_t>(result));
    m_transaction->End();
    return result;
}
