/*
 * Runs a docking tool bar that owns an ordered list of child controls and places them itself, in
 * rows or in a column. A control is created as a child window, appended and laid out at once, and
 * it is deleted with the bar. A bar can also be the fly-out of a button in another bar: a click in
 * it hands the clicked button's face to that owner and may hide the bar. Idle updates walk the
 * controls with one CVLToolCmdUI, which turns the handlers' answers into enabled and checked
 * states.
 */
#include "app/toolbars/VLToolBox.h"

#include "app/toolbars/ToolBoxContents.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "platform/core/StringTable.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"

#include <QDockWidget>

IMPLEMENT_DYNAMIC(CVLToolBox, CControlBar)

BEGIN_MESSAGE_MAP(CVLToolBox, CControlBar)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CVLToolBox::CVLToolBox() = default;

CVLToolBox::~CVLToolBox()
{
    // The bar owns its controls. Deleting a button also destroys its fly-out, so nested boxes go
    // with it.
    for (CVLToolBoxCtrl* control : m_controls)
        delete control;
    m_controls.clear();
}

BOOL CVLToolBox::Create(CWnd* frame, DWORD style, UINT id)
{
    if (!frame)
        return FALSE;
    m_pFrame = frame;
    setBackground(GetSysColor(COLOR_BTNFACE));
    // The id names the bar's title where the table has one; the main frame's boxes have none under
    // their window ids and are titled afterwards.
    CString title;
    if (vl::StringTable::instance().contains(id))
        title.LoadString(id);
    return CControlBar::Create(title, frame, style | WS_CHILD, id);
}

BOOL CVLToolBox::CreateFilled(CWnd* frame, const vl::toolbox::BoxContents& contents)
{
    if (!Create(frame, kToolBoxStyle, contents.id))
        return FALSE;
    // Command 0 stands for a separator, and a zero width or height falls back to the box's
    // default. AddButton and AddSeparator take their sizes from the members, so these are set
    // before each call.
    for (const vl::toolbox::ButtonEntry& b : contents.buttons) {
        if (b.command == 0) {
            m_buttonHeight = contents.buttonHeight;
            AddSeparator();
            continue;
        }
        m_buttonWidth = b.width ? b.width : contents.buttonWidth;
        m_buttonHeight = b.height ? b.height : contents.buttonHeight;
        if (!AddButton(b.command, b.normal, b.over, b.disabled, b.pressed))
            return FALSE;
    }
    // The entries may have changed the sizes. The box's own go back because layoutVertical wraps
    // at m_buttonWidth.
    m_buttonWidth = contents.buttonWidth;
    m_buttonHeight = contents.buttonHeight;
    CString title;
    title.LoadString(contents.title);
    SetWindowText(title);
    EnableDocking(CBRS_ALIGN_ANY);
    return TRUE;
}

CVLToolBoxBtn* CVLToolBox::AddButton(UINT commandId, UINT normal, UINT over, UINT disabled, UINT pressed)
{
    auto* button = new CVLToolBoxBtn(m_buttonWidth, m_buttonHeight, static_cast<int>(commandId), normal, over,
                                     disabled, pressed);
    if (!button->Create(this, commandId)) {
        delete button;
        return nullptr;
    }
    appendControl(button);
    relayout();
    return button;
}

void CVLToolBox::AddSeparator()
{
    auto* separator = new CVLToolBoxSeparator(10, m_buttonHeight);
    if (!separator->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, m_buttonHeight), this, 0)) {
        delete separator;
        return;
    }
    appendControl(separator);
    relayout();
}

CVLToolBoxCtrl* CVLToolBox::FindControl(int id) const
{
    for (CVLToolBoxCtrl* control : m_controls) {
        if (control->GetCommandId() == id)
            return control;
        if (CVLToolBox* flyout = control->GetFlyout())
            if (CVLToolBoxCtrl* found = flyout->FindControl(id))
                return found;
    }
    return nullptr;
}

void CVLToolBox::NotifyCommandSelected(int id)
{
    for (CVLToolBoxCtrl* control : m_controls)
        control->OnCommandSelected(id);
}

void CVLToolBox::CloseFlyouts()
{
    for (CVLToolBoxCtrl* control : m_controls)
        control->CloseFlyouts();
    if (m_pOwningButton && IsVisible())
        Close();
}

void CVLToolBox::Close()
{
    // A floating bar's frame closes when the messages in hand are done; a docked bar hides.
    if (IsFloating())
        PostMessage(WM_CLOSE, ++m_closeSerial);
    else
        DelayShow(FALSE);
}

void CVLToolBox::FloatAt(CPoint screenPoint)
{
    if (!m_pFrame)
        return;
    vl::floatControlBar(m_pFrame, this, screenPoint);
    DelayShow(TRUE);
}

void CVLToolBox::OnButtonClicked(CVLToolBoxBtn* button, bool hide)
{
    // In a fly-out the owning button takes over the chosen button's pictures, command and check
    // mark. OnCommandSelected passes hide as false, so a command reported that way leaves the bar
    // showing.
    if (m_pOwningButton)
        m_pOwningButton->CopyFace(button);
    if (!hide)
        return;
    // A fly-out the user has dragged away stays open.
    CRect now;
    GetWindowRect(&now);
    if (now == m_popupRect)
        DelayShow(FALSE);
}

void CVLToolBox::DelayShow(BOOL show)
{
    // A close still on its way was asked for before this show: it must not hide the bar afterwards.
    if (show)
        m_overtakenCloses = m_closeSerial;
    vl::showControlBar(this, show);
}

BOOL CVLToolBox::IsVisible() const
{
    return dockWidget() ? dockWidget()->isVisible() : IsWindowVisible();
}

CSize CVLToolBox::layoutHorizontal()
{
    // Rows start 2 pixels in and break after m_buttonsPerRow controls. With two per row, three 40
    // by 40 buttons land at (2,2), (42,2) and (2,42), and the bar measures 84 by 84.
    int x = 2, y = 2, count = 0, right = 0, bottom = 0;
    for (CVLToolBoxCtrl* control : m_controls) {
        // Orient before measuring: a separator may exchange its width and height here.
        control->OrientHorizontal();
        control->MoveWindow(x, y, control->m_nWidth, control->m_nHeight, FALSE);
        control->Invalidate(FALSE);
        right = std::max(right, x + control->m_nWidth);
        bottom = std::max(bottom, y + control->m_nHeight);
        if (++count < m_buttonsPerRow) {
            x += control->m_nWidth;
        } else {
            x = 2;
            y += control->m_nHeight;
            count = 0;
        }
    }
    m_layoutSize = CSize(right + 2, bottom + 2);
    return m_layoutSize;
}

CSize CVLToolBox::layoutVertical()
{
    // The row ends once x, which starts at 2, reaches m_buttonWidth. With a width of 40, one
    // 40-wide button ends its row at 42, while two 20-wide controls share one (22, then 42).
    int x = 2, y = 2, right = 0, bottom = 0;
    for (CVLToolBoxCtrl* control : m_controls) {
        control->OrientVertical();
        control->MoveWindow(x, y, control->m_nWidth, control->m_nHeight, FALSE);
        control->Invalidate(FALSE);
        right = std::max(right, x + control->m_nWidth);
        bottom = std::max(bottom, y + control->m_nHeight);
        // Narrow controls share a row until they fill one button width.
        x += control->m_nWidth;
        if (x >= m_buttonWidth) {
            x = 2;
            y += control->m_nHeight;
        }
    }
    m_layoutSize = CSize(right + 2, bottom + 2);
    return m_layoutSize;
}

CSize CVLToolBox::CalcFixedLayout(BOOL, BOOL bHorz)
{
    return bHorz ? layoutHorizontal() : layoutVertical();
}

CSize CVLToolBox::CalcDynamicLayout(int, DWORD dwMode)
{
    return dwMode == LM_VERTDOCK ? layoutVertical() : layoutHorizontal();
}

void CVLToolBox::OnUpdateCmdUI(CCmdTarget* target, BOOL disableIfNoHandler)
{
    CVLToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_controls.size());
    for (size_t i = 0; i < m_controls.size(); ++i) {
        CVLToolBoxCtrl* control = m_controls[i];
        const int id = control->GetCommandId();
        if (id == 0 || id == CVLToolBoxBtn::kFillerId)
            continue;
        state.m_pControl = control;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = static_cast<UINT>(id);
        // The same state object serves every control, so a flag set by an earlier handler must not
        // carry over.
        state.m_bContinueRouting = FALSE;
        // The bar's own handler first, then the frame's routing.
        if (OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr))
            continue;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

LRESULT CVLToolBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IDLEUPDATECMDUI) {
        CWnd* target = m_pFrame ? m_pFrame : GetParent();
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
        return 0;
    }
    // Close numbers start at 1, so a WM_CLOSE with wParam 0 is not one of Close's own and passes.
    // After closes 1 and 2 and then a show, both are dropped here, while close 3 goes through.
    if (message == WM_CLOSE && wParam != 0 && wParam <= m_overtakenCloses)
        return 0;
    return CControlBar::DefWindowProc(message, wParam, lParam);
}

BOOL CVLToolBox::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return static_cast<BOOL>(Default());
}

void CVLToolCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    // Idle updates come again and again, so the window is touched only on a real change, which
    // avoids needless repaints. Both sides are compared with FALSE because a BOOL may be any
    // nonzero value.
    if (m_pControl && m_pControl->GetSafeHwnd() &&
        (m_pControl->IsWindowEnabled() != FALSE) != (bOn != FALSE)) {
        m_pControl->EnableWindow(bOn);
        m_pControl->Invalidate(TRUE);
    }
}

void CVLToolCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    // Any nonzero nCheck, the indeterminate 2 included, counts as checked.
    if (m_pControl && m_pControl->IsChecked() != (nCheck != 0)) {
        m_pControl->SetChecked(nCheck != 0);
        m_pControl->Invalidate(TRUE);
    }
}
