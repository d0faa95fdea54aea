/*
 * Turns a tree of plain structs into the bytes of a score file, so that a reader test can ask for
 * well-formed input as well as input whose counts disagree with its data. A test encodes records
 * with LegacyRecords, collects texts in LegacyExtra, hangs both into the blocks of a LegacyScore
 * and calls LegacyFileWriter::Write, which walks score, parts, pages, lines and blocks once and
 * appends to one LegacyBytes buffer. The version chooses the layout twice, in the record bodies
 * and in the writer, so both must be given the same number. Counts and lengths come from the
 * containers unless an override field is set.
 */
#pragma once
// A writer of the score file layout older than version 512, for tests only: no such file exists here, so
// the fixtures of the old-file reader are made by code. Numbers big-endian, style records little-endian.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vl::test {

// Growing byte buffer under all the encoders here. Values are cut to the width of the call without
// a range check, so a caller that passes too large a number gets its low bits.
class LegacyBytes
{
public:
    void u8(int v) { m_bytes.push_back(static_cast<std::uint8_t>(v)); }
    // High byte first. Masking both halves makes negative numbers come out in two's complement:
    // -10 is written as FF F6, which is how pixel positions left of or above the origin are
    // stored.
    void u16(int v)
    {
        u8((v >> 8) & 0xFF);
        u8(v & 0xFF);
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<int>(v >> 16));
        u16(static_cast<int>(v & 0xFFFF));
    }
    // Low byte first. The cast to unsigned keeps the shifts free of sign extension, so a font
    // height of -30 becomes E2 FF FF FF.
    void le32(std::int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    }
    void zeros(int n)
    {
        for (int i = 0; i < n; ++i)
            u8(0);
    }
    // Writes neither a length nor an ending zero. Zero bytes inside the string are written too,
    // which the padded style names rely on.
    void text(const std::string& t)
    {
        for (char c : t)
            u8(static_cast<std::uint8_t>(c));
    }
    // A u16 count, then the bytes.
    void counted(const std::string& t)
    {
        // The count holds 16 bits, so the text has to stay below 65536 bytes for the count and the
        // bytes to agree.
        u16(static_cast<int>(t.size()));
        text(t);
    }
    // The argument must not be this object's own buffer, because inserting a vector's range into
    // itself is undefined.
    void append(const std::vector<std::uint8_t>& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::vector<std::uint8_t>& bytes() { return m_bytes; }
    int size() const { return static_cast<int>(m_bytes.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// One symbol before encoding, with its coordinates in pixels of the page. The body is already in
// the layout of one version, so a record made for one version generally cannot be written as
// another.
struct LegacyRecordOut
{
    // Four characters, as the header size counts four bytes for it. The last one decides whether
    // the rectangle is written.
    std::string tag;
    // Written from version 285 on; an older header has no room for it and the value is dropped.
    int flags = 0;
    int x = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    // The bytes after the header and rectangle, normally built by LegacyRecords.
    std::vector<std::uint8_t> body;
    // The size byte; -1 for the record's own length.
    int size = -1;
};

// The symbols of one staff in one line of music. The records refer into the extra bytes by
// distance from their end, so the two belong together and are replaced together.
struct LegacyBlock
{
    int left = 0, top = 0, right = 2000, bottom = 100;
    std::vector<LegacyRecordOut> records;
    // Read and dropped after the block's records when the total allows it.
    std::vector<LegacyRecordOut> trailing;
    // The bound on the size bytes; -1 for one less than their sum (no trailing record is read).
    int total = -1;
    // Text and lyric data from LegacyExtra::bytes. Versions before 266 have no such data and the
    // writer leaves it out.
    std::vector<std::uint8_t> extra;
    // Overrides the extra length when not -1.
    int extraLength = -1;
};

// Places one staff of the part in a line. The staff is an index into the part's staves and the
// size an index into the score's staff sizes; both are written as one byte.
struct LegacyStaffEntry
{
    int staff = 0;
    int size = 0;
    int distance = 0;
};

// The file states the number of entries but not of blocks, so the two vectors must have the same
// length or the bytes after them are read out of step.
struct LegacyLine
{
    std::vector<LegacyStaffEntry> entries;
    // One block an entry.
    std::vector<LegacyBlock> blocks;
};

struct LegacyPage
{
    int resolution = 300;
    int orientation = 0;
    int width = 2550, height = 3300;
    std::array<int, 4> margins{150, 150, 150, 150};
    std::string path;
    int pageInFile = 1;
    std::vector<LegacyLine> lines;
};

struct LegacyStaff
{
    std::array<int, 4> programs{0, 0, 0, 0};
    int grouping = 7;
    // The default -1 is stored as 0xFFFF, and just from version 276 on.
    int templateIndex = -1;
    std::string name;
    std::string abbreviation;
};

// Starts with one default staff, so a test that pushes two more ends up with three.
struct LegacyPart
{
    std::string name = "Part";
    std::vector<LegacyStaff> staves{LegacyStaff{}};
    std::vector<LegacyPage> pages;
};

// Text style as the file's style table holds it, from version 267 on. The height may have either
// sign, and the reader tests expect both forms to load as a negative font height.
struct LegacyStyle
{
    std::string name;
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t weight = 400;
    std::string face = "Times";
};

// Root of the tree. The two count overrides change the number stated in the file and leave the
// entries written as they are, which is how a file that announces more than it holds is made.
struct LegacyScore
{
    int version = 299;
    std::vector<LegacyStyle> styles;
    // The second number of a pair is the staff height in pixels; a quarter of it becomes the
    // distance between staff lines.
    std::vector<std::array<int, 2>> staffSizes{{0, 48}};
    // Overrides the staff size count when not -1.
    int staffSizeCount = -1;
    std::string title = "Title";
    std::string composer = "Composer";
    std::vector<LegacyPart> parts;
    // Overrides the part count when not -1.
    int partCount = -1;
};

// Record encoders; the body follows the layout of the given version.
class LegacyRecords
{
public:
    // Must be the version later given to the writer, or the body lengths and the file's stated
    // version disagree.
    explicit LegacyRecords(int version) : m_version(version) {}

    // Leaves flags at 0, the body empty and size at -1, so that the writer works out the size byte
    // itself.
    LegacyRecordOut make(const std::string& tag, int x, int left, int top, int right, int bottom) const
    {
        LegacyRecordOut r;
        r.tag = tag;
        r.x = x;
        r.left = left;
        r.top = top;
        r.right = right;
        r.bottom = bottom;
        return r;
    }
    LegacyRecordOut barline(const std::string& tag, int x, int code = 0, int endingByte = 0,
                            int endingCount = 0) const
    {
        // The position goes into the left and right edges of the rectangle, and the header's own x
        // stays 0. The tags other than \"barl\", such as those opening and closing a block, have
        // no body.
        LegacyRecordOut r = make(tag, 0, x, 0, x, 100);
        if (tag == "barl") {
            LegacyBytes b;
            b.zeros(4);
            b.u8(code);
            b.u8(0);
            b.u8(endingByte);
            b.u8(endingCount);
            r.body = b.bytes();
        }
        return r;
    }
    // The index comes from LegacyExtra::index and is 0 for an event without lyrics. It is left out
    // before 266, where no extra data exists.
    LegacyRecordOut event(int left, int textIndex = 0, bool grace = false) const
    {
        LegacyRecordOut r = make(grace ? "grcn" : "vrte", 0, left, 0, left + 20, 100);
        LegacyBytes b;
        b.zeros(6);
        if (m_version >= 266)
            b.u16(textIndex);
        r.body = b.bytes();
        return r;
    }
    // The body grows with the version: 9 bytes before 273, 12 from 273, 15 from 289, 16 from 293
    // and 20 from 296. The size byte follows from the body, so a field added here needs no other
    // change.
    LegacyRecordOut stem(int duration, int dots, int flags, int voice, int top, int bottom,
                         std::array<int, 5> articulation = {}, int articulationValue = 0) const
    {
        LegacyRecordOut r = make("stem", 0, 0, top, 10, bottom);
        LegacyBytes b;
        b.u8(duration);
        b.u8(dots);
        b.u8(flags);
        b.u8(voice);
        b.u8(0);
        b.u8(articulation[0]);
        // Before 273 there is room for the first articulation byte alone; the other four and the
        // value are dropped without notice.
        if (m_version < 273) {
            b.zeros(2);
        } else {
            for (int i = 1; i < 5; ++i)
                b.u8(articulation[static_cast<size_t>(i)]);
            b.u8(articulationValue);
            if (m_version >= 289)
                b.zeros(3);
        }
        b.zeros(1);
        if (m_version >= 293)
            b.zeros(1);
        if (m_version >= 296)
            b.zeros(4);
        r.body = b.bytes();
        return r;
    }
    // The tag ends in '~', so no rectangle is written and none is set. The body has 6 bytes before
    // 274, 8 up to 289 and 9 from 290.
    LegacyRecordOut note(int stepByte, int accidental = 0) const
    {
        LegacyRecordOut r;
        r.tag = "not~";
        LegacyBytes b;
        b.u8(0);
        b.u8(stepByte);
        b.zeros(2);
        b.u8(accidental);
        b.zeros(m_version >= 290 ? 2 : 1);
        if (m_version >= 274)
            b.zeros(2);
        r.body = b.bytes();
        return r;
    }
    // The meaning of the two values depends on the tag: a clef uses the first and ignores the
    // second, while a key signature has four filler bytes in front and other signs two.
    LegacyRecordOut sign(const std::string& tag, int x, int left, int right, int a, int b2 = 0) const
    {
        LegacyRecordOut r = make(tag, x, left, 0, right, 100);
        LegacyBytes b;
        if (tag == "clef") {
            b.u8(a);
            b.u8(0);
        } else if (tag == "kysg") {
            b.zeros(4);
            b.u8(a);
            b.u8(b2);
            b.u8(0);
        } else {
            b.zeros(2);
            b.u8(a);
            b.u8(b2);
        }
        r.body = b.bytes();
        return r;
    }
    // The rectangle runs from the x of the first point to that of the last. A voice of -1 is
    // stored as 0xFFFF.
    LegacyRecordOut arc(const std::string& tag, int key, std::array<std::array<int, 2>, 4> points,
                        int voice = -1, int top = 0) const
    {
        LegacyRecordOut r = make(tag, 0, points[0][0], top, points[3][0], 100);
        const bool slur = tag == "slur" || tag == "slu-";
        LegacyBytes b;
        b.u16(key);
        b.u8(0);
        for (const auto& p : points) {
            b.u16(p[0] & 0xFFFF);
            b.u16(p[1] & 0xFFFF);
        }
        b.zeros(4);
        // Slurs carry a voice from 291 on, ties not until 294. A slur body thus has 23 bytes at
        // 290, 25 at 291 and 26 at 295; a tie body stays at 23 up to 293.
        if ((slur && m_version >= 291) || (!slur && m_version >= 294))
            b.u16(voice & 0xFFFF);
        if (slur && m_version >= 295)
            b.zeros(1);
        r.body = b.bytes();
        return r;
    }
    // Records whose body is mainly the key that pairs a spanner's begin with its end. For the tags
    // ending in '~' the zero rectangle is not written; \"beam\" does write it.
    LegacyRecordOut keyed(const std::string& tag, int key) const
    {
        LegacyRecordOut r = make(tag, 0, 0, 0, 0, 0);
        LegacyBytes b;
        b.u16(key);
        if (tag == "beam") {
            b.zeros(2);
            if (m_version >= 280)
                b.zeros(4);
        } else if (tag == "bea~") {
            b.zeros(2);
        } else if (tag == "tup~") {
            b.zeros(6);
        }
        r.body = b.bytes();
        return r;
    }
    // The two numbers of the ratio sit at offset 4 before version 280 and at offset 8 from 280 on,
    // behind four added filler bytes.
    LegacyRecordOut tuplet(int key, int actual, int normal, int top, int bottom) const
    {
        LegacyRecordOut r = make("tupl", 0, 0, top, 0, bottom);
        LegacyBytes b;
        b.u16(key);
        b.zeros(2);
        if (m_version >= 280)
            b.zeros(4);
        b.u8(actual);
        b.u8(normal);
        b.zeros(4);
        r.body = b.bytes();
        return r;
    }
    // dyna, cres, all8, acct, ritt, tril.
    LegacyRecordOut line(const std::string& tag, int key, int kind, int voice, int left, int top, int right,
                         int bottom) const
    {
        LegacyRecordOut r = make(tag, 0, left, top, right, bottom);
        LegacyBytes b;
        b.u16(key);
        if (tag == "dyna") {
            b.u8(kind);
            if (m_version >= 290)
                b.zeros(1);
            if (m_version >= 291)
                b.u16(voice & 0xFFFF);
        } else if (tag == "tril") {
            b.u8(kind);
            // This filler goes in front of the voice, so the voice is at offset 3 in version 291
            // and at offset 4 from 292 on.
            if (m_version >= 292)
                b.zeros(1);
            if (m_version >= 291)
                b.u16(voice & 0xFFFF);
        } else {
            b.u16(0);
            // One byte before 278, so a larger kind loses its high part: 0x1000 is written as 0.
            if (m_version >= 278)
                b.u16(kind);
            else
                b.u8(kind);
            if (m_version >= 290 && (tag == "cres" || tag == "acct"))
                b.zeros(2);
            if (m_version >= 297 && tag == "ritt")
                b.zeros(2);
            if (m_version >= 291 && (tag == "cres" || tag == "all8"))
                b.u16(voice & 0xFFFF);
        }
        r.body = b.bytes();
        return r;
    }
    // The step count is two bytes from 275 on and one byte before, so older versions can state at
    // most 255.
    LegacyRecordOut pedalLine(int key, int steps, int kind, int left, int top, int right, int bottom) const
    {
        LegacyRecordOut r = make("pedd", 0, left, top, right, bottom);
        LegacyBytes b;
        b.u16(key);
        if (m_version >= 275)
            b.u16(steps);
        else
            b.u8(steps);
        b.u8(kind);
        r.body = b.bytes();
        return r;
    }
    // Before 275 every such record is a step.
    LegacyRecordOut pedalStep(const std::string& tag, int key, int a, int b2, int kind) const
    {
        LegacyRecordOut r;
        r.tag = tag;
        LegacyBytes b;
        // Version 275 changed the order as well as the width: 7 bytes with the key second, against
        // 6 bytes with the key first.
        if (m_version >= 275) {
            b.u16(a & 0xFFFF);
            b.u16(key);
            b.u16(b2);
            b.u8(kind);
        } else {
            b.u16(key);
            b.u8(b2);
            b.u8(kind);
            b.u16(a & 0xFFFF);
        }
        r.body = b.bytes();
        return r;
    }
    // pedl, dyns, temp, brth, fing, repe.
    LegacyRecordOut mark(const std::string& tag, int kind, int x, int left, int top, int right,
                         int bottom) const
    {
        LegacyRecordOut r = make(tag, x, left, top, right, bottom);
        LegacyBytes b;
        b.u8(kind);
        if (tag == "dyns" || tag == "repe" || tag == "temp")
            b.u8(0);
        if (tag == "temp" && m_version >= 290)
            b.zeros(4);
        r.body = b.bytes();
        return r;
    }
    // Takes the bottom edge and builds a box 40 wide and 20 high above it.
    LegacyRecordOut tempoMark(int a, int b2, int left, int bottom) const
    {
        LegacyRecordOut r = make("temk", 0, left, bottom - 20, left + 40, bottom);
        LegacyBytes b;
        b.u16(a);
        b.u16(b2);
        r.body = b.bytes();
        return r;
    }
    // The index must be taken from LegacyExtra::index after the last entry was added.
    LegacyRecordOut text(int index, int left, int top) const
    {
        LegacyRecordOut r = make("text", 0, left, top, left + 100, top + 20);
        LegacyBytes b;
        b.u16(index);
        b.zeros(2);
        r.body = b.bytes();
        return r;
    }
    LegacyRecordOut arpeggio(int key, int style, int top, int bottom, int flag = 0) const
    {
        LegacyRecordOut r = make("arpg", 0, 0, top, 10, bottom);
        LegacyBytes b;
        b.u16(key);
        b.zeros(2);
        b.u8(style);
        if (m_version >= 299)
            b.u8(flag);
        r.body = b.bytes();
        return r;
    }

private:
    int m_version;
};

// Extra data of a block: entries are appended and referred to by the index the reader counts back from
// the block's end, which LegacyExtra::index gives once every entry is in.
class LegacyExtra
{
public:
    // An entry whose text directly precedes it: [joiner code] text 0, then n (i16 LE), style (i16 LE).
    int add(const std::string& text, int style, int joinerCode = 0)
    {
        // The joiner code lies before textStart and is therefore not covered by n.
        m_bytes.push_back(static_cast<std::uint8_t>(joinerCode));
        const int textStart = static_cast<int>(m_bytes.size());
        for (char c : text)
            m_bytes.push_back(static_cast<std::uint8_t>(c));
        m_bytes.push_back(0);
        const int entry = static_cast<int>(m_bytes.size());
        // The distance from the entry's sixth byte back to the text. For \"Text\" as the first
        // entry the text starts at 1 and the entry at 6, so n is 6 + 5 - 1 = 10, and 11 - 10 leads
        // back to 1.
        const int n = entry + 5 - textStart;
        m_bytes.push_back(static_cast<std::uint8_t>(n & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>(style & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>((style >> 8) & 0xFF));
        // Room up to the sixth byte of the entry, which the offset counts from.
        m_bytes.push_back(0);
        m_bytes.push_back(0);
        m_entries.push_back(entry);
        // A handle for index(), not the number that goes into a record.
        return static_cast<int>(m_entries.size()) - 1;
    }
    // Raw bytes (lyrics with joiner codes inside the text).
    int addRaw(const std::vector<std::uint8_t>& textWithCodes, int style)
    {
        // The caller's bytes must begin with a joiner code, which the + 1 skips, and must bring
        // their own ending zero, as none is added here.
        const int textStart = static_cast<int>(m_bytes.size()) + 1;
        m_bytes.insert(m_bytes.end(), textWithCodes.begin(), textWithCodes.end());
        const int entry = static_cast<int>(m_bytes.size());
        const int n = entry + 5 - textStart;
        m_bytes.push_back(static_cast<std::uint8_t>(n & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>(style & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>((style >> 8) & 0xFF));
        m_bytes.push_back(0);
        m_bytes.push_back(0);
        m_entries.push_back(entry);
        return static_cast<int>(m_entries.size()) - 1;
    }
    int index(int entry) const
    {
        // Counted from the end, so each later entry changes the result. A lyric of 8 bytes plus
        // its 6-byte entry gives 6 at first, and 21 once the 15 bytes of \"Allegro\" follow.
        return static_cast<int>(m_bytes.size()) - m_entries[static_cast<size_t>(entry)];
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    // Start offset of each entry in m_bytes, in the order of adding.
    std::vector<int> m_entries;
};

// Writes the tree in file order in one pass. Nothing is patched afterwards, so every count and
// total has to be known before the data it describes.
class LegacyFileWriter
{
public:
    static std::vector<std::uint8_t> Write(const LegacyScore& score)
    {
        LegacyFileWriter writer(score.version);
        writer.writeScore(score);
        return writer.m_out.bytes();
    }

    // A record's bytes as the block holds them.
    static std::vector<std::uint8_t> RecordBytes(const LegacyRecordOut& r, int version)
    {
        LegacyBytes b;
        b.text(r.tag);
        // Tag, then size and x in two bytes before 285 or size, flags and x in four, then eight
        // bytes of rectangle if the tag has one. A barline of version 299 with its 8-byte body
        // makes 4 + 4 + 8 + 8 = 24.
        const int headerSize = 4 + (version < 285 ? 2 : 4) + (hasRectangle(r.tag) ? 8 : 0);
        const int size = r.size >= 0 ? r.size : headerSize + static_cast<int>(r.body.size());
        if (version < 285) {
            // Seven bits of size, so a record of these versions must stay within 127 bytes for its
            // size byte to be true. x keeps its low byte.
            b.u8(size & 0x7F);
            b.u8(r.x & 0xFF);
        } else {
            b.u8(size & 0xFF);
            b.u8(r.flags);
            b.u16(r.x & 0xFFFF);
        }
        if (hasRectangle(r.tag)) {
            for (int v : {r.left, r.top, r.right, r.bottom})
                b.u16(v & 0xFFFF);
        }
        b.append(r.body);
        return b.bytes();
    }
    static int SizeOf(const LegacyRecordOut& r, int version)
    {
        // Returns what the size byte is meant to state, not always the bytes written, because the
        // block's total is compared with the stated sizes.
        if (r.size >= 0)
            return r.size;
        return static_cast<int>(RecordBytes(r, version).size());
    }

private:
    explicit LegacyFileWriter(int version) : m_version(version) {}

    // The tag must not be empty, as back() on an empty string is undefined.
    static bool hasRectangle(const std::string& tag) { return tag.back() != '~' && tag.back() != '^'; }

    void writeScore(const LegacyScore& s)
    {
        LegacyBytes& o = m_out;
        // Tag and version take the first six bytes, in the same form at every version. The tests
        // that damage a file start behind them.
        o.text("ZAR ");
        o.u16(m_version);
        if (m_version >= 267) {
            o.u16(static_cast<int>(s.styles.size()));
            for (const LegacyStyle& style : s.styles) {
                std::string name = style.name;
                // Pads a short name with zeros to the fixed 64 bytes and cuts a longer one, which
                // then has no ending zero.
                name.resize(64, '\0');
                o.text(name);
                // From here to the face name the 60 bytes follow the Windows LOGFONT structure
                // with 8-bit characters. With the name before and two numbers after, a style takes
                // 132 bytes.
                o.le32(style.height);
                o.le32(style.width);
                o.le32(0);
                o.le32(0);
                o.le32(style.weight);
                o.zeros(8);
                std::string face = style.face;
                face.resize(32, '\0');
                o.text(face);
                o.le32(0);
                o.le32(0);
            }
        }
        o.u16(s.staffSizeCount >= 0 ? s.staffSizeCount : static_cast<int>(s.staffSizes.size()));
        for (const auto& size : s.staffSizes) {
            o.u16(size[0]);
            o.u16(size[1]);
        }
        o.u16(0); // instrument templates
        o.u16(0);
        if (m_version >= 296)
            o.u16(0);
        else if (m_version >= 292)
            o.u16(0);
        o.zeros(22);
        if (m_version < 276) {
            o.zeros(4);
            o.u16(0);
        }
        o.u16(s.partCount >= 0 ? s.partCount : static_cast<int>(s.parts.size()));
        o.counted(s.title);
        o.counted(s.composer);
        if (m_version >= 286)
            o.u16(0);
        o.u16(0);
        if (m_version >= 265)
            o.u16(0);
        if (m_version >= 271)
            o.u16(0);
        // From 276 on this block makes the header much longer, and the part gains a large fixed
        // table too.
        if (m_version >= 276)
            o.zeros(518);
        if (m_version >= 287)
            o.zeros(33);
        for (const LegacyPart& part : s.parts)
            writePart(part);
    }

    // Goes over the staves twice, because the file keeps the fixed data of all staves together and
    // their names after it.
    void writePart(const LegacyPart& part)
    {
        LegacyBytes& o = m_out;
        o.zeros(26);
        if (m_version < 276) {
            o.zeros(4);
            o.u16(0);
        }
        o.zeros(4);
        o.u16(static_cast<int>(part.staves.size()));
        for (const LegacyStaff& staff : part.staves) {
            o.zeros(3);
            for (int program : staff.programs)
                o.u8(program);
            if (m_version < 273)
                o.zeros(4);
            o.u16(0);
            o.u16(staff.grouping);
        }
        for (const LegacyStaff& staff : part.staves) {
            if (m_version >= 276)
                o.u16(staff.templateIndex & 0xFFFF);
            o.counted(staff.name);
            o.counted(staff.abbreviation);
        }
        // 32 entries of 40 bytes, 1280 in all, from 276 to 287, and 36 entries, 1440 bytes, from
        // 288 on.
        if (m_version >= 276)
            o.zeros(40 * (m_version >= 288 ? 36 : 32));
        if (m_version >= 282)
            o.zeros(3);
        if (m_version >= 283)
            o.zeros(1);
        o.counted(part.name);
        o.counted("");
        o.u16(static_cast<int>(part.pages.size()));
        for (const LegacyPage& page : part.pages) {
            o.zeros(2);
            for (int w : {0, page.orientation, 0, page.resolution, 0, 0, page.width, page.height,
                          page.margins[0], page.margins[1], page.margins[2], page.margins[3]})
                o.u16(w);
            o.counted(page.path);
            o.u16(page.pageInFile);
            o.u16(static_cast<int>(page.lines.size()));
            for (const LegacyLine& line : page.lines)
                writeLine(line);
        }
    }

    void writeLine(const LegacyLine& line)
    {
        LegacyBytes& o = m_out;
        o.zeros(6);
        o.u16(static_cast<int>(line.entries.size()));
        for (const LegacyStaffEntry& entry : line.entries) {
            o.u8(entry.staff);
            o.u8(0);
            o.u8(entry.size);
            // An entry is 15 bytes long before 273 and 11 from then on.
            o.zeros(m_version < 273 ? 8 : 4);
            o.u16(entry.distance);
            o.u16(0);
        }
        o.zeros(10);
        for (const LegacyBlock& block : line.blocks)
            writeBlock(block);
    }

    void writeBlock(const LegacyBlock& block)
    {
        LegacyBytes& o = m_out;
        o.zeros(2);
        for (int v : {block.left, block.top, block.right, block.bottom})
            o.u16(v);
        if (m_version >= 279)
            o.zeros(2);
        o.zeros(4 + 6);
        int sum = 0;
        for (const LegacyRecordOut& r : block.records)
            sum += SizeOf(r, m_version);
        // The records are 193 bytes long in the simple line of the reader tests, so 192 is stated
        // by default. A total of 193 lets the reader take one more record after the block's end.
        o.u16(block.total >= 0 ? block.total : sum - 1);
        if (m_version >= 266)
            o.u16(block.extraLength >= 0 ? block.extraLength : static_cast<int>(block.extra.size()));
        for (const LegacyRecordOut& r : block.records)
            o.append(RecordBytes(r, m_version));
        for (const LegacyRecordOut& r : block.trailing)
            o.append(RecordBytes(r, m_version));
        // Writes the bytes that exist, whatever length was stated above; an extraLength of 5000
        // over no data therefore points past the end of the file.
        if (m_version >= 266)
            o.append(block.extra);
    }

    int m_version;
    LegacyBytes m_out;
};

} // namespace vl::test
