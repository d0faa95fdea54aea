#pragma once
// CScoreReadStream: the big-endian reader of the score format over a whole file held in memory. Also
// reads back what a CScoreWriteStream wrote (part clones, the clipboard).
//
// Every read is bounded by the stream's limit (the buffer's end, or the end of the record being read).
// A read that needs bytes beyond it reads nothing, yields zero, moves the position to the limit and marks
// the stream as failed; the flag stays until the stream is dropped, so a loader checks it once at the end.

#include "platform/core/MappedFile.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"
#include "score/DrumSetMap.h"
#include "score/LinkIdLists.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class IScoreHost;
class CScoreWriteStream;

class CScoreReadStream
{
public:
    static constexpr std::uint16_t kCurrentVersion = 582;
    static constexpr std::uint16_t kFirstChunkedVersion = 512;

    CScoreReadStream(const CString& fileName, IScoreHost* document);
    // Over bytes already in memory; the header is read from them like from a file.
    CScoreReadStream(std::vector<BYTE> bytes, IScoreHost* document);
    // Over a copy of what a write stream holds; it reads as a current file although no header was written.
    static CScoreReadStream FromWriteStream(const CScoreWriteStream& source, IScoreHost* document);

    // Takes the whole named file into memory (mapped, or read when it cannot be); false when it cannot be
    // opened or read.
    bool LoadFile();
    // The 4-byte file tag and the u16 version at the current position; false when fewer than 6 bytes remain.
    bool ReadHeader();

    // Big-endian numbers of 1, 2 or 4 bytes; the width of the destination decides the count.
    template <class T> bool Read(T& value)
    {
        static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4));
        value = static_cast<T>(ReadNumber(sizeof(T)));
        return !m_failed;
    }
    std::uint8_t ReadU8() { return static_cast<std::uint8_t>(ReadNumber(1)); }
    std::uint16_t ReadU16() { return static_cast<std::uint16_t>(ReadNumber(2)); }
    std::uint32_t ReadU32() { return ReadNumber(4); }
    bool ReadBool() { return ReadNumber(1) != 0; }

    // n bytes in file order.
    bool ReadRaw(void* destination, int n);
    // A u16 count, then the bytes; the first min(count, maximum) go into the destination, the position
    // moves past all of them. Returns the number copied.
    int ReadBytes(void* destination, int maximum);
    // A counted text into a fixed field of fieldSize bytes: at most fieldSize - 1 bytes are kept and the
    // field is always terminated.
    void ReadFixedText(char* field, int fieldSize);
    // A counted text, cut at its first zero byte.
    CString ReadString();
    // A counted byte block.
    void ReadByteVector(std::vector<BYTE>& bytes);
    // A u16 count, then that many u32 values; the vector is sized to the count.
    void ReadU32Vector(std::vector<std::uint32_t>& values);
    // The same values handed to `each` in order, none when they are not all there: a record's list of ids
    // goes straight where it is kept, with no vector made for it.
    template <class Each> void ReadU32Each(Each&& each)
    {
        const int count = ReadU16();
        if (!Need(count * 4))
            return;
        Fields ids(m_bytes + m_position);
        m_position += count * 4;
        for (int i = 0; i < count; ++i)
            each(ids.U32());
    }

    // The same values appended to one of an object's pending link lists in one step.
    void ReadU32List(vl::LinkIdLists& lists, int list)
    {
        const int count = ReadU16();
        if (!Need(count * 4))
            return;
        Fields ids(m_bytes + m_position);
        m_position += count * 4;
        lists.appendEach(list, static_cast<std::uint32_t>(count), [&ids] { return ids.U32(); });
    }

    // Fixed fields taken from the stream together, behind one check of the limit: each costs a load and a
    // shift instead of a check and a store of the position, which a body reader's own stores would
    // otherwise make the compiler load again at every number.
    class Fields
    {
    public:
        std::uint8_t U8() { return *m_at++; }
        std::uint16_t U16()
        {
            const auto value = static_cast<std::uint16_t>(m_at[0] << 8 | m_at[1]);
            m_at += 2;
            return value;
        }
        std::uint32_t U32()
        {
            const std::uint32_t value = static_cast<std::uint32_t>(m_at[0]) << 24 |
                                        static_cast<std::uint32_t>(m_at[1]) << 16 |
                                        static_cast<std::uint32_t>(m_at[2]) << 8 | m_at[3];
            m_at += 4;
            return value;
        }
        bool Bool() { return U8() != 0; }

    private:
        friend class CScoreReadStream;
        explicit Fields(const BYTE* at) : m_at(at) {}
        const BYTE* m_at;
    };
    static constexpr int kMaxFields = 64;
    // The next n bytes (at most kMaxFields) as fields. When fewer are left every field reads as zero, and
    // the stream fails and stands at its limit as after any read past it.
    Fields ReadFields(int n)
    {
        if (n < 0 || n > kMaxFields || m_limit - m_position < n) {
            markShort(n);
            return Fields(kNoFields);
        }
        const BYTE* at = m_bytes + m_position;
        m_position += n;
        return Fields(at);
    }

    int GetPosition() const { return m_position; }
    // Moves to an absolute position, clamped to the limit.
    void SetPosition(int position) { m_position = std::clamp(position, 0, m_limit); }
    int GetSize() const { return m_size; }
    int GetLimit() const { return m_limit; }
    // Narrows reading to [position, end) for one record body; returns the previous limit for RestoreLimit.
    int LimitTo(int end)
    {
        const int previous = m_limit;
        m_limit = std::clamp(end, m_position, previous);
        return previous;
    }
    void RestoreLimit(int previous) { m_limit = previous; }
    bool AtEnd() const { return m_position >= m_limit; }
    bool HasFailed() const { return m_failed; }
    // Marks the stream as damaged (a body reader that finds a value it cannot accept).
    void SetFailed() { m_failed = true; }

    std::uint32_t GetFileTag() const { return m_fileTag; }
    std::uint16_t GetVersion() const { return m_version; }
    // For files that name their record version in their own header instead of the score file's.
    void SetVersion(std::uint16_t version) { m_version = version; }
    const CString& GetFileName() const { return m_fileName; }
    IScoreHost* GetDocument() const { return m_document; }
    // The drum-set map that staves of files older than 576 copy (the score record holds its row 5).
    CDrumSetMap& GetDrumSetMap() { return m_drumSetMap; }

private:
    // n is 1, 2 or 4. Inline: a load reads millions of numbers, and the call and loop of an out-of-line
    // reader cost more than the read.
    std::uint32_t ReadNumber(int n)
    {
        if (n < 0 || m_limit - m_position < n) {
            markShort(n);
            return 0;
        }
        const BYTE* bytes = m_bytes + m_position;
        m_position += n;
        switch (n) {
        case 1:
            return bytes[0];
        case 2:
            return static_cast<std::uint32_t>(bytes[0]) << 8 | bytes[1];
        default:
            return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                   static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
        }
    }
    static const BYTE kNoFields[kMaxFields];

    // True when n more bytes lie before the limit; otherwise marks the failure.
    bool Need(int n);
    // The failure of a read that needs n bytes more than are left: logged once, position at the limit.
    void markShort(int n);

    CString m_fileName;
    // Bytes handed in, a file's bytes mapped, or read into a buffer that is not cleared first (a score runs
    // to megabytes); m_bytes points at whichever holds them.
    std::vector<BYTE> m_buffer;
    vl::MappedFile m_mapped;
    std::unique_ptr<BYTE[]> m_file;
    const BYTE* m_bytes = nullptr;
    int m_size = 0;
    int m_position = 0;
    int m_limit = 0;
    bool m_failed = false;
    IScoreHost* m_document = nullptr;
    std::uint32_t m_fileTag = 0;
    std::uint16_t m_version = 0;
    CDrumSetMap m_drumSetMap;
};
