#pragma once
// CScoreWriteStream: builds a score file (or a part clone, or clipboard material) in memory in the
// big-endian record format and writes it out in one piece.
//
// A record's length is a u16 and so is the count of a string or byte block: data that cannot be framed
// is refused, the stream is marked as failed and a failed stream is never saved.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

class CScoreWriteStream
{
public:
    static constexpr int kInitialCapacity = 102400;
    static constexpr int kRecordHeaderSize = 10;
    static constexpr int kMaxRecordLength = 0xFFFF;

    explicit CScoreWriteStream(const CString& fileName = CString());

    // Appends a number of 1, 2 or 4 bytes, most significant first; returns the new length.
    template <class T> int Write(T value)
    {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
        return WriteNumber(static_cast<std::uint32_t>(value), sizeof(T));
    }
    int WriteNumber(std::uint32_t value, int n)
    {
        // A save writes millions of numbers: with room left they are stored here, at the caller.
        if (n < 1 || n > 4 || m_failed || m_length + n >= m_capacity)
            return GrowAndWriteNumber(value, n);
        BYTE* out = m_buffer.get() + m_length;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<BYTE>(value >> (8 * (n - 1 - i)));
        m_length += n;
        return m_length;
    }
    // A u16 count and the bytes as they are; false (nothing written) when count exceeds 65535.
    bool WriteBytes(const void* data, int count);
    // Texts are stored in Windows-1252; characters it cannot hold become '?'.
    bool WriteString(const CString& text);

    // Opens a record: tag, a length placeholder and the id. Records never nest.
    bool BeginRecord(std::uint32_t tag, std::uint32_t id);
    // Patches the open record's length, header included; false when it exceeds 65535 bytes.
    bool EndRecord();

    // Writes the bytes to the file named at construction through a temporary file in the same folder
    // that replaces it only when complete, so a failed save leaves the previous file intact.
    bool SaveFile() const;

    const BYTE* GetBuffer() const { return m_buffer.get(); }
    int GetLength() const { return m_length; }
    int GetCapacity() const { return m_capacity; }
    bool HasFailed() const { return m_failed; }
    const CString& GetFileName() const { return m_fileName; }

private:
    bool Reserve(int n);
    int GrowAndWriteNumber(std::uint32_t value, int n);
    void Append(const void* data, int n);

    struct FreeBuffer
    {
        void operator()(BYTE* bytes) const { std::free(bytes); }
    };
    // Grown by realloc: a large buffer keeps its pages and bytes when it grows, nothing is cleared or
    // copied again.
    std::unique_ptr<BYTE, FreeBuffer> m_buffer;
    int m_capacity = kInitialCapacity;
    int m_length = 0;
    int m_recordStart = -1;
    bool m_failed = false;
    CString m_fileName;
};
