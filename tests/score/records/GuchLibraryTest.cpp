/*
 * Builds chord records in memory and checks how a chord library compares, sorts, searches, stores
 * and loads them. The helpers make a record from a root and text parts, add string data to it, and
 * build the 12-byte file header, so a test can write a well-formed or a damaged file by hand and
 * read it back. Library files live in a temporary directory that each file test creates for
 * itself. When a load has a question for the user, a recording sink answers it in place of a
 * message box.
 */
#include "score/records/GuchLibrary.h"

#include "host/QuestionSink.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using vl::test::readFile;
using vl::test::TempDir;
using vl::test::writeFile;

namespace {

// A root is a small number with an accidental flag ORed in, so kC | kSharp and kD | kFlat are
// different values for the same pitch.
constexpr std::uint8_t kC = 1, kD = 2, kSharp = CGuitarChunkData::kSharp, kFlat = CGuitarChunkData::kFlat;

// Each copy takes at most size - 1 characters, so the last byte of a text array keeps the value
// the record was constructed with. Diagram size and position get fixed values, so two chords made
// here differ only in what the caller passed.
CGuitarChunkData chord(std::uint8_t root, const char* tonality = "", const char* extension = "",
                       const char* augmentation = "", std::uint8_t bass = 0)
{
    CGuitarChunkData c;
    c.root = root;
    c.bass = bass;
    std::strncpy(c.tonality.data(), tonality, c.tonality.size() - 1);
    std::strncpy(c.extension.data(), extension, c.extension.size() - 1);
    std::strncpy(c.augmentation.data(), augmentation, c.augmentation.size() - 1);
    c.diagramSize = 0x65;
    c.position = 1;
    return c;
}

// Takes the record by value, so the caller's chord is untouched. Entries past the end of the given
// list keep their old values, and the position is overwritten even when the caller leaves it out.
// The list must not be longer than the record's string array, as the loop has no bound of its own.
CGuitarChunkData withStrings(CGuitarChunkData c, std::vector<std::uint16_t> strings,
                             std::uint8_t position = 1)
{
    for (size_t i = 0; i < strings.size(); ++i)
        c.strings[i] = strings[i];
    c.position = position;
    return c;
}

// Answers IDOK at once and keeps the text, so a test can check both the wording and how often the
// user would have been asked.
class Questions : public IQuestionSink
{
public:
    int AskQuestion(const CString& text, const CString&, UINT) override
    {
        asked.push_back(text.str());
        return IDOK;
    }
    std::vector<std::string> asked;
};

// The version and count follow the magic as 32-bit little-endian numbers, low byte first: a count
// of 2 becomes 02 00 00 00. The magic must have at least four characters, because exactly four are
// read.
std::string header(const char* magic, std::uint32_t version, std::uint32_t count)
{
    std::string out(magic, 4);
    for (std::uint32_t v : {version, count})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

TEST(CGuchLibrary, ChordNamesCompareAsMusiciansReadThem)
{
    // Case matters for the tonality, where "M" means major and "m" minor, but not for "sus". An
    // empty tonality equals "maj" only while there is no extension: C7 and Cmaj7 are different
    // chords. A trailing space, a bass note or another spelling of the same pitch also makes a
    // different name.
    const struct
    {
        CGuitarChunkData a, b;
        bool same;
    } cases[] = {
        {chord(kC), chord(kC, "maj"), true},
        {chord(kC), chord(kC, "M"), true},
        {chord(kC, "", "7"), chord(kC, "maj", "7"), false},
        {chord(kC, "m"), chord(kC, "min"), true},
        {chord(kC, "", "", "sus"), chord(kC, "", "", "SUS"), true},
        {chord(kC, "", "7"), chord(kC, "", "7 "), false},
        {chord(kC, "", "", "", kD), chord(kC), false},
        {chord(kC | kSharp), chord(kD | kFlat), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CGuchLibrary::CompareChordNames(c.a, c.b) == 0, c.same)
            << c.a.tonality.data() << c.a.extension.data() << c.a.augmentation.data() << " vs "
            << c.b.tonality.data() << c.b.extension.data() << c.b.augmentation.data();
        // Swapping the arguments must give the exact negative, or a sort could get contradictory
        // answers for one pair.
        EXPECT_EQ(CGuchLibrary::CompareChordNames(c.a, c.b), -CGuchLibrary::CompareChordNames(c.b, c.a));
    }
    // The empty tonality counts as "maj" only for its own record: C < Cmaj7 and Cmaj < C7 stay consistent.
    const CGuitarChunkData c = chord(kC), cmaj = chord(kC, "maj"), c7 = chord(kC, "", "7");
    EXPECT_EQ(CGuchLibrary::CompareChordNames(c, cmaj), 0);
    EXPECT_EQ(CGuchLibrary::CompareChordNames(c, c7) < 0, CGuchLibrary::CompareChordNames(cmaj, c7) < 0);
}

TEST(CGuchLibrary, SortsByPitchWithThePrimaryChordFirst)
{
    CGuchLibrary library;
    library.Add(chord(kD));
    library.Add(chord(kD | kFlat));
    // This chord and the last one added share the name C and differ in strings and position, so
    // the name alone cannot order them.
    library.Add(withStrings(chord(kC), {0x20, 0x13}));
    library.Add(chord(kC | kSharp));
    library.Add(withStrings(chord(kC), {0x20, 0x13, 0x12}, 3));
    // Marks the chord added last. The mark travels with the record through the sort as the high
    // bit of its position: 3 | 0x80 is 0x83.
    library.SetPrimary(4);
    library.Sort();
    ASSERT_EQ(library.GetCount(), 5);
    EXPECT_EQ(library.GetAt(0).root, kC);
    EXPECT_EQ(library.GetAt(0).position, 0x83); // the primary one
    EXPECT_EQ(library.GetAt(1).root, kC);
    // C sharp and D flat sound the same, yet the sharp comes first although the flat was added
    // before it.
    EXPECT_EQ(library.GetAt(2).root, kC | kSharp);
    EXPECT_EQ(library.GetAt(3).root, kD | kFlat);
    EXPECT_EQ(library.GetAt(4).root, kD);
    int position = 0;
    // Two chords are named C, and the one at index 1 is the second of them, counted from 0. An
    // index outside the library gives a count of 0 and a position of -1.
    EXPECT_EQ(library.CountSameName(1, position), 2);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(library.CountSameName(9, position), 0);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(library.FindName(chord(kC, "maj")), 0);
    // The start index is included in the search. From 2 on no C is left, since C sharp stands
    // there.
    EXPECT_EQ(library.FindName(chord(kC, "maj"), 1), 1);
    EXPECT_EQ(library.FindName(chord(kC, "maj"), 2), -1);
    // FindChord looks beyond the name: a name search would stop at index 0, whose strings and
    // position differ.
    EXPECT_EQ(library.FindChord(withStrings(chord(kC), {0x20, 0x13})), 1);
    CGuitarChunkData out;
    EXPECT_EQ(library.GetChordData(5, out), -1);
    EXPECT_EQ(library.SetChordData(-1, out), -1);
}

TEST(CGuchLibrary, WrittenLibraryReadsBackByteForByte)
{
    TempDir dir;
    CGuchLibrary library;
    // The first chord fills the text fields, the bass and six strings; the second has a flat root,
    // a barre and another position.
    library.Add(
        withStrings(chord(kC, "maj", "7", "(b5)", kD), {0x0000, 0x0013, 0x0012, 0x0010, 0x0011, 0x0010}));
    library.Add(withStrings(chord(kD | kFlat, "min"), {0x1280, 0x11, 0x11}, 5));
    ASSERT_TRUE(library.Write(dir.file("a.gcl")));
    const std::string bytes = readFile(dir.file("a.gcl"));
    // The header takes 12 bytes and each chord 56, so two chords make 124.
    EXPECT_EQ(bytes.size(), 12u + 2 * 56);
    EXPECT_EQ(bytes.substr(0, 12), header("glib", 3, 2));
    CGuchLibrary read;
    EXPECT_EQ(read.Read(dir.file("a.gcl")), 2);
    ASSERT_TRUE(read.Write(dir.file("b.gcl")));
    EXPECT_EQ(readFile(dir.file("b.gcl")), bytes);
    // Equal bytes alone would not reveal a field that Write leaves out both times, so the record
    // itself is compared too.
    EXPECT_EQ(read.GetAt(0), library.GetAt(0));
}

TEST(CGuchLibrary, ShortAndDamagedFilesNeverSizeTheLibraryByTheirCount)
{
    TempDir dir;
    CGuchLibrary library;
    library.Add(chord(kC));
    // A missing file leaves the library.
    EXPECT_EQ(library.Read(dir.file("none.gcl")), -1);
    EXPECT_EQ(library.GetCount(), 1);
    // Fewer than 12 bytes.
    writeFile(dir.file("tiny.gcl"), "glib");
    EXPECT_EQ(library.Read(dir.file("tiny.gcl")), -1);
    EXPECT_EQ(library.GetCount(), 1);
    // 12 bytes with count 0: empty.
    writeFile(dir.file("empty.gcl"), header("glib", 3, 0));
    EXPECT_EQ(library.Read(dir.file("empty.gcl")), 0);
    EXPECT_EQ(library.GetCount(), 0);
    // A count of 0xFFFFFFFF over a few bytes: an empty library, nothing allocated for the count.
    library.Add(chord(kC));
    // The 100 bytes have room for one 56-byte block, but a version 3 count that the data cannot
    // satisfy yields no chords at all. The chord added just before is gone as well.
    writeFile(dir.file("huge.gcl"), header("glib", 3, 0xFFFFFFFF) + std::string(100, '\0'));
    EXPECT_EQ(library.Read(dir.file("huge.gcl")), 0);
    EXPECT_EQ(library.GetCount(), 0);
    // An old file keeps its whole blocks.
    std::string old = header("glib", 2, 0xFFFFFFFF);
    for (int i = 0; i < 2; ++i)
        old += std::string(14, 'x') + CGuchLibrary::ToRecord(chord(kC));
    old += std::string(30, 'x');
    writeFile(dir.file("old.gcl"), old);
    EXPECT_EQ(library.Read(dir.file("old.gcl")), 2);
}

TEST(CGuchLibrary, VersionOneBarresMoveUpOneRowNeverPastTheNut)
{
    TempDir dir;
    std::string file = header("glib", 1, 2);
    // Barre at row 1 from string 0 to 5; barre at row 0.
    file += std::string(14, '\0') + CGuchLibrary::ToRecord(withStrings(chord(kC), {0x5180}));
    file += std::string(14, '\0') + CGuchLibrary::ToRecord(withStrings(chord(kD), {0x5080}));
    writeFile(dir.file("v1.gcl"), file);
    CGuchLibrary library;
    ASSERT_EQ(library.Read(dir.file("v1.gcl")), 2);
    EXPECT_EQ(library.GetAt(0).strings[0], 0x5080);
    EXPECT_EQ(library.GetAt(1).strings[0], 0x5080);
    // Up again, never past the last row (5 rows: 0 to 4).
    library.ShiftBarreRows(1);
    EXPECT_EQ(library.GetAt(0).strings[0], 0x5180);
    // Six more steps from row 1 would reach row 7, but the row stops at 4.
    for (int i = 0; i < 6; ++i)
        library.ShiftBarreRows(1);
    EXPECT_EQ(library.GetAt(0).strings[0], 0x5480);
}

TEST(CGuchLibrary, AWrongMagicAsksThroughTheSinkAndGivesTheBuiltInList)
{
    TempDir dir;
    // One file has a wrong magic, the other a version above 3. Both have a count of 0, so chords
    // found afterwards cannot come from the file.
    writeFile(dir.file("bad.gcl"), header("blib", 3, 0));
    writeFile(dir.file("new.gcl"), header("glib", 4, 0));
    for (const char* name : {"bad.gcl", "new.gcl"}) {
        Questions questions;
        CGuchLibrary library;
        // The result is -1, as for a missing file, but here the library's content is replaced by
        // the built-in list.
        EXPECT_EQ(library.Read(dir.file(name), &questions), -1);
        ASSERT_EQ(questions.asked.size(), 1u);
        EXPECT_EQ(questions.asked[0], "This is not guitar chord library or its version is unsupported.\n"
                                      "Default library will be loaded instead.");
        EXPECT_GT(library.GetCount(), 100) << "the built-in list";
    }
}

TEST(CGuchLibrary, PackedListRoundTripsAndRefusesDamage)
{
    std::vector<CGuitarChunkData> chords = {withStrings(chord(kC, "maj", "7", "(add9)"), {1, 2, 3, 4, 5, 6}),
                                            chord(kD | kSharp)};
    // Differs from the size chord() sets, so a packed form that dropped the field would fail the
    // comparison.
    chords[1].diagramSize = 0x45;
    const std::string packed = CGuchLibrary::WritePacked(chords);
    std::vector<CGuitarChunkData> read;
    ASSERT_TRUE(CGuchLibrary::ReadPacked(packed, read));
    EXPECT_EQ(read, chords);
    // A list short by a single byte is refused as a whole, as is one made of four 0xFF bytes with
    // nothing behind them.
    EXPECT_FALSE(CGuchLibrary::ReadPacked(packed.substr(0, packed.size() - 1), read));
    EXPECT_FALSE(CGuchLibrary::ReadPacked(std::string("\xff\xff\xff\xff", 4), read));
}
