/*
 * Turns a command id into the four bitmaps a button draws. LoadToolPictures first looks the
 * command up in the name table and derives all four states from two theme icons; if the name or
 * either icon is missing, it reads each state from the program's own picture file instead. Both
 * ways end in BitmapFromImage, whose answer becomes the slot's loaded flag. The state numbers 0 to
 * 3 are the slots normal, mouse over, disabled and pressed.
 */
#include "app/toolbars/ToolPictures.h"

#include "platform/core/Color.h"
#include "platform/res/Resources.h"
#include "platform/wnd/SystemMetrics.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vl::toolbox {

namespace {

constexpr QRgb kSeeThrough = 0xFFFF00FFu;
// The face a pressed button shows, as the drawn pictures have it.
constexpr QRgb kPressedFace = 0xFFDEE2ECu;

struct NamedCommand
{
    UINT command;
    const char* name;
};

// Commands may share a name, as 57601 and 32914 do. A command left out, such as 34110, falls back
// to its drawn pictures.
constexpr NamedCommand kStandardIcons[] = {
    {57600, "document-new"},
    {57601, "document-open"},
    {32914, "document-open"},
    {57603, "document-save"},
    {57635, "edit-cut"},
    {57634, "edit-copy"},
    {57637, "edit-paste"},
    {57643, "edit-undo"},
    {57644, "edit-redo"},
    {57607, "document-print"},
    {34109, "document-print-preview"},
    {32818, "document-page-setup"},
    {33199, "view-restore"},
    {375, "zoom-in"},
    {32807, "go-previous"},
    {32808, "go-next"},
    {32928, "view-refresh"},
    {1171, "media-skip-backward"},
    {1172, "media-playback-stop"},
    {1173, "media-playback-start"},
    {1174, "media-record"},
    {32872, "audio-volume-high"},
    {142, "object-rotate-left"},
    {143, "object-rotate-right"},
    {365, "edit-delete"},
};

// Uses straight, not premultiplied, alpha and returns an opaque colour; the 127 rounds the
// division to nearest. With alpha 128, a channel of 0 over 240 gives (0 + 240 * 127 + 127) / 255 =
// 120.
QRgb blend(QRgb over, QRgb under)
{
    const int a = qAlpha(over);
    const auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

void edge(QImage& image, bool raised)
{
    QPainter p(&image);
    const QRect r = image.rect().adjusted(0, 0, -1, -1);
    p.setPen(raised ? Qt::white : QColor(96, 96, 96));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(raised ? QColor(96, 96, 96) : Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// One state of a theme picture on a w x h button: see-through around it, its soft edges mixed into the
// face the button is painted on; a frame when the mouse is over it or it is pressed.
QImage themeState(const QImage& icon, int w, int h, int state, QRgb face)
{
    QImage out(w, h, QImage::Format_RGB32);
    const QRgb background = state == 3 ? kPressedFace : kSeeThrough;
    // Soft edges must not be mixed with the see-through colour: the result would no longer equal
    // it and would show as a pinkish fringe.
    const QRgb under = state == 3 ? kPressedFace : face;
    out.fill(background);
    // A pressed icon moves one pixel right and down: 32 pixels on a 40 x 40 button start at 4, or
    // at 5 when pressed.
    const int shift = state == 3 ? 1 : 0;
    const int left = (w - icon.width()) / 2 + shift, top = (h - icon.height()) / 2 + shift;
    for (int y = 0; y < icon.height(); ++y) {
        const int oy = top + y;
        if (oy < 0 || oy >= h)
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(oy));
        for (int x = 0; x < icon.width(); ++x) {
            const int ox = left + x;
            if (ox >= 0 && ox < w && qAlpha(in[x]) > 0)
                row[ox] = blend(in[x], under);
        }
    }
    if (state == 1 || state == 3)
        edge(out, state == 1);
    return out;
}

bool loadThemePictures(ToolPictures& pictures, UINT command, int w, int h)
{
    const char* name = StandardIconName(command);
    // Leaves four pixels free on each side but never asks for less than 8: a 40 x 40 button gets
    // 32, a 67 x 21 one 13 and a 10 x 40 one 8.
    const int size = std::max(std::min(w, h) - 8, 8);
    const QImage normal = name ? vl::themeIcon(name, size, false) : QImage();
    const QImage disabled = name ? vl::themeIcon(name, size, true) : QImage();
    // Both icons must be there before any slot is written, so the caller can still fill all four
    // from the drawn pictures.
    if (normal.isNull() || disabled.isNull())
        return false;
    // The face colour is mixed into the pictures here, so a later change of the system colours
    // reaches them only through another load.
    const COLORREF faceRef = GetSysColor(COLOR_BTNFACE);
    const QRgb face = qRgb(GetRValue(faceRef), GetGValue(faceRef), GetBValue(faceRef));
    for (int state = 0; state < 4; ++state)
        pictures.loaded[static_cast<size_t>(state)] =
            BitmapFromImage(pictures.images[static_cast<size_t>(state)],
                            themeState(state == 2 ? disabled : normal, w, h, state, face));
    return true;
}

} // namespace

QImage DrawnPicture(UINT id)
{
    auto& resources = vl::Resources::instance();
    // The store answers a missing picture with a visible stand-in; a tool shows its face colour instead.
    const std::string path = resources.folder() + "/bitmaps/" + std::to_string(id) + ".png";
    if (!QFile::exists(QString::fromStdString(path)))
        return QImage();
    return resources.bitmap(id).convertToFormat(QImage::Format_RGB32);
}

const char* StandardIconName(UINT command)
{
    for (const NamedCommand& entry : kStandardIcons)
        if (entry.command == command)
            return entry.name;
    return nullptr;
}

bool BitmapFromImage(CBitmap& bitmap, const QImage& picture)
{
    // The old bitmap goes first, so a null picture leaves the object empty instead of showing its
    // former picture.
    bitmap.DeleteObject();
    if (picture.isNull())
        return false;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<unsigned char> rows(static_cast<size_t>(image.width()) * 4 *
                                    static_cast<size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rows.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width()) * 4,
                    image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    return bitmap.CreateBitmap(image.width(), image.height(), 1, 32, rows.data()) != FALSE;
}

void LoadToolPictures(ToolPictures& pictures, UINT command, const std::array<UINT, 4>& ids, int w, int h)
{
    if (loadThemePictures(pictures, command, w, h))
        return;
    for (size_t i = 0; i < 4; ++i)
        pictures.loaded[i] = BitmapFromImage(pictures.images[i], DrawnPicture(ids[i]));
}

} // namespace vl::toolbox
