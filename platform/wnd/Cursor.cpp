/*
 * Gives out Win32-style cursor handles on top of Qt cursors. A handle is the address of a QCursor
 * held in one process-wide table, which also caches lookups by number and remembers the current
 * cursor. LoadCursor chooses between the standard shapes and the program's picture files; both
 * ways, like cursorFromImage, end in keep(), which makes the handle. SetCursor turns a handle back
 * into a QCursor for the widget that WndHost names.
 */
#include "platform/wnd/Cursor.h"

#include "platform/core/Log.h"
#include "platform/dl/Module.h"
#include "platform/wnd/WndHost.h"

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <deque>
#include <map>

namespace vl {
namespace {

struct Cursors
{
    // A deque, because push_back leaves the addresses of earlier elements valid; a vector could
    // move them and break handles already given out.
    std::deque<QCursor> all;
    std::map<int, HCURSOR> standard;
    std::map<UINT, HCURSOR> resources;
    HCURSOR current = nullptr;
};

Cursors& cursors()
{
    static Cursors c;
    return c;
}

HCURSOR keep(const QCursor& cursor)
{
    Cursors& c = cursors();
    c.all.push_back(cursor);
    return reinterpret_cast<HCURSOR>(&c.all.back());
}

Qt::CursorShape standardShape(int id, bool& known)
{
    known = true;
    switch (id) {
    case 32512:
        return Qt::ArrowCursor;
    case 32513:
        return Qt::IBeamCursor;
    case 32514:
        return Qt::WaitCursor;
    case 32515:
        return Qt::CrossCursor;
    case 32516:
        return Qt::UpArrowCursor;
    case 32642:
        return Qt::SizeFDiagCursor;
    case 32643:
        return Qt::SizeBDiagCursor;
    case 32644:
        return Qt::SizeHorCursor;
    case 32645:
        return Qt::SizeVerCursor;
    case 32646:
        return Qt::SizeAllCursor;
    case 32648:
        return Qt::ForbiddenCursor;
    case 32649:
        return Qt::PointingHandCursor;
    case 32650:
        return Qt::BusyCursor;
    case 32651:
        return Qt::WhatsThisCursor;
    default:
        known = false;
        return Qt::ArrowCursor;
    }
}

// The first row with a matching id decides: a hot spot that is not a number or lies outside 0 to
// 255 gives false without looking further, so x 12, y 300 fails. x and y may already be changed by
// then.
bool readHotSpot(UINT id, int& x, int& y)
{
    QFile file(QString::fromStdString(programFolder() + "/resources/cursors/hotspots.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QList<QByteArray> cells = file.readLine().trimmed().split('\t');
        bool ok = cells.size() == 3;
        // toUInt gives 0 for text that is no number, so ok is tested after it; otherwise such a
        // row would match id 0.
        if (ok && cells[0].toUInt(&ok) == id && ok) {
            bool okX = false, okY = false;
            x = cells[1].toInt(&okX);
            y = cells[2].toInt(&okY);
            return okX && okY && x >= 0 && y >= 0 && x < 256 && y < 256;
        }
    }
    return false;
}

} // namespace

HCURSOR loadCursorResource(UINT id)
{
    Cursors& c = cursors();
    auto it = c.resources.find(id);
    if (it != c.resources.end())
        return it->second;
    const QString path =
        QString::fromStdString(programFolder() + "/resources/cursors/" + std::to_string(id) + ".png");
    QImage image(path);
    HCURSOR handle = nullptr;
    if (image.isNull())
        VL_LOG_WARNING("no cursor %u", id);
    else {
        int x = 0, y = 0;
        if (!readHotSpot(id, x, y))
            x = y = 0;
        // Keeps the hot spot inside the picture: x 40 in a picture 32 wide becomes 31.
        handle = cursorFromImage(image, std::min(x, image.width() - 1), std::min(y, image.height() - 1));
    }
    // A missing picture is stored as null too, so the file is tried and the warning logged once
    // per id.
    c.resources[id] = handle;
    return handle;
}

HCURSOR cursorFromImage(const QImage& image, int hotX, int hotY)
{
    return keep(QCursor(QPixmap::fromImage(image), hotX, hotY));
}

const QCursor* qtCursor(HCURSOR cursor)
{
    return reinterpret_cast<const QCursor*>(cursor);
}

} // namespace vl

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName)
{
    if (!IS_INTRESOURCE(lpCursorName))
        return nullptr;
    const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(lpCursorName));
    if (hInstance)
        return vl::loadCursorResource(static_cast<UINT>(id));
    vl::Cursors& c = vl::cursors();
    auto it = c.standard.find(id);
    if (it != c.standard.end())
        return it->second;
    bool known = false;
    const Qt::CursorShape shape = vl::standardShape(id, known);
    HCURSOR handle = known ? vl::keep(QCursor(shape)) : nullptr;
    c.standard[id] = handle;
    return handle;
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    vl::Cursors& c = vl::cursors();
    HCURSOR previous = c.current;
    // Remembered even when there is no widget to show it on, so GetCursor follows the last
    // request.
    c.current = hCursor;
    if (QWidget* w = vl::WndHost::cursorWidget()) {
        if (hCursor)
            w->setCursor(*vl::qtCursor(hCursor));
        else
            w->setCursor(Qt::BlankCursor);
    }
    return previous;
}

HCURSOR GetCursor()
{
    return vl::cursors().current;
}
