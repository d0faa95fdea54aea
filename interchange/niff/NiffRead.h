#pragma once
// CNiffRead: one NIFF file (RIFX of form "NIFF", versions 6a and 6b) held in memory with an index of its
// setup section and of the pages, systems (lines of staves) and staves of its data section, and eight
// cursors that walk them. Every length, count and offset comes from the file and is checked against its
// container before use: the whole chunk tree is walked once while reading, so later accesses only meet
// chunks that lie inside the image. The image and tables are filled once and then only read.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class IQuestionSink;

// A chunk or tag in the image: its offset from the image start; kNone for none.
using NiffPos = std::size_t;
constexpr NiffPos kNiffNone = static_cast<NiffPos>(-1);

struct NiffRect
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const NiffRect&) const = default;
};

// The position (1-40) of a data chunk id in the importer's dispatch list; 0 for any other id.
int NiffChunkIndex(const char* id);

class CNiffRead
{
public:
    // Error codes of ReadFile; the messages are in the string table.
    enum Error : int {
        kOk = 0,
        kSizeMismatch = -1,
        kNotNiff = -2,
        kNoMemory = -3,
        kBadSetup = -4,
        kBadData = -5,
        kBadVersion = -6,
        kNoGraphics = -7,
        kBadCounts = -8 // more systems or staves than the importer supports
    };
    // Files above this RIFX size are refused before anything is reserved.
    static constexpr std::uint32_t kMaxRifxSize = 256u << 20;
    // LIST nesting deeper than this is refused (the format itself nests four levels).
    static constexpr int kMaxDepth = 16;
    // Systems per page and staves per system that the index accepts.
    static constexpr int kMaxPerLevel = 100;
    static constexpr int kCursors = 8;

    CNiffRead() = default;

    // Reads and indexes the file; on failure shows the message through questions (when given) and returns
    // false. ReadBytes does the same on bytes in memory (path is only for the messages).
    bool ReadFile(const CString& path, IQuestionSink* questions);
    bool ReadBytes(const std::vector<BYTE>& bytes, const CString& path, IQuestionSink* questions);
    int GetError() const { return m_error; }
    // The text ReadFile shows for an error code.
    static CString FormatError(int code, const CString& path, const CString& version);

    // Raw access; every returned position lies inside the image.
    std::size_t GetImageSize() const { return m_image.size(); }
    const BYTE* Data(NiffPos pos) const { return m_image.data() + pos; }
    bool IsId(NiffPos chunk, const char* id) const;
    bool IsList(NiffPos chunk, const char* type) const;
    std::uint32_t ChunkSize(NiffPos chunk) const;
    NiffPos NextTopChunk(NiffPos chunk) const;
    NiffPos NextInList(NiffPos list, NiffPos chunk) const;
    int FindChunkLength(const char* id, std::uint32_t& length) const;
    // Tags of a chunk with a fixed length in the chunk length table; each returned tag lies inside it.
    NiffPos NextTag(NiffPos chunk, NiffPos tag) const;
    NiffPos FindTag(NiffPos chunk, int id) const;
    int TagSize(NiffPos tag) const { return m_image[tag + 1]; }
    // Big-endian fields; false when the field does not lie inside the tag or chunk data.
    bool TagI16(NiffPos tag, int offset, std::int16_t& value) const;
    bool TagU8(NiffPos tag, int offset, std::uint8_t& value) const;
    bool ChunkU8(NiffPos chunk, std::uint32_t offset, std::uint8_t& value) const;
    bool ChunkI16(NiffPos chunk, std::uint32_t offset, std::int16_t& value) const;
    bool ChunkU16(NiffPos chunk, std::uint32_t offset, std::uint16_t& value) const;
    bool ChunkU32(NiffPos chunk, std::uint32_t offset, std::uint32_t& value) const;
    // A string offset of the file's width at the offset in the chunk data; -1 when it does not fit.
    std::int64_t ChunkStringOffset(NiffPos chunk, std::uint32_t offset) const;
    // The string at that offset of the string table; empty for an offset outside it. A string that runs
    // to the end of the table without a NUL ends there.
    CString GetString(std::int64_t offset) const;

    // Setup.
    bool HasLongOffsets() const { return m_longOffsets; }
    bool IsMakerFile() const { return m_makerFlag; }
    int GetVersionIndex() const { return m_version; }
    int GetStandardUnit() const { return m_standardUnit; }
    int GetAbsoluteUnits() const { return m_absoluteUnits; }
    const std::vector<NiffPos>& GetParts() const { return m_parts; }
    const std::vector<NiffPos>& GetFonts() const { return m_fonts; }
    int GetGroupCount() const { return m_groupCount; }
    NiffPos GetInfoList() const { return m_info; }

    // Counts and the line count; -1 when an index is out of range.
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetSystemCount(int page) const;
    int GetStaffCount(int page, int system) const;
    int GetStaffLines(int page, int system, int staff) const;

    // Cursors (see the class comment).
    int OpenCursor();
    int CloseCursor(int cursor);
    int CloneCursor(int cursor);
    int SeekPage(int cursor, int code);
    int SeekSystem(int cursor, int code);
    int SeekStaff(int cursor, int code);
    NiffPos NextChunkInStaff(int cursor, int code);
    NiffPos GetChunk(int cursor) const;
    // The chunk after the cursor's in its staff, without moving the cursor.
    NiffPos PeekNextChunkInStaff(int cursor) const;
    void GetPageSize(int cursor, std::int32_t& width, std::int32_t& height) const;
    NiffRect GetSystemRect(int cursor) const;
    NiffRect GetStaffRect(int cursor) const;
    int GetStaffNumber(int cursor) const;
    int GetStaffIndex(int cursor) const;
    int GetPageIndex(int cursor) const;
    int GetSystemIndex(int cursor) const;
    NiffPos FindCursorTag(int cursor, int id) const;
    bool GetPlacement(int cursor, std::int32_t& x, std::int32_t& y) const;
    // The placement (tag 1) of a chunk; false with (0, 0) without one.
    bool GetChunkPlacement(NiffPos chunk, std::int32_t& x, std::int32_t& y) const;

private:
    struct PageEntry
    {
        std::int32_t width = 0, height = 0;
        int firstSystem = 0, systems = 0;
        NiffPos list = kNiffNone;
    };
    struct SystemEntry
    {
        NiffRect rect;
        int page = 0, firstStaff = 0, staves = 0;
        NiffPos list = kNiffNone;
    };
    struct StaffEntry
    {
        NiffRect rect;
        int system = 0, lines = 5, number = -1;
        NiffPos list = kNiffNone;
    };
    struct Cursor
    {
        bool used = false;
        int page = -1, system = -1, staff = -1; // system and staff index into the whole tables
        NiffPos chunk = kNiffNone;
    };

    int fail(int code);
    int checkTree(NiffPos begin, NiffPos end, int depth);
    int readSetup();
    int checkVersion();
    int readUnits();
    int indexData();
    int computeGeometry();
    int fallbackLayout(int page);
    void fixPageSizes();
    bool validCursor(int cursor) const { return cursor >= 0 && cursor < kCursors && m_cursors[cursor].used; }
    static int seek(int code, int current, int count);

    std::vector<BYTE> m_image;
    NiffPos m_setup = kNiffNone;
    NiffPos m_nnfo = kNiffNone;
    NiffPos m_clt = kNiffNone;
    std::uint32_t m_cltCount = 0;
    NiffPos m_info = kNiffNone;
    std::vector<NiffPos> m_parts;
    std::vector<NiffPos> m_fonts;
    NiffPos m_groups = kNiffNone;
    int m_groupCount = 0;
    NiffPos m_strings = kNiffNone;
    std::uint32_t m_stringSize = 0;
    std::vector<PageEntry> m_pages;
    std::vector<SystemEntry> m_systems;
    std::vector<StaffEntry> m_staves;
    std::array<Cursor, kCursors> m_cursors{};
    int m_openCursors = 0;
    int m_version = -1;
    int m_standardUnit = 0;
    int m_absoluteUnits = 0;
    bool m_longOffsets = false;
    bool m_makerFlag = false;
    int m_error = kOk;
    CString m_versionText;
};
