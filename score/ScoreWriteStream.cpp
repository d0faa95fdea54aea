/*
 * Builds a byte stream in a growing memory buffer and saves it with one write. Numbers, counted
 * blocks and records all go through the same room check, which grows the buffer by doubling. The
 * first error sets m_failed, which is not cleared again and makes later appends store nothing, so
 * a caller may write a whole score and test the result once at the end. Bytes of a record belong
 * between BeginRecord and EndRecord, because only EndRecord fills in the length.
 */
#include "score/ScoreWriteStream.h"

#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/TextCodec.h"
#include "score/TypeTag.h"

#include <cerrno>
#include <cstring>
#include <limits>

CScoreWriteStream::CScoreWriteStream(const CString& fileName)
    : m_buffer(static_cast<BYTE*>(std::malloc(kInitialCapacity))), m_fileName(fileName)
{
    // The flag has to go with the zero capacity: Reserve would double 0 without end if it got past
    // its test of m_failed.
    if (!m_buffer) {
        VL_LOG_ERROR("score stream: no memory for %d bytes", kInitialCapacity);
        m_capacity = 0;
        m_failed = true;
    }
}

bool CScoreWriteStream::Reserve(int n)
{
    if (m_failed)
        return false;
    // Positions are 32-bit; the capacity always stays above the length.
    if (n < 0 || m_length > std::numeric_limits<std::int32_t>::max() / 2 - n) {
        VL_LOG_ERROR("score stream: cannot grow beyond %d bytes", m_length);
        m_failed = true;
        return false;
    }
    // Strictly less, as in WriteNumber: at length 102398 two more bytes would just fill 102400, so
    // the buffer doubles to 204800. The limit above keeps the sum below 2^30, so doubling stops at
    // 1677721600 at the latest and cannot overflow.
    if (m_length + n < m_capacity)
        return true;
    int capacity = m_capacity;
    while (m_length + n >= capacity)
        capacity *= 2;
    auto* grown = static_cast<BYTE*>(std::realloc(m_buffer.get(), static_cast<size_t>(capacity)));
    if (!grown) {
        VL_LOG_ERROR("score stream: no memory for %d bytes", capacity);
        m_failed = true;
        return false;
    }
    // realloc has already taken over the old block, so the pointer is given up without freeing it.
    // When realloc fails, the old block is still valid and stays owned.
    static_cast<void>(m_buffer.release());
    m_buffer.reset(grown);
    m_capacity = capacity;
    return true;
}

// Checks nothing itself: Reserve(n) must have succeeded just before.
void CScoreWriteStream::Append(const void* data, int n)
{
    std::memcpy(m_buffer.get() + m_length, data, static_cast<size_t>(n));
    m_length += n;
}

int CScoreWriteStream::GrowAndWriteNumber(std::uint32_t value, int n)
{
    if (n > 4) {
        VL_LOG_ERROR("score stream: a number of %d bytes cannot be stored", n);
        m_failed = true;
        return m_length;
    }
    // Grown, the buffer has room and WriteNumber stores the bytes; a failed stream or a count of none
    // stores nothing.
    if (!Reserve(n) || n < 1)
        return m_length;
    // Reserve used the same comparison as WriteNumber, so this call takes the direct path and does
    // not come back here.
    return WriteNumber(value, n);
}

bool CScoreWriteStream::WriteBytes(const void* data, int count)
{
    if (count < 0 || count > 0xFFFF) {
        VL_LOG_ERROR("score stream: a block of %d bytes cannot be stored", count);
        m_failed = true;
        return false;
    }
    WriteNumber(static_cast<std::uint32_t>(count), 2);
    if (!Reserve(count))
        return false;
    // An empty block is just its zero count, and data is not touched.
    if (count > 0)
        Append(data, count);
    return true;
}

bool CScoreWriteStream::BeginRecord(std::uint32_t tag, std::uint32_t id)
{
    if (m_recordStart >= 0) {
        VL_LOG_ERROR("score stream: record '%s' opened inside another", vl::tagText(tag).c_str());
        m_failed = true;
        return false;
    }
    // Kept as an offset, not a pointer, since growing may move the buffer.
    m_recordStart = m_length;
    WriteNumber(tag, 4);
    WriteNumber(0, 2);
    WriteNumber(id, 4);
    return !m_failed;
}

bool CScoreWriteStream::EndRecord()
{
    if (m_recordStart < 0 || m_failed) {
        m_failed = true;
        m_recordStart = -1;
        return false;
    }
    const int length = m_length - m_recordStart;
    const int start = m_recordStart;
    m_recordStart = -1;
    if (length > kMaxRecordLength) {
        BYTE* tag = m_buffer.get() + start;
        VL_LOG_ERROR("score stream: record '%c%c%c%c' of %d bytes cannot be framed", tag[0], tag[1], tag[2],
                     tag[3], length);
        m_failed = true;
        return false;
    }
    // The length sits behind the four tag bytes, high byte first: 300 is stored as 1 and 44.
    m_buffer.get()[start + 4] = static_cast<BYTE>(length >> 8);
    m_buffer.get()[start + 5] = static_cast<BYTE>(length);
    return true;
}

bool CScoreWriteStream::WriteString(const CString& text)
{
    // Converted first, so that the count is in stored bytes: an 'é' is two bytes in UTF-8 but one
    // here.
    const std::string bytes = vl::utf8ToWindows1252(text.str());
    return WriteBytes(bytes.data(), static_cast<int>(bytes.size()));
}

bool CScoreWriteStream::SaveFile() const
{
    // A record still open has only the zero placeholder as its length, so it blocks the save too.
    if (m_failed || m_recordStart >= 0) {
        VL_LOG_ERROR("score stream: %s not saved, its contents are incomplete", m_fileName.c_str());
        return false;
    }
    if (!vl::ReplacingFile::write(m_fileName.str(), m_buffer.get(), static_cast<size_t>(m_length))) {
        VL_LOG_ERROR("cannot save %s: %s", m_fileName.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}
