// Every engraved case of the shared corpus comes with the MusicXML it was engraved from and the truth of
// its pages: the imported score must hold the truth's notes and rests (staff, measure, onset, pitch, note
// value), first-verse lyrics, chord roots, clefs, keys and times. Tablature staves are left out (their import
// is not built).
#include "tests/interchange/musicxml/MusicXmlFixture.h"

#include "elements/GuitarChordChunk.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/support/OmrTruth.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace vl::test;

namespace {

// The score's time units for an onset of 1 in the truth. It factors into 2^13 * 3 * 7, so binary
// fractions down to 1/8192 and their triplets and septuplets come out as whole numbers.
constexpr std::int64_t kWhole = 172032;

// Turns a truth onset such as "3/8" into score time: 3 * 172032 / 8 = 64512. A text without a
// slash counts as a whole number. Multiplying first keeps the result exact where the unit allows
// it, as 1/12 gives 14336; otherwise the rest is cut off. The denominator must not be zero.
std::int64_t fraction(const QString& text)
{
    const QStringList parts = text.split('/');
    const std::int64_t n = parts[0].toLongLong();
    const std::int64_t d = parts.size() > 1 ? parts[1].toLongLong() : 1;
    return n * kWhole / d;
}

// "onset pitch code.dots" of one head or rest (pitch -1 for a rest), sorted per measure.
using Entries = std::vector<std::string>;

// Both sides build their lines here, so equal notes give equal strings. Sorting them is by text,
// not by number ("10752" comes before "5376"), which does no harm as long as both lists are sorted
// the same way.
std::string entry(std::int64_t onset, int pitch, int code, int dots)
{
    return std::to_string(onset) + " " + std::to_string(pitch) + " " + std::to_string(code) + "." +
           std::to_string(dots);
}

// Gives one line for each note head, so a chord of three heads adds three lines with the same
// onset, value and dots. A rest adds one line with pitch -1.
Entries importedEntries(const CMeasure* measure)
{
    Entries out;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        // Grace notes are left out here and in truthEntries alike; dropping the test on one side
        // only would make every measure with a grace note differ.
        if (!event || event->GetGrace())
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const CDurationChunk* element = event->GetVoiceElement(slot);
            // A slot without an element is null.
            if (!element)
                continue;
            const std::int64_t onset = element->GetTime();
            // Whatever sits in a slot without being a stem is listed as a rest.
            if (const auto* stem = dynamic_cast<const CStemChunk*>(element)) {
                for (const CNoteChunk* head : stem->GetNotes())
                    out.push_back(entry(onset, head->GetMidiPitch(false), element->GetDurationCode(),
                                        element->GetDots()));
            } else {
                out.push_back(entry(onset, -1, element->GetDurationCode(), element->GetDots()));
            }
        }
    }
    // Heads are collected slot by slot, while the truth lists its events in an order of its own;
    // sorting makes the two comparable and keeps repeats.
    std::sort(out.begin(), out.end());
    return out;
}

Entries truthEntries(const QJsonArray& events)
{
    Entries out;
    for (const QJsonValue& value : events) {
        const QJsonObject e = value.toObject();
        if (e["grace"].toBool())
            continue;
        // The importer's own table turns the type name into a code, so both sides state note
        // values in the same codes.
        const int code = CMusicXmlImport::TypeToCode(CString(e["type"].toString().toStdString()));
        // A key missing from the JSON reads as false or 0, so an event without "rest" is taken as
        // a note.
        const int pitch = e["rest"].toBool() ? -1 : e["pitch"].toObject()["midi"].toInt();
        out.push_back(entry(fraction(e["onset"].toString()), pitch, code, e["dots"].toInt()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// "onset text" of each first-verse syllable of the measure.
Entries importedLyrics(const CMeasure* measure)
{
    // The count is tested before verse 0 is fetched, and an empty syllable is passed over. Grace
    // events are not filtered, neither here nor in truthLyrics.
    Entries out;
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            event && event->GetLyricCount() > 0 && !event->GetLyric(0).IsEmpty())
            out.push_back(std::to_string(event->GetTime()) + " " + event->GetLyric(0).m_text.str());
    std::sort(out.begin(), out.end());
    return out;
}

Entries truthLyrics(const QJsonArray& events)
{
    Entries out;
    for (const QJsonValue& value : events) {
        const QJsonObject e = value.toObject();
        // Events without a lyric add nothing, so a syllable that the import puts on such an event
        // shows up as a difference.
        if (e.contains("lyric"))
            out.push_back(std::to_string(fraction(e["onset"].toString())) + " " +
                          e["lyric"].toObject()["text"].toString().toStdString());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The root bytes of the measure's chord symbols, in order.
std::vector<int> importedChordRoots(const CMeasure* measure)
{
    // Left unsorted on purpose of the comparison: the symbols must stand in the measure in the
    // same order as in the truth.
    std::vector<int> out;
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (const auto* symbol = dynamic_cast<const CGuitarChordChunk*>(chunk))
            out.push_back(symbol->GetChord().root);
    return out;
}

std::vector<int> truthChordRoots(const QJsonArray& symbols)
{
    std::vector<int> out;
    for (const QJsonValue& value : symbols) {
        const QJsonObject root = value.toObject()["root"].toObject();
        // The position in the string plus one numbers the letters from C = 1 to B = 7.
        const int letter = QString("CDEFGAB").indexOf(root["step"].toString()) + 1;
        const int alter = root["alter"].toInt();
        // The letter sits in the low bits, 64 marks a raised root and 128 a lowered one: F sharp
        // is 4 | 64 = 68, B flat is 7 | 128 = 135. Only the sign of the alteration counts, not its
        // size.
        out.push_back(letter | (alter > 0 ? 64 : alter < 0 ? 128 : 0));
    }
    return out;
}

// Imports every corpus case from the file that fileOf names for its folder and compares it with the
// case's truth; returns the totals compared.
struct CorpusTotals
{
    // Added up by compareCorpus and checked by expectWholeCorpus. The notes include rests, since
    // both are lines of the same list.
    int cases = 0, measures = 0, notes = 0, syllables = 0, chords = 0;
};

// The totals come back through a reference because the ASSERT macros need a function that returns
// void.
void compareCorpus(const std::string& root,
                   const std::function<std::filesystem::path(const std::filesystem::path&)>& fileOf,
                   CorpusTotals& totals)
{
    std::vector<std::filesystem::path> cases;
    // A folder counts as a case by its own score.musicxml even when fileOf points elsewhere, so a
    // case without its rewritten file fails below instead of being passed over.
    for (const auto& item : std::filesystem::directory_iterator(root))
        if (std::filesystem::exists(item.path() / "score.musicxml"))
            cases.push_back(item.path());
    // The order of a directory iterator is unspecified; sorting gives the same sequence of cases
    // on every run.
    std::sort(cases.begin(), cases.end());
    // With no cases the loop would compare nothing and still pass.
    ASSERT_FALSE(cases.empty());
    int& measures = totals.measures;
    int& notes = totals.notes;
    int& syllables = totals.syllables;
    int& chords = totals.chords;
    for (const auto& dir : cases) {
        SCOPED_TRACE(dir.filename().string());
        const std::filesystem::path file = fileOf(dir);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        ++totals.cases;
        CScore score;
        CString message;
        ASSERT_TRUE(score.ImportMusicXml(CString(file.string()), nullptr, message)) << message.str();
        ASSERT_EQ(score.GetPartCount(), 1);
        // A reference into the score, which therefore has to outlive the walk over the measures.
        const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
        forEachTruthMeasure(
            dir, grid, [&](const QJsonObject& m, const CSystem* system, const CMeasure* measure) {
                // The counts below are taken from the truth's lists, so they tell how much was
                // asked for and not how much the import delivered.
                const Entries expected = truthEntries(m["events"].toArray());
                EXPECT_EQ(importedEntries(measure), expected);
                const Entries lyrics = truthLyrics(m["events"].toArray());
                EXPECT_EQ(importedLyrics(measure), lyrics);
                syllables += static_cast<int>(lyrics.size());
                const std::vector<int> roots = truthChordRoots(m["chord_symbols"].toArray());
                EXPECT_EQ(importedChordRoots(measure), roots);
                chords += static_cast<int>(roots.size());
                ++measures;
                notes += static_cast<int>(expected.size());
                // Clef, key and time in force at the measure's start.
                const QJsonObject clef = m["clef"].toObject();
                const CClefChunk* own = measure->GetClefAt(0);
                // Inside the lambda an ASSERT leaves only this call, so the remaining checks of
                // this measure are skipped. It also guards the pointer used next.
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(own->GetKind(),
                          CMusicXmlImport::ClefKind(CString(clef["sign"].toString().toStdString()),
                                                    clef["line"].toInt(), clef["octave_change"].toInt()));
                const CKeySignatureChunk* key = measure->GetKeySignature();
                // Flats count as negative, as in MusicXML: three flats give -3. A measure without
                // a key signature counts as 0.
                const int fifths = key ? (key->GetKind() == vl::kSharp ? 1 : -1) * key->GetCount() : 0;
                EXPECT_EQ(fifths, m["key_fifths"].toInt());
                const QJsonObject time = m["time"].toObject();
                const CTimeSignatureChunk* signature = system->GetTimeSignature();
                ASSERT_NE(signature, nullptr);
                std::uint32_t beats = 0, beatType = 0;
                signature->GetFraction(beats, beatType);
                EXPECT_EQ(int(beats), time["beats"].toInt());
                EXPECT_EQ(int(beatType), time["beat_type"].toInt());
                // Common and cut time keep the symbol the page shows.
                const QString symbol = time["symbol"].toString();
                // A denominator of 0 marks a signature drawn as a symbol, while GetFraction still
                // has to give its numbers. The check works both ways: a 4/4 written in digits must
                // not turn into the common time sign.
                EXPECT_EQ(signature->GetDenominator() == 0, symbol == "common" || symbol == "cut");
            });
    }
}

// Floors that keep the tests from passing on a corpus that is nearly empty or whose measures were
// hardly visited. They are lower bounds, so added cases do not break them.
void expectWholeCorpus(const CorpusTotals& totals)
{
    EXPECT_GT(totals.measures, 500);
    EXPECT_GT(totals.notes, 2500);
    EXPECT_GT(totals.syllables, 150);
    EXPECT_GT(totals.chords, 60);
}

} // namespace

TEST(MusicXmlCorpus, EveryCaseImportsToItsTruth)
{
    const std::string root = omrDir();
    // The corpus is not part of every checkout, so its absence skips the test rather than failing
    // it.
    if (root.empty())
        GTEST_SKIP() << "the shared corpus is not present";
    CorpusTotals totals;
    compareCorpus(
        root, [](const std::filesystem::path& dir) { return dir / "score.musicxml"; }, totals);
    expectWholeCorpus(totals);
}

// The same cases as written again by another program (tools/musescore-rewrites): accidental elements,
// divisions of its own, backup and forward, layout elements.
TEST(MusicXmlCorpus, EveryCaseRewrittenByAnotherProgramImportsToTheSameTruth)
{
    const std::string root = omrDir();
    if (root.empty())
        GTEST_SKIP() << "the shared corpus is not present";
    const std::filesystem::path rewrites =
        std::filesystem::path(sourceDir()) / "tests/data/musicxml/musescore";
    CorpusTotals totals;
    // Only the imported file changes: a case folder named x is read from x.xml among the rewrites,
    // while the truth still comes from the case folder itself.
    compareCorpus(
        root, [&](const std::filesystem::path& dir) { return rewrites / (dir.filename().string() + ".xml"); },
        totals);
    // The same floors hold because the list of cases is the same.
    expectWholeCorpus(totals);
}
