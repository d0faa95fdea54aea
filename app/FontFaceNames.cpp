/*
 * Copies the family names Qt's font database lists into a standard vector.
 */
#include "app/FontFaceNames.h"

#include <QFontDatabase>
#include <QStringList>

void EnumFontFaceNames(std::vector<CString>& names)
{
    names.clear();
    for (const QString& family : QFontDatabase::families())
        names.emplace_back(family.toStdString());
}
