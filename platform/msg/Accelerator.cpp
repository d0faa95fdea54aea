/*
 * Turns text tables of keyboard shortcuts into lists of entries and matches key-down messages
 * against them. A loader looks in the shared registry under its lock, reads and parses the file
 * the first time, and hands out the table's address as the handle; acceleratorTable casts it back.
 * The parser reports bad lines and keeps the good ones, so one typo doesn't disable a whole table.
 * TranslateAccelerator compares the message's key and the modifiers recorded in KeyState with each
 * entry and sends the command of the first match.
 */
#include "platform/msg/Accelerator.h"

#include "platform/core/Log.h"
#include "platform/dl/Module.h"
#include "platform/msg/KeyState.h"
#include "platform/msg/MessageQueue.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <strings.h>

namespace vl {
namespace {

struct KeyName
{
    const char* name;
    WORD vk;
};

// Names are compared without regard to case, and two names may share one key, as Enter and Return
// do.
constexpr KeyName kKeyNames[] = {
    {"Delete", VK_DELETE}, {"Insert", VK_INSERT},     {"Home", VK_HOME},         {"End", VK_END},
    {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},     {"Left", VK_LEFT},         {"Right", VK_RIGHT},
    {"Up", VK_UP},         {"Down", VK_DOWN},         {"Escape", VK_ESCAPE},     {"Enter", VK_RETURN},
    {"Return", VK_RETURN}, {"Tab", VK_TAB},           {"Space", VK_SPACE},       {"Backspace", VK_BACK},
    {"Add", VK_ADD},       {"Subtract", VK_SUBTRACT}, {"Multiply", VK_MULTIPLY}, {"Divide", VK_DIVIDE},
    {"Plus", VK_OEM_PLUS}, {"Minus", VK_OEM_MINUS},   {"Comma", VK_OEM_COMMA},   {"Period", VK_OEM_PERIOD},
    {"Pause", VK_PAUSE},
};

// Base 0 lets strtol pick the notation: "0x2E" is 46, "46" is 46, and a leading zero means octal,
// so "010" is 8. The whole text must be used up, so "12a" fails. Values too large are clamped by
// strtol and then fall to the callers' range checks.
bool parseNumber(const std::string& s, long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}

bool parseKey(const std::string& s, WORD& vk)
{
    // Letters and digits have their upper-case ASCII code as virtual key, so "o" gives 0x4F. This
    // test comes before the function keys, so a lone "F" is the letter.
    if (s.size() == 1 && std::isalnum(static_cast<unsigned char>(s[0]))) {
        vk = static_cast<WORD>(std::toupper(static_cast<unsigned char>(s[0])));
        return true;
    }
    // The function keys are numbered in sequence from VK_F1: "F5" gives 0x70 + 5 - 1 = 0x74. Texts
    // that aren't F1 to F24 go on to the name table.
    if ((s[0] == 'F' || s[0] == 'f') && s.size() <= 3) {
        long n = 0;
        if (parseNumber(s.substr(1), n) && n >= 1 && n <= 24) {
            vk = static_cast<WORD>(VK_F1 + n - 1);
            return true;
        }
    }
    for (const KeyName& k : kKeyNames)
        if (strcasecmp(k.name, s.c_str()) == 0) {
            vk = k.vk;
            return true;
        }
    long n = 0;
    // A raw key number must be written in hex and lie in 1 to 255; a plain decimal such as "46" is
    // refused.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && parseNumber(s, n) && n > 0 &&
        n < 256) {
        vk = static_cast<WORD>(n);
        return true;
    }
    return false;
}

// The flags are ORed together, so order and repeats don't matter: "Ctrl+Shift" gives 0x08 | 0x04 =
// 0x0C. An empty cell is an error, because having no modifiers has to be written as "-".
bool parseModifiers(const std::string& s, BYTE& flags)
{
    flags = 0;
    if (s == "-")
        return true;
    std::stringstream parts(s);
    std::string part;
    while (std::getline(parts, part, '+')) {
        if (strcasecmp(part.c_str(), "Ctrl") == 0)
            flags |= FCONTROL;
        else if (strcasecmp(part.c_str(), "Shift") == 0)
            flags |= FSHIFT;
        else if (strcasecmp(part.c_str(), "Alt") == 0)
            flags |= FALT;
        else
            return false;
    }
    return flags != 0;
}

// Owns every loaded table. Entries are not erased or replaced, so the raw addresses given out as
// handles stay valid; a null pointer records a file that could not be read.
struct Registry
{
    std::mutex mutex;
    std::map<UINT, std::unique_ptr<AcceleratorTable>> byId;
    std::map<std::string, std::unique_ptr<AcceleratorTable>> byPath;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// Null means the file could not be opened. Lines that fail to parse are only logged, and the table
// with the remaining entries is still returned.
std::unique_ptr<AcceleratorTable> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    auto table = std::make_unique<AcceleratorTable>(parseAcceleratorTable(text.str(), path, &errors));
    for (const std::string& e : errors)
        VL_LOG_WARNING("%s", e.c_str());
    return table;
}

} // namespace

AcceleratorTable parseAcceleratorTable(const std::string& text, const std::string& origin,
                                       std::vector<std::string>* errors)
{
    AcceleratorTable table;
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before comments and blank lines are skipped, so that a reported number matches
        // the line in the file.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        WORD vk = 0;
        BYTE flags = 0;
        long cmd = 0;
        // The command must fit a WORD and not be zero, hence 1 to 65535. The cells are parsed only
        // when there are exactly three.
        if (fields.size() != 3 || !parseKey(fields[0], vk) || !parseModifiers(fields[1], flags) ||
            !parseNumber(fields[2], cmd) || cmd <= 0 || cmd > 0xFFFF) {
            if (errors)
                errors->push_back(origin + ":" + std::to_string(number) + ": not an accelerator: " + line);
            continue;
        }
        table.entries.push_back(ACCEL{flags, vk, static_cast<WORD>(cmd)});
    }
    return table;
}

HACCEL loadAccelerators(UINT id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byId.find(id);
    if (it == r.byId.end()) {
        const std::string path = programFolder() + "/resources/accel/" + std::to_string(id) + ".tsv";
        auto table = readFile(path);
        if (!table)
            VL_LOG_INFO("no accelerator table %u (%s)", id, path.c_str());
        // A failed read is stored as well, so a missing table is looked for and logged once. The
        // lock is held while reading, which keeps two threads from loading the same id twice.
        it = r.byId.emplace(id, std::move(table)).first;
    }
    return reinterpret_cast<HACCEL>(it->second.get());
}

// The path text itself is the key: two spellings of one file give two separate tables.
HACCEL loadAcceleratorFile(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byPath.find(path);
    if (it == r.byPath.end())
        it = r.byPath.emplace(path, readFile(path)).first;
    return reinterpret_cast<HACCEL>(it->second.get());
}

// No lookup takes place, so the handle must be null or come from one of the loaders.
const AcceleratorTable* acceleratorTable(HACCEL accel)
{
    return reinterpret_cast<const AcceleratorTable*>(accel);
}

} // namespace vl

int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg)
{
    const vl::AcceleratorTable* table = vl::acceleratorTable(accel);
    if (!table || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return 0;
    BYTE state = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        state |= FCONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        state |= FSHIFT;
    if (GetKeyState(VK_MENU) < 0)
        state |= FALT;
    for (const ACCEL& a : table->entries) {
        // Modifiers must match exactly: with Ctrl and Shift held the state is 0x0C, which does not
        // trigger an entry for Ctrl alone (0x08).
        if (a.key != msg->wParam || a.fVirt != state)
            continue;
        // The 1 in the high word marks the command as coming from an accelerator. The handler has
        // finished by the time this returns.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}
