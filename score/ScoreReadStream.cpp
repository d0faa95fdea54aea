/*
 * Decodes score data from one contiguous block of bytes that was handed in, mapped or read from a
 * file. The byte constructor or LoadFile sets m_bytes, m_size and m_limit together, and the reads
 * then check the limit before they advance m_position. Counted reads take a u16 length first and
 * step past the whole payload, even when part of it is dropped. A short read leaves the position
 * at the limit, so further numbers come back as zero until the limit is raised again.
 */
#include "score/ScoreReadStream.h"

#include "platform/core/Log.h"
#include "platform/core/TextCodec.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

const BYTE CScoreReadStream::kNoFields[kMaxFields] = {};

CScoreReadStream::CScoreReadStream(const CString& fileName, IScoreHost* document)
    : m_fileName(fileName), m_document(document)
{
}

// Members are initialized in declaration order, so m_buffer must stay declared before m_bytes and
// m_size, and m_size before m_limit.
CScoreReadStream::CScoreReadStream(std::vector<BYTE> bytes, IScoreHost* document)
    : m_buffer(std::move(bytes)), m_bytes(m_buffer.data()), m_size(static_cast<int>(m_buffer.size())),
      m_limit(m_size), m_document(document)
{
}

CScoreReadStream CScoreReadStream::FromWriteStream(const CScoreWriteStream& source, IScoreHost* document)
{
    const BYTE* data = source.GetBuffer();
    CScoreReadStream stream(std::vector<BYTE>(data, data + source.GetLength()), document);
    stream.m_fileTag = vl::makeTag("ZAR ");
    stream.m_version = kCurrentVersion;
    // m_bytes stays valid if the stream is moved out, because a moved vector hands over its
    // allocation.
    return stream;
}

bool CScoreReadStream::LoadFile()
{
    m_buffer.clear();
    m_file.reset();
    m_bytes = nullptr;
    m_position = m_limit = m_size = 0;
    // Positions are 32-bit: a file the stream cannot address is not a score file.
    m_mapped =
        vl::MappedFile(m_fileName.str(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
    if (m_mapped.data()) {
        m_bytes = m_mapped.data();
        m_size = static_cast<int>(m_mapped.size());
        m_limit = m_size;
        return true;
    }
    // A file that cannot be mapped (an empty one among them) is read into a buffer.
    std::FILE* file = std::fopen(m_fileName.c_str(), "rb");
    if (!file)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(file) : -1;
    // An empty file passes: zero bytes are asked for and zero are read, so loading succeeds with
    // size 0.
    ok = ok && size >= 0 && size <= std::numeric_limits<std::int32_t>::max() &&
         std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        m_file = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(size));
        ok = std::fread(m_file.get(), 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    }
    std::fclose(file);
    if (!ok) {
        VL_LOG_WARNING("cannot read score file %s", m_fileName.c_str());
        m_file.reset();
        return false;
    }
    m_bytes = m_file.get();
    m_size = static_cast<int>(size);
    m_limit = m_size;
    return true;
}

bool CScoreReadStream::ReadHeader()
{
    // Checking 4 + 2 bytes up front leaves the position, tag and version untouched when the header
    // is short, and nothing is logged.
    if (m_limit - m_position < 6) {
        m_failed = true;
        return false;
    }
    m_fileTag = ReadU32();
    m_version = ReadU16();
    return true;
}

bool CScoreReadStream::Need(int n)
{
    // The subtraction cannot overflow, whereas m_position + n could for a huge n.
    if (n >= 0 && m_limit - m_position >= n)
        return true;
    markShort(n);
    return false;
}

void CScoreReadStream::markShort(int n)
{
    if (!m_failed)
        VL_LOG_WARNING("score stream %s: %d bytes needed at %d, only %d left", m_fileName.c_str(), n,
                       m_position, m_limit - m_position);
    m_failed = true;
    m_position = m_limit;
}

bool CScoreReadStream::ReadRaw(void* destination, int n)
{
    if (!Need(n))
        return false;
    std::memcpy(destination, m_bytes + m_position, static_cast<size_t>(n));
    m_position += n;
    return true;
}

int CScoreReadStream::ReadBytes(void* destination, int maximum)
{
    const int count = ReadU16();
    if (!Need(count))
        return 0;
    // With a count of 10 and a maximum of 4, 4 bytes are copied and the position still moves by
    // 10, so the next field is read from the right place.
    const int copied = std::clamp(maximum, 0, count);
    std::memcpy(destination, m_bytes + m_position, static_cast<size_t>(copied));
    m_position += count;
    return copied;
}

void CScoreReadStream::ReadFixedText(char* field, int fieldSize)
{
    if (fieldSize <= 0)
        return;
    // Clearing first supplies the terminator: a field of 8 keeps at most 7 bytes of a longer text,
    // and the eighth stays zero.
    std::memset(field, 0, static_cast<size_t>(fieldSize));
    ReadBytes(field, fieldSize - 1);
}

CString CScoreReadStream::ReadString()
{
    const int count = ReadU16();
    // An empty text has no bytes to look at (the buffer itself may be empty).
    if (count == 0 || !Need(count))
        return CString();
    const char* text = reinterpret_cast<const char*>(m_bytes + m_position);
    m_position += count;
    // The position has already passed the full count, so bytes behind the zero are skipped, not
    // left for the next read.
    const void* zero = std::memchr(text, 0, static_cast<size_t>(count));
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : static_cast<size_t>(count);
    return CString(vl::windows1252ToUtf8(std::string_view(text, length)));
}

void CScoreReadStream::ReadByteVector(std::vector<BYTE>& bytes)
{
    const int count = ReadU16();
    bytes.clear();
    if (!Need(count))
        return;
    bytes.assign(m_bytes + m_position, m_bytes + m_position + count);
    m_position += count;
}

void CScoreReadStream::ReadU32Vector(std::vector<std::uint32_t>& values)
{
    const int count = ReadU16();
    values.clear();
    // The whole list is checked before the vector grows, so a damaged count gives an empty vector
    // instead of a partly filled one. The largest count, 65535, needs 262140 bytes, which fits an
    // int.
    if (!Need(count * 4))
        return;
    values.resize(static_cast<size_t>(count));
    for (auto& value : values)
        value = ReadU32();
}
