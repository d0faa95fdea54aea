#pragma once
// A fresh folder under the temporary directory, removed with its contents when the object dies.

#include <string>

namespace vl::test {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whole-file helpers for fixtures.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The source tree and the build's program folder.
std::string sourceDir();
std::string programDir();

} // namespace vl::test
