#pragma once
// Text between the program's UTF-8 strings and Qt.

#include "platform/core/String.h"

#include <QString>

namespace vl {
inline QString toQt(LPCTSTR text)
{
    return QString::fromUtf8(text ? text : "");
}
inline CString fromQt(const QString& text)
{
    return CString(text.toUtf8().toStdString());
}
} // namespace vl
