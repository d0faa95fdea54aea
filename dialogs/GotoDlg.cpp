/*
 * Asks for a page or measure number and draws a line from the chosen button to the number's label.
 * Each kind has its own bounds and current number, and m_shown tells whose number is in the edit.
 * Switching kinds stores the edit under the old kind before the new one is shown, so each number
 * survives going back and forth. The chosen kind is kept for the whole program and outlives the
 * dialog.
 */
#include "dialogs/GotoDlg.h"

#include "app/Velmora4App.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The three buttons need consecutive ids in the order of the kinds, since a kind is turned into
// its button by adding it to the first id.
constexpr int IDC_SCORE_PART = 1001;
constexpr int IDC_PAGE = 1002;
constexpr int IDC_MEASURE = 1003;
constexpr int IDC_RANGE = 1004;
constexpr int IDC_NUMBER_LABEL = 1005;
constexpr int IDC_NUMBER = 1006;
constexpr int IDC_NUMBER_SPIN = 1007;
constexpr int IDC_NEW_VIEW = 1008;
constexpr int IDC_CONNECTOR = 1009;

int s_sharedKind = CGotoDlg::kScorePart;

CRect childRect(const CWnd& dialog, int id)
{
    CRect rect;
    if (CWnd* control = dialog.GetDlgItem(id)) {
        control->GetWindowRect(&rect);
        dialog.ScreenToClient(&rect);
    }
    return rect;
}

} // namespace

BEGIN_MESSAGE_MAP(CGotoConnector, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CGotoConnector::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

std::vector<CPoint> CGotoConnector::LinePixels(CPoint from, CPoint to)
{
    std::vector<CPoint> pixels;
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i <= steps; ++i) {
        // From (0,0) to (4,2) there are 4 steps, giving (0,0), (1,1), (2,1), (3,2) and (4,2).
        // Stepping along the longer side leaves no gaps, and equal ends give one pixel instead of
        // a division by zero.
        const double t = steps ? static_cast<double>(i) / steps : 0.0;
        pixels.emplace_back(static_cast<int>(std::lround(from.x + t * dx)),
                            static_cast<int>(std::lround(from.y + t * dy)));
    }
    return pixels;
}

void CGotoConnector::SetLine(CPoint from, CPoint to)
{
    m_pixels = LinePixels(from, to);
    if (!GetSafeHwnd())
        return;
    CRgn shape;
    // The combining below needs an existing region to add to, hence the empty one.
    shape.CreateRectRgn(0, 0, 0, 0);
    for (const CPoint& p : m_pixels) {
        CRgn pixel;
        pixel.CreateRectRgn(p.x, p.y, p.x + 1, p.y + 1);
        shape.CombineRgn(&shape, &pixel, RGN_OR);
    }
    // The window is cut to the line's pixels, so the dialog shows through everywhere else.
    SetWindowRgn(shape, TRUE);
    // The system owns the region once it is set; without detaching, the destructor would delete it
    // while in use.
    shape.Detach();
    Invalidate(TRUE);
}

void CGotoConnector::OnPaint()
{
    CPaintDC dc(this);
    const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    for (const CPoint& p : m_pixels)
        dc.FillSolidRect(p.x, p.y, 1, 1, ink);
}

BEGIN_MESSAGE_MAP(CGotoDlg, CDialog)
ON_BN_CLICKED(IDC_PAGE, OnKindChange)
ON_BN_CLICKED(IDC_MEASURE, OnKindChange)
ON_BN_CLICKED(IDC_SCORE_PART, OnKindChange)
END_MESSAGE_MAP()

CGotoDlg::CGotoDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // A starting kind the application asked for (1 score part, 2 page, 3 measure) is taken once.
    if (CVelmora4App* app = GetVelmoraApp()) {
        const int code = app->m_pendingGotoKind;
        if (code >= 1 && code <= kKindCount)
            s_sharedKind = code - 1;
        // An out-of-range code is dropped too, so it cannot linger until the next dialog.
        app->m_pendingGotoKind = 0;
    }
}

int CGotoDlg::GetSharedKind()
{
    return s_sharedKind;
}

void CGotoDlg::SetSharedKind(int kind)
{
    if (kind >= 0 && kind < kKindCount)
        s_sharedKind = kind;
}

int CGotoDlg::ClampToRange(long long value, int lower, int upper)
{
    // std::clamp is undefined when its bounds are reversed, so an empty range is settled here as
    // its lower bound.
    if (upper < lower)
        return lower;
    return static_cast<int>(std::clamp<long long>(value, lower, upper));
}

BOOL CGotoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_NEW_VIEW, BST_UNCHECKED);
    // On entry m_newView says whether a new view may be chosen at all; readControls later replaces
    // it with the user's choice.
    if (!m_newView)
        if (CWnd* box = GetDlgItem(IDC_NEW_VIEW))
            box->EnableWindow(FALSE);
    if (CWnd* part = GetDlgItem(IDC_SCORE_PART))
        part->ShowWindow(SW_HIDE);
    if (s_sharedKind == kScorePart)
        s_sharedKind = kPage;
    CheckRadioButton(IDC_SCORE_PART, IDC_MEASURE, IDC_SCORE_PART + s_sharedKind);

    // The connector lives in the gap between the buttons and the number's label.
    const CRect page = childRect(*this, IDC_PAGE);
    const CRect measure = childRect(*this, IDC_MEASURE);
    const CRect label = childRect(*this, IDC_NUMBER_LABEL);
    const int right = std::max(page.right, measure.right);
    const int top = std::min({page.top, measure.top, label.top});
    const int bottom = std::max({page.bottom, measure.bottom, label.bottom});
    // Without a gap no connector is created, and placeConnector then does nothing.
    if (label.left > right)
        m_connector.Create(CRect(right, top, label.left, bottom), this, IDC_CONNECTOR);

    // This comes after the connector's creation because it also draws the first line.
    showKind(s_sharedKind);
    return TRUE;
}

int CGotoDlg::checkedKind() const
{
    const int id = GetCheckedRadioButton(IDC_SCORE_PART, IDC_MEASURE);
    // With no button checked the id is 0, and the kind already shown stands.
    return id ? id - IDC_SCORE_PART : m_shown;
}

void CGotoDlg::showKind(int kind)
{
    m_shown = kind;
    const size_t k = static_cast<size_t>(kind);
    char range[64];
    std::snprintf(range, sizeof range, "%d ... %d", m_lower[k], m_upper[k]);
    SetDlgItemText(IDC_RANGE, range);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_NUMBER_SPIN))) {
        // The upper end is raised to the lower one if the bounds are reversed. The range precedes
        // the position, which would otherwise be held to the previous kind's range.
        spin->SetRange32(m_lower[k], std::max(m_lower[k], m_upper[k]));
        spin->SetPos32(m_current[k]);
    }
    SetDlgItemInt(IDC_NUMBER, static_cast<UINT>(m_current[k]));
    placeConnector();
}

void CGotoDlg::placeConnector()
{
    if (!m_connector.GetSafeHwnd())
        return;
    CRect area;
    m_connector.GetWindowRect(&area);
    ScreenToClient(&area);
    // Both ends are converted to the connector's own coordinates: the right edge of the button and
    // the left edge of the label, each at mid-height.
    const CRect button = childRect(*this, IDC_SCORE_PART + m_shown);
    const CRect label = childRect(*this, IDC_NUMBER_LABEL);
    m_connector.SetLine(CPoint(button.right - area.left, button.CenterPoint().y - area.top),
                        CPoint(label.left - area.left, label.CenterPoint().y - area.top));
}

void CGotoDlg::readControls()
{
    CString text;
    GetDlgItemText(IDC_NUMBER, text);
    // The number belongs to the kind on display, not to the button now checked, which has already
    // changed when a click gets here.
    const size_t k = static_cast<size_t>(m_shown);
    m_current[k] = ClampToRange(ParseNumber(text), m_lower[k], m_upper[k]);
    m_newView = IsDlgButtonChecked(IDC_NEW_VIEW) == BST_CHECKED;
}

long long CGotoDlg::ParseNumber(const CString& text)
{
    const std::string& s = text.str();
    size_t i = s.find_first_not_of(' ');
    // Blanks around the number are skipped, but any other stray character makes the whole text 0:
    // " -12 " gives -12 and "12a" gives 0. ClampToRange then brings the result within the bounds.
    const size_t end = s.find_last_not_of(' ');
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    // A sign with nothing after it counts as 0.
    if (i > end)
        return 0;
    long long value = 0;
    for (; i <= end; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return 0;
        // Far past any bound the exact value no longer matters.
        value = std::min<long long>(value * 10 + (s[i] - '0'), 1LL << 40);
    }
    return negative ? -value : value;
}

void CGotoDlg::OnKindChange()
{
    // Reading must come before showKind, which overwrites both m_shown and the edit.
    readControls();
    s_sharedKind = checkedKind();
    showKind(s_sharedKind);
}

void CGotoDlg::OnOK()
{
    s_sharedKind = checkedKind();
    // Clamping makes every entry acceptable, so OK closes the dialog without refusing a number.
    readControls();
    EndDialog(IDOK);
}
