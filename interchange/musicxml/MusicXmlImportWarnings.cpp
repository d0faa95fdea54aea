/*
 * Gathers import warnings that are unique by text and prints them as one report; Add searches the
 * lines already kept, so a repeated text is dropped even when it comes with another measure.
 */
#include "interchange/musicxml/MusicXmlImportWarnings.h"

#include <algorithm>

void CMusicXmlImportWarnings::Add(const CString& what, const CString& measure)
{
    if (!Has(what))
        m_lines.push_back({what, measure});
}

bool CMusicXmlImportWarnings::Has(const CString& what) const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line& line) { return line.what == what; });
}

CString CMusicXmlImportWarnings::Format(const CString& fileName) const
{
    std::string text = fileName.str() + " was read with these changes:";
    for (const Line& line : m_lines)
        text += "\n- " + line.what.str() + " (first in measure " +
                (line.measure.IsEmpty() ? std::string("?") : line.measure.str()) + ")";
    return CString(text);
}
