#pragma once
// The settings store behind the registry and profile calls: one INI-style file per program,
// $XDG_CONFIG_HOME/<company>/<program>.conf (or $VELMORA_CONFIG_DIR/<program>.conf), with sections and
// value names kept as the program gives them and typed values:
//     [Settings]
//     1a2b=int:42
//     WindowRect=str:0 0 640 480
//     Layout=bin:0a0bff
// Every write rewrites the file atomically (temporary file, then rename). A damaged file gives the
// values that could still be read (or none) and one warning, and stays untouched until the next write.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vl {

class ProfileStore
{
public:
    // A store on one file; nothing is read until the first call.
    explicit ProfileStore(std::string path);

    // The file for a company and program name, honouring VELMORA_CONFIG_DIR and XDG_CONFIG_HOME.
    static std::string defaultPath(const std::string& company, const std::string& program);

    // The program's store; SetRegistryKey chooses its company folder (default "Corvane", "Velmora").
    // Stores handed out earlier stay valid until the next setApplicationKey.
    static ProfileStore& application();
    static void setApplicationKey(const std::string& company, const std::string& program);

    const std::string& path() const { return m_path; }

    UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    // Allocates *data with new[] (the caller deletes it); FALSE and null when the value is missing.
    BOOL GetProfileBinary(LPCTSTR section, LPCTSTR entry, LPBYTE* data, UINT* bytes);

    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
    // A null entry deletes the section; a null value deletes the entry.
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT bytes);

    // True when the last read of the file met damage (for tests and diagnostics).
    bool wasDamaged();

private:
    enum class Kind { Int, String, Binary };
    struct Value {
        Kind kind = Kind::String;
        std::int64_t number = 0;
        std::string text;
        std::vector<BYTE> bytes;
    };
    using Section = std::map<std::string, Value, std::less<>>;

    void loadLocked();
    bool parse(const std::string& text);
    std::string serialize() const;
    bool saveLocked();
    const Value* findLocked(LPCTSTR section, LPCTSTR entry);
    BOOL storeLocked(LPCTSTR section, LPCTSTR entry, Value value);

    std::string m_path;
    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_damaged = false;
    // Sections in the order they were first met or written.
    std::vector<std::pair<std::string, Section>> m_sections;
};

} // namespace vl
