/*
 * Edits the page layout in m_page through typed text, spin steps and drags in the preview.
 * Whichever control the user touches, the integer field in m_page is updated and the other views
 * are set from it, so that field and not the displayed text is the exact value. m_editGuard and
 * m_listGuard stop the dialog's own updates from being taken for user input. For a drag, a move
 * without the button picks the margin lines, the press takes the capture, and moves with the
 * button down change the margins. OnOK checks the sizes and only then closes the dialog.
 */
#include "dialogs/pages/PageTemplateSettings.h"

#include "platform/core/NumberText.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int IDC_TEMPLATE_NAME = 1101;
constexpr int IDC_TEMPLATE_PAPER = 1102;
constexpr int IDC_TEMPLATE_ORIENTATION = 1103;
// Edits of width, height, top, bottom, left and right; their spins follow at +10, unit labels at +20.
constexpr int IDC_TEMPLATE_WIDTH = 1104;
// The message map catches the edits and the spins as ranges from width to right, so these six ids
// must stay consecutive.
constexpr int IDC_TEMPLATE_HEIGHT = 1105;
constexpr int IDC_TEMPLATE_TOP = 1106;
constexpr int IDC_TEMPLATE_BOTTOM = 1107;
constexpr int IDC_TEMPLATE_LEFT = 1108;
constexpr int IDC_TEMPLATE_RIGHT = 1109;
// Spins take 1114 to 1119 and unit labels 1124 to 1129, so other controls must keep clear of both
// ranges.
constexpr int kSpinOffset = 10;
constexpr int kUnitOffset = 20;
constexpr int IDC_TEMPLATE_PREVIEW_PLACE = 1130;
constexpr int IDC_TEMPLATE_PREVIEW = 1131;

constexpr UINT IDS_PAGE_SETUP = 24786;
constexpr UINT IDS_INCHES = 61026;
constexpr UINT IDS_CM = 61027;
// Paper entries of the editor, Letter, A4, Legal (the position is the paper kind), then "Custom".
constexpr UINT IDS_EDITOR_PAPER_FIRST = 24790;
constexpr UINT IDS_TEMPLATE_CUSTOM = 24779;
constexpr UINT IDS_TEMPLATE_PORTRAIT = 61023;
constexpr UINT IDS_TEMPLATE_LANDSCAPE = 61024;

constexpr int kEdits[] = {IDC_TEMPLATE_WIDTH,  IDC_TEMPLATE_HEIGHT, IDC_TEMPLATE_TOP,
                          IDC_TEMPLATE_BOTTOM, IDC_TEMPLATE_LEFT,   IDC_TEMPLATE_RIGHT};

} // namespace

BEGIN_MESSAGE_MAP(CPageTemplateSettings, CDialog)
ON_CONTROL(CBN_SELCHANGE, IDC_TEMPLATE_PAPER, OnPaperChange)
ON_CONTROL(CBN_SELCHANGE, IDC_TEMPLATE_ORIENTATION, OnOrientationChange)
ON_CONTROL_RANGE(EN_CHANGE, IDC_TEMPLATE_WIDTH, IDC_TEMPLATE_RIGHT, OnEditChange)
ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_TEMPLATE_WIDTH + kSpinOffset, IDC_TEMPLATE_RIGHT + kSpinOffset, OnSpinDelta)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CPageTemplateSettings::CPageTemplateSettings(CWnd* pParent) : CDialog(IDD, pParent) {}

HCURSOR CPageTemplateSettings::CursorForHit(int hit)
{
    using namespace vl;
    if (hit == kHitTop || hit == kHitBottom)
        return LoadCursor(nullptr, IDC_SIZENS);
    if (hit == kHitLeft || hit == kHitRight)
        return LoadCursor(nullptr, IDC_SIZEWE);
    // Opposite corners share a diagonal: left with top (48) and right with bottom (3) use one
    // cursor, the other two corners the other. No hit gives the arrow.
    if (hit == (kHitLeft | kHitTop) || hit == (kHitRight | kHitBottom))
        return LoadCursor(nullptr, IDC_SIZENWSE);
    if (hit == (kHitRight | kHitTop) || hit == (kHitLeft | kHitBottom))
        return LoadCursor(nullptr, IDC_SIZENESW);
    return LoadCursor(nullptr, IDC_ARROW);
}

BOOL CPageTemplateSettings::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(CString::Load(IDS_PAGE_SETUP).c_str());
    m_metric = CPageTemplate::MetricUnits();
    // The list position is stored directly as the paper kind, and below as the orientation, so the
    // order of the AddString calls must match the values CPageTemplate uses.
    auto* paper = static_cast<CComboBox*>(GetDlgItem(IDC_TEMPLATE_PAPER));
    for (UINT i = 0; i < 3; ++i)
        paper->AddString(CString::Load(IDS_EDITOR_PAPER_FIRST + i).c_str());
    paper->AddString(CString::Load(IDS_TEMPLATE_CUSTOM).c_str());
    auto* orientation = static_cast<CComboBox*>(GetDlgItem(IDC_TEMPLATE_ORIENTATION));
    orientation->AddString(CString::Load(IDS_TEMPLATE_PORTRAIT).c_str());
    orientation->AddString(CString::Load(IDS_TEMPLATE_LANDSCAPE).c_str());
    for (int id : kEdits)
        SetDlgItemText(id + kUnitOffset, CString::Load(m_metric ? IDS_CM : IDS_INCHES).c_str());

    CWnd* place = GetDlgItem(IDC_TEMPLATE_PREVIEW_PLACE);
    CRect rect;
    place->GetWindowRect(&rect);
    // The hidden placeholder marks where the preview goes; Create needs its rectangle in dialog
    // coordinates.
    ScreenToClient(&rect);
    place->ShowWindow(SW_HIDE);
    m_preview.Create(rect, this, IDC_TEMPLATE_PREVIEW);

    // Comes after Create, because updatePreview does nothing while the preview has no window.
    updatePreview();
    refreshAll();
    return TRUE;
}

std::int32_t* CPageTemplateSettings::fieldOf(UINT editId)
{
    switch (editId) {
    case IDC_TEMPLATE_WIDTH:
        return &m_page.m_width;
    case IDC_TEMPLATE_HEIGHT:
        return &m_page.m_height;
    case IDC_TEMPLATE_TOP:
        return &m_page.m_top;
    case IDC_TEMPLATE_BOTTOM:
        return &m_page.m_bottom;
    case IDC_TEMPLATE_LEFT:
        return &m_page.m_left;
    case IDC_TEMPLATE_RIGHT:
        return &m_page.m_right;
    default:
        return nullptr;
    }
}

void CPageTemplateSettings::showValue(UINT editId)
{
    if (const std::int32_t* field = fieldOf(editId)) {
        // Changing the text raises EN_CHANGE. Without the guard, OnEditChange would read the
        // one-decimal text back and overwrite the exact field.
        m_editGuard = true;
        SetDlgItemText(static_cast<int>(editId), vl::formatFixed(*field / unitsPerShown(), 1).c_str());
        m_editGuard = false;
    }
}

void CPageTemplateSettings::setSpin(UINT editId)
{
    // The position comes from the field, not the text, and 0.5 rounds it to the nearest step: 5000
    // units are 5.47 tenths of an inch, giving 5, or 13.89 millimetres, giving 14.
    const std::int32_t* field = fieldOf(editId);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(editId) + kSpinOffset));
    if (!field || !spin)
        return;
    // Tenths of an inch or millimetres.
    spin->SetPos32(static_cast<int>(*field / (m_metric ? 360.0 : 914.4) + 0.5));
}

void CPageTemplateSettings::readEdit(UINT editId)
{
    std::int32_t* field = fieldOf(editId);
    CString typed;
    GetDlgItemText(static_cast<int>(editId), typed);
    double value = 0;
    if (!field || !vl::parseReal(typed, value))
        return;
    // Fractions of a unit are dropped: 0.7 inch is 6400.8 units and is stored as 6400. The range
    // is checked before the cast, since converting a double that does not fit is undefined.
    const double units = std::trunc(value * unitsPerShown());
    if (units < INT32_MIN || units > INT32_MAX)
        return;
    *field = static_cast<std::int32_t>(units);
}

void CPageTemplateSettings::OnEditChange(UINT nID)
{
    if (m_editGuard)
        return;
    // The text stays as typed, so the caret is not disturbed; while it is not a number, the field,
    // spin and preview keep the last good value.
    readEdit(nID);
    setSpin(nID);
    updatePreview();
}

void CPageTemplateSettings::OnSpinDelta(UINT nID, NMHDR* pNMHDR, LRESULT* pResult)
{
    // The spin never moves by itself: the edit and the layout lead.
    *pResult = 1;
    auto* change = reinterpret_cast<NMUPDOWN*>(pNMHDR);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(nID)));
    const UINT editId = nID - kSpinOffset;
    int lower = 0, upper = 0;
    spin->GetRange32(lower, upper);
    // The proposed step is applied by hand. From 85 a step of 1 gives 86, shown as 8.6 and, in
    // inches, stored as 78638 units. A step that would leave the range is ignored.
    const int position = spin->GetPos32() + change->iDelta;
    if (position < std::min(lower, upper) || position > std::max(lower, upper))
        return;
    m_editGuard = true;
    SetDlgItemText(static_cast<int>(editId), vl::formatFixed(position * 0.1, 1).c_str());
    m_editGuard = false;
    // Called directly because the guard kept OnEditChange from reading the new text.
    readEdit(editId);
    spin->SetPos32(position);
    updatePreview();
}

void CPageTemplateSettings::enforceOrientation()
{
    // Sorts the two sides, so repeated calls change nothing more. A page of 77724 by 100584 units
    // becomes 100584 by 77724 in landscape; the margins stay with their edges.
    const std::int32_t shorter = std::min(m_page.m_width, m_page.m_height);
    const std::int32_t longer = std::max(m_page.m_width, m_page.m_height);
    const bool landscape = m_page.m_orientation == CPageTemplate::kLandscape;
    m_page.m_width = landscape ? longer : shorter;
    m_page.m_height = landscape ? shorter : longer;
}

void CPageTemplateSettings::OnPaperChange()
{
    if (m_listGuard)
        return;
    const int kind = static_cast<CComboBox*>(GetDlgItem(IDC_TEMPLATE_PAPER))->GetCurSel();
    if (kind < 0)
        return;
    m_page.m_paperKind = kind;
    // Custom paper keeps the current size as a starting point; refreshAll then enables the size
    // controls.
    if (kind != CPageTemplate::kCustomPaper) {
        // The standard size in portrait; the orientation turns it below.
        const std::int32_t orientation = m_page.m_orientation;
        m_page.SetPaper(kind, CPageTemplate::kPortrait);
        m_page.m_orientation = orientation;
    }
    enforceOrientation();
    updatePreview();
    refreshAll();
}

void CPageTemplateSettings::OnOrientationChange()
{
    if (m_listGuard)
        return;
    const int orientation = static_cast<CComboBox*>(GetDlgItem(IDC_TEMPLATE_ORIENTATION))->GetCurSel();
    if (orientation < 0)
        return;
    m_page.m_orientation = orientation;
    enforceOrientation();
    updatePreview();
    refreshAll();
}

void CPageTemplateSettings::updatePreview()
{
    if (m_preview.GetSafeHwnd())
        m_preview.SetPage(m_page.m_width, m_page.m_height,
                          CRect(m_page.m_left, m_page.m_top, m_page.m_right, m_page.m_bottom), TRUE);
}

void CPageTemplateSettings::refreshAll()
{
    // Steps per inch, with 25 millimetres taken for an inch. Sizes run from 40 to 160 tenths or
    // 100 to 400 millimetres, margins from 0 to 160 or 0 to 400.
    const int factor = m_metric ? 25 : 10;
    for (int id : kEdits) {
        auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id + kSpinOffset));
        const bool size = id == IDC_TEMPLATE_WIDTH || id == IDC_TEMPLATE_HEIGHT;
        spin->SetRange32(size ? 4 * factor : 0, 16 * factor);
    }
    // Runs after the ranges are set, because a spin control limits a new position to its current
    // range.
    for (int id : kEdits) {
        showValue(static_cast<UINT>(id));
        setSpin(static_cast<UINT>(id));
    }
    // Both list handlers return at once while this is set, so selecting entries here cannot start
    // another paper or orientation change.
    m_listGuard = true;
    static_cast<CComboBox*>(GetDlgItem(IDC_TEMPLATE_PAPER))->SetCurSel(m_page.m_paperKind);
    static_cast<CComboBox*>(GetDlgItem(IDC_TEMPLATE_ORIENTATION))->SetCurSel(m_page.m_orientation);
    m_listGuard = false;
    CString name = m_page.m_name;
    name.Trim();
    SetDlgItemText(IDC_TEMPLATE_NAME, name.c_str());
    const BOOL custom = m_page.m_paperKind == CPageTemplate::kCustomPaper;
    for (int id : {IDC_TEMPLATE_WIDTH, IDC_TEMPLATE_HEIGHT})
        for (int offset : {0, kSpinOffset})
            GetDlgItem(id + offset)->EnableWindow(custom);
}

bool CPageTemplateSettings::pointInPreview(CPoint dialogPoint, CPoint& client) const
{
    if (!m_preview.GetSafeHwnd())
        return false;
    client = dialogPoint;
    ClientToScreen(&client);
    m_preview.ScreenToClient(&client);
    CRect rect;
    m_preview.GetClientRect(&rect);
    return rect.PtInRect(client) != FALSE;
}

void CPageTemplateSettings::setCursorForState()
{
    ::SetCursor(CursorForHit(m_dragState));
}

void CPageTemplateSettings::OnMouseMove(UINT nFlags, CPoint point)
{
    CPoint client, page;
    const bool inside = pointInPreview(point, client);
    if (!(nFlags & MK_LBUTTON)) {
        // Only a move without the button picks the lines. During a drag the state stays fixed, so
        // the same margin follows the mouse however far it goes.
        m_dragState = inside && m_preview.ClientToPage(client, page) ? m_preview.HitTest(page) : 0;
        setCursorForState();
        return;
    }
    // Outside the preview the margins keep their last values; the drag goes on when the mouse
    // comes back with the button still down.
    if (!inside || m_dragState == 0 || !m_preview.ClientToPage(client, page))
        return;
    std::vector<UINT> changed;
    if (m_dragState & vl::kHitTop) {
        m_page.m_top = page.y;
        changed.push_back(IDC_TEMPLATE_TOP);
    } else if (m_dragState & vl::kHitBottom) {
        // Right and bottom margins count from the far edge: on a page 10000 high, a point at 9000
        // gives a bottom margin of 1000. A corner drag changes one margin in each direction.
        m_page.m_bottom = m_page.m_height - page.y;
        changed.push_back(IDC_TEMPLATE_BOTTOM);
    }
    if (m_dragState & vl::kHitLeft) {
        m_page.m_left = page.x;
        changed.push_back(IDC_TEMPLATE_LEFT);
    } else if (m_dragState & vl::kHitRight) {
        m_page.m_right = m_page.m_width - page.x;
        changed.push_back(IDC_TEMPLATE_RIGHT);
    }
    for (UINT id : changed) {
        showValue(id);
        setSpin(id);
    }
    updatePreview();
    setCursorForState();
}

void CPageTemplateSettings::OnLButtonDown(UINT, CPoint point)
{
    CPoint client;
    // The press does no hit test of its own but relies on the state left by the last move. The
    // capture brings the release here even when it happens outside the dialog.
    if (m_dragState != 0 && pointInPreview(point, client)) {
        SetCapture();
        m_captured = true;
    }
}

void CPageTemplateSettings::OnLButtonUp(UINT, CPoint point)
{
    if (m_captured) {
        ReleaseCapture();
        m_captured = false;
    }
    CPoint client;
    // A release inside the preview keeps the state and its cursor until the next move tests again.
    if (!pointInPreview(point, client)) {
        m_dragState = 0;
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
}

BOOL CPageTemplateSettings::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_dragState != 0) {
        setCursorForState();
        // TRUE ends the handling, so the default cursor does not replace the one for the drag.
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CPageTemplateSettings::OnOK()
{
    // A page needs a positive size and room for music inside its margins.
    CDataExchange dx(this, TRUE);
    const double unit = unitsPerShown();
    // Names the edit at fault and lets the range check report the allowed values in the unit
    // shown; its exception leaves the checks at the first problem.
    auto refuse = [&](int id, double value, double lo, double hi) {
        dx.PrepareEditCtrl(id);
        DDV_MinMaxDouble(&dx, value, lo, hi);
    };
    const double most = INT32_MAX / unit;
    try {
        if (m_page.m_width <= 0)
            refuse(IDC_TEMPLATE_WIDTH, m_page.m_width / unit, 0.1, most);
        if (m_page.m_height <= 0)
            refuse(IDC_TEMPLATE_HEIGHT, m_page.m_height / unit, 0.1, most);
        // Added in 64 bits, since two large margins could overflow 32. With a width of 9000,
        // margins of 4000 and 5000 leave no room and are refused. The upper limit lies 0.1 below
        // the remaining space, so a left margin that reaches this line always exceeds it.
        if (std::int64_t{m_page.m_left} + m_page.m_right >= m_page.m_width)
            refuse(IDC_TEMPLATE_LEFT, m_page.m_left / unit, 0.0,
                   (m_page.m_width - m_page.m_right) / unit - 0.1);
        if (std::int64_t{m_page.m_top} + m_page.m_bottom >= m_page.m_height)
            refuse(IDC_TEMPLATE_TOP, m_page.m_top / unit, 0.0,
                   (m_page.m_height - m_page.m_bottom) / unit - 0.1);
    } catch (const vl::DataExchangeFailure&) {
        return;
    }
    // The conditions are tested again so that the dialog stays open even if a range check returns
    // without throwing.
    if (m_page.m_width <= 0 || m_page.m_height <= 0 ||
        std::int64_t{m_page.m_left} + m_page.m_right >= m_page.m_width ||
        std::int64_t{m_page.m_top} + m_page.m_bottom >= m_page.m_height)
        return;
    GetDlgItemText(IDC_TEMPLATE_NAME, m_name);
    m_page.m_name = m_name;
    EndDialog(IDOK);
}
