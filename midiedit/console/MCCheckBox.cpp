/*
 * Adds a lasting on/off state to the picture button. The base class handles the mouse and the
 * notification; the state flips on the press, so the parent already reads the new value when the
 * click arrives on release.
 */
#include "midiedit/console/MCCheckBox.h"

#include "midiedit/console/MCBitmapCache.h"
#include "platform/gdi/DC.h"

IMPLEMENT_DYNAMIC(CMCCheckBox, CMCButton)

BEGIN_MESSAGE_MAP(CMCCheckBox, CMCButton)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CMCCheckBox::SetCheck(int nCheck)
{
    m_check = nCheck ? 1 : 0;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CMCCheckBox::OnLButtonDown(UINT nFlags, CPoint point)
{
    CMCButton::OnLButtonDown(nFlags, point);
    // The base ignores a press on a disabled button and leaves m_pressed unset, so the state stays
    // too.
    if (m_pressed)
        SetCheck(!m_check);
}

void CMCCheckBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // The state alone chooses: no disabled or hover look.
    const Picture& shown = picture(m_check ? kPushed : kNormal, GetVariant());
    CMCBitmapCache::Draw(*CDC::FromHandle(lpDrawItemStruct->hDC), CRect(lpDrawItemStruct->rcItem),
                         shown.bitmap, shown.size, maskBitmap());
}
