/*
 * Loads numbered texts into one map and serves them by id. The first call of instance runs
 * loadFolder, which passes each table file to loadFile and on to loadText, where lines are parsed
 * and stored. Lookups go through find, and formatString and the Win32-style functions at the end
 * build on it. A mutex guards the map and the set of ids already reported missing. Pointers from
 * find lead into the map: later loads leave them valid, but clear does not.
 */
#include "platform/core/StringTable.h"

#include "platform/core/Log.h"
#include "platform/dl/Module.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vl {
namespace {

// 16 MiB; loadFile checks this before it reads anything into memory.
constexpr std::uintmax_t kMaxTableFileBytes = 16u << 20;

// Problems go to the caller's list if there is one, otherwise to the log, as in the load that
// instance starts.
void addError(std::vector<std::string>* errors, const std::string& text)
{
    if (errors)
        errors->push_back(text);
    else
        VL_LOG_ERROR("%s", text.c_str());
}

bool parseId(const std::string& s, UINT& id)
{
    // The largest id, 4294967295, has ten digits. The limit also keeps strtoull from overflowing,
    // so the range check below sees the true value, for example 4294967296, which it refuses.
    if (s.empty() || s.size() > 10)
        return false;
    // strtoull would accept leading spaces and a sign, so anything but digits is refused first.
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    const unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
    if (v > 0xFFFFFFFFull)
        return false;
    id = static_cast<UINT>(v);
    return true;
}

} // namespace

StringTable& StringTable::instance()
{
    // The table is never deleted, so code that runs during program exit can still look up texts.
    // Without the folder it stays empty.
    static StringTable* table = [] {
        auto* t = new StringTable;
        const std::string folder = programFolder() + "/resources/strings";
        if (std::filesystem::is_directory(folder))
            t->loadFolder(folder);
        return t;
    }();
    return *table;
}

bool unescapeTableText(const std::string& in, std::string& out)
{
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // Steps to the character behind the backslash; a backslash at the very end has none. On
        // failure out keeps what was decoded so far.
        if (++i == in.size())
            return false;
        switch (in[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        default: return false;
        }
    }
    return true;
}

bool StringTable::loadText(const std::string& text, const std::string& origin, std::vector<std::string>* errors)
{
    bool ok = true;
    std::istringstream lines(text);
    std::string line;
    int lineNo = 0;
    // Held for the whole text, so other threads see either none or all of its lines.
    std::lock_guard lock(m_mutex);
    while (std::getline(lines, line)) {
        ++lineNo;
        // getline leaves the carriage return of a Windows line ending in place.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = origin + ":" + std::to_string(lineNo);
        // Only the first tab separates; later ones belong to the text, and an empty text is valid.
        const size_t tab = line.find('\t');
        UINT id = 0;
        std::string value;
        if (tab == std::string::npos || !parseId(line.substr(0, tab), id)) {
            addError(errors, where + ": expected a number, a tab and a text");
            ok = false;
            continue;
        }
        if (!unescapeTableText(line.substr(tab + 1), value)) {
            addError(errors, where + ": bad escape in the text of id " + std::to_string(id));
            ok = false;
            continue;
        }
        // emplace does not overwrite, so the first text read for an id stays and the later one is
        // reported.
        if (!m_texts.emplace(id, std::move(value)).second) {
            addError(errors, where + ": duplicate id " + std::to_string(id));
            ok = false;
        }
    }
    return ok;
}

bool StringTable::loadFile(const std::string& path, std::vector<std::string>* errors)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxTableFileBytes) {
        addError(errors, path + ": cannot be read as a string table");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The test is on in, not on text: copying an empty file sets the fail bit of text, yet an
    // empty table is acceptable.
    if (!in) {
        addError(errors, path + ": cannot be read");
        return false;
    }
    return loadText(text.str(), path, errors);
}

bool StringTable::loadFolder(const std::string& folder, std::vector<std::string>* errors)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".tsv")
            files.push_back(entry.path());
    }
    if (ec) {
        addError(errors, folder + ": cannot list the string tables");
        return false;
    }
    // Directory order is unspecified; sorting makes it predictable which file wins when two define
    // the same id.
    std::sort(files.begin(), files.end());
    bool ok = true;
    for (const auto& f : files)
        ok = loadFile(f.string(), errors) && ok;
    return ok;
}

void StringTable::clear()
{
    std::lock_guard lock(m_mutex);
    m_texts.clear();
    // Ids found missing after this are logged afresh.
    m_reportedMissing.clear();
}

const std::string* StringTable::find(UINT id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_texts.find(id);
    if (it != m_texts.end())
        return &it->second;
    // insert reports true only for an id not yet in the set, which limits the warning to one per
    // id.
    if (m_reportedMissing.insert(id).second)
        VL_LOG_WARNING("no string with id %u in the string table", id);
    return nullptr;
}

bool StringTable::contains(UINT id) const
{
    std::lock_guard lock(m_mutex);
    return m_texts.contains(id);
}

size_t StringTable::size() const
{
    std::lock_guard lock(m_mutex);
    return m_texts.size();
}

CString formatString(UINT id, std::initializer_list<const char*> args)
{
    const std::string* pattern = StringTable::instance().find(id);
    // A missing id gives an empty pattern and so an empty result, whatever the arguments.
    return substitute(pattern ? pattern->c_str() : "", args);
}

} // namespace vl

int LoadString(HINSTANCE, UINT id, char* buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0)
        return 0;
    const std::string* text = vl::StringTable::instance().find(id);
    // One byte is kept for the terminator: with bufferMax 4, "Tempo" is stored as "Tem" and 3 is
    // returned. A missing id stores an empty string.
    const size_t n = text ? std::min(text->size(), static_cast<size_t>(bufferMax - 1)) : 0;
    if (n)
        std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// The new text is finished before out is assigned, so arg1 may point into out.
void AfxFormatString1(CString& out, UINT id, LPCTSTR arg1) { out = vl::formatString(id, {arg1}); }

void AfxFormatString2(CString& out, UINT id, LPCTSTR arg1, LPCTSTR arg2)
{
    out = vl::formatString(id, {arg1, arg2});
}
