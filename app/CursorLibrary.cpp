/*
 * Turns numbered PNG files and a table of hot spots into cursor handles. Load() replaces the table
 * and forgets earlier handles; Cursor() then reads a picture on first request, checks it against
 * the limits and its hot spot, and keeps the result for later calls.
 */
#include "app/CursorLibrary.h"

#include "platform/core/Log.h"
#include "platform/dl/Module.h"
#include "platform/wnd/Cursor.h"

#include <QFile>
#include <QImage>

namespace {
// A table of a few hundred short lines; a picture of 64 x 64 pixels.
constexpr qint64 kMaxTableBytes = 256 * 1024;
constexpr qint64 kMaxPictureBytes = 64 * 1024;
} // namespace

std::string CCursorLibrary::DefaultFolder()
{
    return vl::programFolder() + "/" + kPackName;
}

bool CCursorLibrary::Load(const std::string& folder)
{
    m_folder.clear();
    m_hotSpots.clear();
    m_loaded.clear();
    QFile table(QString::fromStdString(folder + "/hotspots.tsv"));
    if (!table.open(QIODevice::ReadOnly) || table.size() > kMaxTableBytes)
        return false;
    while (!table.atEnd()) {
        const QList<QByteArray> cells = table.readLine(1024).trimmed().split('\t');
        bool okId = false, okX = false, okY = false;
        // A malformed or out-of-range line is skipped and the rest still load; a repeated id takes
        // the last valid line's values.
        if (cells.size() != 3)
            continue;
        const UINT id = cells[0].toUInt(&okId);
        const int x = cells[1].toInt(&okX), y = cells[2].toInt(&okY);
        if (okId && okX && okY && id > 0 && id <= 0xFFFF && x >= 0 && y >= 0 && x < kMaxSide && y < kMaxSide)
            m_hotSpots[id] = {x, y};
    }
    // Set last, since IsLoaded() looks only at the folder.
    m_folder = folder;
    return true;
}

bool CCursorLibrary::HotSpot(UINT id, int& x, int& y) const
{
    const auto it = m_hotSpots.find(id & 0xFFFF);
    if (it == m_hotSpots.end())
        return false;
    x = it->second.first;
    y = it->second.second;
    return true;
}

HCURSOR CCursorLibrary::Cursor(UINT id) const
{
    id &= 0xFFFF;
    if (!IsLoaded())
        return nullptr;
    if (const auto it = m_loaded.find(id); it != m_loaded.end())
        return it->second;
    HCURSOR handle = nullptr;
    int x = 0, y = 0;
    QFile file(QString::fromStdString(m_folder + "/" + std::to_string(id) + ".png"));
    if (HotSpot(id, x, y) && file.open(QIODevice::ReadOnly) && file.size() <= kMaxPictureBytes) {
        const QImage image = QImage::fromData(file.readAll(), "PNG");
        // The table admits hot spots up to 63, but a 32 x 32 picture with one at 40 is refused
        // here.
        if (!image.isNull() && image.width() <= kMaxSide && image.height() <= kMaxSide && x < image.width() &&
            y < image.height())
            handle = vl::cursorFromImage(image, x, y);
    }
    if (!handle)
        VL_LOG_WARNING("cursor pack: no usable cursor %u", id);
    // A failure is stored as null too, so the file is not tried again before the next Load() and
    // the warning is not repeated.
    m_loaded[id] = handle;
    return handle;
}
