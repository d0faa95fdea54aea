/*
 * Connects the label controls to the editor's chord. A change in a name control rebuilds the
 * chord's name from all the controls, refreshes the preview and then calls changed().
 */
#include "dialogs/chords/GuchLabelDlg.h"

#include "dialogs/chords/GuchLabel.h"
#include "elements/GuitarChordChunk.h"
#include "platform/dlg/ControlMessages.h"

namespace {
const std::vector<const char*> kLabelAugmentations = {
    "",   "(b5)", "(b9)", "(#5)", "(add9)", "(add13)", "-5",     "+", "+5", "#7",
    "-9", "+9",   "+11",  "#",    "b",      "sus",     "(maj7)", "-", "O"};
}

CGuchLabelDlg::CGuchLabelDlg() : CGuchTabDlg(IDD) {}

BOOL CGuchLabelDlg::OnInitDialog()
{
    CGuchTabDlg::OnInitDialog();
    GuchLabel::Fill(*this, chord(), kLabelAugmentations);
    return TRUE;
}

BOOL CGuchLabelDlg::OnSetActive()
{
    CGuchTabDlg::OnSetActive();
    // The chord belongs to the sheet and can have changed since the page was last shown, so the
    // controls are set again.
    GuchLabel::Show(*this, chord());
    return TRUE;
}

BOOL CGuchLabelDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == GuchLabel::IDC_LONG_FORM && code == BN_CLICKED) {
        // The name fields stay as they are, so no changed() follows.
        chord().SetEditFlags(GuchLabel::kLongFormFlag, IsDlgButtonChecked(id) ? GuchLabel::kLongFormFlag : 0);
        return TRUE;
    }
    if (GuchLabel::IsNameControl(id) &&
        (code == BN_CLICKED || code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        // Must come before Read, which would otherwise find "#" and "b" of the same note both
        // checked.
        if (code == BN_CLICKED)
            GuchLabel::PressAccidental(*this, id);
        GuchLabel::Read(*this, chord(), code == CBN_SELCHANGE ? id : 0);
        GuchLabel::ShowPreview(*this, chord());
        changed();
        return TRUE;
    }
    return CGuchTabDlg::OnCommand(wParam, lParam);
}
