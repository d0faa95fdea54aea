/*
 * Parses a text of sections and key=value lines into nested vectors, answers lookups from them and
 * writes them back as text. Load fills m_sections, GetString and WriteString work on that memory
 * alone, and a change reaches the disk only through Save. Vectors keep sections and keys in the
 * order they first appeared, so Save writes them in that order. Comment lines and blank lines are
 * not stored and so are absent from a saved file.
 */
#include "platform/settings/PrivateProfile.h"

#include "platform/core/ReplacingFile.h"
#include "platform/core/String.h"
#include "platform/core/TextCodec.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vl {

namespace {

// The result is a view into the argument, so the caller's text must outlive it. Stripping '\r'
// lets Load split at '\n' alone and still read CRLF files.
std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool sameName(std::string_view a, std::string_view b)
{
    return compareNoCase(a, b) == 0;
}

} // namespace

bool PrivateProfile::Load(const std::string& path)
{
    m_sections.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes;
    // One byte more than the limit is asked for, so that an oversized file shows itself: 1048576
    // bytes are accepted, 1048577 are refused.
    bytes.resize(kMaxFileSize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxFileSize)
        return false;
    const std::string text = windows1252ToUtf8(bytes);
    Entries* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = trimmed(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // For "[Main]" the bracket closes at 5, so 4 characters are taken from 1. A header
            // without ']' uses the rest of the line as its name.
            const std::string_view name =
                line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            // A section that appears twice is merged into its first occurrence. emplace_back may
            // move the sections, but current is reassigned by the same statement and so never
            // points at old storage.
            current = findSection(name);
            if (!current)
                current = &m_sections.emplace_back(std::string(name), Entries{}).second;
            continue;
        }
        const auto equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        // Only the line as a whole was trimmed, so blanks right after '=' remain part of the
        // value.
        std::string_view value = line.substr(equals + 1);
        // Cut at a character boundary so a long name never ends in half a character.
        if (value.size() > kMaxValueLength) {
            // value[cut] is the first byte dropped. If a two-byte character occupies bytes 1022
            // and 1023, byte 1023 is a continuation byte, so cut steps back to 1022 and the whole
            // character goes.
            std::size_t cut = kMaxValueLength;
            while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80)
                --cut;
            value = value.substr(0, cut);
        }
        // A repeated key takes the last value in the file but keeps the position and spelling of
        // the first.
        bool replaced = false;
        for (auto& entry : *current)
            if (sameName(entry.first, key)) {
                entry.second = std::string(value);
                replaced = true;
                break;
            }
        if (!replaced)
            current->emplace_back(std::string(key), std::string(value));
    }
    return true;
}

PrivateProfile::Entries* PrivateProfile::findSection(std::string_view section)
{
    for (auto& entry : m_sections)
        if (sameName(entry.first, section))
            return &entry.second;
    return nullptr;
}

const PrivateProfile::Entries* PrivateProfile::findSection(std::string_view section) const
{
    return const_cast<PrivateProfile*>(this)->findSection(section);
}

// The fallback is for a missing section or key only; a key present with nothing after '=' gives an
// empty string.
std::string PrivateProfile::GetString(std::string_view section, std::string_view key,
                                      std::string_view fallback) const
{
    if (const Entries* entries = findSection(section))
        for (const auto& entry : *entries)
            if (sameName(entry.first, key))
                return entry.second;
    return std::string(fallback);
}

// Changes an existing key in place, keeping its spelling, and appends a missing section or key at
// the end. A CRLF pair in the value becomes two blanks.
void PrivateProfile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line(value);
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    Entries* entries = findSection(section);
    if (!entries)
        entries = &m_sections.emplace_back(std::string(section), Entries{}).second;
    for (auto& entry : *entries)
        if (sameName(entry.first, key)) {
            entry.second = std::move(line);
            return;
        }
    entries->emplace_back(std::string(key), std::move(line));
}

bool PrivateProfile::Save(const std::string& path) const
{
    std::string text;
    for (const auto& [name, entries] : m_sections) {
        text += '[' + name + "]\r\n";
        for (const auto& [key, value] : entries)
            text += key + '=' + value + "\r\n";
    }
    const std::string bytes = utf8ToWindows1252(text);
    return ReplacingFile::write(path, bytes.data(), bytes.size());
}

bool IsWritableFile(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

} // namespace vl
