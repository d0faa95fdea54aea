/*
 * Draws a button from up to four pictures recoloured to the system's button colours. LoadBitmaps
 * reads and maps the pictures once, and DrawItem later picks one by the item's state and the
 * latch, centres it and adds the edge. LoadBitmaps and SetLatched may be called before the window
 * exists, as they repaint only when there is one.
 */
#include "dialogs/chords/MappedBitmapButton.h"

#include "platform/gdi/DC.h"
#include "platform/res/Resources.h"
#include "platform/wnd/SystemMetrics.h"

#include <QFileInfo>

IMPLEMENT_DYNAMIC(CMappedBitmapButton, CButton)

namespace {

// Gives a null image for id 0 or an absent file; the file is looked for first, so that an optional
// picture is never requested from the resources in vain.
QImage picture(UINT id)
{
    if (id == 0)
        return QImage();
    const std::string path = vl::Resources::instance().folder() + "/bitmaps/" + std::to_string(id) + ".png";
    if (!QFileInfo::exists(QString::fromStdString(path)))
        return QImage();
    return vl::Resources::instance().bitmap(id);
}

QRgb qt(COLORREF c)
{
    // COLORREF keeps red in its lowest byte and QRgb in its third, so the channels are repacked:
    // 0x0000FF becomes 0xFFFF0000.
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

CMappedBitmapButton::~CMappedBitmapButton()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

QImage CMappedBitmapButton::MapColours(const QImage& source)
{
    // RGB32 has four bytes per pixel, which lets a scan line be read as QRgb values.
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb face = qt(GetSysColor(COLOR_BTNFACE));
    const QRgb shadow = qt(GetSysColor(COLOR_BTNSHADOW));
    const QRgb highlight = qt(GetSysColor(COLOR_BTNHIGHLIGHT));
    const QRgb text = qt(GetSysColor(COLOR_BTNTEXT));
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The mask drops the unused top byte. Only exact matches are mapped: 0xC0C0C0 changes,
            // 0xC0C0C1 stays.
            switch (row[x] & 0xFFFFFF) {
            case 0xC0C0C0:
                row[x] = face;
                break;
            case 0x808080:
                row[x] = shadow;
                break;
            case 0xFFFFFF:
                row[x] = highlight;
                break;
            case 0x000000:
                row[x] = text;
                break;
            default:
                break;
            }
        }
    }
    return image;
}

BOOL CMappedBitmapButton::LoadBitmaps(UINT normal, UINT pressed, UINT focused, UINT disabled)
{
    // Same order as the kNormal to kDisabled enum that indexes m_pictures.
    const UINT ids[] = {normal, pressed, focused, disabled};
    for (size_t i = 0; i < m_pictures.size(); ++i) {
        const QImage p = picture(ids[i]);
        m_pictures[i] = p.isNull() ? QImage() : MapColours(p);
    }
    if (GetSafeHwnd())
        Invalidate(TRUE);
    return m_pictures[kNormal].isNull() ? FALSE : TRUE;
}

void CMappedBitmapButton::SetLatched(bool latched)
{
    m_latched = latched;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void CMappedBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    // The handle in the draw structure is itself a CDC pointer here.
    CDC* dc = reinterpret_cast<CDC*>(dis->hDC);
    if (!dc)
        return;
    const CRect r(dis->rcItem);
    const bool pressed = (dis->itemState & ODS_SELECTED) || m_latched;
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
    // Disabled goes before pressed, and pressed before focused. A missing picture falls through to
    // the next test, so a disabled, latched button without a disabled picture shows the pressed
    // one.
    const QImage* p = &m_pictures[kNormal];
    if (disabled && !m_pictures[kDisabled].isNull())
        p = &m_pictures[kDisabled];
    else if (pressed && !m_pictures[kPressed].isNull())
        p = &m_pictures[kPressed];
    else if ((dis->itemState & ODS_FOCUS) && !m_pictures[kFocused].isNull())
        p = &m_pictures[kFocused];
    if (!p->isNull()) {
        QImage image = *p;
        CDC source;
        source.attachImage(&image);
        // A pressed picture moves one pixel right and down: 16 pixels wide in a 24 pixel button,
        // it starts at 4, or at 5 when pressed.
        const int shift = pressed ? 1 : 0;
        dc->BitBlt(r.left + (r.Width() - image.width()) / 2 + shift,
                   r.top + (r.Height() - image.height()) / 2 + shift, image.width(), image.height(), &source,
                   0, 0, SRCCOPY);
        // The DC only borrows the local image, so it gives it up before both are destroyed.
        source.detachImage();
    }
    if (pressed)
        dc->Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else
        dc->Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
}
