/*
 * Checks how a chord name is split into the root, quality, extension, alteration and bass of a
 * CGuitarChunkData. A table of short names pins the fields one by one, including names that are
 * refused, and a second test takes the names stored in the corpus's JSON pages and compares root
 * and kind with the truth beside them. Both parse into a newly made chunk, so that no field
 * carries over from an earlier name.
 */
#include "recognition/text/ChordSymbolParser.h"

#include "score/records/GuitarChunkData.h"
#include "tests/images/ImageTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Roots and basses are coded as the letter's number, C = 1 to B = 7, plus one of these for the
// accidental: Bb is 7 + kFlat. In the table 0 means no root or no bass.
constexpr int kSharp = CGuitarChunkData::kSharp, kFlat = CGuitarChunkData::kFlat;

// The field chord is the expected return value. The other fields are compared even when it is
// false, because a refused name can leave the parts read so far in the chunk.
struct ChordCase
{
    const char* text;
    bool chord;
    int root;
    const char* quality;
    const char* extension;
    const char* alteration;
    int bass;
};

// Makes a std::string so that EXPECT_EQ compares characters and not addresses; the buffer must end
// in a zero.
std::string field(const char* data)
{
    return std::string(data);
}

} // namespace

TEST(ChordSymbolParser, ReadsTheNameFields)
{
    // Some rows pin tolerance for misread characters: the l of "Cl3" counts as a 1, "Em%" gives a
    // flat, and "E7b9)" gets its opening bracket back. One stray character at the end is forgiven,
    // as in "Am7(b5)x", but two are not.
    const ChordCase cases[] = {
        {"C", true, 1, "", "", "", 0},
        {"Bb7", true, 7 + kFlat, "", "7", "", 0},
        {"F#m7", true, 4 + kSharp, "m", "7", "", 0},
        {"Cmaj7", true, 1, "M", "7", "", 0},
        {"E7(b9)", true, 3, "", "7", "(b9)", 0},
        {"E7b9)", true, 3, "", "7", "(b9)", 0},
        {"C/G#", true, 1, "", "", "", 5 + kSharp},
        {"C/E", true, 1, "", "", "", 3},
        {"Dsus4", true, 2, "", "", "sus", 0},
        {"c7", true, 1, "", "7", "", 0},
        {"H7", false, 0, "", "", "", 0},
        {"7", false, 0, "", "", "", 0},
        {"Cl3", true, 1, "", "13", "", 0},
        // A small o is the diminished sign, a plus the augmented one.
        {"Bo", true, 7, "dim", "", "", 0},
        {"C+", true, 1, "aug", "", "", 0},
        {"Ao", true, 6, "dim", "", "", 0},
        {"Am7(b5)x", true, 6, "m", "7", "(b5)", 0},
        {"Am7(b5)xy", false, 6, "m", "7", "(b5)", 0},
        {"Be", true, 7, "", "", "", 0},
        {"", false, 0, "", "", "", 0},
        // A sharp after the name without a bass letter is no bass.
        {"C7#", true, 1, "", "7", "#", 0},
        {"C#", true, 1 + kSharp, "", "", "", 0},
        {"Dm#", true, 2, "m", "", "#", 0},
        {"Em%", true, 3, "m", "", "b", 0},
    };
    for (const ChordCase& c : cases) {
        CGuitarChunkData chord;
        EXPECT_EQ(ParseChordSymbol(c.text, chord), c.chord) << c.text;
        EXPECT_EQ(chord.root, c.root) << c.text;
        EXPECT_EQ(field(chord.tonality.data()), c.quality) << c.text;
        EXPECT_EQ(field(chord.extension.data()), c.extension) << c.text;
        EXPECT_EQ(field(chord.augmentation.data()), c.alteration) << c.text;
        EXPECT_EQ(chord.bass, c.bass) << c.text;
        EXPECT_EQ(chord.diagramSize, 0) << "the diagram is not touched";
    }
}

// Every chord name of the corpus truth (flat and sharp signs as the reader gives them) parses to the
// truth's root and kind.
TEST(ChordSymbolParser, ReadsEveryChordNameOfTheCorpus)
{
    const std::string root = vl::test::omrDir();
    if (root.empty())
        GTEST_SKIP() << "no corpus";
    int names = 0;
    for (const auto& dir : std::filesystem::directory_iterator(root))
        for (int page = 1; page <= 2; ++page) {
            QFile file(
                QString::fromStdString((dir.path() / ("page-" + std::to_string(page) + ".json")).string()));
            // A folder need not have both pages; a page that does not open is passed over.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject truth = QJsonDocument::fromJson(file.readAll()).object();
            for (const QJsonValue& system : truth["systems"].toArray())
                for (const QJsonValue& staff : system.toObject()["staves"].toArray())
                    for (const QJsonValue& measure : staff.toObject()["measures"].toArray())
                        for (const QJsonValue& value : measure.toObject()["chord_symbols"].toArray()) {
                            const QJsonObject symbol = value.toObject();
                            QString text = symbol["text"].toString();
                            text.replace(QChar(0x266D), 'b').replace(QChar(0x266F), '#');
                            CGuitarChunkData chord;
                            ASSERT_TRUE(ParseChordSymbol(text.toStdString(), chord)) << text.toStdString();
                            const QJsonObject rootStep = symbol["root"].toObject();
                            // The position in the string counts from 0, so G is found at 4 and
                            // becomes letter 5.
                            const int letter = int(std::string("CDEFGAB").find(
                                                   rootStep["step"].toString().toStdString()[0])) +
                                               1;
                            const int alter = rootStep["alter"].toInt();
                            // Only the sign of alter is used, so an alter of 2 would expect the
                            // same root as 1.
                            EXPECT_EQ(chord.root, letter + (alter > 0   ? kSharp
                                                            : alter < 0 ? kFlat
                                                                        : 0))
                                << text.toStdString();
                            const QString kind = symbol["kind"].toString();
                            const std::string quality = chord.tonality.data(),
                                              extension = chord.extension.data();
                            // "minor-seventh" expects "m" and "7", "dominant" only the "7", and a
                            // kind not listed here expects both fields empty.
                            const std::string expectedQuality =
                                kind == "minor" || kind == "minor-seventh" ? "m" : "";
                            const std::string expectedExtension =
                                kind == "dominant" || kind == "minor-seventh" ? "7" : "";
                            EXPECT_EQ(quality, expectedQuality) << text.toStdString();
                            EXPECT_EQ(extension, expectedExtension) << text.toStdString();
                            ++names;
                        }
        }
    // Without this floor a corpus with no readable pages would pass, as the loops would compare
    // nothing.
    EXPECT_GT(names, 50);
}
