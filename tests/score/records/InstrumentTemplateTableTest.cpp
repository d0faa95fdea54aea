#include "score/records/InstrumentTemplateTable.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

TEST(CInstrumentTemplateTable, TheIndexWordCarriesThePercussionFlag)
{
    CScoreWriteStream out;
    out.Write(std::uint16_t{1});
    out.Write(std::uint16_t{2});
    out.Write(std::uint16_t{0x8003});
    out.WriteString("Drum kit with a name far too long");
    out.WriteString("Drums");
    out.Write(std::uint16_t{25});
    out.Write(std::uint16_t{0xFFF4}); // -12
    out.Write(std::uint32_t{0x00FF00});
    auto in = versionedStream(582, bytesOf(out));
    CInstrumentTemplateTable table;
    table.Read(in);
    ASSERT_FALSE(in.HasFailed());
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
    old.Write(std::uint32_t{0xAAAAAAAA});
    old.Write(std::uint16_t{12});
    old.Write(std::uint32_t{0});
    auto oldIn = versionedStream(275, bytesOf(old));
    read.Read(oldIn);
    EXPECT_TRUE(oldIn.AtEnd());
    EXPECT_EQ(read.GetAt(0).transposition, 12);
}

TEST(CInstrumentTemplateTable, MoreThan256TemplatesAreDamage)
{
    auto in = versionedStream(582, {0x01, 0x01, 0, 0});
    CInstrumentTemplateTable table;
    table.Read(in);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(table.GetCount(), 0);
}
