/*
 * Loads a NIFF file into one byte image, checks it and answers questions about it by position.
 * ReadFile fetches the bytes and hands them to ReadBytes, which runs the setup, version, unit,
 * index and geometry steps in that order, as later steps rest on what earlier ones stored. Pages,
 * systems and staves end up in three flat tables, where a parent holds the index of its first
 * child and a count. Chunks and tags stay in the image and are found by offset, with kNiffNone for
 * no position. Cursors walk the tables and a staff's chunks once a read has succeeded.
 */
#include "interchange/niff/NiffRead.h"

#include "host/QuestionSink.h"
#include "interchange/niff/NiffTags.h"
#include "platform/core/Log.h"
#include "platform/core/StdIds.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

constexpr UINT IDS_NIFF_SIZE_MISMATCH = 64160;
constexpr UINT IDS_NIFF_COUNTS = 64167;
constexpr UINT IDS_NIFF_READ_FAILED = 64168;

// RIFX is the big-endian form of RIFF, so the bytes are put together by hand and the result does
// not depend on the host's byte order. Bytes 00 00 01 2C give 300.
std::uint32_t be32(const BYTE* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t be16(const BYTE* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// The order matters, since NiffChunkIndex returns the place in this table plus one. Ids are four
// bytes, filled with a space where shorter, as in "tie ".
constexpr const char* kDataIds[40] = {"pghd", "syhd", "sthd", "barl", "clef", "time", "keys", "stem",
                                      "note", "tmsl", "rest", "beam", "slur", "tie ", "acdl", "augd",
                                      "artc", "ornm", "rept", "dynm", "hrpn", "tmlo", "tupl", "arpg",
                                      "fing", "glis", "gttb", "port", "chrd", "figb", "pren", "pdlo",
                                      "text", "tmpo", "altg", "pdlp", "lyrc", "octv", "gtgr", "user"};

} // namespace

// One-based place of the id in kDataIds, so "pghd" gives 1 and "user" 40, with 0 left for an id
// not in the table. Exactly four bytes are compared, so id needs no closing null.
int NiffChunkIndex(const char* id)
{
    for (int i = 0; i < 40; ++i)
        if (std::memcmp(id, kDataIds[i], 4) == 0)
            return i + 1;
    return 0;
}

// --- Reading ----------------------------------------------------------------------------------------

CString CNiffRead::FormatError(int code, const CString& path, const CString& version)
{
    if (code == kBadCounts) {
        CString text;
        text.LoadString(IDS_NIFF_COUNTS);
        return text;
    }
    if (code == 1)
        return vl::formatString(IDS_NIFF_READ_FAILED, {path.c_str()});
    // The remaining negative codes map to consecutive string ids: -1 gives IDS_NIFF_SIZE_MISMATCH
    // itself, -2 the id after it. A new code therefore needs its string at the matching place.
    const UINT id = IDS_NIFF_SIZE_MISMATCH + static_cast<UINT>(-code - 1);
    return vl::formatString(id, {path.c_str(), version.c_str()});
}

// Records the code in m_error and hands it back, so that a step can fail in a single return
// statement.
int CNiffRead::fail(int code)
{
    m_error = code;
    return code;
}

// An unreadable file is reported here, every other failure by ReadBytes. questions may be null,
// and then the failure is only logged.
bool CNiffRead::ReadFile(const CString& path, IQuestionSink* questions)
{
    std::vector<BYTE> bytes;
    std::ifstream in(path.str(), std::ios::binary);
    bool readable = static_cast<bool>(in);
    if (readable) {
        // The header comes first so that a huge or foreign file is refused before it is read whole.
        BYTE header[13] = {};
        in.read(reinterpret_cast<char*>(header), 13);
        const std::streamsize got = in.gcount();
        // Only the bytes that arrived are kept, so a file of fewer than 13 bytes reaches ReadBytes
        // short and is refused there.
        bytes.assign(header, header + got);
        // When this test fails, just the header goes on to ReadBytes, which is enough for it to
        // tell the reason.
        if (got == 13 && std::memcmp(header, "RIFX", 4) == 0 && be32(header + 4) <= kMaxRifxSize) {
            const std::uint32_t rifx = be32(header + 4);
            // The size the header claims is held to what the file holds: a short file claiming a large
            // size is found short without allocating the claim.
            in.seekg(0, std::ios::end);
            const std::streamoff held = in.tellg();
            in.seekg(13, std::ios::beg);
            // The RIFX size leaves out the first 8 bytes and the pad byte after an odd size: a
            // size of 101 makes an image of 8 + 101 + 1 = 110 bytes. A failed tellg gives -1,
            // which counts as 0.
            const std::size_t image =
                std::min<std::size_t>(8 + std::size_t(rifx) + (rifx & 1), std::size_t(std::max<std::streamoff>(held, 0)));
            // At least the 13 header bytes stay, so that the read below, which starts at offset
            // 13, never gets a negative length.
            bytes.resize(std::max<std::size_t>(image, 13));
            in.read(reinterpret_cast<char*>(bytes.data() + 13),
                    static_cast<std::streamsize>(bytes.size() - 13));
            // Cut back to what was really read, so that the size check in ReadBytes notices a
            // shortfall.
            bytes.resize(13 + static_cast<std::size_t>(in.gcount()));
        }
        // Only bad() counts as a read error here; reaching the end early sets other flags and is
        // left to the checks in ReadBytes.
        readable = !in.bad();
    }
    if (!readable) {
        m_error = 1;
        VL_LOG_WARNING("NIFF import: cannot read %s", path.c_str());
        if (questions)
            questions->AskQuestion(FormatError(1, path, CString()), CString(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return ReadBytes(bytes, path, questions);
}

// Runs the steps until one fails; the first failure is the one reported, and the three tables are
// then emptied so that no half-built index is left behind.
bool CNiffRead::ReadBytes(const std::vector<BYTE>& bytes, const CString& path, IQuestionSink* questions)
{
    int code = kOk;
    if (bytes.size() < 13 || std::memcmp(bytes.data(), "RIFX", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "NIFF", 4) != 0)
        code = fail(kNotNiff);
    if (code == kOk) {
        const std::uint32_t rifx = be32(bytes.data() + 4);
        // Bytes after this length are left out of m_image, so the walks can take m_image.size() as
        // the end of the data.
        const std::size_t image = 8 + std::size_t(rifx) + (rifx & 1);
        // The limit is tested before the length, so an oversized claim is reported as such even
        // though ReadFile passed on only the header.
        if (rifx > kMaxRifxSize)
            code = fail(kNoMemory);
        else if (bytes.size() < image)
            code = fail(kSizeMismatch);
        else
            m_image.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(image));
    }
    if (code == kOk)
        code = readSetup();
    if (code == kOk)
        code = checkVersion();
    if (code == kOk)
        code = readUnits();
    if (code == kOk)
        code = indexData();
    if (code == kOk)
        code = computeGeometry();
    if (code == kOk) {
        // Comes last, since it compares the page sizes with the system rectangles that
        // computeGeometry has just filled.
        fixPageSizes();
        return true;
    }
    const CString text = FormatError(code, path, m_versionText);
    VL_LOG_WARNING("NIFF import: %s", text.c_str());
    if (questions) {
        UINT icon = 0;
        if (code == kNoMemory)
            icon = MB_ICONSTOP;
        else if (code == kBadVersion || code == kNoGraphics || code == kBadCounts)
            icon = MB_ICONINFORMATION;
        questions->AskQuestion(text, CString(), MB_OK | icon);
    }
    m_pages.clear();
    m_systems.clear();
    m_staves.clear();
    return false;
}

// Every chunk between begin and end lies inside it, and so does everything inside its LISTs.
int CNiffRead::checkTree(NiffPos begin, NiffPos end, int depth)
{
    NiffPos pos = begin;
    while (pos < end) {
        if (end - pos < 8)
            return kBadData;
        const std::uint32_t size = be32(&m_image[pos + 4]);
        // Compared by subtraction: after the test above end - pos - 8 cannot go below zero,
        // whereas adding a huge size to pos might wrap.
        if (size > end - pos - 8)
            return kBadData;
        if (std::memcmp(&m_image[pos], "LIST", 4) == 0) {
            // A LIST needs 4 bytes for its type before its children, and the depth limit bounds
            // the recursion on nested lists.
            if (size < 4 || depth >= kMaxDepth)
                return kBadData;
            // Children start 12 bytes in, after id, size and type, and must end where the LIST's
            // data ends.
            if (const int code = checkTree(pos + 12, pos + 8 + size, depth + 1); code != kOk)
                return code;
        }
        // A missing pad byte at the very end of the container is forgiven.
        pos = std::min<NiffPos>(pos + 8 + size + (size & 1), end);
    }
    return kOk;
}

// Asks only that the 8-byte header lies in the image. kNiffNone gives false, so the result of a
// search can be passed in as it is.
bool CNiffRead::IsId(NiffPos chunk, const char* id) const
{
    return chunk != kNiffNone && chunk + 8 <= m_image.size() && std::memcmp(&m_image[chunk], id, 4) == 0;
}

// A null type accepts a LIST of any type, which is how NextInList uses it.
bool CNiffRead::IsList(NiffPos chunk, const char* type) const
{
    return IsId(chunk, "LIST") && chunk + 12 <= m_image.size() && ChunkSize(chunk) >= 4 &&
           (!type || std::memcmp(&m_image[chunk + 8], type, 4) == 0);
}

// Reads the size field with no check of its own: chunk must be a position whose 8-byte header lies
// in the image. The size counts neither that header nor the pad byte.
std::uint32_t CNiffRead::ChunkSize(NiffPos chunk) const
{
    return be32(&m_image[chunk + 4]);
}

// kNiffNone asks for the first chunk, which starts at 12, after the RIFX id, its size and the NIFF
// form type. An odd size is followed by a pad byte: after a chunk at 12 with size 5 the next
// starts at 12 + 8 + 5 + 1 = 26.
NiffPos CNiffRead::NextTopChunk(NiffPos chunk) const
{
    NiffPos pos = 12;
    if (chunk != kNiffNone) {
        const std::uint32_t size = ChunkSize(chunk);
        pos = chunk + 8 + size + (size & 1);
    }
    return pos + 8 <= m_image.size() ? pos : kNiffNone;
}

// Walks the direct children of a list: kNiffNone gives the first, a child gives the one after it,
// and the end gives kNiffNone again. A loop must stop there, since passing that result back in
// starts over.
NiffPos CNiffRead::NextInList(NiffPos list, NiffPos chunk) const
{
    if (!IsList(list, nullptr))
        return kNiffNone;
    const NiffPos begin = list + 12;
    const NiffPos end = list + 8 + ChunkSize(list);
    NiffPos pos = begin;
    if (chunk != kNiffNone) {
        if (chunk < begin || chunk >= end)
            return kNiffNone;
        const std::uint32_t size = ChunkSize(chunk);
        pos = chunk + 8 + size + (size & 1);
    }
    // pos can land past end when the last pad byte is missing, so pos < end is tested before the
    // unsigned subtraction.
    return pos < end && end - pos >= 8 ? pos : kNiffNone;
}

// Looks the id up in the 'clt ' table, whose entries are 8 bytes, a 4-byte id and a 32-bit length.
// Returns the entry's index, or -1 with length 0 when the id or the whole table is absent.
int CNiffRead::FindChunkLength(const char* id, std::uint32_t& length) const
{
    length = 0;
    if (m_clt == kNiffNone)
        return -1;
    for (std::uint32_t i = 0; i < m_cltCount; ++i) {
        const BYTE* entry = &m_image[m_clt + 8 + 8 * std::size_t(i)];
        if (std::memcmp(entry, id, 4) == 0) {
            length = be32(entry + 4);
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Tags follow the fixed part of a chunk, and only the 'clt ' table tells how long that part is, so
// a chunk type absent from the table shows no tags. A tag is an id byte, a size byte and its data,
// filled up to an even length.
NiffPos CNiffRead::NextTag(NiffPos chunk, NiffPos tag) const
{
    if (chunk == kNiffNone)
        return kNiffNone;
    std::uint32_t fixed = 0;
    if (FindChunkLength(reinterpret_cast<const char*>(&m_image[chunk]), fixed) < 0)
        return kNiffNone;
    const std::uint32_t size = ChunkSize(chunk);
    // A fixed part longer than the chunk would put the first tag outside it.
    if (fixed > size)
        return kNiffNone;
    const NiffPos end = chunk + 8 + size;
    NiffPos pos = chunk + 8 + fixed;
    if (tag != kNiffNone) {
        if (tag < pos || tag >= end)
            return kNiffNone;
        const int tagSize = TagSize(tag);
        // A tag with 3 data bytes takes 2 + 3 + 1 = 6 bytes.
        pos = tag + 2 + tagSize + (tagSize & 1);
    }
    // A tag counts only if its two leading bytes and all its data fit in the chunk. The order of
    // the tests keeps the size byte from being read beyond the end.
    if (pos >= end || end - pos < 2 || end - pos - 2 < m_image[pos + 1])
        return kNiffNone;
    return pos;
}

// Returns the first tag with this id; a repeat further on is not seen.
NiffPos CNiffRead::FindTag(NiffPos chunk, int id) const
{
    for (NiffPos tag = NextTag(chunk, kNiffNone); tag != kNiffNone; tag = NextTag(chunk, tag))
        if (m_image[tag] == id)
            return tag;
    return kNiffNone;
}

// offset counts from the tag's data, after its id and size bytes. A failed read sets value to 0,
// so a default put there beforehand is lost and the caller must go by the result. kNiffNone fails
// too, which lets a FindTag call be nested as the argument.
bool CNiffRead::TagI16(NiffPos tag, int offset, std::int16_t& value) const
{
    value = 0;
    if (tag == kNiffNone || offset < 0 || offset + 2 > TagSize(tag))
        return false;
    value = static_cast<std::int16_t>(be16(&m_image[tag + 2 + std::size_t(offset)]));
    return true;
}

bool CNiffRead::TagU8(NiffPos tag, int offset, std::uint8_t& value) const
{
    value = 0;
    if (tag == kNiffNone || offset < 0 || offset + 1 > TagSize(tag))
        return false;
    value = m_image[tag + 2 + std::size_t(offset)];
    return true;
}

bool CNiffRead::ChunkU8(NiffPos chunk, std::uint32_t offset, std::uint8_t& value) const
{
    value = 0;
    // Widened to 64 bits so that an offset near the 32-bit limit cannot wrap round and pass the
    // test.
    if (chunk == kNiffNone || std::uint64_t(offset) + 1 > ChunkSize(chunk))
        return false;
    value = m_image[chunk + 8 + offset];
    return true;
}

// Takes the bits through ChunkU16 and reads them as signed, so FF FE gives -2; a failed read gives
// 0.
bool CNiffRead::ChunkI16(NiffPos chunk, std::uint32_t offset, std::int16_t& value) const
{
    std::uint16_t u = 0;
    const bool ok = ChunkU16(chunk, offset, u);
    value = static_cast<std::int16_t>(u);
    return ok;
}

bool CNiffRead::ChunkU16(NiffPos chunk, std::uint32_t offset, std::uint16_t& value) const
{
    value = 0;
    if (chunk == kNiffNone || std::uint64_t(offset) + 2 > ChunkSize(chunk))
        return false;
    value = be16(&m_image[chunk + 8 + offset]);
    return true;
}

bool CNiffRead::ChunkU32(NiffPos chunk, std::uint32_t offset, std::uint32_t& value) const
{
    value = 0;
    if (chunk == kNiffNone || std::uint64_t(offset) + 4 > ChunkSize(chunk))
        return false;
    value = be32(&m_image[chunk + 8 + offset]);
    return true;
}

// Offsets into the string table are 4 or 2 bytes wide, as readSetup has settled in m_longOffsets.
// A field outside the chunk gives -1, which GetString turns into an empty string.
std::int64_t CNiffRead::ChunkStringOffset(NiffPos chunk, std::uint32_t offset) const
{
    if (m_longOffsets) {
        std::uint32_t v = 0;
        return ChunkU32(chunk, offset, v) ? std::int64_t(v) : -1;
    }
    std::uint16_t v = 0;
    return ChunkU16(chunk, offset, v) ? std::int64_t(v) : -1;
}

CString CNiffRead::GetString(std::int64_t offset) const
{
    if (m_strings == kNiffNone || offset < 0 || offset >= std::int64_t(m_stringSize))
        return CString();
    const char* begin = reinterpret_cast<const char*>(&m_image[m_strings + 8 + std::size_t(offset)]);
    const std::size_t room = m_stringSize - std::size_t(offset);
    // A string with no null before the end of the table stops there, so neither the search nor the
    // copy leaves 'stbl'.
    const void* nul = std::memchr(begin, 0, room);
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : room;
    return CString(std::string(begin, length));
}

// --- Setup ------------------------------------------------------------------------------------------

int CNiffRead::readSetup()
{
    // The setup section has to be the first chunk; its position also leads indexData to the data
    // section.
    m_setup = NextTopChunk(kNiffNone);
    if (!IsList(m_setup, "setp"))
        return fail(kBadSetup);
    // The whole tree is checked once; the setup section's own damage is a setup error.
    const std::uint32_t setupSize = ChunkSize(m_setup);
    if (setupSize > m_image.size() - m_setup - 8 ||
        checkTree(m_setup + 12, m_setup + 8 + setupSize, 1) != kOk)
        return fail(kBadSetup);
    // The later walks rely on this pass, as ChunkSize and NextInList do not hold a chunk's size
    // against the image themselves.
    if (checkTree(12, m_image.size(), 0) != kOk)
        return fail(kBadData);
    // The sections may come in any order. Of a single one, such as 'nnfo', the last met is kept,
    // while parts and fonts add up over repeated lists.
    for (NiffPos c = NextInList(m_setup, kNiffNone); c != kNiffNone; c = NextInList(m_setup, c)) {
        if (IsId(c, "nnfo")) {
            m_nnfo = c;
        } else if (IsId(c, "clt ")) {
            m_clt = c;
            m_cltCount = ChunkSize(c) / 8;
        } else if (IsId(c, "stbl")) {
            m_strings = c;
            m_stringSize = ChunkSize(c);
        } else if (IsList(c, "prts") || IsList(c, "fnts")) {
            const bool parts = IsList(c, "prts");
            std::vector<NiffPos>& table = parts ? m_parts : m_fonts;
            for (NiffPos s = NextInList(c, kNiffNone); s != kNiffNone; s = NextInList(c, s))
                if (IsId(s, parts ? "part" : "fntd"))
                    table.push_back(s);
        } else if (IsList(c, "grup")) {
            m_groups = c;
            // After the 4-byte list type the records are 13 bytes each: a size of 30 gives (30 -
            // 4) / 13 = 2 groups.
            m_groupCount = static_cast<int>((ChunkSize(c) - 4) / 13);
        } else if (IsList(c, "INFO")) {
            m_info = c;
            for (NiffPos s = NextInList(c, kNiffNone); s != kNiffNone; s = NextInList(c, s)) {
                static constexpr char kMaker[] = "CORVANE's TRALUMEN";
                if (!IsId(s, "ISFT") || ChunkSize(s) < 18)
                    continue;
                // The maker text is 18 characters long, so whatever follows it in the chunk is
                // ignored. The flag later makes computeGeometry even out the right edges of the
                // staves.
                if (std::strncmp(reinterpret_cast<const char*>(&m_image[s + 8]), kMaker, 18) == 0)
                    m_makerFlag = true;
            }
        }
    }
    // The version text, the unit and the absolute units need the first 12 bytes of 'nnfo'.
    if (m_nnfo == kNiffNone || ChunkSize(m_nnfo) < 12 || m_cltCount < 1 || m_parts.empty())
        return fail(kBadSetup);
    std::uint32_t partLength = 0;
    // A fixed part of 14 bytes for 'part' means 4-byte string offsets; any other length, or no
    // entry, means 2-byte ones.
    m_longOffsets = FindChunkLength("part", partLength) >= 0 && partLength == 14;
    return kOk;
}

// Accepts "6a" and "6b", the letter in either case, and stores 0 or 1 in m_version. Any other text
// is kept for the message that ReadBytes builds.
int CNiffRead::checkVersion()
{
    const char* text = reinterpret_cast<const char*>(&m_image[m_nnfo + 8]);
    // The field is 8 bytes and may lack a null, so the search for its end is bounded.
    const std::size_t length = strnlen(text, 8);
    const std::string version(text, length);
    static constexpr const char* kVersions[2] = {"6a", "6b"};
    for (int i = 0; i < 2; ++i) {
        if (length == 2 && std::tolower(static_cast<unsigned char>(version[0])) == kVersions[i][0] &&
            std::tolower(static_cast<unsigned char>(version[1])) == kVersions[i][1]) {
            m_version = i;
            return kOk;
        }
    }
    m_versionText = CString(version.substr(0, 7));
    return fail(kBadVersion);
}

// Sets m_absoluteUnits from 'nnfo'. A figure above 0 is taken as given; 0 means the default for
// the unit, so unit 1 gives 300. Unit 0 has no default and fails unless the file brings its own
// figure.
int CNiffRead::readUnits()
{
    m_standardUnit = m_image[m_nnfo + 8 + 9];
    const std::int16_t units = static_cast<std::int16_t>(be16(&m_image[m_nnfo + 8 + 10]));
    // The upper bound also keeps the index into kDefaults within its four entries.
    if (m_standardUnit > 3 || units < 0)
        return fail(kNoGraphics);
    if (units != 0) {
        m_absoluteUnits = units;
        return kOk;
    }
    static constexpr int kDefaults[4] = {0, 300, 118, 1};
    m_absoluteUnits = kDefaults[m_standardUnit];
    return m_absoluteUnits > 0 ? kOk : fail(kNoGraphics);
}

// --- Data index -------------------------------------------------------------------------------------

int CNiffRead::indexData()
{
    // The data section must directly follow the setup section.
    const NiffPos data = NextTopChunk(m_setup);
    if (!IsList(data, "data"))
        return fail(kBadData);
    for (NiffPos page = NextInList(data, kNiffNone); page != kNiffNone; page = NextInList(data, page)) {
        if (!IsList(page, "page"))
            continue;
        PageEntry pageEntry;
        pageEntry.list = page;
        // Systems are appended page by page, so the present size of the table is the index the
        // first system of this page will get.
        pageEntry.firstSystem = static_cast<int>(m_systems.size());
        for (NiffPos sys = NextInList(page, kNiffNone); sys != kNiffNone; sys = NextInList(page, sys)) {
            if (!IsList(sys, "syst"))
                continue;
            // Counted wide and bounded here, so that no count wraps before it is validated.
            if (++pageEntry.systems > kMaxPerLevel)
                return fail(kBadCounts);
            SystemEntry systemEntry;
            systemEntry.list = sys;
            // The page is pushed only after its systems, so the size of m_pages is already its own
            // index. The same holds for the system index given to each staff.
            systemEntry.page = static_cast<int>(m_pages.size());
            systemEntry.firstStaff = static_cast<int>(m_staves.size());
            for (NiffPos staff = NextInList(sys, kNiffNone); staff != kNiffNone;
                 staff = NextInList(sys, staff)) {
                if (!IsList(staff, "staf"))
                    continue;
                if (++systemEntry.staves > kMaxPerLevel)
                    return fail(kBadCounts);
                StaffEntry staffEntry;
                staffEntry.list = staff;
                staffEntry.system = static_cast<int>(m_systems.size());
                // The first chunk is taken as the staff's header; computeGeometry later checks
                // that it is an 'sthd'.
                const NiffPos header = NextInList(staff, kNiffNone);
                std::uint8_t lines = 5;
                if (TagU8(FindTag(header, 29), 0, lines))
                    staffEntry.lines = lines;
                std::int16_t number = -1;
                // All negative numbers are folded into -1.
                if (TagI16(FindTag(header, 18), 0, number))
                    staffEntry.number = number < 0 ? -1 : number;
                // A staff number names a score staff; one past what the import can hold is refused.
                if (staffEntry.number >= kMaxPerLevel)
                    return fail(kBadCounts);
                m_staves.push_back(staffEntry);
            }
            m_systems.push_back(systemEntry);
        }
        m_pages.push_back(pageEntry);
    }
    // Each level needs an entry somewhere in the file, though a single page without systems
    // passes.
    if (m_pages.empty() || m_systems.empty() || m_staves.empty())
        return fail(kNoMemory);
    return kOk;
}

// Fills the page sizes, then the staff rectangles, then the system rectangles drawn round them.
// The staff rectangles come either all from the headers or all from fallbackLayout, so the two
// ways of placing are not mixed.
int CNiffRead::computeGeometry()
{
    for (PageEntry& page : m_pages) {
        const NiffPos header = NextInList(page.list, kNiffNone);
        if (!IsId(header, "pghd"))
            return fail(kBadData);
        std::int16_t width = 0, height = 0;
        if (!TagI16(FindTag(header, 48), 0, width) || !TagI16(FindTag(header, 17), 0, height))
            return fail(kNoGraphics);
        page.width = width;
        page.height = height;
    }
    bool fromHeaders = true;
    for (StaffEntry& staff : m_staves) {
        const NiffPos header = NextInList(staff.list, kNiffNone);
        if (!IsId(header, "sthd"))
            return fail(kBadData);
        // Right and bottom are the last units inside the staff: x = 100 with width 50 runs from
        // 100 to 149.
        std::int16_t x = 0, y = 0, width = 0, height = 0;
        const NiffPos placement = FindTag(header, 1);
        // The first staff without full geometry turns fromHeaders off for good, but the loop goes
        // on, because every later staff must still begin with an 'sthd'.
        if (fromHeaders && TagI16(placement, 0, x) && TagI16(placement, 2, y) &&
            TagI16(FindTag(header, 48), 0, width) && TagI16(FindTag(header, 17), 0, height))
            staff.rect = {x, y, x + width - 1, y + height - 1};
        else
            fromHeaders = false;
    }
    // One staff without geometry is enough to lay out every page anew, which replaces the
    // rectangles already read.
    if (!fromHeaders)
        for (int page = 0; page < GetPageCount(); ++page)
            if (const int code = fallbackLayout(page); code != kOk)
                return code;
    for (SystemEntry& system : m_systems) {
        if (system.staves == 0)
            continue;
        const auto first = m_staves.begin() + system.firstStaff;
        // Top and bottom come from the first and last staff, which takes the staves to be stored
        // from top to bottom; left and right are the extremes over all of them.
        system.rect.top = first->rect.top;
        system.rect.bottom = (first + system.staves - 1)->rect.bottom;
        system.rect.left = first->rect.left;
        system.rect.right = first->rect.right;
        for (auto s = first; s != first + system.staves; ++s) {
            system.rect.left = std::min(system.rect.left, s->rect.left);
            system.rect.right = std::max(system.rect.right, s->rect.right);
        }
        // Needs the finished system rectangle, hence a second loop over the staves.
        if (m_makerFlag)
            for (auto s = first; s != first + system.staves; ++s)
                s->rect.right = system.rect.right;
    }
    return kOk;
}

// Staves without header geometry: widths from the measure-start time-slices, heights from their y, laid
// out centred on the page with equal gaps. Sums are kept in 64 bits.
int CNiffRead::fallbackLayout(int pageIndex)
{
    const PageEntry& page = m_pages[static_cast<size_t>(pageIndex)];
    std::int64_t widest = 0, heights = 0;
    int staves = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes; // per staff of the page, in order
    for (int sys = page.firstSystem; sys < page.firstSystem + page.systems; ++sys) {
        const SystemEntry& system = m_systems[static_cast<size_t>(sys)];
        for (int st = system.firstStaff; st < system.firstStaff + system.staves; ++st) {
            const NiffPos list = m_staves[static_cast<size_t>(st)].list;
            // One running width for each value of tag 2 on a time-slice of type 1; a slice without
            // that tag adds to all of them. Slices of 200 for value 1, 300 for value 2 and 500
            // without the tag give 700 and 800, so the staff is 800 wide.
            std::array<std::int64_t, 256> counters{};
            std::int64_t ySum = 0, count = 0;
            NiffPos chunk = NextInList(list, kNiffNone);
            if (chunk == kNiffNone)
                return fail(kBadData);
            for (; chunk != kNiffNone; chunk = NextInList(list, chunk)) {
                if (IsId(chunk, "tmsl")) {
                    std::int32_t x = 0, y = 0;
                    // A placement is required of each time-slice, even of one that its type then
                    // passes over.
                    if (!GetChunkPlacement(chunk, x, y))
                        return fail(kNoGraphics);
                    std::uint8_t type = 0;
                    if (!ChunkU8(chunk, 0, type) || type != 1)
                        continue;
                    std::uint8_t which = 0;
                    if (TagU8(FindTag(chunk, 2), 0, which))
                        counters[which] += x;
                    else
                        for (std::int64_t& c : counters)
                            c += x;
                    ySum += y;
                    ++count;
                } else if (IsId(chunk, "stem")) {
                    // Only the presence of both tags is required; their values play no part in the
                    // layout.
                    if (FindTag(chunk, 17) == kNiffNone || FindTag(chunk, 22) == kNiffNone)
                        return fail(kNoGraphics);
                }
            }
            if (count == 0)
                return fail(kBadData);
            const std::int64_t width =
                std::max<std::int64_t>(0, *std::max_element(counters.begin(), counters.end()));
            // The average of the y values, rounded: a sum of 205 over 2 slices is 102.5 and gives
            // 103.
            const std::int64_t height =
                static_cast<std::int64_t>(std::floor(double(ySum) / double(count) + 0.5));
            sizes.emplace_back(width, height);
            widest = std::max(widest, width);
            heights += height;
            ++staves;
        }
    }
    if (staves == 0 || page.width < widest || page.height < heights)
        return fail(kBadData);
    // The widest staff is centred, and the same margin is used above and below.
    const std::int64_t margin = (page.width - widest) / 2;
    // Counts the gaps, one between neighbouring staves and one more between systems: (staves - 1)
    // + (systems - 1). Two systems of two staves give 4.
    const std::int64_t divisor = page.systems + staves - 2;
    if (divisor <= 0)
        return fail(kBadData);
    // On a page 1000 high with margin 100, heights adding up to 400 and divisor 4, the gap is
    // (1000 - 200 - 400) / 4 = 100.
    const std::int64_t gap = static_cast<std::int64_t>(
        std::floor(double(page.height - 2 * margin - heights) / double(divisor) + 0.5));
    if (gap < 1)
        return fail(kBadData);
    // The second pass visits the staves in the order of the first, so that n picks the matching
    // entry of sizes.
    std::int64_t y = margin;
    std::size_t n = 0;
    for (int sys = page.firstSystem; sys < page.firstSystem + page.systems; ++sys) {
        const SystemEntry& system = m_systems[static_cast<size_t>(sys)];
        for (int st = system.firstStaff; st < system.firstStaff + system.staves; ++st, ++n) {
            const auto [width, height] = sizes[n];
            NiffRect& rect = m_staves[static_cast<size_t>(st)].rect;
            // The right edges line up one margin from the page's edge, and a narrower staff starts
            // further in. On a page 1000 wide with margin 100, a staff 700 wide runs from 200 to
            // 900.
            rect.left = NiffClamp32(page.width - width - margin);
            rect.right = NiffClamp32(std::int64_t(rect.left) + width);
            rect.top = NiffClamp32(y);
            rect.bottom = NiffClamp32(y + height);
            y += height + gap;
        }
        // The extra gap between systems. In the example above, staves 100 high start at 100, 300,
        // 600 and 800, and the last ends at 900, one margin from the bottom.
        y += gap;
    }
    return kOk;
}

// Tests whether the systems lie within the page size from the header. If not, width and height are
// exchanged when they differ, as for a page turned on its side; a square page is made higher
// instead.
void CNiffRead::fixPageSizes()
{
    for (PageEntry& page : m_pages) {
        if (page.systems == 0)
            continue;
        NiffRect all = m_systems[static_cast<size_t>(page.firstSystem)].rect;
        for (int s = page.firstSystem; s < page.firstSystem + page.systems; ++s) {
            const NiffRect& r = m_systems[static_cast<size_t>(s)].rect;
            all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                   std::max(all.bottom, r.bottom)};
        }
        if (all.right >= 0 && all.right < page.width && all.bottom >= 0 && all.bottom < page.height)
            continue;
        if (page.width != page.height) {
            std::swap(page.width, page.height);
        } else {
            const SystemEntry& last = m_systems[static_cast<size_t>(page.firstSystem + page.systems - 1)];
            if (last.staves == 0)
                continue;
            const NiffRect& staff = m_staves[static_cast<size_t>(last.firstStaff + last.staves - 1)].rect;
            // Leaves twice the last staff's height below the lowest edge: a bottom of 1100 and a
            // staff 40 high give 1100 + 80 + 1 = 1181.
            page.height =
                NiffClamp32(std::int64_t(all.bottom) + 2 * (std::int64_t(staff.bottom) - staff.top) + 1);
        }
    }
}

// --- Counts and cursors -----------------------------------------------------------------------------

int CNiffRead::GetSystemCount(int page) const
{
    return page >= 0 && page < GetPageCount() ? m_pages[static_cast<size_t>(page)].systems : -1;
}

int CNiffRead::GetStaffCount(int page, int system) const
{
    // A page out of range gives -1 here, and no system index from 0 up is below that, so one test
    // covers both levels.
    const int systems = GetSystemCount(page);
    if (system < 0 || system >= systems)
        return -1;
    return m_systems[static_cast<size_t>(m_pages[static_cast<size_t>(page)].firstSystem + system)].staves;
}

int CNiffRead::GetStaffLines(int page, int system, int staff) const
{
    const int staves = GetStaffCount(page, system);
    if (staff < 0 || staff >= staves)
        return -1;
    const SystemEntry& entry =
        m_systems[static_cast<size_t>(m_pages[static_cast<size_t>(page)].firstSystem + system)];
    return m_staves[static_cast<size_t>(entry.firstStaff + staff)].lines;
}

// Takes the first free slot and resets it. Returns its index, or -3 when all are in use, so a
// cursor no longer needed has to go back through CloseCursor.
int CNiffRead::OpenCursor()
{
    for (int i = 0; i < kCursors; ++i)
        if (!m_cursors[i].used) {
            m_cursors[i] = Cursor();
            m_cursors[i].used = true;
            ++m_openCursors;
            return i;
        }
    return -3;
}

int CNiffRead::CloseCursor(int cursor)
{
    if (!validCursor(cursor))
        return -2;
    m_cursors[cursor] = Cursor();
    --m_openCursors;
    return 0;
}

int CNiffRead::CloneCursor(int cursor)
{
    if (!validCursor(cursor))
        return -2;
    const int clone = OpenCursor();
    // Copies the position together with the used mark, which is set in both; from here on the two
    // move independently.
    if (clone >= 0)
        m_cursors[clone] = m_cursors[cursor];
    return clone;
}

// The new index for a seek code at a level holding count entries, or the error to return.
int CNiffRead::seek(int code, int current, int count)
{
    // Codes from 0 up are places within the parent, and one out of range gives -4. Of the others,
    // -1 is the last entry, -2 the next and -3 the previous; with nothing current, next starts at
    // the first and previous at the last. The callers deal with -4 as a request to reset before
    // they get here.
    if (code >= 0)
        return code < count ? code : -4;
    int next = -1;
    switch (code) {
    case -1:
        next = count - 1;
        break;
    case -2:
        next = current < 0 ? 0 : current + 1;
        break;
    case -3:
        next = current < 0 ? count - 1 : current - 1;
        break;
    default:
        return -1;
    }
    // Also catches a level with no entries, where the last one would be -1.
    return next >= 0 && next < count ? next : -1;
}

// A change of page clears system, staff and chunk, as they belong to the old page. Seeking the
// current page keeps them, and a failed seek moves nothing.
int CNiffRead::SeekPage(int cursor, int code)
{
    if (!validCursor(cursor))
        return -2;
    Cursor& c = m_cursors[cursor];
    if (code == -4) {
        c = Cursor();
        c.used = true;
        return -1;
    }
    const int n = seek(code, c.page, GetPageCount());
    if (n >= 0 && n != c.page) {
        c.page = n;
        c.system = c.staff = -1;
        c.chunk = kNiffNone;
    }
    return n;
}

// Codes and results count within the page, while c.system is an index into the flat m_systems,
// hence the conversions by firstSystem. With no page chosen, page 0 is taken; indexData has made
// sure that a file read with success has one.
int CNiffRead::SeekSystem(int cursor, int code)
{
    if (!validCursor(cursor))
        return -2;
    Cursor& c = m_cursors[cursor];
    if (code == -4) {
        c.system = c.staff = -1;
        c.chunk = kNiffNone;
        return -1;
    }
    if (c.page < 0)
        c.page = 0;
    const PageEntry& page = m_pages[static_cast<size_t>(c.page)];
    const int local = c.system < 0 ? -1 : c.system - page.firstSystem;
    const int n = seek(code, local, page.systems);
    if (n >= 0 && n != local) {
        c.system = page.firstSystem + n;
        c.staff = -1;
        c.chunk = kNiffNone;
    }
    return n;
}

int CNiffRead::SeekStaff(int cursor, int code)
{
    if (!validCursor(cursor))
        return -2;
    Cursor& c = m_cursors[cursor];
    if (code == -4) {
        c.staff = -1;
        c.chunk = kNiffNone;
        return -1;
    }
    // SeekSystem works on the same cursor that c refers to, so c.system is set once this passes. A
    // page without systems ends here.
    if (c.system < 0 && SeekSystem(cursor, 0) < 0)
        return -1;
    const SystemEntry& system = m_systems[static_cast<size_t>(c.system)];
    const int local = c.staff < 0 ? -1 : c.staff - system.firstStaff;
    const int n = seek(code, local, system.staves);
    if (n >= 0 && n != local) {
        c.staff = system.firstStaff + n;
        c.chunk = kNiffNone;
    }
    return n;
}

// Steps through the chunks of the current staff, or of the first staff if none is chosen. The end
// is stored as kNiffNone, so one more call starts again at the first chunk and a caller must stop
// there. Code -4 rewinds; any other code steps on.
NiffPos CNiffRead::NextChunkInStaff(int cursor, int code)
{
    if (!validCursor(cursor))
        return kNiffNone;
    Cursor& c = m_cursors[cursor];
    if (code == -4) {
        c.chunk = kNiffNone;
        return kNiffNone;
    }
    if (c.staff < 0 && SeekStaff(cursor, 0) < 0)
        return kNiffNone;
    c.chunk = NextInList(m_staves[static_cast<size_t>(c.staff)].list, c.chunk);
    return c.chunk;
}

// Looks one chunk ahead without moving the cursor. It needs a current chunk, so before the first
// step and after the end it gives kNiffNone, not the first chunk.
NiffPos CNiffRead::PeekNextChunkInStaff(int cursor) const
{
    if (!validCursor(cursor) || m_cursors[cursor].staff < 0 || m_cursors[cursor].chunk == kNiffNone)
        return kNiffNone;
    const Cursor& c = m_cursors[cursor];
    return NextInList(m_staves[static_cast<size_t>(c.staff)].list, c.chunk);
}

NiffPos CNiffRead::GetChunk(int cursor) const
{
    return validCursor(cursor) ? m_cursors[cursor].chunk : kNiffNone;
}

void CNiffRead::GetPageSize(int cursor, std::int32_t& width, std::int32_t& height) const
{
    width = height = 0;
    if (validCursor(cursor) && m_cursors[cursor].page >= 0) {
        width = m_pages[static_cast<size_t>(m_cursors[cursor].page)].width;
        height = m_pages[static_cast<size_t>(m_cursors[cursor].page)].height;
    }
}

NiffRect CNiffRead::GetSystemRect(int cursor) const
{
    if (!validCursor(cursor) || m_cursors[cursor].system < 0)
        return {};
    return m_systems[static_cast<size_t>(m_cursors[cursor].system)].rect;
}

NiffRect CNiffRead::GetStaffRect(int cursor) const
{
    if (!validCursor(cursor) || m_cursors[cursor].staff < 0)
        return {};
    return m_staves[static_cast<size_t>(m_cursors[cursor].staff)].rect;
}

// A result of -1 can mean a cursor without a staff or a staff whose header gave a negative number.
int CNiffRead::GetStaffNumber(int cursor) const
{
    if (!validCursor(cursor) || m_cursors[cursor].staff < 0)
        return -1;
    return m_staves[static_cast<size_t>(m_cursors[cursor].staff)].number;
}

int CNiffRead::GetStaffIndex(int cursor) const
{
    if (!validCursor(cursor) || m_cursors[cursor].staff < 0)
        return -1;
    // The system needs no test of its own: a staff is set only under a system, and the seeks clear
    // it whenever the system changes.
    return m_cursors[cursor].staff - m_systems[static_cast<size_t>(m_cursors[cursor].system)].firstStaff;
}

int CNiffRead::GetPageIndex(int cursor) const
{
    return validCursor(cursor) ? m_cursors[cursor].page : -1;
}

int CNiffRead::GetSystemIndex(int cursor) const
{
    if (!validCursor(cursor) || m_cursors[cursor].system < 0)
        return -1;
    return m_cursors[cursor].system - m_pages[static_cast<size_t>(m_cursors[cursor].page)].firstSystem;
}

NiffPos CNiffRead::FindCursorTag(int cursor, int id) const
{
    const NiffPos chunk = GetChunk(cursor);
    return chunk == kNiffNone ? kNiffNone : FindTag(chunk, id);
}

bool CNiffRead::GetPlacement(int cursor, std::int32_t& x, std::int32_t& y) const
{
    return GetChunkPlacement(GetChunk(cursor), x, y);
}

// Reads tag 1 as two signed 16-bit values. Both outputs stay 0 unless both values are there, and
// since 0, 0 is also a possible place, callers go by the result, as importSignatures does when it
// picks an x of its own.
bool CNiffRead::GetChunkPlacement(NiffPos chunk, std::int32_t& x, std::int32_t& y) const
{
    x = y = 0;
    std::int16_t ix = 0, iy = 0;
    const NiffPos tag = chunk == kNiffNone ? kNiffNone : FindTag(chunk, 1);
    if (!TagI16(tag, 0, ix) || !TagI16(tag, 2, iy))
        return false;
    x = ix;
    y = iy;
    return true;
}
