#pragma once
// The program's string table: numbered texts read from resources/strings/*.tsv, one "id<TAB>text" per
// line with C escapes (\n, \t, \\). Lines starting with '#' and blank lines are ignored.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vl {

class StringTable
{
public:
    // The program's table. On first use it loads <program folder>/resources/strings.
    static StringTable& instance();

    // Adds every *.tsv file of `folder`, in name order. Returns false and lists the problems (a line that
    // does not parse, a duplicate id) in `errors`; valid lines are kept.
    bool loadFolder(const std::string& folder, std::vector<std::string>* errors = nullptr);
    bool loadFile(const std::string& path, std::vector<std::string>* errors = nullptr);
    // Parses one file's text; `origin` names it in error messages.
    bool loadText(const std::string& text, const std::string& origin, std::vector<std::string>* errors);
    void clear();

    // The text of an id, or null (logged once per id) when the table has none.
    const std::string* find(UINT id) const;
    // Whether the table has a text for `id`, for callers to whom a missing one is no fault.
    bool contains(UINT id) const;
    size_t size() const;

private:
    StringTable() = default;
    mutable std::mutex m_mutex;
    std::map<UINT, std::string> m_texts;
    mutable std::set<UINT> m_reportedMissing;
};

// Decodes the C escapes of a table text; false on a dangling or unknown escape.
bool unescapeTableText(const std::string& in, std::string& out);

// The text of `id` with %1 … %9 replaced by the arguments.
CString formatString(UINT id, std::initializer_list<const char*> args);

} // namespace vl

// Win32 form: copies at most bufferMax - 1 bytes and terminates; returns the number of bytes copied.
int LoadString(HINSTANCE instance, UINT id, char* buffer, int bufferMax);
void AfxFormatString1(CString& out, UINT id, LPCTSTR arg1);
void AfxFormatString2(CString& out, UINT id, LPCTSTR arg1, LPCTSTR arg2);
