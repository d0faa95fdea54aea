/*
 * Checks the table of instrument templates in its two stored forms, the binary score stream and
 * the text file, and its searching and adding. Stream tests write fields by hand or through the
 * table, then read them at a chosen file version, because the layout depends on it. Text tests
 * write a file, parse it into a table that may already hold records, and look at what remains
 * after success or failure. Numbered sample templates from one helper supply the starting tables.
 */
#include "score/records/InstrumentTemplateTable.h"
#include "tests/score/GridFixture.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

TEST(CInstrumentTemplateTable, TheIndexWordCarriesThePercussionFlag)
{
    CScoreWriteStream out;
    out.Write(std::uint16_t{1});
    out.Write(std::uint16_t{2});
    // The high bit is the percussion flag and the rest is the index, so 0x8003 reads as percussion
    // 1 and index 3.
    out.Write(std::uint16_t{0x8003});
    out.WriteString("Drum kit with a name far too long");
    out.WriteString("Drums");
    out.Write(std::uint16_t{25});
    // Transposition is a signed 16-bit value: 0xFFF4 is 65524, and 65524 - 65536 = -12.
    out.Write(std::uint16_t{0xFFF4}); // -12
    out.Write(std::uint32_t{0x00FF00});
    auto in = versionedStream(582, bytesOf(out));
    CInstrumentTemplateTable table;
    table.Read(in);
    ASSERT_FALSE(in.HasFailed());
    // The long name is consumed in full even though just 25 characters are kept; otherwise the
    // fields behind it would be read from the wrong place.
    EXPECT_TRUE(in.AtEnd());
    ASSERT_EQ(table.GetCount(), 1);
    EXPECT_EQ(table.GetInstrumentNameSet(), 2);
    EXPECT_EQ(table.GetAt(0).index, 3);
    EXPECT_EQ(table.GetAt(0).percussion, 1);
    EXPECT_EQ(table.GetName(0), CString("Drum kit with a name far "));
    EXPECT_EQ(table.GetAbbreviation(0), CString("Drums"));
    EXPECT_EQ(table.GetAt(0).program, 25);
    EXPECT_EQ(table.GetAt(0).transposition, -12);
    EXPECT_EQ(table.GetAt(0).colour, 0x00FF00u);
}

TEST(CInstrumentTemplateTable, ATableWrittenReadsBackAndOldFilesSkipFourBytes)
{
    CInstrumentTemplateTable table;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(table.AddNew(), i);
    EXPECT_EQ(table.GetName(0), CString("Piano"));
    table.SetName(1, "Violin");
    table.GetAt(1).program = 40;
    table.GetAt(2).percussion = 1;
    table.GetAt(2).transposition = -24;
    CScoreWriteStream out;
    table.Write(out);
    auto in = versionedStream(582, bytesOf(out));
    CInstrumentTemplateTable read;
    read.Read(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read, table);

    // The same record with the four bytes that files before 276 carry after the program.
    CScoreWriteStream old;
    old.Write(std::uint16_t{1});
    old.Write(std::uint16_t{0});
    old.Write(std::uint16_t{0});
    old.WriteString("Flute");
    old.WriteString("Fl");
    old.Write(std::uint16_t{73});
    // If these bytes were not skipped, the transposition would be read from them as 0xAAAA, which
    // is -21846, and the stream would not end where it should.
    old.Write(std::uint32_t{0xAAAAAAAA});
    old.Write(std::uint16_t{12});
    old.Write(std::uint32_t{0});
    auto oldIn = versionedStream(275, bytesOf(old));
    // The table still holds three records from the first read; the new stream replaces them.
    read.Read(oldIn);
    EXPECT_TRUE(oldIn.AtEnd());
    EXPECT_EQ(read.GetAt(0).transposition, 12);
}

TEST(CInstrumentTemplateTable, MoreThan256TemplatesAreDamage)
{
    // The first word is 0x0101, or 257, one above the limit. The stream is marked as failed and no
    // record is added.
    auto in = versionedStream(582, {0x01, 0x01, 0, 0});
    CInstrumentTemplateTable table;
    table.Read(in);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(table.GetCount(), 0);
}

namespace {

// Names are unique, but programs repeat after 128 records: template 128 has program 0 again. The
// count must not exceed kMaxTemplates, since the result of AddNew is not checked before the record
// is used.
CInstrumentTemplateTable tableOf(int count)
{
    CInstrumentTemplateTable table;
    for (int i = 0; i < count; ++i) {
        table.AddNew();
        table.SetName(i, CString("Template ") + CString(std::to_string(i)));
        table.GetAt(i).program = static_cast<std::uint16_t>(i % 128);
    }
    return table;
}

} // namespace

TEST(CInstrumentTemplateTable, TemplateTextIsWrittenByPositionAndReadBack)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("instemp.def");
    CInstrumentTemplateTable table = tableOf(2);
    table.SetName(0, "Piano");
    table.SetAbbreviation(0, "Piano");
    table.SetName(1, "A name of thirty characters..");
    table.SetAbbreviation(1, "Cl");
    table.GetAt(1).program = 71;
    table.GetAt(1).transposition = -2;
    table.GetAt(1).colour = 0xFF0080;
    ASSERT_TRUE(table.WriteText(path.c_str()));
    const std::string text = vl::test::readFile(path);
    // The header holds the count, the instrument name set and the drum name set. Text is padded
    // with dots after its \0 to a fixed width, 25 characters for a name and 11 for an
    // abbreviation, so the thirty-character name loses its end. The colour is written in decimal:
    // 0xFF0080 is 16711808.
    EXPECT_EQ(text,
              "2, 0, 6,\n"
              "          0, \"Piano\\0....................\", \"Piano\\0......\",   0,   0, 0,   0, "
              "\"\\000\", \"\\000\", 0,\n"
              "          1, \"A name of thirty characte\\0\", \"Cl\\0.........\",  71,  -2, 0, 16711808, "
              "\"\\000\", \"\\000\", 0,\n");

    CInstrumentTemplateTable read;
    ASSERT_TRUE(read.ParseText(path.c_str()));
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetName(1), CString("A name of thirty characte"));
    EXPECT_EQ(read.GetAbbreviation(1), CString("Cl"));
    EXPECT_EQ(read.GetAt(1).program, 71);
    EXPECT_EQ(read.GetAt(1).transposition, -2);
    EXPECT_EQ(read.GetAt(1).colour, 0xFF0080u);
    // Programs count from 0, so 71 is the Clarinet of General MIDI, where lists that start at 1
    // show 72.
    EXPECT_EQ(read.GetProgramName(1), CString("Clarinet"));

    // A header of 3 over a table of 40 records: three lines are read and the rest of the table is cut.
    CInstrumentTemplateTable big = tableOf(40);
    big.GetAt(2).percussion = 1;
    // These lines stop after the colour, without the two strings and the number that WriteText
    // adds, and are still accepted. A missing \0 is fine too: the text is then cut at the field's
    // width. Program 200 and transposition 30 do not make the parse fail.
    vl::test::writeFile(path,
                        "3, 1, 7,\n"
                        "  0, \"Flute\\0\", \"Fl\\0\", 73, 0, 0, 255,\n"
                        "  1, \"Quoted name without backslash\", \"Abbreviation too long\", 200, 30, 0, -1,\n"
                        "  2, \"Kit\\0\", \"Dr\\0\", 0, 0, 0, 0,\n");
    ASSERT_TRUE(big.ParseText(path.c_str()));
    EXPECT_EQ(big.GetCount(), 3);
    EXPECT_EQ(big.GetInstrumentNameSet(), 1);
    EXPECT_EQ(big.GetDrumNameSet(), 7);
    EXPECT_EQ(big.GetName(1), CString("Quoted name without backs"));
    EXPECT_EQ(big.GetAbbreviation(1), CString("Abbreviatio"));
    // The -1 in the text becomes the unsigned value with all 32 bits set.
    EXPECT_EQ(big.GetAt(1).colour, 0xFFFFFFFFu);
    // An existing record keeps its percussion flag; the drum kit is named in the drum set.
    EXPECT_EQ(big.GetAt(2).percussion, 1);
    EXPECT_EQ(big.GetDrumKitName(2), CString(" - 1 - "));
}

TEST(CInstrumentTemplateTable, DamagedTemplateTextFails)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("instemp.def");
    struct Case
    {
        const char* text;
        int countAfter; // the table starts with 10 records
        const char* firstName;
    };
    // A record line as the program writes it.
    const auto record = [](int index, const char* name) {
        const std::string padded = std::string(name) + "\\0" + std::string(25 - std::strlen(name), '.');
        return " " + std::to_string(index) + ", \"" + padded + "\", \"Ab\\0.........\", 0, 0, 0, 0,\n";
    };
    // Kept in a named string because Case stores just the pointer; a temporary would be destroyed
    // before the loop reads it. The same holds for the two strings below.
    const std::string fourThenFive =
        "5, 0, 6,\n" + record(0, "A") + record(1, "B") + record(2, "C") + record(3, "D") + record(5, "E");
    const std::string shortFile = "12, 0, 6,\n" + record(0, "A");
    const std::string negative = "-3, 0, 6,\n" + record(0, "A");
    // A header with a count of 0, below 0 or above 256 is refused before a record changes. A later
    // failure keeps the records read so far, hence "A" in place of "Template 0". The count stays
    // 10 in both cases, even where the header announced 5 or 12.
    const Case cases[] = {
        {"0, 0, 6,\n", 10, "Template 0"},
        {negative.c_str(), 10, "Template 0"},
        {"257, 0, 6,\n", 10, "Template 0"},
        // Index 5 at position 4: the four records before stay as read.
        {fourThenFive.c_str(), 10, "A"},
        // A file that ends before its count.
        {shortFile.c_str(), 10, "A"},
    };
    for (const Case& c : cases) {
        CInstrumentTemplateTable table = tableOf(10);
        vl::test::writeFile(path, c.text);
        EXPECT_FALSE(table.ParseText(path.c_str())) << c.text;
        EXPECT_EQ(table.GetCount(), c.countAfter) << c.text;
        EXPECT_EQ(table.GetName(0), CString(c.firstName)) << c.text;
    }
    CInstrumentTemplateTable table;
    EXPECT_FALSE(table.ParseText(dir.file("missing").c_str()));
    // A failed save leaves the old file whole.
    vl::test::writeFile(path, "old");
    EXPECT_FALSE(tableOf(1).WriteText((dir.path() + "/no/such/instemp.def").c_str()));
    EXPECT_EQ(vl::test::readFile(path), "old");
}

TEST(CInstrumentTemplateTable, FindsAndAddsFromAnotherTable)
{
    CInstrumentTemplateTable table = tableOf(3);
    CInstrumentTemplateTable other = tableOf(5);
    other.GetAt(1).index = 77; // index fields are not compared
    // Name, program and the other content match, so the record is found although its index field
    // says 77.
    EXPECT_EQ(table.FindEqual(other, 1), 1);
    // An equal record is reused: its position is returned and the table does not grow.
    EXPECT_EQ(table.AddFrom(other, 1), 1);
    EXPECT_EQ(table.GetCount(), 3);
    // Template 4 is not in the table yet, so it is appended at 3, and its index field is set to
    // that new position.
    EXPECT_EQ(table.AddFrom(other, 4), 3);
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.GetAt(3).index, 3);
    EXPECT_EQ(table.AddFrom(other, 9), -1);
    // Colour belongs to the comparison, so this one change makes template 0 unequal.
    other.GetAt(0).colour = 5;
    EXPECT_EQ(table.FindEqual(other, 0), -1);
    EXPECT_EQ(table.FindByName("Template 4"), 3);
    EXPECT_EQ(table.FindByName("Template 9"), -1);
    EXPECT_EQ(table.FindByNameAndProgram("Template 2", 2), 2);
    EXPECT_EQ(table.FindByNameAndProgram("Template 2", 3), -1);

    CInstrumentTemplateTable full = tableOf(CInstrumentTemplateTable::kMaxTemplates);
    EXPECT_EQ(full.AddNew(), -1);
    // Record 0 has a changed colour and no equal in the full table, so it would need a free place.
    // Record 2 has an equal one and is still found when nothing can be added.
    EXPECT_EQ(full.AddFrom(other, 0), -1);
    EXPECT_EQ(full.AddFrom(other, 2), 2);
}

TEST(CInstrumentTemplateTable, TheProgramsTemplateFileReads)
{
    CInstrumentTemplateTable table;
    // Parses the data file from the source tree, so the test needs the sources at run time and not
    // just the built program.
    ASSERT_TRUE(table.ParseText((vl::test::sourceDir() + "/resources/data/instemp.dat").c_str()));
    EXPECT_GE(table.GetCount(), 30);
    EXPECT_EQ(table.GetName(0), CString("Piano"));
    const int flute = table.FindByName("Flute");
    // FindByName gives -1 for an unknown name, so the test stops here before using it as an index.
    ASSERT_GE(flute, 0);
    EXPECT_EQ(table.GetProgramName(flute), CString("Flute"));
}
