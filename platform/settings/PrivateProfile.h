#pragma once
// A plain initialization file of the user's own (sections in square brackets, lines of key=value) kept in
// Windows-1252 on disk and in UTF-8 in the program. Unlike the settings store it holds untyped text and
// belongs to the file the user names. The whole file is read at once, bounded in size, and written in one
// go beside the old file, so a failed save leaves that file as it was.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {

class PrivateProfile
{
public:
    // Larger files are not initialization files of this program.
    static constexpr std::size_t kMaxFileSize = 1 << 20;
    // Longer values are cut, as the fixed reading buffers of the format always did.
    static constexpr std::size_t kMaxValueLength = 1023;

    // Replaces the contents with the file's; false (contents emptied) when the file cannot be read or
    // exceeds the size bound.
    bool Load(const std::string& path);
    // The value of a key (section and key compared without regard to case), or `fallback`.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view fallback = {}) const;
    // Sets a value; line breaks in it become blanks so that it stays one line.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool Save(const std::string& path) const;

private:
    using Entries = std::vector<std::pair<std::string, std::string>>;
    Entries* findSection(std::string_view section);
    const Entries* findSection(std::string_view section) const;

    std::vector<std::pair<std::string, Entries>> m_sections;
};

// True when the path names an existing regular file that this process may write.
bool IsWritableFile(const std::string& path);

} // namespace vl
