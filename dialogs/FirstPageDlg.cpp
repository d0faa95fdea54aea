/*
 * Edits the heading of a part's first page on working copies, so that Cancel leaves the caller's
 * fonts and colours untouched. OnInitDialog copies them in, the font buttons change only the
 * copies, and OnOK copies them back once the other fields have been read. Typing into an edit can
 * tick the box that shows its text.
 */
#include "dialogs/FirstPageDlg.h"

#include "platform/core/TextCodec.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/DataExchange.h"

namespace {

constexpr int IDC_SHOW_TITLE = 1001;
constexpr int IDC_TITLE = 1002;
constexpr int IDC_TITLE_FONT = 1003;
constexpr int IDC_SHOW_COMPOSER = 1004;
constexpr int IDC_COMPOSER = 1005;
constexpr int IDC_COMPOSER_FONT = 1006;
constexpr int IDC_SHOW_PART_NAME = 1007;
constexpr int IDC_PART_NAME = 1008;

} // namespace

BEGIN_MESSAGE_MAP(CFirstPageDlg, CDialog)
ON_CONTROL(EN_CHANGE, IDC_TITLE, OnTitleChange)
ON_CONTROL(EN_CHANGE, IDC_COMPOSER, OnComposerChange)
ON_CONTROL(EN_CHANGE, IDC_PART_NAME, OnPartNameChange)
ON_BN_CLICKED(IDC_TITLE_FONT, OnTitleFont)
ON_BN_CLICKED(IDC_COMPOSER_FONT, OnComposerFont)
END_MESSAGE_MAP()

CFirstPageDlg::CFirstPageDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CFirstPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_chosenTitleFont = m_titleFont;
    m_chosenTitleColor = m_titleColor;
    m_chosenComposerFont = m_composerFont;
    m_chosenComposerColor = m_composerColor;
    // The part name is always shown; its box stays out of sight.
    if (CWnd* box = GetDlgItem(IDC_SHOW_PART_NAME))
        box->ShowWindow(SW_HIDE);
    return TRUE;
}

void CFirstPageDlg::OnOK()
{
    // A failed exchange keeps the dialog open before any font or colour has been handed over.
    if (!UpdateData(TRUE))
        return;
    m_titleFont = m_chosenTitleFont;
    m_titleColor = m_chosenTitleColor;
    m_composerFont = m_chosenComposerFont;
    m_composerColor = m_chosenComposerColor;
    EndDialog(IDOK);
}

void CFirstPageDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Texts first: filling an edit must not tick a box that the caller left clear.
    DDX_Text(pDX, IDC_TITLE, m_title);
    DDX_Text(pDX, IDC_COMPOSER, m_composer);
    DDX_Text(pDX, IDC_PART_NAME, m_partName);
    // On loading, these lines come last and overrule a tick that a one-character text has just
    // caused.
    DDX_Check(pDX, IDC_SHOW_TITLE, m_showTitle);
    DDX_Check(pDX, IDC_SHOW_COMPOSER, m_showComposer);
    // The box is exchanged although hidden, so a tick made through OnPartNameChange still reaches
    // the caller.
    DDX_Check(pDX, IDC_SHOW_PART_NAME, m_showPartName);
}

void CFirstPageDlg::tickOnFirstCharacter(int edit, int check)
{
    CString text;
    GetDlgItemText(edit, text);
    // Characters are counted, not bytes, so one accented letter is enough. Deleting back to one
    // character ticks the box too; longer or empty texts leave it as it is.
    if (vl::utf8CharacterCount(text.str()) == 1)
        CheckDlgButton(check, BST_CHECKED);
}

void CFirstPageDlg::OnTitleChange()
{
    tickOnFirstCharacter(IDC_TITLE, IDC_SHOW_TITLE);
}

void CFirstPageDlg::OnComposerChange()
{
    tickOnFirstCharacter(IDC_COMPOSER, IDC_SHOW_COMPOSER);
}

void CFirstPageDlg::OnPartNameChange()
{
    tickOnFirstCharacter(IDC_PART_NAME, IDC_SHOW_PART_NAME);
}

bool CFirstPageDlg::chooseFont(LOGFONT& font, COLORREF& color)
{
    CFontDialog dialog(&font, CF_TRUETYPEONLY | CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    // A LOGFONT holds no colour, so the colour travels separately, in through the structure and
    // out through GetColor.
    dialog.m_cf.rgbColors = color;
    if (dialog.DoModal() != IDOK)
        return false;
    dialog.GetCurrentFont(&font);
    color = dialog.GetColor();
    return true;
}

void CFirstPageDlg::OnTitleFont()
{
    chooseFont(m_chosenTitleFont, m_chosenTitleColor);
}

void CFirstPageDlg::OnComposerFont()
{
    chooseFont(m_chosenComposerFont, m_chosenComposerColor);
}
