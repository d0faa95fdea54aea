/*
 * Runs a push button from raw mouse messages and paints it from cached pictures. The mouse
 * handlers keep the pressed, tracking and hovering flags and invalidate the window; OnPaint turns
 * the flags into an owner-draw state and calls DrawItem, which picks the picture through
 * ChooseBitmap and draws it with the mask. The parent hears of a click only on release, and only
 * if the mouse is then over the button. Pictures belong to the cache, so the button never frees
 * them.
 */
#include "midiedit/console/MCButton.h"

#include "midiedit/console/MCBitmapCache.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CMCButton, CButton)

BEGIN_MESSAGE_MAP(CMCButton, CButton)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

namespace {
// The button kinds kept when a dialog's button is taken over (default push, flat, text placement).
constexpr DWORD kKeptStyleBits = 0xF4;
} // namespace

CMCButton::~CMCButton()
{
    // Done here, while the members that the message handlers use still exist.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CMCButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The caller's button type is replaced by owner-draw, whatever it was. WS_VISIBLE is not
    // added, so the caller must pass it for the button to show.
    return CWnd::Create(nullptr, lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW | WS_CHILD, rect,
                        pParentWnd, nID);
}

BOOL CMCButton::SubclassButton(UINT nID, CWnd* pParent)
{
    CWnd* old = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    // An object that already has a window cannot take over a second button.
    if (!old || GetSafeHwnd())
        return FALSE;
    CRect rect;
    old->GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    CString text;
    old->GetWindowText(text);
    // Place, text and style are read before the old button is destroyed, and it goes before Create
    // so that two controls never share the id.
    const DWORD style =
        (old->GetStyle() & (kKeptStyleBits | WS_VISIBLE | WS_DISABLED | WS_TABSTOP)) | WS_CHILD;
    old->DestroyWindow();
    return Create(text, style, rect, pParent, nID);
}

bool CMCButton::load(Picture& slot, UINT id)
{
    // Emptied first, so that a failed load leaves no picture rather than the former one. Id 0
    // therefore also serves to remove a picture, and counts as success.
    slot = Picture{};
    if (id == 0)
        return true;
    slot.bitmap = CMCBitmapCache::Instance().GetBitmap(id, &slot.size);
    return slot.bitmap != nullptr;
}

bool CMCButton::SetBitmaps(UINT normal0, UINT pushed0, UINT normal1, UINT pushed1, UINT normal2, UINT pushed2)
{
    const UINT normal[kVariants] = {normal0, normal1, normal2};
    const UINT pushed[kVariants] = {pushed0, pushed1, pushed2};
    bool ok = true;
    for (int v = 0; v < kVariants; ++v) {
        // load stands to the left of && so that the remaining pictures are still loaded after one
        // has failed.
        ok = load(m_pictures[kNormal][v], normal[v]) && ok;
        ok = load(m_pictures[kPushed][v], pushed[v]) && ok;
    }
    return ok;
}

bool CMCButton::SetDisabledBitmaps(UINT disabled0, UINT disabled1, UINT disabled2)
{
    const UINT ids[kVariants] = {disabled0, disabled1, disabled2};
    for (int v = 0; v < kVariants; ++v)
        load(m_pictures[kDisabled][v], ids[v]);
    return true;
}

bool CMCButton::SetHoverBitmaps(UINT hover0, UINT hover1, UINT hover2)
{
    const UINT ids[kVariants] = {hover0, hover1, hover2};
    bool ok = true;
    for (int v = 0; v < kVariants; ++v)
        ok = load(m_pictures[kHover][v], ids[v]) && ok;
    return ok;
}

bool CMCButton::SetMaskBitmap(UINT id)
{
    return load(m_mask, id);
}

CSize CMCButton::GetBitmapSize() const
{
    // Width and height grow separately: pictures of 20 x 10 and 12 x 16 give 20 x 16.
    CSize size(0, 0);
    const auto grow = [&size](const Picture& p) {
        if (p.bitmap) {
            size.cx = std::max(size.cx, p.size.cx);
            size.cy = std::max(size.cy, p.size.cy);
        }
    };
    for (const auto& kind : m_pictures)
        for (const Picture& p : kind)
            grow(p);
    grow(m_mask);
    return size;
}

void CMCButton::SetVariant(int variant)
{
    if (variant < 0 || variant >= kVariants || variant == m_variant)
        return;
    m_variant = variant;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

HBITMAP CMCButton::ChooseBitmap(UINT itemState, CSize* size) const
{
    // Disabled wins over pushed, and pushed over hover. A variant without a disabled picture
    // borrows that of variant 0, and one without a hover picture stays normal. The result may
    // still be null, in which case Draw leaves just the face colour.
    const Picture* chosen = &picture(kNormal, m_variant);
    if (itemState & ODS_DISABLED)
        chosen =
            picture(kDisabled, m_variant).bitmap ? &picture(kDisabled, m_variant) : &picture(kDisabled, 0);
    else if (itemState & ODS_SELECTED)
        chosen = &picture(kPushed, m_variant);
    else if (m_hovering && picture(kHover, m_variant).bitmap)
        chosen = &picture(kHover, m_variant);
    if (size)
        *size = chosen->size;
    return chosen->bitmap;
}

void CMCButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CSize size;
    HBITMAP bitmap = ChooseBitmap(lpDrawItemStruct->itemState, &size);
    CMCBitmapCache::Draw(*CDC::FromHandle(lpDrawItemStruct->hDC), CRect(lpDrawItemStruct->rcItem), bitmap,
                         size, m_mask.bitmap);
}

void CMCButton::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The face colour shows around pictures with transparent parts.
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    UINT state = 0;
    if (!IsWindowEnabled())
        state |= ODS_DISABLED;
    if (m_pressed)
        state |= ODS_SELECTED;
    // hDC carries the address of the local paint context, so the structure is good only during
    // this call. DrawItem is virtual, which lets a derived class choose its picture by other
    // rules.
    DRAWITEMSTRUCT dis{ODT_BUTTON,
                       static_cast<UINT>(GetDlgCtrlID()),
                       0,
                       ODA_DRAWENTIRE,
                       state,
                       m_hWnd,
                       reinterpret_cast<HDC>(&dc),
                       client,
                       0};
    DrawItem(&dis);
}

BOOL CMCButton::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CMCButton::OnLButtonDown(UINT, CPoint)
{
    if (!IsWindowEnabled())
        return;
    m_pressed = true;
    m_tracking = true;
    // With the capture, the release arrives even when the mouse has left the button; otherwise the
    // button would stay pressed.
    SetCapture();
    Invalidate(FALSE);
}

void CMCButton::OnLButtonUp(UINT, CPoint)
{
    if (!m_tracking)
        return;
    m_tracking = false;
    // Remembered before the flag is cleared. A mouse dragged off the button has already reset
    // m_pressed, so releasing there gives no click.
    const bool clicked = m_pressed;
    m_pressed = false;
    ReleaseCapture();
    Invalidate(FALSE);
    // Last: the parent may destroy the button on its click.
    if (clicked)
        notifyParent(BN_CLICKED);
}

// Sent as a message, not called directly, so that the message map finds a derived class's handler;
// CMCCheckBox thus toggles on the second press too.
void CMCButton::OnLButtonDblClk(UINT nFlags, CPoint)
{
    // A second press, so that fast clicks are not lost.
    SendMessage(WM_LBUTTONDOWN, nFlags, 0);
}

void CMCButton::OnMouseMove(UINT, CPoint point)
{
    if (!m_hovering) {
        m_hovering = true;
        // A leave request serves only once, so it is made anew each time the mouse enters;
        // m_hovering keeps it from being repeated on every move.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
        Invalidate(FALSE);
    }
    if (m_tracking) {
        CRect client;
        GetClientRect(&client);
        // During the capture the point may lie outside the client area. The button pops up when
        // the mouse is dragged off and goes down again when it returns, with the press still under
        // way.
        const bool inside = client.PtInRect(point) != FALSE;
        if (inside != m_pressed) {
            m_pressed = inside;
            Invalidate(FALSE);
        }
    }
}

void CMCButton::OnMouseLeave()
{
    m_hovering = false;
    Invalidate(FALSE);
}
