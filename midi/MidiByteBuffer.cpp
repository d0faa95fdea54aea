/*
 * Keeps bytes in a heap block with one cursor shared by reading and writing. Reads check what
 * remains and leave the cursor in place when it is too little, while writes go through Reserve,
 * which extends the contents. The fixed-width number methods build on Read and Write and so follow
 * the same rules. To read back what was just written, a caller has to move the cursor back first.
 */
#include "midi/MidiByteBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

CMidiByteBuffer::CMidiByteBuffer(int size, const BYTE* bytes)
{
    Resize(size);
    if (m_size > 0 && bytes)
        std::memcpy(m_data.get(), bytes, static_cast<size_t>(m_size));
}

// Only the name is stored here; the contents stay empty until LoadFile.
CMidiByteBuffer::CMidiByteBuffer(const CString& fileName) : m_fileName(fileName) {}

bool CMidiByteBuffer::Resize(int newSize)
{
    if (newSize <= 0) {
        m_data.reset();
        m_offset = m_size = m_capacity = 0;
        return true;
    }
    // A size between half the capacity and the capacity reuses the block. With a capacity of 100,
    // a size of 60 allocates nothing, 101 grows the block to 200, and 40 moves the contents to a
    // block of exactly 40. Doubling keeps a long series of small writes from copying the contents
    // every time.
    if (newSize <= m_capacity && newSize >= m_capacity / 2) {
        m_size = newSize;
        return true;
    }
    const int capacity = newSize < m_capacity
                             ? newSize
                             : std::max(newSize, m_capacity > INT_MAX / 2 ? INT_MAX : 2 * m_capacity);
    std::unique_ptr<BYTE[]> data(new BYTE[static_cast<size_t>(capacity)]);
    if (m_data)
        std::memcpy(data.get(), m_data.get(), static_cast<size_t>(std::min(m_size, newSize)));
    m_data = std::move(data);
    m_size = newSize;
    m_capacity = capacity;
    m_offset = std::min(m_offset, m_size);
    return true;
}

// Extends the contents and not just the capacity: afterwards at least n bytes lie after the
// cursor, and new ones hold no defined value until written.
bool CMidiByteBuffer::Reserve(int n)
{
    if (GetRemaining() < n)
        return Resize(m_offset + n);
    return true;
}

bool CMidiByteBuffer::Read(int n, BYTE* destination)
{
    if (n < 0 || GetRemaining() < n)
        return false;
    if (n > 0)
        std::memcpy(destination, m_data.get() + m_offset, static_cast<size_t>(n));
    m_offset += n;
    return true;
}

bool CMidiByteBuffer::Write(int n, const BYTE* source)
{
    if (n <= 0)
        return true;
    Reserve(n);
    std::memcpy(m_data.get() + m_offset, source, static_cast<size_t>(n));
    m_offset += n;
    return true;
}

bool CMidiByteBuffer::ReadByte(BYTE* value)
{
    return Read(1, value);
}

bool CMidiByteBuffer::WriteByte(BYTE value)
{
    return Write(1, &value);
}

std::uint32_t CMidiByteBuffer::ReadUInt32LE()
{
    BYTE b[4];
    if (!Read(4, b))
        return 0;
    // The top byte is widened before the shift because a value of 0x80 or more would not fit a
    // signed int there. Too few bytes give 0, the same as a stored zero.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

bool CMidiByteBuffer::ReadUInt32BE(std::uint32_t* value)
{
    BYTE b[4];
    if (!Read(4, b))
        return false;
    *value = (static_cast<std::uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    return true;
}

bool CMidiByteBuffer::ReadUInt16BE(std::uint16_t* value)
{
    BYTE b[2];
    if (!Read(2, b))
        return false;
    *value = static_cast<std::uint16_t>((b[0] << 8) | b[1]);
    return true;
}

bool CMidiByteBuffer::ExpectChunk(std::uint32_t tag, std::uint32_t* length)
{
    if (GetRemaining() < 8)
        return false;
    std::uint32_t found = 0;
    ReadUInt32BE(&found);
    if (found != tag) {
        // Stepping back over the tag lets the caller test the same place for another one. On a
        // match the cursor ends up behind the length, at the chunk's data.
        m_offset -= 4;
        return false;
    }
    return ReadUInt32BE(length);
}

bool CMidiByteBuffer::ReadVarLen(std::uint32_t* value)
{
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        if (m_offset + i >= m_size)
            return false;
        const BYTE b = m_data[static_cast<size_t>(m_offset + i)];
        // Seven bits come from a byte, highest group first: 0x81 0x48 gives 1 * 128 + 72 = 200.
        // The cursor moves only once a byte without the top bit ends the number.
        result = (result << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            m_offset += i + 1;
            *value = result;
            return true;
        }
    }
    return false;
}

bool CMidiByteBuffer::LoadFile()
{
    std::FILE* file = std::fopen(m_fileName.c_str(), "rb");
    if (!file)
        return false;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // Sizes here are ints, so a longer file is refused before the present contents are touched. An
    // empty file loads successfully with size 0.
    if (length < 0 || length > INT_MAX) {
        std::fclose(file);
        return false;
    }
    Resize(static_cast<int>(length));
    m_offset = 0;
    const size_t got = length > 0 ? std::fread(m_data.get(), 1, static_cast<size_t>(length), file) : 0;
    std::fclose(file);
    // A file that shrank while it was read keeps only what arrived.
    if (got < static_cast<size_t>(length))
        Resize(static_cast<int>(got));
    return true;
}

bool CMidiByteBuffer::WriteUInt16BE(std::uint16_t value)
{
    const BYTE b[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    return Write(2, b);
}

bool CMidiByteBuffer::WriteUInt32BE(std::uint32_t value)
{
    // Reserving four bytes at once lets both halves fit without a second resize.
    Reserve(4);
    WriteUInt16BE(static_cast<std::uint16_t>(value >> 16));
    return WriteUInt16BE(static_cast<std::uint16_t>(value));
}

bool CMidiByteBuffer::WriteVarLen(std::int32_t value)
{
    if (value < 0)
        return WriteByte(static_cast<BYTE>(value & 0x7f));
    auto v = static_cast<std::uint32_t>(value);
    BYTE groups[5];
    int n = 0;
    // The groups are collected lowest first and written in reverse, with the top bit set on those
    // that have more to follow. 200 is collected as 0x48, 0x81 and written as 0x81 0x48.
    groups[n++] = static_cast<BYTE>(v & 0x7f);
    while (v >>= 7)
        groups[n++] = static_cast<BYTE>((v & 0x7f) | 0x80);
    while (n > 0)
        WriteByte(groups[--n]);
    return true;
}

bool CMidiByteBuffer::WriteString(const CString& text)
{
    // Neither a length nor a terminator is written, so a reader has to know the length from
    // elsewhere.
    return Write(text.GetLength(), reinterpret_cast<const BYTE*>(text.c_str()));
}

CString CMidiByteBuffer::ReadString(int n)
{
    if (n < 1 || GetRemaining() < n)
        return CString();
    CString text(reinterpret_cast<const char*>(m_data.get() + m_offset), n);
    m_offset += n;
    return text;
}
