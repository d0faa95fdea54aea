/*
 * Reads a MusicXML score out of a zip archive and writes one into a new archive, both through
 * libzip. Reading takes the score's name from the container entry or, without one, from a search
 * of the entry names, checks that name and then unpacks the entry up to a byte limit. Writing
 * builds the whole archive in memory before the target file is touched. Both report failure by
 * returning false with an error text that starts with the path.
 */
#include "interchange/musicxml/MusicXmlArchive.h"

#include "interchange/xml/VLXmlDocument.h"
#include "platform/core/ReplacingFile.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr const char* kContainerName = "META-INF/container.xml";
constexpr const char* kMusicXmlType = "application/vnd.recordare.musicxml+xml";

// zip_discard closes without writing anything back, which suits an archive opened only for
// reading.
struct ArchiveCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The suffix must be given in lower case, since only the text's letters are lowered: "Song.MXL"
// ends with ".mxl", but a suffix ".MXL" would never match.
bool endsWith(const std::string& text, const char* suffix)
{
    const std::size_t n = std::strlen(suffix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// A path inside the archive that stays inside it: relative, without ".." or empty parts.
bool isSafeEntryPath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find(':') != std::string::npos)
        return false;
    std::size_t at = 0;
    // The <= lets the loop see an empty last part: for "a/" the second round starts at 2, which is
    // the size, and refuses the path, while "a/b" leaves the loop with at = 4.
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = slash + 1;
    }
    return true;
}

// The entry's bytes, at most `limit`; false with the cause when it is larger or cannot be read. The bytes
// read count, not the size the directory claims, so a damaged directory cannot make the read run on.
bool readEntry(zip_t* archive, zip_int64_t index, std::size_t limit, std::string& bytes, std::string& cause)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0) {
        cause = "an entry of the archive cannot be read";
        return false;
    }
    // A claimed size above the limit is refused before anything is unpacked; a missing or too
    // small claim is caught in the loop below.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > limit) {
        cause = "the score inside the archive is larger than the program reads";
        return false;
    }
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!file) {
        cause = "an entry of the archive cannot be unpacked";
        return false;
    }
    bytes.clear();
    std::vector<char> block(64 << 10);
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), block.data(), block.size());
        if (n < 0) {
            cause = "an entry of the archive is damaged";
            return false;
        }
        if (n == 0)
            return true;
        // Tested before the append, so bytes never grows past the limit; an entry of exactly that
        // size still passes.
        if (bytes.size() + std::size_t(n) > limit) {
            cause = "the score inside the archive is larger than the program reads";
            return false;
        }
        bytes.append(block.data(), std::size_t(n));
    }
}

// The first rootfile of the container that is MusicXML (a rootfile without a media type is).
std::string rootFilePath(const std::string& container)
{
    CVLXmlDocument document;
    // A container that does not parse gives the same empty result as one without a fitting
    // rootfile, and ReadScore reports both alike.
    if (!document.ParseBuffer(container.data(), container.size()))
        return {};
    // The walk keeps its own stack instead of recursing, so deeply nested elements cost heap here
    // and not call stack.
    std::vector<const CVLXmlElement*> pending{document.GetRoot()};
    while (!pending.empty()) {
        const CVLXmlElement* element = pending.back();
        pending.pop_back();
        if (element->GetName() == "rootfile") {
            CString path, type;
            for (const CVLXmlAttribute* a = element->GetFirstAttribute(); a; a = a->GetNextAttribute()) {
                if (a->GetName() == "full-path")
                    path = a->GetValue();
                else if (a->GetName() == "media-type")
                    type = a->GetValue();
            }
            // A rootfile of another media type, or one without a path, is passed over and the walk
            // goes on.
            if (!path.IsEmpty() && (type.IsEmpty() || type == kMusicXmlType))
                return path.str();
        }
        std::vector<const CVLXmlElement*> children;
        for (const CVLXmlElement* child = element->GetFirstChild(); child; child = child->GetNextSibling())
            children.push_back(child);
        // Pushed in reverse so that the first child ends up on top and the elements are met in
        // document order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return {};
}

} // namespace

bool CMusicXmlArchive::IsArchiveName(const CString& path)
{
    return endsWith(path.str(), ".mxl");
}

// Judges by content, not by name: the first four bytes must be the signature of a zip's local file
// header. A null path, a file that does not open and one shorter than four bytes give false, and
// so does an empty zip, which starts with its end record instead.
bool CMusicXmlArchive::IsArchive(const char* path)
{
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return false;
    unsigned char magic[4] = {};
    const bool read = std::fread(magic, 1, 4, file) == 4;
    std::fclose(file);
    return read && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
}

// The score is unpacked straight into the caller's string, so a failure partway through the entry
// leaves a partial document there; its content counts only when the result is true.
bool CMusicXmlArchive::ReadScore(const CString& path, std::string& document, CString& error)
{
    auto failed = [&](const std::string& cause) {
        error = CString(path.str() + ": " + cause);
        return false;
    };
    int code = 0;
    Archive archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!archive)
        return failed(code == ZIP_ER_NOENT || code == ZIP_ER_OPEN ? "the file cannot be opened"
                                                                  : "the file is no readable zip archive");
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    if (entries < 0 || entries > kMaxEntries)
        return failed("the archive holds more entries than the program reads");
    std::string cause;
    std::string name;
    const zip_int64_t container = zip_name_locate(archive.get(), kContainerName, 0);
    if (container >= 0) {
        std::string text;
        if (!readEntry(archive.get(), container, kMaxContainerBytes, text, cause))
            return failed(cause);
        name = rootFilePath(text);
        if (name.empty())
            return failed("its container names no MusicXML score");
    } else {
        // Without a container the archive's one MusicXML document outside META-INF is the score.
        for (zip_int64_t i = 0; i < entries && name.empty(); ++i)
            if (const char* entry = zip_get_name(archive.get(), zip_uint64_t(i), 0)) {
                const std::string text = entry;
                // rfind at position 0 is a test for the start of the name. The loop ends at the
                // first match, so of several documents the one with the lowest index is taken.
                if (text.rfind("META-INF/", 0) != 0 &&
                    (endsWith(text, ".musicxml") || endsWith(text, ".xml")))
                    name = text;
            }
        if (name.empty())
            return failed("the archive holds no MusicXML score");
    }
    if (!isSafeEntryPath(name))
        return failed("its container names a score outside the archive");
    const zip_int64_t score = zip_name_locate(archive.get(), name.c_str(), 0);
    if (score < 0)
        return failed("the score its container names is missing");
    if (!readEntry(archive.get(), score, kMaxScoreBytes, document, cause))
        return failed(cause);
    return true;
}

bool CMusicXmlArchive::WriteScore(const CString& path, const std::string& document, CString& error)
{
    static const char kMimeType[] = "application/vnd.recordare.musicxml";
    const std::string container = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<container>\n  <rootfiles>\n    <rootfile full-path=\"") +
                                  kScoreName + "\" media-type=\"" + kMusicXmlType +
                                  "\"/>\n  </rootfiles>\n</container>\n";
    auto failed = [&](const char* cause) {
        error = CString(path.str() + ": " + cause);
        return false;
    };
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &zipError);
    if (!memory) {
        zip_error_fini(&zipError);
        return failed("the archive cannot be made");
    }
    // The archive is built in memory; the bytes outlive the archive's close.
    zip_source_keep(memory);
    // Gives back the extra reference on each return below; the other one passes to the archive
    // once it is open.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> held(memory, &zip_source_free);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &zipError);
    zip_error_fini(&zipError);
    if (!archive)
        return failed("the archive cannot be made");
    // The media type comes first and unpacked, so that the file announces what it holds.
    const struct
    {
        const char* name;
        const void* data;
        std::size_t size;
        bool store;
    } entries[] = {{"mimetype", kMimeType, sizeof kMimeType - 1, true},
                   {kContainerName, container.data(), container.size(), false},
                   {kScoreName, document.data(), document.size(), false}};
    for (const auto& entry : entries) {
        // The final 0 leaves the data's ownership here: libzip keeps the pointer and reads the
        // bytes in zip_close, so container and document must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.data, entry.size, 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so a refused one is freed
            // here, while those already added go with the archive.
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return failed("the archive cannot be made");
        }
        if (entry.store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // Here the entries are packed and written into the memory source. The handle is freed only on
    // success, so a failed close still needs zip_discard.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return failed("the archive cannot be made");
    }
    std::string bytes;
    // The source holds the finished archive only after the close, so it is opened for reading now
    // and copied out block by block.
    if (zip_source_open(memory) != 0)
        return failed("the archive cannot be made");
    std::vector<char> block(64 << 10);
    for (zip_int64_t n; (n = zip_source_read(memory, block.data(), block.size())) > 0;)
        bytes.append(block.data(), std::size_t(n));
    zip_source_close(memory);
    if (!vl::ReplacingFile::write(path.str(), bytes.data(), bytes.size()))
        return failed("the file cannot be written");
    return true;
}
