/*
 * Round-trips a palette record through the score streams, then gives Read byte sequences built by
 * hand. A used record must come back equal with the stream exactly at its end, and an untouched
 * one is written as a single zero byte. A record whose tool count is not the expected one must be
 * consumed whole but reported as not valid.
 */
#include "score/records/PaletteStateRecord.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::bytesOf;
using vl::test::versionedStream;

namespace {

CPaletteStateRecord usedRecord()
{
    CPaletteStateRecord record;
    record.m_valid = 1;
    record.m_modeWord = 0x10;
    record.m_checked[3] = 1;
    // Entry 173 is the 174th tool, the one a count of 173 leaves out. The values below include
    // 65535, the highest a 16-bit field holds, and negative numbers.
    record.m_checked[173] = 1;
    record.m_customValues = {1, 2, 3, 4, 65535};
    record.m_bars[0] = {1, -20, 300};
    record.m_bars[6] = {1, 5, 6};
    record.m_flyOuts[17] = {1, 7, -8};
    return record;
}

} // namespace

TEST(CPaletteStateRecord, ARecordWrittenReadsBack)
{
    const CPaletteStateRecord record = usedRecord();
    CScoreWriteStream out;
    record.Write(out);
    auto in = versionedStream(582, bytesOf(out));
    CPaletteStateRecord read;
    read.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read, record);

    CScoreWriteStream empty;
    CPaletteStateRecord().Write(empty);
    EXPECT_EQ(bytesOf(empty), std::vector<BYTE>{0});
}

TEST(CPaletteStateRecord, AnUnexpectedToolCountIsReadPastAndMarksTheRecordNotValid)
{
    CScoreWriteStream out;
    out.Write(std::uint8_t{1});
    out.Write(std::uint32_t{0x10});
    out.Write(std::uint32_t{173});
    for (int i = 0; i < 173; ++i)
        out.Write(std::uint8_t{1});
    out.Write(std::uint32_t{5});
    for (int i = 0; i < 5; ++i)
        out.Write(std::uint16_t{9});
    out.Write(std::uint32_t{7});
    for (int i = 0; i < 7; ++i)
        out.Write(std::uint8_t{0});
    out.Write(std::uint32_t{18});
    for (int i = 0; i < 18; ++i) {
        out.Write(std::uint8_t{1});
        out.Write(std::uint32_t{1});
        out.Write(std::uint32_t{2});
    }
    out.Write(std::uint32_t{0xCAFE}); // what follows the record
    auto in = versionedStream(582, bytesOf(out));
    CPaletteStateRecord read;
    read.Read(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(read.m_valid, 0);
    EXPECT_EQ(in.ReadU32(), 0xCAFEu);

    // A section larger than the data left is damage.
    auto shortIn = versionedStream(582, {1, 0, 0, 0, 0, 0, 0, 0x10, 0});
    // The bytes are the valid flag, a zero mode word and the count bytes 0, 0, 0x10, 0: at least
    // 4096 tools in either byte order, with nothing after them.
    read.Read(shortIn);
    EXPECT_TRUE(shortIn.HasFailed());
}
