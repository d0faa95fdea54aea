/*
 * Turns a barline and the system before it into plain values, then moves those values between
 * m_fields and the controls. FieldsOf runs first, its result goes in through the constructor, and
 * the caller reads the outcome from GetFields.
 */
#include "dialogs/properties/BarlinePropertiesDlg.h"

#include "elements/BarlineChunk.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/DataExchange.h"
#include "score/System.h"

CBarlinePropertiesDlg::Fields CBarlinePropertiesDlg::FieldsOf(const CBarlineChunk& barline,
                                                              const CSystem* systemBefore, bool playbackLocked)
{
    // split and splitEnabled stay false here, so a caller that offers the split sets them before
    // building the dialog.
    Fields f;
    // A null system counts as playing as written.
    f.playback = systemBefore && systemBefore->PlaysTimeSignatureLength() ? 0 : 1;
    f.playbackEnabled = !playbackLocked;
    const int layout = barline.GetParam(CBarlineChunk::kParamPageLayout);
    f.pageLayout = layout == 1 || layout == 2 ? layout : 0;
    f.invisible = barline.GetParam(CBarlineChunk::kParamHidden) != 0;
    f.repeatCount = barline.GetParam(CBarlineChunk::kParamRepeatCount);
    const int kind = barline.GetKind();
    f.repeatEnabled = kind == CBarlineChunk::kLeftRepeat || kind == CBarlineChunk::kDoubleRepeat ||
                      kind == CBarlineChunk::kLeftRepeatDouble || kind == CBarlineChunk::kLeftRepeatFinal;
    return f;
}

CBarlinePropertiesDlg::CBarlinePropertiesDlg(const Fields& fields, CWnd* parent)
    : CDialog(IDD, parent), m_fields(fields)
{
}

BOOL CBarlinePropertiesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDC_PLAYBACK)->EnableWindow(m_fields.playbackEnabled);
    GetDlgItem(IDC_REPEAT)->EnableWindow(m_fields.repeatEnabled);
    GetDlgItem(IDC_SPLIT)->EnableWindow(m_fields.splitEnabled);
    return TRUE;
}

void CBarlinePropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_PLAYBACK, m_fields.playback);
    DDX_CBIndex(pDX, IDC_PAGE_LAYOUT, m_fields.pageLayout);
    // DDX_Check works on an int, so each bool passes through a local in both directions.
    int invisible = m_fields.invisible ? TRUE : FALSE;
    DDX_Check(pDX, IDC_INVISIBLE, invisible);
    m_fields.invisible = invisible != FALSE;
    int split = m_fields.split ? TRUE : FALSE;
    DDX_Check(pDX, IDC_SPLIT, split);
    m_fields.split = split != FALSE;
    // A count outside the list shows no entry and stays what it was until an entry is picked.
    const bool shown = m_fields.repeatCount >= kMinRepeat && m_fields.repeatCount <= kMaxRepeat;
    // Count 2 is entry 0 and count 8 is entry 6; a count of 12 gives -1, which selects nothing.
    int repeatIndex = shown ? m_fields.repeatCount - kMinRepeat : -1;
    DDX_CBIndex(pDX, IDC_REPEAT, repeatIndex);
    // Without the test for -1, an empty selection would be stored as a count of 1.
    if (pDX->m_bSaveAndValidate && repeatIndex >= 0)
        m_fields.repeatCount = repeatIndex + kMinRepeat;
}
