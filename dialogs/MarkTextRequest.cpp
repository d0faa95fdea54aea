/*
 * Fills a dialog object before DoModal and reads it back after IDOK, so the given mark content is
 * left alone and the answer goes to the caller.
 */
#include "dialogs/MarkTextRequest.h"

#include "dialogs/chords/GuchMainDlg.h"
#include "dialogs/commands/AltEndRepDlg.h"
#include "dialogs/text/ExpressionDlg.h"
#include "elements/GuitarChordChunk.h"
#include "host/ScoreHost.h"
#include "score/Score.h"

namespace vl::dialogs {

std::optional<CString> MarkTextRequest::expression(const CString& current) const
{
    CExpressionDlg dlg(m_parent);
    dlg.m_text = current;
    if (dlg.DoModal() != IDOK || dlg.m_text.IsEmpty())
        return std::nullopt;
    return dlg.m_text;
}

bool MarkTextRequest::guitarChord(const CGuitarChordChunk* current, const CScore* score,
                                  CGuitarChordChunk& chosen) const
{
    if (current)
        CGuchMainDlg::ClearLastChordMarker();
    // Without a score, or with a null document, the dialog gets null settings.
    IScoreHost* host = score ? score->GetDocument() : nullptr;
    CGuchMainDlg dlg(m_parent, host ? host->GetDocumentSettings() : nullptr);
    dlg.GetChord().Assign(current ? *current : CGuchMainDlg::LastChordUsed());
    if (dlg.DoModal() != IDOK)
        return false;
    chosen.Assign(dlg.GetChord());
    return true;
}

std::optional<std::uint8_t> MarkTextRequest::endings(std::uint32_t current) const
{
    CAltEndRepDlg dlg(m_parent);
    // The dialog gets eight endings: 0x105 opens it with 0x05, the first and third, and higher
    // bits are missing from the answer.
    dlg.m_mask = static_cast<std::uint8_t>(current & 0xFF);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return dlg.m_mask;
}

} // namespace vl::dialogs
