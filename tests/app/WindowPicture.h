#pragma once
// Pictures of windows to look at: what a window shows once its pending paints are done.

#include "platform/wnd/Wnd.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

#include <string>

namespace vl::test {

inline void lookAt(CWnd& window, const std::string& path)
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    window.widget()->grab().save(QString::fromStdString(path));
}

} // namespace vl::test
