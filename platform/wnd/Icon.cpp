/*
 * Loads numbered icon pictures and hands out their heap addresses as handles. One table behind a
 * mutex owns the pictures: LoadIcon puts one in, iconImage copies one out and DestroyIcon takes it
 * away. A handle is looked up in the table before its picture is used, so an unknown or dead one
 * is not dereferenced.
 */
#include "platform/wnd/Icon.h"

#include "platform/res/Resources.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vl {
namespace {

struct Icons
{
    std::mutex mutex;
    // A handle is the address of its picture.
    std::map<HICON, std::unique_ptr<QImage>> live;
};

Icons& icons()
{
    static Icons* table = new Icons; // handles may be given back during the run's exit
    return *table;
}

} // namespace

QImage iconImage(HICON icon)
{
    Icons& table = icons();
    std::lock_guard lock(table.mutex);
    auto it = table.live.find(icon);
    // The copy is made under the lock, so it outlives a DestroyIcon on another thread.
    return it == table.live.end() ? QImage() : *it->second;
}

void setWindowIcon(QWidget* widget, HICON icon)
{
    const QImage picture = iconImage(icon);
    if (!widget || !widget->isWindow() || picture.isNull())
        return;
    widget->setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

} // namespace vl

HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName)
{
    if (!hInstance || !IS_INTRESOURCE(lpIconName))
        return nullptr;
    const auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpIconName));
    auto picture = std::make_unique<QImage>(
        QString::fromStdString(vl::Resources::instance().folder() + "/icons/" + std::to_string(id) + ".png"));
    if (picture->isNull())
        return nullptr;
    // Taken before the move empties picture; the QImage itself stays at this address.
    auto handle = reinterpret_cast<HICON>(picture.get());
    vl::Icons& table = vl::icons();
    std::lock_guard lock(table.mutex);
    table.live[handle] = std::move(picture);
    return handle;
}

BOOL DestroyIcon(HICON hIcon)
{
    // Declared before the guard, so it is destroyed after the guard releases the mutex.
    std::unique_ptr<QImage> doomed; // freed outside the lock
    vl::Icons& table = vl::icons();
    std::lock_guard lock(table.mutex);
    auto it = table.live.find(hIcon);
    if (it == table.live.end())
        return FALSE;
    doomed = std::move(it->second);
    table.live.erase(it);
    return TRUE;
}
