/*
 * Ties a device context to a window's backing image: the constructors attach the image, the
 * destructors detach it and then report to the window.
 */
#include "platform/gdi/WindowDC.h"

#include <QImage>

CWindowDC::CWindowDC(CWnd* wnd) : m_pWnd(wnd)
{
    if (m_pWnd)
        attachImage(m_pWnd->backingImage());
}

CWindowDC::~CWindowDC()
{
    if (m_pWnd && targetImage()) {
        const QImage* image = targetImage();
        detachImage();
        m_pWnd->backingChanged(CRect(0, 0, image->width(), image->height()));
    }
}

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd)
{
    if (!m_pWnd)
        return;
    attachImage(m_pWnd->backingImage());
    // The handle travels with WM_ERASEBKGND, which BeginPaint sends.
    m_ps.hdc = GetSafeHdc();
    m_pWnd->BeginPaint(&m_ps);
    // Must follow BeginPaint, which fills in rcPaint; before that the rectangle is still zeroed.
    IntersectClipRect(&m_ps.rcPaint);
}

CPaintDC::~CPaintDC()
{
    if (!m_pWnd)
        return;
    detachImage();
    m_pWnd->EndPaint(&m_ps);
}
