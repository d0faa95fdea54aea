/*
 * Lets colours chosen in one colour dialog turn up in the next. A single static table outlives the
 * dialogs; the constructor hands its memory to the common dialog, which reads and edits it in
 * place, and DoModal then tidies the table before adding the confirmed colour.
 */
#include "dialogs/commands/VLColorDlg.h"

namespace {

constexpr COLORREF kFree = 0xFFFFFFFF;

} // namespace

std::array<COLORREF, 16>& CustomColors()
{
    static std::array<COLORREF, 16> colours = {RGB(255, 255, 240),
                                               RGB(240, 240, 255),
                                               RGB(255, 240, 255),
                                               RGB(240, 255, 240),
                                               RGB(240, 255, 255),
                                               RGB(255, 240, 240),
                                               RGB(240, 240, 240),
                                               kFree,
                                               kFree,
                                               kFree,
                                               kFree,
                                               kFree,
                                               kFree,
                                               kFree,
                                               kFree,
                                               kFree};
    return colours;
}

bool RememberCustomColor(COLORREF colour)
{
    std::array<COLORREF, 16>& colours = CustomColors();
    // The free mark has all 32 bits set; a colour never has its top byte set, so it never matches it.
    for (COLORREF c : colours)
        if (c != kFree && (c & 0xFFFFFF) == (colour & 0xFFFFFF))
            return true;
    for (COLORREF& c : colours)
        if (c == kFree) {
            c = colour & 0xFFFFFF;
            return false;
        }
    // If only this function fills the table, its nine free places take nine new colours; the tenth
    // lands here, and the eleventh replaces it.
    colours[0] = colour & 0xFFFFFF;
    return false;
}

CVLColorDlg::CVLColorDlg(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CColorDialog(clrInit, dwFlags, pParentWnd)
{
    m_cc.lpCustColors = CustomColors().data();
    RememberCustomColor(clrInit);
}

INT_PTR CVLColorDlg::DoModal()
{
    // The dialog gives free places back as white; they stay free unless the user set them.
    const std::array<COLORREF, 16> before = CustomColors();
    const INT_PTR result = CColorDialog::DoModal();
    // Runs after Cancel too. A place that was white before the dialog is not marked free, because
    // its old value was not kFree.
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] == kFree && CustomColors()[i] == RGB(255, 255, 255))
            CustomColors()[i] = kFree;
    // Comes after the loop, so the colour can take a place just given back instead of overwriting
    // place 0.
    if (result == IDOK)
        RememberCustomColor(GetColor());
    return result;
}
