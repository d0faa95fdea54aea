/*
 * Shows static text, frames and pictures on a QLabel. Create picks the kind from the style; for
 * text, m_text keeps the raw string while the label gets one without mnemonic marks. At each
 * painting the label goes through askTextColor to the parent, and a temporary device context
 * brings the colour back.
 */
#include "platform/dlg/Static.h"

#include "platform/dlg/QtText.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiData.h"
#include "platform/res/Resources.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>

IMPLEMENT_DYNAMIC(CStatic, CWnd)

class StaticLabel : public QLabel
{
public:
    explicit StaticLabel(CStatic* owner) : m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        COLORREF color = 0;
        // Set only on a change: a new palette repaints the label.
        if (m_owner->askTextColor(color)) {
            const QColor ink = QColor::fromRgb(vl::toQRgb(color));
            if (palette().color(QPalette::WindowText) != ink) {
                QPalette colours = palette();
                colours.setColor(QPalette::WindowText, ink);
                setPalette(colours);
            }
        }
        QLabel::paintEvent(event);
    }

private:
    // Not owned, and used at every painting, so the CStatic must exist as long as its label can
    // paint.
    CStatic* m_owner;
};

namespace {
// "&Name:" shows as "Name:" (the letter is the dialog's shortcut); "&&" is one ampersand.
QString withoutMnemonics(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The character after '&' is copied unexamined, so "A && &B" becomes "A & B"; a single '&'
        // at the very end stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}
} // namespace

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    auto* label = new StaticLabel(this);
    // The types are values within the mask, not separate flags, so they are compared whole.
    const UINT type = dwStyle & SS_TYPEMASK;
    if (type == SS_ETCHEDFRAME || type == SS_BLACKRECT) {
        label->setFrameStyle(type == SS_ETCHEDFRAME ? (QFrame::Box | QFrame::Sunken)
                                                    : (QFrame::Box | QFrame::Plain));
    } else if (type == SS_BITMAP || type == SS_ICON) {
        bool ok = false;
        // Both "#123" and "123" give id 123; any other text leaves the label without a picture.
        const UINT id = vl::toQt(lpszText).remove('#').toUInt(&ok);
        if (ok) {
            auto& res = vl::Resources::instance();
            label->setPixmap(QPixmap::fromImage(type == SS_BITMAP ? res.bitmap(id) : res.icon(id)));
        }
    } else {
        m_text = lpszText ? lpszText : "";
        label->setText(withoutMnemonics(vl::toQt(lpszText)));
        label->setAlignment((type == SS_RIGHT    ? Qt::AlignRight
                             : type == SS_CENTER ? Qt::AlignHCenter
                                                 : Qt::AlignLeft) |
                            Qt::AlignTop);
        label->setWordWrap(type != SS_LEFTNOWORDWRAP);
    }
    // Otherwise Qt would guess the format and could render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return createControl(label, dwStyle, rect, pParentWnd, nID);
}

bool CStatic::askTextColor(COLORREF& color)
{
    CWnd* parent = GetParent();
    CDC dc;
    if (!parent || !dc.CreateCompatibleDC(nullptr))
        return false;
    // wParam carries a pointer to the CDC, not an HDC, and handlers must read it as such. A zero
    // answer leaves color untouched.
    if (!parent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc),
                             reinterpret_cast<LPARAM>(m_hWnd)))
        return false;
    color = dc.GetTextColor();
    return true;
}

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap)
{
    // The previous handle goes back to the caller undeleted. It is null after Create, even when a
    // template supplied the picture.
    const HBITMAP old = m_hBitmap;
    m_hBitmap = hBitmap;
    if (auto* label = qobject_cast<QLabel*>(widget())) {
        // A handle that is null or not a bitmap clears the picture.
        auto data = vl::lookupAs<vl::BitmapData>(reinterpret_cast<HGDIOBJ>(hBitmap), vl::GdiKind::Bitmap);
        label->setPixmap(data ? QPixmap::fromImage(data->image) : QPixmap());
    }
    return old;
}

void CStatic::SetWindowText(LPCTSTR lpszString)
{
    m_text = lpszString ? lpszString : "";
    if (auto* label = qobject_cast<QLabel*>(widget()))
        label->setText(withoutMnemonics(vl::toQt(lpszString)));
}

void CStatic::GetWindowText(CString& rString) const
{
    rString = m_text;
}
