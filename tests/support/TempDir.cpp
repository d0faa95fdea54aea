/*
 * Gives tests a private folder that lives as long as its object, and whole-file reads and writes
 * for fixtures.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vl::test {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp overwrites the X characters in place, so the pattern holds the real folder name
    // afterwards.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmora-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure instead of throwing, which would end the
    // program in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string sourceDir() { return VELMORA_SOURCE_DIR; }
std::string programDir() { return VELMORA_BINARY_DIR; }

} // namespace vl::test
