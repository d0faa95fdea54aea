/*
 * Makes the desktop open the program's documents by writing two files under the user's data
 * folder: a MIME package that declares the type and its file pattern, and a desktop entry that
 * names the program as its handler. Both are built from the parts of a document template string
 * and share one MIME type, which is what links them. The MIME package goes first, and its database
 * is rebuilt only when the package changed. Values from outside are checked or escaped for the
 * format they are written into.
 */
#include "app/FileAssociation.h"

#include "app/ProfileEntries.h"
#include "host/Paths.h"
#include "platform/core/Log.h"
#include "platform/core/StdIds.h"
#include "platform/core/String.h"
#include "platform/dl/Module.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Splits a document template string at its line ends into exactly seven parts. Missing ones become
// empty and extra ones are cut, so the caller can index parts 4 (extension), 5 (type id) and 6
// (type name) without checking the size.
std::vector<std::string> templateParts(const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, '\n'))
        parts.push_back(part);
    parts.resize(7);
    return parts;
}

// The type id becomes part of a MIME type and of file names.
bool isSafeToken(const std::string& s)
{
    if (s.empty() || s.size() > 64)
        return false;
    // The characters are taken as unsigned because isalnum is undefined for negative values, which
    // bytes above 127 could otherwise give.
    for (unsigned char c : s) {
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '+')
            return false;
    }
    return true;
}

// ".zar" -> "*.zar"; nothing for an extension that is not a plain dotted name.
std::string globOf(const std::string& extension)
{
    // A lone dot is too short, and a double extension such as .tar.gz fails because the token
    // check admits no second dot.
    if (extension.size() < 2 || extension[0] != '.' || !isSafeToken(extension.substr(1)))
        return std::string();
    return "*" + extension;
}

std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A desktop-entry string value: backslashes and line ends escaped.
std::string desktopString(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

// The program as the first word of an Exec line: quoted, with the characters that are special inside
// quotes escaped, '%' doubled, and then escaped once more as a string value.
std::string execProgram(const std::string& path)
{
    // The path /opt/a$b is first quoted as "/opt/a\$b"; desktopString then doubles the backslash,
    // giving "/opt/a\\$b".
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return desktopString(quoted);
}

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

enum class Written { Unchanged, Changed, Failed };

// Replaces the file atomically unless it already holds exactly `text`.
Written writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::error_code ec;
    // readWhole returns an empty string for a file it cannot open, so existence is tested
    // separately; otherwise a missing file would pass for an empty one.
    if (std::filesystem::exists(path, ec) && readWhole(path) == text)
        return Written::Unchanged;
    std::filesystem::create_directories(path.parent_path(), ec);
    // The temporary file lies in the target's own folder, because a rename is atomic only within
    // one file system. The process id keeps two running instances from writing to the same one.
    const std::filesystem::path temp = path.string() + ".tmp." + std::to_string(::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing brings buffered write errors, such as a full disk, to light before the stream
        // is tested.
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            VL_LOG_WARNING("cannot write %s", path.c_str());
            return Written::Failed;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        VL_LOG_WARNING("cannot write %s", path.c_str());
        return Written::Failed;
    }
    return Written::Changed;
}

// The desktop reads new MIME packages only from the compiled database.
void refreshMimeDatabase(const std::string& mimeFolder)
{
    const char* argv[] = {"update-mime-database", mimeFolder.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
        VL_LOG_INFO("update-mime-database is not available; the file type is known after the next refresh");
        return;
    }
    int status = 0;
    // A signal can interrupt the wait, which is then repeated so that the child is reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool RegisterFileAssociation(UINT templateStringId)
{
    if (GetProfileIntEntry(IDS_PROFILE_FILE_ASSOCIATION) != 1)
        return false;
    CString templateString;
    if (!templateString.LoadString(templateStringId))
        return false;
    const std::vector<std::string> parts = templateParts(templateString.str());
    const std::string typeId = parts[5];
    if (!isSafeToken(typeId))
        return false;
    const std::string typeName = parts[6].empty() ? typeId : parts[6];
    // Only the MIME type is put in lower case; the file names below keep the id as written, so Abc
    // gives application/x-abc but velmora-Abc.xml.
    const std::string mimeType = "application/x-" + CString(typeId).MakeLower().str();
    const std::string glob = globOf(parts[4]);
    const std::filesystem::path dataHome(vl::userDataHome());

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                      "  <mime-type type=\"" +
                      mimeType + "\">\n    <comment>" + xmlEscape(typeName) + "</comment>\n";
    if (!glob.empty())
        xml += "    <glob pattern=\"" + glob + "\"/>\n";
    xml += "  </mime-type>\n</mime-info>\n";
    const Written mime = writeFile(dataHome / "mime" / "packages" / ("velmora-" + typeId + ".xml"), xml);
    // Without the package the desktop entry would refer to an undeclared type, so nothing more is
    // written.
    if (mime == Written::Failed)
        return false;
    if (mime == Written::Changed)
        refreshMimeDatabase((dataHome / "mime").string());

    CString title;
    if (!title.LoadString(AFX_IDS_APP_TITLE))
        title = "Velmora";
    char program[4096];
    if (GetModuleFileName(nullptr, program, sizeof program) == 0)
        return false;
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=" +
                              desktopString(title.str()) + "\nComment=" + desktopString(typeName) +
                              "\nExec=" + execProgram(program) + " %f\nMimeType=" + mimeType +
                              ";\nNoDisplay=true\nTerminal=false\n";
    // An unchanged entry counts as success, so repeated calls return true without rewriting the
    // file.
    return writeFile(dataHome / "applications" / ("velmora-" + typeId + ".desktop"), entry) !=
           Written::Failed;
}
