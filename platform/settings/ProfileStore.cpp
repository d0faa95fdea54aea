/*
 * Keeps typed settings (integers, strings, byte blocks) in memory and mirrors them to a text file
 * of [section] headers and name=type:value lines. The file is read on the first access, and each
 * change that is stored rewrites it whole through serialize and saveLocked. The public methods
 * take m_mutex and then call the Locked helpers, which take no lock themselves and expect it to be
 * held. Lines that cannot be parsed are skipped and mark the store as damaged, which makes the
 * next save copy the old file aside first. Section and entry names are compared exactly, including
 * case.
 */
#include "platform/settings/ProfileStore.h"

#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace vl {
namespace {

// 4 MiB; loadLocked treats a larger file as damaged and reads nothing from it.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

// Turns line ends into two-character sequences so that every value stays on one line of the file.
// '=' is left alone, since in a value it comes after the one that ended the name.
std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses escape and escapeName. An unknown sequence or a lone backslash at the end fails, and
// out then holds only the part decoded so far, which callers must discard.
bool unescape(const std::string& s, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size())
            return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '=': out += '='; break;
        default: return false;
        }
    }
    return true;
}

// Names may hold any character but a line end; '=' is escaped so that it cannot end the name.
std::string escapeName(const std::string& s)
{
    std::string out;
    // escape has to run first: were '=' replaced before it, the backslash added here would itself
    // be doubled and the '=' would end the name again.
    for (char c : escape(s)) {
        if (c == '=')
            out += "\\=";
        else
            out += c;
    }
    return out;
}

// Finds the '=' that ends the name by stepping over each backslash together with the character
// after it. In a\=b=int:5 the '=' at 2 is skipped and 4 is returned, giving the name a=b.
size_t unescapedEquals(const std::string& line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return std::string::npos;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

ProfileStore::ProfileStore(std::string path) : m_path(std::move(path)) {}

// Picks the first variable that is set and not empty. The dedicated directory is used directly,
// without a company folder; the others give for example /home/u/.config/Company/Program.conf. With
// none set, the path is relative to the working directory.
std::string ProfileStore::defaultPath(const std::string& company, const std::string& program)
{
    if (const char* dir = std::getenv("VELMORA_CONFIG_DIR"); dir && *dir)
        return std::string(dir) + "/" + program + ".conf";
    const std::string base = []() -> std::string {
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
            return xdg;
        if (const char* home = std::getenv("HOME"); home && *home)
            return std::string(home) + "/.config";
        return ".";
    }();
    return base + "/" + company + "/" + program + ".conf";
}

// Adds the text's entries to m_sections and returns false if any line was bad, while still keeping
// every good one. A name that occurs twice in a section takes the later value.
bool ProfileStore::parse(const std::string& text)
{
    bool ok = true;
    Section* current = nullptr;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Only a raw '\r' from a CRLF line end is removed; one that belongs to a value is stored
        // as a backslash and 'r'.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            std::string name;
            // The name is everything between the first and last character, so a ']' inside it
            // needs no escape: [a]b] reads as a]b.
            if (line.back() != ']' || !unescape(line.substr(1, line.size() - 2), name)) {
                ok = false;
                // With no current section, the entries below a broken header are skipped up to the
                // next good one instead of landing in the section before it.
                current = nullptr;
                continue;
            }
            auto it = std::find_if(m_sections.begin(), m_sections.end(), [&](auto& s) { return s.first == name; });
            if (it == m_sections.end()) {
                m_sections.emplace_back(name, Section());
                current = &m_sections.back().second;
            } else {
                current = &it->second;
            }
            continue;
        }
        const size_t eq = unescapedEquals(line);
        std::string name;
        if (!current || eq == std::string::npos || !unescape(line.substr(0, eq), name)) {
            ok = false;
            continue;
        }
        const std::string typed = line.substr(eq + 1);
        Value v;
        bool valueOk = true;
        if (typed.rfind("int:", 0) == 0) {
            v.kind = Kind::Int;
            char* end = nullptr;
            errno = 0;
            v.number = std::strtoll(typed.c_str() + 4, &end, 10);
            // Refuses an empty number, trailing characters and, through errno, a value outside the
            // 64-bit range; errno is cleared above because strtoll does not reset it.
            valueOk = typed.size() > 4 && end && *end == '\0' && errno == 0;
        } else if (typed.rfind("str:", 0) == 0) {
            v.kind = Kind::String;
            valueOk = unescape(typed.substr(4), v.text);
        } else if (typed.rfind("bin:", 0) == 0) {
            v.kind = Kind::Binary;
            const std::string hex = typed.substr(4);
            // Two digits make one byte, so 0fA0 gives 15 and 160, and an odd count is refused. An
            // empty block is valid.
            valueOk = hex.size() % 2 == 0;
            for (size_t i = 0; valueOk && i < hex.size(); i += 2) {
                const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
                // A bad digit ends the loop after a meaningless byte is pushed, which does no harm
                // because the whole value is dropped below.
                valueOk = hi >= 0 && lo >= 0;
                v.bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
            }
        } else {
            valueOk = false;
        }
        if (!valueOk) {
            ok = false;
            continue;
        }
        (*current)[name] = std::move(v);
    }
    return ok;
}

void ProfileStore::loadLocked()
{
    if (m_loaded)
        return;
    // Set before reading, so the file is tried once per store, whatever the outcome. Later edits
    // by another program are not noticed, and the next save replaces them.
    m_loaded = true;
    std::error_code ec;
    // A missing file is the normal first run, not damage.
    if (!std::filesystem::exists(m_path, ec))
        return;
    const std::uintmax_t size = std::filesystem::file_size(m_path, ec);
    std::string text;
    bool readable = !ec && size <= kMaxFileBytes;
    if (readable) {
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
        readable = static_cast<bool>(in) || size == 0;
    }
    // A file with a NUL byte is not ours (or was overwritten with garbage): take nothing from it.
    if (!readable || text.find('\0') != std::string::npos) {
        m_damaged = true;
    } else if (!parse(text)) {
        m_damaged = true;
    }
    if (m_damaged)
        VL_LOG_WARNING("settings file %s is damaged; using defaults where it cannot be read", m_path.c_str());
}

// Writes the form parse reads, so a change to one needs the matching change to the other. The
// blank line after each section is skipped on reading.
std::string ProfileStore::serialize() const
{
    std::string out;
    for (const auto& [name, section] : m_sections) {
        out += '[';
        out += escape(name);
        out += "]\n";
        for (const auto& [entry, v] : section) {
            out += escapeName(entry);
            out += '=';
            switch (v.kind) {
            case Kind::Int:
                out += "int:";
                out += std::to_string(v.number);
                break;
            case Kind::String:
                out += "str:";
                out += escape(v.text);
                break;
            case Kind::Binary: {
                static const char kHex[] = "0123456789abcdef";
                out += "bin:";
                for (BYTE b : v.bytes) {
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
                break;
            }
            }
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

// Order matters here: the folder must exist before the write, and the damaged file must be copied
// before it is replaced.
bool ProfileStore::saveLocked()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(m_path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    // Keep the damaged file for the user before it is replaced.
    if (m_damaged && fs::exists(target, ec)) {
        fs::copy_file(target, m_path + ".damaged", fs::copy_options::overwrite_existing, ec);
        // Cleared so that a later save does not overwrite the kept copy with the file written
        // here.
        m_damaged = false;
    }
    const std::string text = serialize();
    if (!ReplacingFile::write(m_path, text.data(), text.size())) {
        VL_LOG_ERROR("cannot write settings file %s: %s", m_path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// The result points into the store and is valid only while the caller holds m_mutex. Null means a
// missing section or entry, or a null name.
const ProfileStore::Value* ProfileStore::findLocked(LPCTSTR section, LPCTSTR entry)
{
    if (!section || !entry)
        return nullptr;
    loadLocked();
    for (const auto& [name, values] : m_sections) {
        if (name == section) {
            const auto it = values.find(std::string_view(entry));
            return it == values.end() ? nullptr : &it->second;
        }
    }
    return nullptr;
}

// Creates the section if needed, replaces the entry whatever kind it had, and saves at once. On a
// failed save the value stays in memory, so reads see it and the next successful save writes it.
BOOL ProfileStore::storeLocked(LPCTSTR section, LPCTSTR entry, Value value)
{
    if (!section)
        return FALSE;
    loadLocked();
    auto it = std::find_if(m_sections.begin(), m_sections.end(), [&](auto& s) { return s.first == section; });
    if (it == m_sections.end()) {
        m_sections.emplace_back(section, Section());
        // it was end() and must be pointed at the section just added.
        it = std::prev(m_sections.end());
    }
    it->second[entry] = std::move(value);
    return saveLocked();
}

UINT ProfileStore::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue)
{
    std::lock_guard lock(m_mutex);
    const Value* v = findLocked(section, entry);
    if (!v)
        return static_cast<UINT>(defaultValue);
    if (v->kind == Kind::Int)
        return static_cast<UINT>(v->number);
    // A number stored as text is read as Windows does for profile strings.
    if (v->kind == Kind::String)
        return static_cast<UINT>(std::atoi(v->text.c_str()));
    return static_cast<UINT>(defaultValue);
}

// Integers are returned as decimal text; a binary entry counts as absent and gives the default.
CString ProfileStore::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    std::lock_guard lock(m_mutex);
    const Value* v = findLocked(section, entry);
    if (!v || v->kind == Kind::Binary)
        return CString(defaultValue);
    if (v->kind == Kind::Int)
        return CString(std::to_string(v->number));
    return CString(v->text);
}

// On success the caller owns *data and must release it with delete[]. Once both pointers are
// accepted, the outputs are reset, so a failed lookup leaves null and 0.
BOOL ProfileStore::GetProfileBinary(LPCTSTR section, LPCTSTR entry, LPBYTE* data, UINT* bytes)
{
    if (!data || !bytes)
        return FALSE;
    *data = nullptr;
    *bytes = 0;
    std::lock_guard lock(m_mutex);
    const Value* v = findLocked(section, entry);
    if (!v || v->kind != Kind::Binary)
        return FALSE;
    *bytes = static_cast<UINT>(v->bytes.size());
    *data = new BYTE[std::max<size_t>(v->bytes.size(), 1)];
    // An empty block still returns a one-byte buffer with a size of 0, so *data is not null after
    // success.
    if (!v->bytes.empty())
        std::memcpy(*data, v->bytes.data(), v->bytes.size());
    return TRUE;
}

BOOL ProfileStore::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value)
{
    if (!entry)
        return FALSE;
    Value v;
    v.kind = Kind::Int;
    v.number = value;
    std::lock_guard lock(m_mutex);
    return storeLocked(section, entry, std::move(v));
}

// A null entry deletes the whole section and a null value deletes that entry, while an empty
// string is stored as a value. Deleting from a section that does not exist succeeds without a
// save.
BOOL ProfileStore::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    if (!section)
        return FALSE;
    std::lock_guard lock(m_mutex);
    // Needed before the deletion below: on an unloaded store the section would seem absent and
    // remain in the file.
    loadLocked();
    if (!entry || !value) {
        auto it = std::find_if(m_sections.begin(), m_sections.end(), [&](auto& s) { return s.first == section; });
        if (it == m_sections.end())
            return TRUE;
        if (!entry)
            m_sections.erase(it);
        else
            it->second.erase(std::string(entry));
        return saveLocked();
    }
    Value v;
    v.kind = Kind::String;
    v.text = value;
    return storeLocked(section, entry, std::move(v));
}

BOOL ProfileStore::WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT bytes)
{
    // Null data is accepted with a size of 0 and stores an empty block.
    if (!entry || (!data && bytes))
        return FALSE;
    Value v;
    v.kind = Kind::Binary;
    if (bytes)
        v.bytes.assign(data, data + bytes);
    std::lock_guard lock(m_mutex);
    return storeLocked(section, entry, std::move(v));
}

namespace {
// This mutex guards only the store pointer; the settings inside are guarded by the store's own
// mutex.
struct ApplicationProfile {
    std::mutex mutex;
    std::unique_ptr<ProfileStore> store;
};
ApplicationProfile& applicationProfile()
{
    // Never deleted, so it can still be used by destructors of static objects at exit.
    static ApplicationProfile* p = new ApplicationProfile;
    return *p;
}
} // namespace

// Call this before anyone keeps a reference from application(), because the previous store is
// destroyed here. The new one does not read its file until first used.
void ProfileStore::setApplicationKey(const std::string& company, const std::string& program)
{
    ApplicationProfile& p = applicationProfile();
    std::lock_guard lock(p.mutex);
    p.store = std::make_unique<ProfileStore>(defaultPath(company, program));
}

ProfileStore& ProfileStore::application()
{
    ApplicationProfile& p = applicationProfile();
    std::lock_guard lock(p.mutex);
    // Without an earlier setApplicationKey the store is created on first use under the built-in
    // names.
    if (!p.store)
        p.store = std::make_unique<ProfileStore>(defaultPath("Corvane", "Velmora"));
    return *p.store;
}

// Loads the file if that has not happened yet. Ask before writing anything, since a save that sets
// the damaged file aside also clears the flag.
bool ProfileStore::wasDamaged()
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_damaged;
}

} // namespace vl
