/*
 * Runs the modal task window and turns its buttons into main-frame commands. One table, indexed by
 * button id minus kFirstButton, supplies commands, descriptions and pictures. OnInitDialog records
 * the window in g_taskWindow and sets the buttons above their labels; OnHover shows the
 * descriptions, and OnButton posts the command and ends the dialog. The closing handlers clear the
 * pointer before they end the dialog, so Current does not hand out a window that is on its way
 * out.
 */
#include "app/TaskDlg.h"

#include "app/AppIds.h"
#include "app/StartupIds.h"
#include "app/Velmora4App.h"
#include "platform/core/StdIds.h"
#include "platform/gdi/Font.h"
#include "platform/wnd/WindowMessageMap.h"

#include <QFont>
#include <QWidget>

BEGIN_MESSAGE_MAP(CTaskDlg, CDialog)
ON_COMMAND_EX_RANGE(CTaskDlg::kFirstButton, CTaskDlg::kFirstButton + CTaskDlg::kButtons - 1, OnButton)
ON_MESSAGE(CTaskButton::kHoverMessage, OnHover)
END_MESSAGE_MAP()

namespace {

struct TaskEntry
{
    UINT command;
    UINT description;
    std::array<UINT, 3> bitmaps; // normal, pressed, mouse over
};

// The order fixes the ids: entry 0 is button 100 (kRecentButton), and entry 6 is button 106
// (kMidiRecordButton), whose command 0 means nothing is posted.
constexpr TaskEntry kTasks[CTaskDlg::kButtons] = {
    {ID_FILE_OPEN_RECENT_SCORE, 63534, {41712, 41713, 41714}},
    {ID_FILE_OPEN_SCORES, 63535, {41697, 41698, 41699}},
    {ID_APP_ACQUIRE, 63531, {41721, 41722, 41723}},
    {ID_APP_RECOGNIZE, 63532, {41718, 41719, 41720}},
    {ID_FILE_NEW, 63536, {41709, 41710, 41711}},
    {ID_FILE_OPEN_MIDI_TO_SCORE, 63537, {41706, 41707, 41708}},
    {0, 63538, {41703, 41704, 41705}},
    {ID_FILE_OPEN_IMAGES, 63533, {41700, 41701, 41702}},
};

CTaskDlg* g_taskWindow = nullptr;

} // namespace

CTaskDlg::CTaskDlg(CWnd* parent) : CDialog(IDD_TASK_WINDOW, parent)
{
}

CTaskDlg::~CTaskDlg()
{
    // Whatever ends the window, no pointer to it may outlive it.
    forget();
}

CTaskDlg* CTaskDlg::Current()
{
    return g_taskWindow;
}

UINT CTaskDlg::CommandOf(int id)
{
    return id >= kFirstButton && id < kFirstButton + kButtons ? kTasks[id - kFirstButton].command : 0;
}

void CTaskDlg::forget()
{
    // The test keeps a CTaskDlg that was never shown from clearing another window's registration.
    if (g_taskWindow == this)
        g_taskWindow = nullptr;
}

BOOL CTaskDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    g_taskWindow = this;
    if (CWnd* title = GetDlgItem(kTitle); title && title->widget()) {
        QFont font(vl::resolveFontFamily("Arial", FF_SWISS).c_str());
        font.setPixelSize(20);
        font.setBold(true);
        font.setItalic(true);
        title->widget()->setFont(font);
    }
    const CString lastScore = GetVelmoraApp() ? GetVelmoraApp()->GetSettingString(SETTING_LAST_SCORE) : CString();
    for (int i = 0; i < kButtons; ++i) {
        CWnd* label = GetDlgItem(kFirstLabel + i);
        if (!label)
            continue;
        CRect r;
        label->GetWindowRect(&r);
        ScreenToClient(&r);
        // Centres the button on its label: a label from x = 100 to 200 has its centre at 150, so
        // the 60-wide button runs from 120 to 180. Its top lies 65 above the label's, which leaves
        // a gap of 5.
        const int left = r.CenterPoint().x - CTaskButton::kSize / 2;
        const CRect place(left, r.top - 65, left + CTaskButton::kSize, r.top - 65 + CTaskButton::kSize);
        CTaskButton& button = m_buttons[static_cast<size_t>(i)];
        button.Create(place, this, static_cast<UINT>(kFirstButton + i), kTasks[i].bitmaps);
        const bool hidden =
            kFirstButton + i == kMidiRecordButton || (kFirstButton + i == kRecentButton && lastScore.IsEmpty());
        if (hidden) {
            button.ShowWindow(SW_HIDE);
            label->ShowWindow(SW_HIDE);
        }
    }
    m_buttons[0].SetFocus();
    // FALSE tells the dialog code that the focus was set here and must not be moved.
    return FALSE;
}

BOOL CTaskDlg::OnButton(UINT nID)
{
    const UINT command = CommandOf(static_cast<int>(nID));
    if (command)
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_COMMAND, command, 0);
    forget();
    EndDialog(IDOK);
    return TRUE;
}

LRESULT CTaskDlg::OnHover(WPARAM wParam, LPARAM lParam)
{
    const int id = static_cast<int>(lParam);
    if (id < kFirstButton || id >= kFirstButton + kButtons)
        return 0;
    // Ids are compared both ways, so a late leave from the previous button cannot wipe the text
    // the new one has just set.
    if (wParam == 0 && id != m_hovered) {
        m_hovered = id;
        CString text;
        text.LoadString(kTasks[id - kFirstButton].description);
        if (id == kRecentButton && GetVelmoraApp())
            text += "\n" + GetVelmoraApp()->GetSettingString(SETTING_LAST_SCORE);
        SetDlgItemText(kDescription, text);
    } else if (wParam == 1 && id == m_hovered) {
        m_hovered = 0;
        SetDlgItemText(kDescription, "");
    }
    return 0;
}

void CTaskDlg::OnOK()
{
    forget();
    CDialog::OnOK();
}

void CTaskDlg::OnCancel()
{
    forget();
    CDialog::OnCancel();
}

void CloseTaskWindow()
{
    // Sent, not posted, so the OK handler has already run and forgotten the window when this
    // returns.
    if (CTaskDlg* window = CTaskDlg::Current())
        window->SendMessage(WM_COMMAND, IDOK, 0);
}
