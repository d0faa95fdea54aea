/*
 * Asks a question in a modal box laid out at run time around its text, and hands back both the
 * pressed button's code and the check box's state. Every Show method stores texts, type and
 * starting check value through arm(), which runs the dialog; OnInitDialog then has layOut()
 * measure and place the controls. A button ends in press(), which reads the check box before
 * closing. OnDestroy disarms the object and drops custom labels but leaves the check value, so the
 * free functions at the end can copy it to their callers.
 */
#include "app/CheckedMessageBox.h"

#include "platform/core/StringTable.h"
#include "platform/dlg/QtText.h"
#include "platform/docview/WinApp.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CCheckedMessageBox, CDialog)

BEGIN_MESSAGE_MAP(CCheckedMessageBox, CDialog)
ON_BN_CLICKED(CCheckedMessageBox::IDC_THIRD_BUTTON, OnThirdButton)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

constexpr UINT kButtonIds[3] = {IDOK, IDCANCEL, CCheckedMessageBox::IDC_THIRD_BUTTON};

// Per button set: the codes of buttons 1, 2 and 1024 (0: the button is hidden and closes nothing) and the
// standard labels.
struct ButtonSet
{
    int codes[3];
    UINT labels[3];
};

const ButtonSet& buttonSet(UINT type)
{
    using B = CCheckedMessageBox;
    // The index is the MB_ type value itself, from MB_OK (0) to MB_RETRYCANCEL (5), so the order
    // of the rows must not change. Each row fills its slots from the left, which layOut() relies
    // on when it counts and places the visible buttons.
    static const ButtonSet sets[] = {
        {{IDOK, 0, 0}, {B::IDS_OK, 0, 0}},
        {{IDOK, IDCANCEL, 0}, {B::IDS_OK, B::IDS_CANCEL, 0}},
        {{IDABORT, IDRETRY, IDIGNORE}, {B::IDS_ABORT, B::IDS_RETRY, B::IDS_IGNORE}},
        {{IDYES, IDNO, IDCANCEL}, {B::IDS_YES, B::IDS_NO, B::IDS_CANCEL}},
        {{IDYES, IDNO, 0}, {B::IDS_YES, B::IDS_NO, 0}},
        {{IDRETRY, IDCANCEL, 0}, {B::IDS_RETRY, B::IDS_CANCEL, 0}},
    };
    // The mask drops the icon and other flags: MB_YESNO | MB_ICONQUESTION is 0x24 and gives 4, the
    // Yes-No row. A value past the table, such as 6, falls back to the OK row.
    const UINT set = type & MB_TYPEMASK;
    return sets[set < std::size(sets) ? set : 0];
}

QStyle::StandardPixmap iconFor(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION:
        return QStyle::SP_MessageBoxQuestion;
    case MB_ICONASTERISK:
        return QStyle::SP_MessageBoxInformation;
    // A type without icon bits lands here too, so ShowCustom, which passes plain MB_YESNO, shows
    // the warning picture.
    default:
        return QStyle::SP_MessageBoxWarning;
    }
}

// Lines of a text: every line feed and every carriage return breaks, so CR LF counts twice.
std::vector<QString> linesOf(const CString& text)
{
    // Starting with one line makes an empty text count as one empty line, so layOut() still gives
    // the message a height. The text "a", CR, LF, "b" yields three lines, the middle one empty.
    std::vector<QString> lines(1);
    for (const QChar ch : vl::toQt(text.c_str())) {
        if (ch == '\n' || ch == '\r')
            lines.emplace_back();
        else
            lines.back() += ch;
    }
    return lines;
}

int widestLine(const QFontMetrics& fm, const CString& text)
{
    int w = 0;
    for (const QString& line : linesOf(text))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

CString loadLabel(UINT id)
{
    // The standard labels are read into a small fixed buffer.
    char buffer[16];
    LoadString(nullptr, id, buffer, sizeof buffer);
    return CString(buffer);
}

} // namespace

CCheckedMessageBox::CCheckedMessageBox(CWnd* pParent) : CDialog(IDD, pParent) {}

int CCheckedMessageBox::buttonCode(UINT type, int button)
{
    return button >= 0 && button < 3 ? buttonSet(type).codes[button] : 0;
}

int CCheckedMessageBox::arm(const CString& caption, const CString& message, const CString& checkText,
                            UINT type, int checkValue)
{
    m_strCaption = caption;
    m_strMessage = message;
    m_strCheckText = checkText;
    m_nType = type;
    m_nCheck = checkValue;
    m_bArmed = 1;
    return static_cast<int>(DoModal());
}

// Has to run before arm(): the labels are read during DoModal() and wiped in OnDestroy, so they
// serve one showing. With the flag set, layOut() uses all three as they are, and an empty label on
// a visible button leaves it blank.
void CCheckedMessageBox::setCustomLabels(const CString& label1, const CString& label2, const CString& label3)
{
    m_bCustomLabels = 1;
    m_strLabel[0] = label1;
    m_strLabel[1] = label2;
    m_strLabel[2] = label3;
}

int CCheckedMessageBox::Show(const CString& caption, const CString& message, const CString& checkText,
                             UINT type, int checkValue)
{
    return arm(caption, message, checkText, type, checkValue);
}

int CCheckedMessageBox::ShowById(UINT captionId, UINT messageId, UINT checkTextId, UINT type, int checkValue)
{
    return arm(CString::Load(captionId), CString::Load(messageId), CString::Load(checkTextId), type,
               checkValue);
}

int CCheckedMessageBox::ShowWithButtons(UINT captionId, UINT messageId, UINT checkTextId,
                                        const CString& label1, const CString& label2, const CString& label3,
                                        int checkValue)
{
    return ShowChoice(CString::Load(captionId), CString::Load(messageId), CString::Load(checkTextId), label1,
                      label2, label3, checkValue);
}

int CCheckedMessageBox::ShowChoice(const CString& caption, const CString& message, const CString& checkText,
                                   const CString& label1, const CString& label2, const CString& label3,
                                   int checkValue)
{
    const UINT type = label2.IsEmpty() ? MB_OK : label3.IsEmpty() ? MB_YESNO : MB_YESNOCANCEL;
    setCustomLabels(label1, label2, label3);
    return arm(caption, message, checkText, type, checkValue);
}

int CCheckedMessageBox::ShowFull(UINT captionId, UINT messageId, UINT checkTextId, UINT label1Id,
                                 UINT label2Id, UINT label3Id, UINT extraType, int checkValue)
{
    const UINT type = (label2Id == 0 ? MB_OK : label3Id == 0 ? MB_YESNO : MB_YESNOCANCEL) | extraType;
    setCustomLabels(label1Id ? CString::Load(label1Id) : CString(),
                    label2Id ? CString::Load(label2Id) : CString(),
                    label3Id ? CString::Load(label3Id) : CString());
    return arm(CString::Load(captionId), CString::Load(messageId), CString::Load(checkTextId), type,
               checkValue);
}

int CCheckedMessageBox::ShowCustom(UINT captionId, const CString& message, UINT label1Id, UINT label2Id)
{
    m_bShowCheck = 0;
    setCustomLabels(CString::Load(label1Id), CString::Load(label2Id), CString());
    return arm(CString::Load(captionId), message, CString(), MB_YESNO, 0);
}

BOOL CCheckedMessageBox::OnInitDialog()
{
    // Only arm() sets the flag, so a plain DoModal() from outside closes at once with -1, before
    // any control is laid out.
    if (!m_bArmed) {
        EndDialog(-1);
        return FALSE;
    }
    CDialog::OnInitDialog();
    SetWindowText(m_strCaption.c_str());
    layOut();
    return TRUE;
}

// Measures first, then places. The font height h is the unit of the margins and gaps; w and t are
// the message's width and height, c and k those of the check box, i and j those of the icon, b and
// q those of a button. W and H are outer sizes including frame and caption, from which the client
// size is derived.
void CCheckedMessageBox::layOut()
{
    QWidget* dlg = widget();
    CWnd* iconWnd = GetDlgItem(IDC_ICON);
    CWnd* messageWnd = GetDlgItem(IDC_MESSAGE);
    CWnd* checkWnd = GetDlgItem(IDC_CHECK);
    CWnd* buttons[3] = {GetDlgItem(IDOK), GetDlgItem(IDCANCEL), GetDlgItem(IDC_THIRD_BUTTON)};
    if (!dlg || !iconWnd || !messageWnd || !checkWnd || !buttons[0] || !buttons[1] || !buttons[2])
        return;
    const QFontMetrics fm(dlg->font());
    const int h = fm.height();

    const std::vector<QString> lines = linesOf(m_strMessage);
    int w = 0;
    for (const QString& line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    const int t = h * static_cast<int>(lines.size());

    const int c = fm.horizontalAdvance(vl::toQt(m_strCheckText.c_str())) +
                  2 * (GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE)) + 2;
    const int k = m_bShowCheck
                      ? std::max(h, 2 * (GetSystemMetrics(SM_CYMENUCHECK) + GetSystemMetrics(SM_CYEDGE)) + 2)
                      : 0;
    const int i = GetSystemMetrics(SM_CXICON);
    const int j = GetSystemMetrics(SM_CYICON);

    // Button size from the template's third button; labels of several lines make every button taller.
    CRect third;
    buttons[2]->GetWindowRect(&third);
    const int b = third.Width();
    int q = third.Height();
    if (m_bCustomLabels) {
        int n = 0;
        for (const CString& label : m_strLabel)
            n = std::max(
                n, static_cast<int>(std::count(label.c_str(), label.c_str() + label.GetLength(), '\n')));
        // Each line feed in the label with the most of them adds three quarters of the height,
        // rounded: with q = 23, one break adds (69 + 2) / 4 = 17 and gives 40, two add 35 and give
        // 58.
        q += (3 * q * n + 2) / 4;
    }
    const ButtonSet& set = buttonSet(m_nType);
    const int count = set.codes[2] ? 3 : set.codes[1] ? 2 : 1;
    const int row = count == 3 ? 3 * b + 2 * h : count == 2 ? 2 * b + h : b;

    const int inner = std::max({i + 2 * h + w, c, row});
    const int W = inner + 2 * (GetSystemMetrics(SM_CXFIXEDFRAME) + h);
    // Vertically there are four gaps of h: above the message, between it and the check box,
    // between that and the buttons, and below them. Without a check box k is 0, leaving two gaps
    // between message and buttons.
    const int H = GetSystemMetrics(SM_CYCAPTION) + std::max(t, j) +
                  2 * (GetSystemMetrics(SM_CYFIXEDFRAME) + 2 * h) + q + k;
    const int clientWidth = W - 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
    const int clientHeight = H - GetSystemMetrics(SM_CYCAPTION) - 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
    dlg->setFixedSize(clientWidth, clientHeight);
    dlg->move((GetSystemMetrics(SM_CXSCREEN) - W) / 2, (GetSystemMetrics(SM_CYSCREEN) - H) / 2);

    const int left = (W - 2 * h - i - w) / 2;
    iconWnd->MoveWindow(left, t > j ? h + (t - j) / 2 : h, i, j);
    if (auto* label = qobject_cast<QLabel*>(iconWnd->widget()))
        label->setPixmap(QApplication::style()->standardIcon(iconFor(m_nType)).pixmap(i, j));
    messageWnd->MoveWindow(left + i + h, j > t ? h + (j - t) / 2 : h, w, t);
    // The height t counts only the text's own line breaks, so a wrapped line would need more room
    // than the label has.
    if (auto* label = qobject_cast<QLabel*>(messageWnd->widget()))
        label->setWordWrap(false);
    messageWnd->SetWindowText(m_strMessage.c_str());

    checkWnd->MoveWindow((W - c) / 2 - 2, std::max(t, j) + 2 * h, c + 4, k);
    checkWnd->SetWindowText(m_strCheckText.c_str());
    checkWnd->SendMessage(BM_SETCHECK, m_nCheck ? BST_CHECKED : BST_UNCHECKED);
    checkWnd->ShowWindow(m_bShowCheck ? SW_SHOW : SW_HIDE);

    const int y = clientHeight - q - h;
    const int x = (W - row) / 2;
    for (int n = 0; n < 3; ++n) {
        buttons[n]->MoveWindow(x + n * (b + h), y, b, q);
        buttons[n]->SetWindowText((m_bCustomLabels ? m_strLabel[n] : loadLabel(set.labels[n])).c_str());
        buttons[n]->ShowWindow(set.codes[n] ? SW_SHOW : SW_HIDE);
    }

    // Long labels widen their buttons; the row is then spread again.
    if ((m_nType & MB_TYPEMASK) == MB_OK)
        return;
    bool widened = false;
    for (int n = 0; n < 3; ++n) {
        if (!set.codes[n])
            continue;
        CString label;
        buttons[n]->GetWindowText(label);
        // The button height serves as side padding: with q = 23 and b = 75, a label 60 wide needs
        // 83 and widens its button.
        const int need = widestLine(fm, label) + q;
        if (need > b) {
            buttons[n]->MoveWindow(x + n * (b + h), y, need, q);
            widened = true;
        }
    }
    if (!widened)
        return;
    auto width = [](CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return r.Width();
    };
    const int w1 = width(buttons[0]), w2 = width(buttons[1]), w3 = width(buttons[2]);
    // The free width is split into six parts, two before the first button and one between
    // neighbours. For Yes-No-Cancel with W = 420 and three buttons of 100, g is 120 / 6 = 20, the
    // buttons start at 40, 160 and 280, and 40 remains on the right.
    const int g = (W - w1 - w2 - ((m_nType & 3) ? w3 : 0)) / 6;
    buttons[0]->MoveWindow(2 * g, y, w1, q);
    buttons[1]->MoveWindow(2 * g + w1 + g, y, w2, q);
    buttons[2]->MoveWindow(2 * g + w1 + g + w2 + g, y, w3, q);
}

void CCheckedMessageBox::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_CHECK, m_nCheck);
}

void CCheckedMessageBox::press(int button)
{
    // Code 0 marks a button the set does not use. OnCancel does nothing in an OK-only box for that
    // reason, while in a Yes-No set the same handler answers IDNO.
    const int code = buttonCode(m_nType, button);
    if (!code)
        return;
    UpdateData(TRUE);
    EndDialog(code);
}

void CCheckedMessageBox::OnOK()
{
    press(0);
}

void CCheckedMessageBox::OnCancel()
{
    press(1);
}

void CCheckedMessageBox::OnThirdButton()
{
    press(2);
}

void CCheckedMessageBox::OnDestroy()
{
    // Disarming here means a further showing needs another Show call. m_nCheck is left alone
    // because GetCheckValue is called after the box is gone.
    m_bArmed = 0;
    m_bCustomLabels = 0;
    for (CString& label : m_strLabel)
        label.Empty();
    CDialog::OnDestroy();
}

int ShowCheckedMessageBox(UINT captionId, UINT messageId, UINT checkTextId, UINT type, int* checkValue)
{
    CCheckedMessageBox box(AfxGetMainWnd());
    // The box works on its own copy of the value. If it cannot be shown, arm() has already stored
    // the starting value, so the write-back leaves the caller's variable as it was.
    const int result = box.ShowById(captionId, messageId, checkTextId, type, checkValue ? *checkValue : 1);
    if (checkValue)
        *checkValue = box.GetCheckValue();
    return result;
}

int ShowCheckedMessageBoxWithButtons(UINT captionId, UINT messageId, UINT checkTextId, const CString& label1,
                                     const CString& label2, const CString& label3, int* checkValue)
{
    CCheckedMessageBox box(AfxGetMainWnd());
    const int result = box.ShowWithButtons(captionId, messageId, checkTextId, label1, label2, label3,
                                           checkValue ? *checkValue : 1);
    if (checkValue)
        *checkValue = box.GetCheckValue();
    return result;
}

int ShowCheckedChoiceBox(const CString& caption, const CString& message, const CString& checkText,
                         const CString& label1, const CString& label2, const CString& label3, int* doNotShow)
{
    CCheckedMessageBox box(AfxGetMainWnd());
    const int result =
        box.ShowChoice(caption, message, checkText, label1, label2, label3, doNotShow ? *doNotShow : 0);
    if (doNotShow)
        *doNotShow = box.GetCheckValue();
    return result;
}
