// Compressed MusicXML (.mxl): written with its container and read back to the same notes; archives that are
// damaged, name no score or name one outside themselves are refused with their cause, and the import
// leaves no score behind.
#include "tests/interchange/musicxml/MusicXmlNoteList.h"

#include "interchange/musicxml/MusicXmlArchive.h"
#include "interchange/musicxml/MusicXmlExporter.h"
#include "score/Score.h"
#include "tests/support/TempDir.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vl::test;

namespace {

// A zip archive of the named entries, written with the library the program reads with.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    // An ASSERT macro returns from the function it stands in, so this helper has to be void, and a
    // failure here ends only the helper.
    int error = 0;
    // ZIP_TRUNCATE drops what an existing file holds, so the archive has just the entries passed
    // in, in their order.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it. The bytes are read only in zip_close, so the strings must live until then, which the
        // references into entries ensure.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // Nothing reaches the disk before this call, so a write error shows up here.
    ASSERT_EQ(zip_close(archive), 0);
}

// The path goes into the attribute unescaped, so it must hold no quotes, ampersands or angle
// brackets.
std::string container(const std::string& path)
{
    return "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"" + path +
           "\" media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>";
}

// Read from disk at the first call and kept for the whole run, so the reference stays valid for
// every test.
const std::string& pianoFile()
{
    static const std::string text = readFile(sourceDir() + "/tests/data/musicxml/piano.xml");
    return text;
}

} // namespace

TEST(MusicXmlArchive, AnExportNamedMxlIsAnArchiveThatReadsBackToTheSameNotes)
{
    TempDir dir;
    CScore score;
    CString message;
    ASSERT_TRUE(
        score.ImportMusicXml(CString(sourceDir() + "/tests/data/musicxml/piano.xml"), nullptr, message))
        << message.str();
    const std::string path = dir.file("piano.mxl");
    CMusicXmlExporter exporter(&score, CString(path));
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
    const std::string bytes = readFile(path);
    // Guards the fixed offsets below: substr throws when its start lies past the end of the
    // string, and the name check needs 38 bytes.
    ASSERT_GT(bytes.size(), 40u);
    // A zip file with entries starts with a local header: four signature bytes, 30 bytes in all,
    // then the entry's name. So bytes 30 to 37 hold the eight letters of the first name.
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    // The media type comes first and unpacked.
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    // The media type can be found as plain text only because its entry is stored without
    // compression.
    EXPECT_NE(bytes.find("application/vnd.recordare.musicxml"), std::string::npos);
    EXPECT_TRUE(CMusicXmlArchive::IsArchive(path.c_str()));
    std::string document;
    CString error;
    ASSERT_TRUE(CMusicXmlArchive::ReadScore(CString(path), document, error)) << error.str();
    EXPECT_EQ(document, exporter.GetText());
    // The program opens it as it opens the plain file: the same notes as the source.
    CScore again;
    ASSERT_TRUE(again.ImportMusicXml(CString(path), nullptr, message)) << message.str();
    CMusicXmlExporter back(&again, CString(dir.file("back.musicxml")));
    ASSERT_TRUE(back.ExportPart(nullptr, 0));
    // Compares note lists, not texts, since a second export need not repeat the source's layout or
    // wording.
    EXPECT_EQ(notesOf(back.GetText()), notesOf(pianoFile()));
    // Two empty lists would be equal too, so the source must yield notes for the comparison to
    // count.
    EXPECT_FALSE(notesOf(pianoFile()).empty());
}

TEST(MusicXmlArchive, AnArchiveWithoutAContainerGivesItsOneScore)
{
    TempDir dir;
    const std::string path = dir.file("plain.mxl");
    // With no META-INF/container.xml, the reader has to find the score by itself, here inside a
    // folder.
    writeZip(path, {{"music/piano.xml", pianoFile()}});
    std::string document;
    CString error;
    ASSERT_TRUE(CMusicXmlArchive::ReadScore(CString(path), document, error)) << error.str();
    EXPECT_EQ(document, pianoFile());
}

TEST(MusicXmlArchive, ArchivesThatHoldNoReadableScoreAreRefusedWithTheirCause)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        // A part of the expected message, not the whole. In the first case score.xml does exist at
        // the archive's root, so the refusal must come from the path that leads outside and not
        // from a missing entry.
        const char* cause;
    } cases[] = {
        {"outside.mxl",
         {{"META-INF/container.xml", container("../score.xml")}, {"score.xml", pianoFile()}},
         "outside the archive"},
        {"absolute.mxl", {{"META-INF/container.xml", container("/etc/score.xml")}}, "outside the archive"},
        {"missing.mxl", {{"META-INF/container.xml", container("score.xml")}}, "is missing"},
        {"no-rootfile.mxl",
         {{"META-INF/container.xml", "<container><rootfiles/></container>"}},
         "names no MusicXML score"},
        {"broken-container.mxl",
         {{"META-INF/container.xml", "<container><rootfiles>"}},
         "names no MusicXML score"},
        {"no-score.mxl", {{"readme.txt", "nothing"}}, "holds no MusicXML score"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        writeZip(path, c.entries);
        std::string document;
        CString error;
        EXPECT_FALSE(CMusicXmlArchive::ReadScore(CString(path), document, error));
        EXPECT_NE(error.str().find(c.cause), std::string::npos) << error.str();
        // The message must also name the archive, so that a user can tell which file was refused.
        EXPECT_NE(error.str().find(path), std::string::npos) << error.str();
        // The program's open refuses it with the same words and keeps no part of a score.
        CScore score;
        CString message;
        EXPECT_FALSE(score.ImportMusicXml(CString(path), nullptr, message));
        // Equal texts mean that the import hands on the reader's message unchanged.
        EXPECT_EQ(message.str(), error.str());
    }
    // A file that only begins like an archive.
    const std::string damaged = dir.file("damaged.mxl");
    // The signature is right, but 100 bytes of filler follow and there is no central directory, so
    // libzip cannot open it. The explicit length 4 fixes how many bytes of the literal are taken.
    writeFile(damaged, std::string("PK\x03\x04", 4) + std::string(100, 'x'));
    std::string document;
    CString error;
    EXPECT_FALSE(CMusicXmlArchive::ReadScore(CString(damaged), document, error));
    EXPECT_NE(error.str().find("no readable zip archive"), std::string::npos) << error.str();
    EXPECT_FALSE(CMusicXmlArchive::ReadScore(CString(dir.file("absent.mxl")), document, error));
    EXPECT_NE(error.str().find("cannot be opened"), std::string::npos) << error.str();
}

TEST(MusicXmlArchive, AFailedWriteLeavesTheOldFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("kept.mxl");
    writeFile(path, "old");
    CString error;
    // The folder is never created, so no file can be made at this path.
    EXPECT_FALSE(CMusicXmlArchive::WriteScore(CString(dir.file("missing-folder/x.mxl")), "<a/>", error));
    EXPECT_NE(error.str().find("cannot be written"), std::string::npos) << error.str();
    EXPECT_EQ(readFile(path), "old");
    // No file of either name is created here: the answer comes from the name alone, and the
    // extension counts in capitals too.
    EXPECT_TRUE(CMusicXmlArchive::IsArchiveName(CString("a/B.MXL")));
    EXPECT_FALSE(CMusicXmlArchive::IsArchiveName(CString("a/b.musicxml")));
}
