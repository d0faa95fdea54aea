/*
 * Checks the byte buffer that MIDI data is written to and read from: numbers of variable length,
 * fixed-width words, strings, chunk headers and resizing. The read cases start at offset 0 and
 * check that a failed read leaves the cursor there, so that a caller can try something else at the
 * same place.
 */
#include "midi/MidiByteBuffer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
std::vector<BYTE> contents(const CMidiByteBuffer& buffer)
{
    return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}
} // namespace

TEST(CMidiByteBuffer, VariableLengthNumbersRoundTrip)
{
    // Each byte carries seven bits, the highest group first, with the top bit set on all but the
    // last byte. 128 is 1 * 128 + 0, hence 81 00, and 0x0fffffff fills the 28 bits of four bytes.
    const struct
    {
        std::int32_t value;
        std::vector<BYTE> bytes;
    } cases[] = {{0, {0x00}}, {127, {0x7f}}, {128, {0x81, 0x00}}, {0x0fffffff, {0xff, 0xff, 0xff, 0x7f}}};
    for (const auto& c : cases) {
        CMidiByteBuffer out(0, nullptr);
        out.WriteVarLen(c.value);
        EXPECT_EQ(contents(out), c.bytes) << c.value;
        CMidiByteBuffer in(static_cast<int>(c.bytes.size()), c.bytes.data());
        std::uint32_t read = 0;
        ASSERT_TRUE(in.ReadVarLen(&read));
        EXPECT_EQ(read, static_cast<std::uint32_t>(c.value));
        EXPECT_EQ(in.GetRemaining(), 0);
    }
    // -1 is not spread over more bytes; it comes out as one byte holding its low seven bits.
    CMidiByteBuffer negative(0, nullptr);
    negative.WriteVarLen(-1);
    EXPECT_EQ(contents(negative), (std::vector<BYTE>{0x7f}));
}

TEST(CMidiByteBuffer, DamagedNumbersAndShortReadsLeaveTheCursor)
{
    // The fourth byte still announces another one, and four is the limit.
    const BYTE fiveBytes[] = {0x81, 0x80, 0x80, 0x80, 0x00};
    CMidiByteBuffer tooLong(5, fiveBytes);
    std::uint32_t value = 0;
    EXPECT_FALSE(tooLong.ReadVarLen(&value));
    EXPECT_EQ(tooLong.GetOffset(), 0);

    // Here the data ends while the last byte still asks for more.
    const BYTE cut[] = {0x81, 0x80};
    CMidiByteBuffer truncated(2, cut);
    EXPECT_FALSE(truncated.ReadVarLen(&value));
    EXPECT_EQ(truncated.GetOffset(), 0);

    const BYTE three[] = {1, 2, 3};
    CMidiByteBuffer small(3, three);
    // A short read returns 0, which could also be a stored value; only the unmoved cursor tells
    // them apart.
    EXPECT_EQ(small.ReadUInt32LE(), 0u);
    EXPECT_EQ(small.GetOffset(), 0);
    EXPECT_EQ(small.ReadString(4), CString());
    EXPECT_EQ(small.ReadString(2), CString("\x01\x02"));
}

TEST(CMidiByteBuffer, ExpectChunkDoesNotSearch)
{
    const BYTE header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    CMidiByteBuffer buffer(8, header);
    std::uint32_t length = 0;
    // The tag is compared as a big-endian word at the cursor. 0x4d54726b spells MTrk and the data
    // starts with MThd, so the call fails without skipping ahead, and the right tag then matches
    // at the same offset.
    EXPECT_FALSE(buffer.ExpectChunk(0x4d54726b, &length));
    EXPECT_EQ(buffer.GetOffset(), 0);
    EXPECT_TRUE(buffer.ExpectChunk(0x4d546864, &length));
    EXPECT_EQ(length, 6u);
}

TEST(CMidiByteBuffer, ResizeKeepsTheArrayDownToHalfItsCapacity)
{
    CMidiByteBuffer buffer(0, nullptr);
    for (int i = 0; i < 100; ++i)
        buffer.WriteByte(static_cast<BYTE>(i));
    EXPECT_EQ(buffer.GetSize(), 100);
    const int capacity = buffer.GetCapacity();
    EXPECT_GE(capacity, 100);
    const BYTE* array = buffer.GetData();
    // One byte more than half the capacity is still enough to keep the array in place.
    buffer.Resize(capacity / 2 + 1);
    EXPECT_EQ(buffer.GetData(), array);
    EXPECT_EQ(buffer.GetCapacity(), capacity);
    // Ten is below half of a capacity of at least 100, so the array shrinks to fit exactly. The
    // bytes that remain are kept, and the cursor is pulled back to the new end.
    buffer.Resize(10);
    EXPECT_EQ(buffer.GetCapacity(), 10);
    EXPECT_EQ(buffer.GetOffset(), 10);
    EXPECT_EQ(buffer.GetData()[9], 9);

    CMidiByteBuffer words(0, nullptr);
    words.WriteUInt32BE(0x01020304);
    words.WriteUInt16BE(0x0506);
    // The string adds its characters alone, with neither a length nor a closing zero.
    words.WriteString("ab");
    EXPECT_EQ(contents(words), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 'a', 'b'}));
}
