/*
 * Checks the byte format shared by the score writer and reader: big-endian numbers, blocks and
 * strings behind a 16-bit count, and records framed by a tag, a 16-bit length and a 32-bit number.
 * The tests write values and compare raw bytes, or feed hand-made bytes to a reader and follow its
 * position. Both streams remember a failure, so a bad step still shows later in HasFailed and, for
 * a writer, in SaveFile. The last test takes a file through saving, loading and reading its
 * header, in that order.
 */
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using vl::makeTag;

using vl::test::bytesOf;

namespace {

CScoreReadStream readerOf(std::vector<BYTE> bytes)
{
    return CScoreReadStream(std::move(bytes), nullptr);
}

TEST(CScoreWriteStream, WritesNumbersBigEndianAndReadsThemBack)
{
    CScoreWriteStream out;
    EXPECT_EQ(out.Write(std::uint16_t(582)), 2);
    out.Write(std::uint32_t(0x01020304));
    out.Write(std::int16_t(-2));
    out.Write(std::uint8_t(0xAB));
    // 582 is 0x0246, so 0x02 comes first; -2 goes out as its two's complement 0xFFFE.
    EXPECT_EQ(bytesOf(out), (std::vector<BYTE>{0x02, 0x46, 1, 2, 3, 4, 0xFF, 0xFE, 0xAB}));

    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    std::uint16_t version = 0;
    std::int16_t negative = 0;
    EXPECT_TRUE(in.Read(version));
    EXPECT_EQ(version, 582);
    EXPECT_EQ(in.ReadU32(), 0x01020304u);
    EXPECT_TRUE(in.Read(negative));
    EXPECT_EQ(negative, -2);
    EXPECT_EQ(in.ReadU8(), 0xAB);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.HasFailed());
}

TEST(CScoreWriteStream, PatchesRecordLengthsWithTheHeader)
{
    CScoreWriteStream out;
    ASSERT_TRUE(out.BeginRecord(makeTag("meas"), 7));
    ASSERT_TRUE(out.EndRecord());
    // The length 10 covers the whole record, header included: 4 tag bytes, 2 length bytes and 4
    // for the number 7. It is known only once the record ends, so EndRecord fills it in.
    EXPECT_EQ(bytesOf(out), (std::vector<BYTE>{'m', 'e', 'a', 's', 0, 10, 0, 0, 0, 7}));

    CScoreWriteStream second;
    second.BeginRecord(makeTag("text"), 1);
    second.WriteString("abc");
    second.Write(std::uint32_t(5));
    ASSERT_TRUE(second.EndRecord());
    // 10 header bytes, 2 + 3 for the counted string and 4 for the number make 19, stored as 0x0013
    // at offsets 4 and 5.
    EXPECT_EQ(second.GetLength(), 19);
    EXPECT_EQ(second.GetBuffer()[4], 0x00);
    EXPECT_EQ(second.GetBuffer()[5], 0x13);
}

TEST(CScoreWriteStream, RefusesRecordsAndBlocksThatCannotBeFramed)
{
    CScoreWriteStream out;
    // 70000 does not fit the 16-bit count in front of a block, which ends at 65535. The call is
    // refused before a byte goes out, so the length stays 0.
    std::string big(70000, 'x');
    EXPECT_FALSE(out.WriteBytes(big.data(), static_cast<int>(big.size())));
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_TRUE(out.HasFailed());

    CScoreWriteStream record;
    record.BeginRecord(makeTag("sysx"), 1);
    // Each block fits its own count, but 10 + 2 x 40002 = 80014 does not fit the record's length,
    // which can only be noticed at EndRecord.
    std::string block(40000, 'y');
    EXPECT_TRUE(record.WriteBytes(block.data(), 40000));
    EXPECT_TRUE(record.WriteBytes(block.data(), 40000));
    EXPECT_FALSE(record.EndRecord()) << "a record of 80014 bytes would wrap its u16 length";
    EXPECT_TRUE(record.HasFailed());

    // Records do not nest: a second one is refused while the first is open.
    CScoreWriteStream nested;
    nested.BeginRecord(makeTag("part"), 1);
    EXPECT_FALSE(nested.BeginRecord(makeTag("staf"), 2));
}

TEST(CScoreWriteStream, DoublesItsBufferOnceForABlockNearTheEnd)
{
    CScoreWriteStream out;
    EXPECT_EQ(out.GetCapacity(), 102400);
    // 400 of the 102400 bytes stay free, while the block and its count need 65537. The total of
    // 167537 fits after one doubling.
    std::vector<BYTE> filler(102000, 1);
    std::vector<BYTE> block(65535, 2);
    for (BYTE b : filler)
        out.Write(b);
    ASSERT_TRUE(out.WriteBytes(block.data(), 65535));
    EXPECT_EQ(out.GetCapacity(), 204800);
    EXPECT_EQ(out.GetLength(), 102000 + 2 + 65535);
    EXPECT_EQ(out.GetBuffer()[101999], 1);
    // Offsets 102000 and 102001 hold the count 0xFFFF, so the data starts at 102002.
    EXPECT_EQ(out.GetBuffer()[102000], 0xFF);
    EXPECT_EQ(out.GetBuffer()[102002 + 65534], 2);
}

TEST(CScoreReadStream, ReadsCountedTextsAndBlocks)
{
    struct Case {
        std::vector<BYTE> bytes;
        int maximum;
        int copied;
        int position;
    };
    // ReadBytes keeps min(count, maximum) bytes and always moves past the whole block.
    const Case cases[] = {
        {{0, 6, 'a', 'b', 'c', 'd', 'e', 'f'}, 4, 4, 8},
        {{0, 2, 'a', 'b'}, 4, 2, 4},
        {{0, 0}, 4, 0, 2},
    };
    for (const auto& c : cases) {
        auto in = readerOf(c.bytes);
        char field[8] = {};
        EXPECT_EQ(in.ReadBytes(field, c.maximum), c.copied);
        EXPECT_EQ(in.GetPosition(), c.position);
        EXPECT_FALSE(in.HasFailed());
    }

    // The string stops at the zero byte, but the position moves by the full count to 2 + 4 = 6;
    // otherwise the next read would take 'C' as part of a count.
    auto text = readerOf({0, 4, 'A', 'B', 0, 'C', 0, 3, 'x', 'y', 'z'});
    EXPECT_EQ(text.ReadString(), "AB");
    EXPECT_EQ(text.GetPosition(), 6);
    EXPECT_EQ(text.ReadString(), "xyz");

    auto fixed = readerOf({0, 6, 'a', 'b', 'c', 'd', 'e', 'f'});
    char field[4];
    fixed.ReadFixedText(field, sizeof field);
    EXPECT_STREQ(field, "abc") << "a fixed text field is always terminated";
    EXPECT_EQ(fixed.GetPosition(), 8);

    auto ids = readerOf({0, 2, 0, 0, 0, 5, 0, 0, 1, 0});
    // The three nines must be gone afterwards: reading replaces the contents and does not append.
    std::vector<std::uint32_t> values{9, 9, 9};
    ids.ReadU32Vector(values);
    EXPECT_EQ(values, (std::vector<std::uint32_t>{5, 256}));

    vl::LinkIdLists links;
    links.reset(2);
    links.append(1, 7);
    auto listed = readerOf({0, 2, 0, 0, 0, 5, 0, 0, 1, 0});
    listed.ReadU32List(links, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(links.get(0).begin(), links.get(0).end()),
              (std::vector<std::uint32_t>{5, 256}));
    EXPECT_EQ(links.get(1).front(), 7u);

    auto block = readerOf({0, 3, 1, 2, 3});
    std::vector<BYTE> data;
    block.ReadByteVector(data);
    EXPECT_EQ(data, (std::vector<BYTE>{1, 2, 3}));
}

TEST(CScoreReadStream, NeverReadsPastItsEnd)
{
    // Each read asks for more than the buffer holds.
    auto number = readerOf({1, 2, 3});
    // Three bytes cannot make a 32-bit number: the result is 0 and the position goes to the end.
    EXPECT_EQ(number.ReadU32(), 0u);
    EXPECT_TRUE(number.HasFailed());
    EXPECT_EQ(number.GetPosition(), 3);

    auto text = readerOf({0, 9, 'a'});
    EXPECT_EQ(text.ReadString(), "");
    EXPECT_TRUE(text.HasFailed());

    // The count claims 65535 numbers where four bytes follow; the vector stays empty and does not
    // keep the one number that is there.
    auto ids = readerOf({0xFF, 0xFF, 0, 0, 0, 1});
    std::vector<std::uint32_t> values;
    ids.ReadU32Vector(values);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(ids.HasFailed());

    auto listed = readerOf({0, 2, 0, 0, 0, 1});
    vl::LinkIdLists links;
    links.reset(1);
    listed.ReadU32List(links, 0);
    EXPECT_TRUE(links.get(0).empty()) << "a list that is not all there adds nothing";
    EXPECT_TRUE(listed.HasFailed());

    auto raw = readerOf({1, 2});
    BYTE dest[4];
    EXPECT_FALSE(raw.ReadRaw(dest, 4));

    auto header = readerOf({'Z', 'A', 'R'});
    EXPECT_FALSE(header.ReadHeader());

    // A record limit hides what follows the record.
    auto limited = readerOf({0, 0, 0, 1, 0, 0, 0, 2});
    // LimitTo returns the limit it replaces, here 8, and RestoreLimit needs that value to reopen
    // the rest of the buffer.
    const int outer = limited.LimitTo(4);
    EXPECT_EQ(limited.ReadU32(), 1u);
    EXPECT_EQ(limited.ReadU8(), 0);
    EXPECT_TRUE(limited.HasFailed());
    limited.RestoreLimit(outer);
    EXPECT_EQ(limited.GetLimit(), 8);
}

TEST(CScoreReadStream, ReadsFixedFieldsTogetherWithinTheLimit)
{
    auto in = readerOf({0, 0, 1, 2, 0x03, 0x04, 0xAB, 1, 9, 9, 9, 9});
    // The 8 bytes are taken in one step, so the position is already 8 whatever is decoded. The
    // fields come out in stored order: 4 + 2 + 1 + 1 bytes.
    auto fields = in.ReadFields(8);
    EXPECT_EQ(fields.U32(), 0x0102u);
    EXPECT_EQ(fields.U16(), 0x0304);
    EXPECT_EQ(fields.U8(), 0xAB);
    EXPECT_TRUE(fields.Bool());
    EXPECT_EQ(in.GetPosition(), 8);
    EXPECT_FALSE(in.HasFailed());

    // Fields running past a record's end read as zero, even those before it, and the stream fails there.
    const int outer = in.LimitTo(10);
    // The limit is a position, not a size: at 8 with the limit at 10, two bytes remain, so a
    // request for 4 fails.
    auto cut = in.ReadFields(4);
    EXPECT_EQ(cut.U16(), 0);
    EXPECT_EQ(cut.U16(), 0);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_EQ(in.GetPosition(), 10);
    in.RestoreLimit(outer);

    // There are enough bytes here; the request is refused because it exceeds kMaxFields.
    auto tooMany = readerOf(std::vector<BYTE>(CScoreReadStream::kMaxFields + 1, 7));
    EXPECT_EQ(tooMany.ReadFields(CScoreReadStream::kMaxFields + 1).U8(), 0);
    EXPECT_TRUE(tooMany.HasFailed());
}

TEST(CScoreReadStream, AWriteStreamReadsAsACurrentFile)
{
    CScoreWriteStream out;
    // Nothing was written, so the version and tag do not come from bytes: the reader is given them
    // when it is made from a writer.
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    EXPECT_EQ(in.GetVersion(), 582);
    EXPECT_EQ(in.GetFileTag(), makeTag("ZAR "));
    EXPECT_EQ(in.GetSize(), 0);
}

TEST(CScoreStreams, SaveAndLoadAFileWholeAndKeepTheOldFileOnFailure)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("song.zar");

    CScoreWriteStream out(path.c_str());
    out.Write(makeTag("ZAR "));
    out.Write(std::uint16_t(582));
    out.BeginRecord(makeTag("brth"), 3);
    out.Write(std::uint32_t(0));
    out.EndRecord();
    ASSERT_TRUE(out.SaveFile());

    CScoreReadStream in(path.c_str(), nullptr);
    ASSERT_TRUE(in.LoadFile());
    // ReadHeader consumes the tag and the version, so the next number read is the first record's
    // tag.
    ASSERT_TRUE(in.ReadHeader());
    EXPECT_EQ(in.GetFileTag(), makeTag("ZAR "));
    EXPECT_EQ(in.GetVersion(), 582);
    EXPECT_EQ(in.GetSize(), out.GetLength());
    EXPECT_EQ(in.ReadU32(), makeTag("brth"));

    // The refused block marks this writer as failed, and SaveFile then leaves the file already at
    // that path as it was.
    CScoreWriteStream broken(path.c_str());
    broken.Write(std::uint32_t(1));
    std::string big(70000, 'x');
    broken.WriteBytes(big.data(), 70000);
    EXPECT_FALSE(broken.SaveFile());
    EXPECT_EQ(vl::test::readFile(path).size(), static_cast<size_t>(out.GetLength()));

    CScoreWriteStream nowhere(dir.file("missing/folder/x.zar").c_str());
    EXPECT_FALSE(nowhere.SaveFile());
    CScoreReadStream absent(dir.file("absent.zar").c_str(), nullptr);
    EXPECT_FALSE(absent.LoadFile());
    EXPECT_EQ(absent.GetSize(), 0);
}

} // namespace
