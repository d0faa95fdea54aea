#pragma once
// CMidiByteBuffer: a growable array of bytes with one cursor. The MIDI file reader loads a whole file into
// one and parses it; events write their MIDI bytes into one and read their data from one. Numbers are
// big-endian except the little-endian sizes of the RIFF wrapper. Every read stays inside the contents.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>

class CMidiByteBuffer
{
public:
    CMidiByteBuffer(int size, const BYTE* bytes);
    explicit CMidiByteBuffer(const CString& fileName);
    CMidiByteBuffer(const CMidiByteBuffer&) = delete;
    CMidiByteBuffer& operator=(const CMidiByteBuffer&) = delete;

    bool Resize(int newSize);
    bool Reserve(int n);
    bool Read(int n, BYTE* destination);
    bool Write(int n, const BYTE* source);
    // One byte at the cursor; false (cursor unmoved) at the end of the contents.
    bool ReadByte(BYTE* value);
    bool WriteByte(BYTE value);
    std::uint32_t ReadUInt32LE();
    bool ReadUInt32BE(std::uint32_t* value);
    bool ReadUInt16BE(std::uint16_t* value);
    bool ExpectChunk(std::uint32_t tag, std::uint32_t* length);
    // A variable-length quantity; false (cursor unmoved) when it runs past the contents or is longer than
    // the four bytes a MIDI file allows.
    bool ReadVarLen(std::uint32_t* value);
    bool LoadFile();
    bool WriteUInt16BE(std::uint16_t value);
    bool WriteUInt32BE(std::uint32_t value);
    bool WriteVarLen(std::int32_t value);
    bool WriteString(const CString& text);
    CString ReadString(int n);

    int GetSize() const { return m_size; }
    int GetCapacity() const { return m_capacity; }
    int GetOffset() const { return m_offset; }
    void SetOffset(int offset) { m_offset = offset < 0 ? 0 : (offset > m_size ? m_size : offset); }
    int GetRemaining() const { return m_size - m_offset; }
    const BYTE* GetData() const { return m_data.get(); }
    const CString& GetFileName() const { return m_fileName; }
    const CString& GetErrorText() const { return m_errorText; }
    void SetErrorText(const CString& text) { m_errorText = text; }

private:
    std::unique_ptr<BYTE[]> m_data;
    int m_offset = 0;
    int m_size = 0;
    int m_capacity = 0;
    CString m_fileName;
    CString m_errorText;
};
