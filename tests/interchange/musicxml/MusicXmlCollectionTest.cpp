// The MusicXML collection (tests/data/musicxml/collection): small files written by hand for every group of
// elements of the format, and the same files as MuseScore 2 writes them. Each is read as the program opens
// it and written back; the notes of what it writes (staff, measure, onset, pitch, duration) must be the
// file's own. Where the score cannot hold what a file says, the import names the change in its message and
// only the notes the table allows may differ.
#include "tests/interchange/musicxml/MusicXmlNoteList.h"

#include "interchange/musicxml/MusicXmlExporter.h"
#include "score/Score.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace vl::test;

namespace {

// What a file of the collection should give: the lines the import's message holds, and how many of the
// file's notes may come back changed (the ones the score cannot hold).
struct Expected
{
    std::vector<const char*> warnings;
    int changedNotes = 0;
};

const std::map<std::string, Expected>& expectations()
{
    static const std::map<std::string, Expected> table = {
        {"hand/accidental-without-alter", {{"Accidentals that contradict the pitch"}, 0}},
        {"hand/clefs-every-kind",
         {{"G on line 1", "F on line 3", "F on line 5", "C on line 1", "C on line 5", "two octaves up",
           "two octaves down", "sign none"},
          0}},
        {"hand/key-change-inside-a-measure", {{"Key changes inside a measure start at the next measure"}, 0}},
        {"hand/key-non-traditional", {{"Keys other than sharps or flats"}, 0}},
        {"hand/microtones", {{"Microtones are rounded"}, 4}},
        {"hand/time-compound-beats", {{"shown as their sum (5/8)"}, 0}},
        {"hand/time-combined-signatures", {{"shown as their sum (7/8)"}, 0}},
        // The notes after a value the score shortens start earlier: seven of them differ.
        {"hand/values-beyond-the-score", {{"(long)", "(256th)", "more than three dots"}, 7}},
        // The score's strings go no lower than E: the low D of a drop-D tuning has no place.
        {"hand/tablature-drop-d", {{"Tablature notes of a tuning other than the score's", "no string"}, 1}},
        {"hand/tablature-open-g-without-pitches", {{"no string"}, 1}},
        {"hand/tuplets-nested-without-counts",
         {{"Tuplets that start at one note without their own counts"}, 0}},
        {"musescore/microtones", {{"Microtones are rounded"}, 4}},
        {"musescore/tablature-drop-d", {{"no string"}, 1}},
        {"musescore/values-beyond-the-score", {{"(long)", "(256th)"}, 7}},
    };
    return table;
}

std::vector<std::string> collectionFiles()
{
    std::vector<std::string> files;
    const std::filesystem::path root = std::filesystem::path(sourceDir()) / "tests/data/musicxml/collection";
    for (const char* kind : {"hand", "musescore"})
        for (const auto& item : std::filesystem::directory_iterator(root / kind))
            if (item.path().extension() == ".musicxml")
                files.push_back(std::string(kind) + "/" + item.path().stem().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The notes of a that b lacks, counted with their repeats.
std::vector<std::string> missingFrom(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    std::vector<std::string> missing;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
    return missing;
}

class MusicXmlCollection : public ::testing::TestWithParam<std::string>
{
};

} // namespace

TEST_P(MusicXmlCollection, ComesBackWithTheNotesItWasWrittenWith)
{
    const std::string name = GetParam();
    const std::string path = sourceDir() + "/tests/data/musicxml/collection/" + name + ".musicxml";
    const auto found = expectations().find(name);
    const Expected expected = found != expectations().end() ? found->second : Expected{};
    CScore score;
    CString message;
    ASSERT_TRUE(score.ImportMusicXml(CString(path), nullptr, message)) << message.str();
    // What the import changed, for the program to show once.
    const std::string& changes = message.str();
    for (const char* line : expected.warnings)
        EXPECT_NE(changes.find(line), std::string::npos) << line << "\n" << changes;
    TempDir dir;
    CMusicXmlExporter exporter(&score, CString(dir.file("out.musicxml")));
    ASSERT_TRUE(exporter.ExportPart(nullptr, 0));
    const std::vector<std::string> source = notesOf(readFile(path));
    const std::vector<std::string> written = notesOf(exporter.GetText());
    ASSERT_FALSE(source.empty());
    const std::vector<std::string> missing = missingFrom(source, written);
    const std::vector<std::string> extra = missingFrom(written, source);
    std::string differences;
    for (const std::string& line : missing)
        differences += "  missing " + line + "\n";
    for (const std::string& line : extra)
        differences += "  extra   " + line + "\n";
    EXPECT_EQ(static_cast<int>(missing.size()), expected.changedNotes) << differences << changes;
    EXPECT_EQ(extra.size(), missing.size()) << differences;
    // Nothing changes without a word.
    if (!missing.empty()) {
        EXPECT_FALSE(changes.empty()) << differences;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MusicXmlCollection, ::testing::ValuesIn(collectionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
