#pragma once
// CMusicXmlImportWarnings: what an import had to change or leave out, one line per kind of change with the
// measure where it first happened. The import never changes music without a line here.

#include "platform/core/String.h"

#include <string>
#include <vector>

class CMusicXmlImportWarnings
{
public:
    // The first measure a kind of change happened in is the one its line names; later ones add nothing.
    void Add(const CString& what, const CString& measure);
    bool IsEmpty() const { return m_lines.empty(); }
    int GetCount() const { return static_cast<int>(m_lines.size()); }
    // Whether a line of that text was added.
    bool Has(const CString& what) const;
    // One line per kind, in the order they first happened, under a heading naming the file.
    CString Format(const CString& fileName) const;

private:
    struct Line
    {
        CString what;
        CString measure;
    };
    std::vector<Line> m_lines;
};
