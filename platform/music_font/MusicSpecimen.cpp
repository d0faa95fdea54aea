/*
 * Draws one cell per byte code into an image through a CDC: the frame and staff first, then a
 * label with the hex code and glyph name, then the code itself in the music face. Pen, font,
 * alignment and colour are state of that one CDC, so each cell selects them again before it draws.
 */
#include "platform/music_font/MusicSpecimen.h"

#include "platform/gdi/DC.h"
#include "platform/music_font/MusicFont.h"

#include <QImage>
#include <cstdio>
#include <cstring>

namespace vl {

QImage renderMusicSpecimen(int staffSpace)
{
    const int s = std::clamp(staffSpace, 4, 64);
    const int cellW = 6 * s, cellH = 9 * s, columns = 16, rows = 14; // codes 0x20 to 0xFF
    // Neighbouring cells share a border, so one extra pixel is needed for the last right and
    // bottom frame lines.
    QImage sheet(columns * cellW + 1, rows * cellH + 1, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    CDC dc;
    dc.attachImage(&sheet);
    dc.setAntialias(true);

    LOGFONT lf{};
    // A positive height is a cell height. The face's cell is 1.6 em and an em is four staff
    // spaces, so s = 10 gives 64 and an em of 40 pixels.
    lf.lfHeight = s * 480 / 75; // the score's music font slot: a cell of 6.4 staff spaces
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, MusicFont::kFaceName, LF_FACESIZE - 1);
    CFont music;
    music.CreateFontIndirect(&lf);
    LOGFONT lfLabel{};
    lfLabel.lfHeight = -std::max(9, s * 3 / 4);
    std::strncpy(lfLabel.lfFaceName, "Arial", LF_FACESIZE - 1);
    CFont label;
    label.CreateFontIndirect(&lfLabel);

    CPen grid(PS_SOLID, 0, RGB(190, 190, 190));
    CPen staff(PS_SOLID, 0, RGB(150, 180, 230));
    dc.SetBkMode(TRANSPARENT);
    const MusicFont& font = MusicFont::instance();
    for (int code = 0x20; code <= 0xFF; ++code) {
        const int col = (code - 0x20) % columns, row = (code - 0x20) / columns;
        const int x = col * cellW, y = row * cellH;
        CPen* old = dc.SelectObject(&grid);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(x, y, x + cellW + 1, y + cellH + 1);
        // Five staff lines with the baseline on the middle one.
        const int base = y + 5 * s;
        dc.SelectObject(&staff);
        for (int line = -2; line <= 2; ++line) {
            dc.MoveTo(x + 2, base + line * s);
            dc.LineTo(x + cellW - 1, base + line * s);
        }
        dc.SelectObject(old);

        char text[64];
        const char* name = font.glyphName(static_cast<BYTE>(code));
        std::snprintf(text, sizeof text, "%02X %.20s", code, name ? name : "");
        dc.SelectObject(&label);
        dc.SetTextAlign(TA_TOP | TA_LEFT);
        dc.SetTextColor(name ? RGB(0, 0, 0) : RGB(170, 170, 170));
        dc.TextOut(x + 3, y + 2, text);

        const char glyph = static_cast<char>(code);
        dc.SelectObject(&music);
        dc.SetTextAlign(TA_BASELINE | TA_LEFT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(x + s, base, &glyph, 1);
    }
    // The DC draws into this local image, so it is detached before the image is handed out.
    dc.detachImage();
    return sheet;
}

} // namespace vl
