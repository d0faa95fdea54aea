#include "dialogs/MarkTextRequest.h"

#include "dialogs/chords/GuchMainDlg.h"
#include "dialogs/text/ExpressionDlg.h"
#include "elements/GuitarChordChunk.h"

namespace vl::dialogs {

std::optional<CString> MarkTextRequest::expression(const CString& current) const
{
    CExpressionDlg dlg(m_parent);
    dlg.m_text = current;
    if (dlg.DoModal() != IDOK || dlg.m_text.IsEmpty())
        return std::nullopt;
    return dlg.m_text;
}

bool MarkTextRequest::guitarChord(const CGuitarChordChunk* current, IPropertiesOwner* settings,
                                  CGuitarChordChunk& chosen) const
{
    if (current)
        CGuchMainDlg::ClearLastChordMarker();
    CGuchMainDlg dlg(m_parent, settings);
    dlg.GetChord().Assign(current ? *current : CGuchMainDlg::LastChordUsed());
    if (dlg.DoModal() != IDOK)
        return false;
    chosen.Assign(dlg.GetChord());
    return true;
}

} // namespace vl::dialogs
