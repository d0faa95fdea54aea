#include "platform/wnd/WindowFont.h"

#include "platform/gdi/GdiData.h"
#include "platform/wnd/Wnd.h"

#include <QFontInfo>
#include <QWidget>

#include <algorithm>
#include <cstring>

void SetWindowFont(CWnd* wnd, HFONT font, BOOL redraw)
{
    if (!wnd || !wnd->GetSafeHwnd())
        return;
    if (QWidget* widget = wnd->widget()) {
        const auto data = vl::lookupAs<vl::FontData>(reinterpret_cast<HGDIOBJ>(font), vl::GdiKind::Font);
        // The music face has no Qt font: its text is drawn only through drawing contexts.
        if (!font)
            widget->setFont(QFont());
        else if (data && !data->music)
            widget->setFont(data->font);
    }
    wnd->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), MAKELPARAM(redraw ? TRUE : FALSE, 0));
}

BOOL GetWindowLogFont(const CWnd* wnd, LOGFONT* logFont)
{
    if (!wnd || !wnd->widget() || !logFont)
        return FALSE;
    const QFont font = wnd->widget()->font();
    // The face actually shown, not the one asked for: a copy then looks the same.
    const QFontInfo shown(font);
    LOGFONT lf{};
    lf.lfHeight = -shown.pixelSize();
    lf.lfWeight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    const QByteArray family = shown.family().toUtf8();
    std::strncpy(lf.lfFaceName, family.constData(), sizeof lf.lfFaceName - 1);
    *logFont = lf;
    return TRUE;
}
