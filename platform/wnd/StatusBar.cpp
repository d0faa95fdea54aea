/*
 * Keeps a list of panes in step with QLabel widgets inside a QStatusBar. SetIndicators builds the
 * panes from an array of ids; the setters then change a pane's stored fields, and those that
 * affect its look call showPane to copy them to the label. At idle time DefWindowProc runs
 * OnUpdateCmdUI, which points a CStatusCmdUI at one pane after another, and its overrides write
 * the handlers' answers back through SetPaneStyle and SetPaneText. Create has to come before
 * SetIndicators, which needs the QStatusBar; until panes exist, every index counts as out of
 * range.
 */
#include "platform/wnd/StatusBar.h"

#include "platform/msg/CmdTarget.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QStatusBar>

IMPLEMENT_DYNAMIC(CStatusBar, CWnd)

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* window = pParentWnd ? qobject_cast<QMainWindow*>(pParentWnd->widget()) : nullptr;
    auto* bar = new QStatusBar(pParentWnd && pParentWnd->widget() ? pParentWnd->widget() : nullptr);
    bar->setSizeGripEnabled(false);
    if (!attachWidget(bar, pParentWnd, nID, dwStyle | WS_CHILD, 0, nullptr, nullptr))
        return FALSE;
    // Only a QMainWindow has a status bar slot that lays the bar out; under another parent it
    // stays an ordinary child widget.
    if (window)
        window->setStatusBar(bar);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    auto* bar = qobject_cast<QStatusBar*>(widget());
    // A null array is accepted with a count of 0, which just removes the panes and returns TRUE.
    if (!bar || nIDCount < 0 || (nIDCount > 0 && !lpIDArray))
        return FALSE;
    // A Pane holds its label as a raw pointer and does not free it, so the old labels must go
    // before the list is cleared.
    for (Pane& pane : m_panes)
        delete pane.label;
    m_panes.clear();
    // A missing string does not stop the loop: its pane is still added, so indexes keep matching
    // lpIDArray, and only the result turns FALSE.
    BOOL allFound = TRUE;
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane;
        pane.id = lpIDArray[i];
        pane.label = new QLabel(bar);
        pane.label->setTextFormat(Qt::PlainText);
        if (pane.id == ID_SEPARATOR) {
            // For ids {0, 5, 0} pane 0 stretches, pane 1 is sized by its text, and pane 2 is
            // borderless without stretching.
            pane.style = SBPS_NOBORDERS | (i == 0 ? SBPS_STRETCH : 0);
        } else {
            // The pane is as wide as its text; the text shows until an update handler changes it.
            if (!pane.text.LoadString(pane.id))
                allFound = FALSE;
            // The 8 spare pixels leave room around the text: a string 40 pixels wide gives a 48
            // pixel pane.
            pane.width =
                QFontMetrics(pane.label->font()).horizontalAdvance(QString::fromUtf8(pane.text.c_str())) + 8;
        }
        pane.label->setFrameStyle((pane.style & SBPS_NOBORDERS) ? QFrame::NoFrame
                                                                : (QFrame::Panel | QFrame::Sunken));
        // Qt puts permanent widgets at the right end and does not cover them with temporary
        // messages; the stretching pane takes the space left over.
        if (pane.style & SBPS_STRETCH)
            bar->addWidget(pane.label, 1);
        else
            bar->addPermanentWidget(pane.label);
        m_panes.push_back(pane);
        showPane(m_panes.back());
    }
    return allFound;
}

// An icon takes the place of the text. Without one, SBPS_DISABLED blanks the label but leaves
// pane.text alone, so the text returns when the style bit is cleared.
void CStatusBar::showPane(Pane& pane)
{
    if (!pane.label)
        return;
    if (pane.icon && !pane.icon->isNull())
        pane.label->setPixmap(QPixmap::fromImage(*pane.icon));
    else
        pane.label->setText((pane.style & SBPS_DISABLED) ? QString() : QString::fromUtf8(pane.text.c_str()));
    // A stretching pane must stay free to grow, and a width of 0 means none was set, so the layout
    // sizes both.
    if (!(pane.style & SBPS_STRETCH) && pane.width > 0)
        pane.label->setFixedWidth(pane.width);
}

// The first match wins when an id occurs twice. The -1 for no match can go straight to the other
// methods, whose range checks turn it away.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == nIDFind)
            return static_cast<int>(i);
    return -1;
}

// An index out of range gives 0, which is also ID_SEPARATOR, so the result alone cannot tell the
// two apart.
UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].id : 0;
}

// The label changes at once whatever the last argument says. The pane keeps its width, even when
// the new text is longer.
BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.text = lpszNewText ? lpszNewText : "";
    showPane(pane);
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].text : CString();
}

// The style is replaced as a whole, so a caller who wants to keep bits such as SBPS_DISABLED has
// to pass them again.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.id = nID;
    pane.style = nStyle;
    if (cxWidth > 0)
        pane.width = cxWidth;
    showPane(pane);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    nID = GetItemID(nIndex);
    nStyle = GetPaneStyle(nIndex);
    cxWidth = nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].width : 0;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].style : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_panes[static_cast<size_t>(nIndex)].style = nStyle;
    showPane(m_panes[static_cast<size_t>(nIndex)]);
}

BOOL CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (nIndex < 0 || nIndex >= GetCount() || !lpRect)
        return FALSE;
    const QLabel* label = m_panes[static_cast<size_t>(nIndex)].label;
    if (!label)
        return FALSE;
    // QRect::right() is left + width - 1, while a RECT's right edge lies just past the area. Left
    // 10 and width 50 must give 60, not 59.
    const QRect r = label->geometry();
    *lpRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    return TRUE;
}

void CStatusBar::SetPaneIcon(int nIndex, const QImage& icon)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.icon = icon.isNull() ? nullptr : std::make_shared<QImage>(icon);
    if (!pane.icon && pane.label)
        pane.label->setPixmap(QPixmap());
    showPane(pane);
}

// The pane still owns the image: the pointer ends with the next SetPaneIcon for that pane or the
// next SetIndicators.
const QImage* CStatusBar::GetPaneIcon(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].icon.get() : nullptr;
}

void CStatusBar::SetTipText(int nIndex, LPCTSTR lpszTip)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.tip = lpszTip ? lpszTip : "";
    if (pane.label)
        pane.label->setToolTip(QString::fromUtf8(pane.tip.c_str()));
}

CString CStatusBar::GetTipText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].tip : CString();
}

void CStatusBar::SetMinHeight(int cyMin)
{
    if (QWidget* bar = widget())
        bar->setMinimumHeight(cyMin > 0 ? cyMin : 0);
}

// One CStatusCmdUI serves all the panes, so its id and index must both be set before each
// DoUpdate; the overrides find their pane by m_nIndex. Separators are passed over, as their shared
// id names no command.
void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, BOOL bDisableIfNoHndler)
{
    CStatusCmdUI state;
    state.m_pBar = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const UINT id = GetItemID(i);
        if (id == ID_SEPARATOR)
            continue;
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(i);
        state.DoUpdate(target, bDisableIfNoHndler);
    }
}

LRESULT CStatusBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_IDLEUPDATECMDUI) {
        // Panes ask the frame that holds the bar, and so its active view and document.
        CWnd* target = GetParent();
        // wParam carries the flag that disables panes without a handler. A bar without a parent
        // passes a null target.
        OnUpdateCmdUI(target ? static_cast<CCmdTarget*>(target) : nullptr, static_cast<BOOL>(wParam));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// Changes just the one bit and keeps the rest: disabling a pane of style 0x0200 gives 0x04000200,
// and enabling it gives 0x0200 again.
void CStatusCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    const int i = static_cast<int>(m_nIndex);
    const UINT style = m_pBar->GetPaneStyle(i);
    m_pBar->SetPaneStyle(i, bOn ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED));
}

// Any nonzero nCheck sets SBPS_POPOUT, so a check value of 2 counts the same as 1.
void CStatusCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    const int i = static_cast<int>(m_nIndex);
    const UINT style = m_pBar->GetPaneStyle(i);
    m_pBar->SetPaneStyle(i, nCheck ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT));
}

void CStatusCmdUI::SetText(LPCTSTR lpszText)
{
    CCmdUI::SetText(lpszText);
    m_pBar->SetPaneText(static_cast<int>(m_nIndex), lpszText);
}
