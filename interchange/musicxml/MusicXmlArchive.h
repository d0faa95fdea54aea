#pragma once
// CMusicXmlArchive: compressed MusicXML (.mxl), a zip archive whose META-INF/container.xml names the
// score document inside it. Reading is bounded like every reader of outside files: the number of entries,
// the sizes the entries unpack to, and the document's path inside the archive (relative, no "..").
// Writing puts the score beside its container and replaces the file only when the archive is complete.

#include "platform/core/String.h"

#include <cstddef>
#include <string>

class CMusicXmlArchive
{
public:
    static constexpr long long kMaxEntries = 4096;
    static constexpr std::size_t kMaxContainerBytes = 64u << 10;
    static constexpr std::size_t kMaxScoreBytes = 256u << 20; // the XML tree's own bound
    // The name the score document has in archives this program writes.
    static constexpr const char* kScoreName = "score.musicxml";

    // Whether the file begins as a zip archive does (its first local header).
    static bool IsArchive(const char* path);
    // Whether the path names a compressed file by its extension (".mxl", any letter case).
    static bool IsArchiveName(const CString& path);
    // The score document of the archive. False with a message naming the file and the cause when the file
    // cannot be opened, is no archive, names no score or names one past a bound.
    static bool ReadScore(const CString& path, std::string& document, CString& error);
    // An archive holding the document as its score; false (any old file untouched) when it cannot be
    // written completely.
    static bool WriteScore(const CString& path, const std::string& document, CString& error);
};
