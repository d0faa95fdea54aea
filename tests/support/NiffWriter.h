/*
 * Turns a NiffFileDesc into the bytes of a NIFF file in two stages. writeNiff lays out a tree of
 * NiffNode values, the setup list before the page data, and fills the string table on the way so
 * that names become offsets. writeRifx then serializes the tree through the recursive writeNode,
 * which patches each size once the body is written. The small builders such as note, stem and
 * barline make the staff chunks a test puts into a description. The file also carries a table of
 * fixed chunk lengths, which has to agree with what the builders emit.
 */
#pragma once
// A small NIFF writer for test fixtures: builds RIFX chunk bytes from a description of parts, fonts and
// pages of systems of staves, with short or long string offsets. It records where every chunk size, tag
// size and string offset lies, so that damage tables can reach each of them.

#include <cstdint>
#include <string>
#include <vector>

namespace vl::test {

using Bytes = std::vector<std::uint8_t>;

// Most significant byte first; bits above the given width are dropped. 300 in two bytes is 01 2C.
inline void putBe(Bytes& out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline Bytes be16(std::int32_t v)
{
    // The cast keeps negative values in two's complement: -20 becomes 0xFFEC, written FF EC.
    Bytes b;
    putBe(b, static_cast<std::uint16_t>(v), 2);
    return b;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct NiffTag
{
    std::uint8_t id = 0;
    Bytes data;
};

inline NiffTag tagI16(std::uint8_t id, std::initializer_list<std::int32_t> values)
{
    NiffTag t{id, {}};
    for (std::int32_t v : values)
        putBe(t.data, static_cast<std::uint16_t>(v), 2);
    return t;
}

inline NiffTag tagU8(std::uint8_t id, std::uint8_t v)
{
    return NiffTag{id, Bytes{v}};
}

// A chunk, or a LIST of the type with children.
struct NiffNode
{
    std::string id; // 4 characters
    // Used only when id is LIST. Such a node writes its children and ignores fixed and tags, while
    // a plain chunk ignores children.
    std::string listType;
    Bytes fixed;
    std::vector<NiffTag> tags;
    std::vector<NiffNode> children;
    // Offsets inside fixed that hold string offsets (for the damage table).
    std::vector<std::pair<int, int>> stringFields; // offset, width
};

inline NiffNode chunk(const std::string& id, Bytes fixed = {}, std::vector<NiffTag> tags = {})
{
    NiffNode n;
    n.id = id;
    n.fixed = std::move(fixed);
    n.tags = std::move(tags);
    return n;
}

inline NiffNode list(const std::string& type, std::vector<NiffNode> children)
{
    NiffNode n;
    n.id = "LIST";
    n.listType = type;
    n.children = std::move(children);
    return n;
}

struct NiffFieldMap
{
    // All positions count from the first byte of the file. The size field of the RIFX header is
    // not listed; it lies at offset 4.
    std::vector<std::size_t> chunkSizes; // u32 fields
    std::vector<std::size_t> tagSizes;   // u8 fields
    std::vector<std::pair<std::size_t, int>> stringOffsets;
};

inline void writeNode(Bytes& out, const NiffNode& n, NiffFieldMap& map)
{
    out.insert(out.end(), n.id.begin(), n.id.end());
    // The size is not known until the body is written, so four zero bytes hold its place. A barl
    // chunk with one byte of data gets size 1 and takes 10 bytes: id, size, data and pad.
    const std::size_t sizeAt = out.size();
    map.chunkSizes.push_back(sizeAt);
    putBe(out, 0, 4);
    const std::size_t start = out.size();
    if (n.id == "LIST") {
        out.insert(out.end(), n.listType.begin(), n.listType.end());
        for (const NiffNode& c : n.children)
            writeNode(out, c, map);
    } else {
        for (const auto& [offset, width] : n.stringFields)
            map.stringOffsets.emplace_back(out.size() + static_cast<std::size_t>(offset), width);
        out.insert(out.end(), n.fixed.begin(), n.fixed.end());
        for (const NiffTag& t : n.tags) {
            out.push_back(t.id);
            map.tagSizes.push_back(out.size());
            // One byte holds the length, so tag data can be at most 255 bytes.
            out.push_back(static_cast<std::uint8_t>(t.data.size()));
            out.insert(out.end(), t.data.begin(), t.data.end());
            // Odd tag data gets a pad byte that the tag's size leaves out but the chunk's size
            // includes: tag 29 with a data byte of 1 is 1D 01 01 00.
            if (t.data.size() & 1)
                out.push_back(0);
        }
    }
    // Measured before the chunk's own pad, which only the enclosing LIST and the file count.
    const std::size_t size = out.size() - start;
    // Written by index, because the vector may have moved its storage while the body grew.
    for (int i = 0; i < 4; ++i)
        out[sizeAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * (3 - i)));
    if (size & 1)
        out.push_back(0);
}

inline Bytes writeRifx(const std::vector<NiffNode>& top, NiffFieldMap* fields = nullptr,
                       const char* form = "NIFF")
{
    // A map passed in is added to and not cleared, so each file needs a fresh one.
    NiffFieldMap local;
    NiffFieldMap& map = fields ? *fields : local;
    Bytes out = {'R', 'I', 'F', 'X', 0, 0, 0, 0};
    out.insert(out.end(), form, form + 4);
    for (const NiffNode& n : top)
        writeNode(out, n, map);
    // The eight bytes of RIFX and the size itself are not counted; the form is, so a file without
    // nodes has size 4.
    const std::size_t size = out.size() - 8;
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * (3 - i)));
    return out;
}

// A description of a whole file.
struct NiffStaffDesc
{
    int x = 0, y = 0, width = 0, height = 40; // a width of 0 leaves the header without geometry
    int number = -1;                          // tag 18 when not negative
    int lines = 5;                            // tag 29 when not 5
    std::vector<NiffNode> chunks;             // after the staff header
};

struct NiffSystemDesc
{
    std::vector<NiffStaffDesc> staves;
};

struct NiffPageDesc
{
    int width = 2550, height = 3300; // 8.5 x 11 in at 300 units per inch
    std::vector<NiffSystemDesc> systems;
};

struct NiffPartDesc
{
    std::string name, abbreviation;
    std::int8_t transposition = 0;
};

struct NiffFontDesc
{
    std::string name;
    int size = 240; // twentieths of a point
    int style = 0;
};

struct NiffFileDesc
{
    std::string version = "6b";
    int unit = 1; // inches
    int absoluteUnits = 300;
    // Offsets take 4 bytes instead of 2. With 2, the string table must stay within 65536 bytes, as
    // higher offsets would lose their upper bits.
    bool longOffsets = false;
    std::vector<NiffPartDesc> parts = {{"Piano", "Pno.", 0}};
    std::vector<NiffFontDesc> fonts;
    std::string title, composer, software;
    // Strings for the chunks of the staves (texts, chord names), first in the string table: see
    // stringOffset.
    std::vector<std::string> strings;
    std::vector<NiffPageDesc> pages;
};

// Time-slices and the chunks of a staff, relative to the staff as the format has them.
inline NiffNode measureStart(int x, int y = 40)
{
    // The first byte marks a measure start with 1 and an event slice with 2. The default y of 40
    // equals the default staff height.
    return chunk("tmsl", {1, 0, 0, 0, 0}, {tagI16(1, {x, y})});
}
inline NiffNode eventSlice(int x)
{
    return chunk("tmsl", {2, 0, 0, 0, 0}, {tagI16(1, {x, 0})});
}
inline NiffNode barline(int type = 1)
{
    return chunk("barl", {static_cast<std::uint8_t>(type)});
}
inline NiffNode repeatDots()
{
    return chunk("rept", be16(10));
}

// The offset of the file's string i in its string table.
inline std::size_t stringOffset(const std::vector<std::string>& strings, std::size_t i)
{
    // Each string takes its length plus a NUL: Am7, x02010 and dolce lie at 0, 4 and 11. This
    // holds only because writeNiff adds the description's strings before any other name. An i past
    // the end gives the position behind the last string.
    std::size_t at = 0;
    for (std::size_t k = 0; k < i && k < strings.size(); ++k)
        at += strings[k].size() + 1;
    return at;
}

// Rhythm chunks; placements are relative to the time-slice.
inline NiffNode stem(std::vector<NiffTag> tags = {})
{
    return chunk("stem", {}, std::move(tags));
}
inline NiffNode note(int shape, int step, std::vector<NiffTag> tags = {})
{
    // Six fixed bytes, as the length table says. The last four are the same for every note, so
    // shapes 3 and 4 differ only in the first byte.
    return chunk("note", {static_cast<std::uint8_t>(shape), static_cast<std::uint8_t>(step), 0, 1, 0, 4},
                 std::move(tags));
}
inline NiffNode rest(int shape, std::vector<NiffTag> tags = {})
{
    return chunk("rest", {static_cast<std::uint8_t>(shape), 4, 0, 1, 0, 4}, std::move(tags));
}
// A tag of raw bytes (tag 45's six bytes, say).
inline NiffTag tagBytes(std::uint8_t id, Bytes data)
{
    return NiffTag{id, std::move(data)};
}

inline Bytes writeNiff(const NiffFileDesc& d, NiffFieldMap* fields = nullptr)
{
    // String table: every string appended with its NUL.
    Bytes table;
    auto addString = [&table](const std::string& s) {
        const std::size_t at = table.size();
        table.insert(table.end(), s.begin(), s.end());
        table.push_back(0);
        return at;
    };
    // These must come first: stringOffset counts from the start of the table, and part and font
    // names take the space behind them.
    for (const std::string& text : d.strings)
        addString(text);
    const int w = d.longOffsets ? 4 : 2;
    auto offsetBytes = [w](std::size_t at) {
        Bytes b;
        putBe(b, at, w);
        return b;
    };
    std::vector<NiffNode> parts;
    for (const NiffPartDesc& p : d.parts) {
        // Braces evaluate left to right, so the name enters the table before the abbreviation:
        // with no other strings, Piano is at 0 and Pno. at 6.
        Bytes fixed = cat({be16(0), offsetBytes(addString(p.name)), offsetBytes(addString(p.abbreviation)),
                           Bytes{0, 0, 0}, Bytes{static_cast<std::uint8_t>(p.transposition)}});
        NiffNode n = chunk("part", fixed);
        n.stringFields = {{2, w}, {2 + w, w}};
        parts.push_back(n);
    }
    std::vector<NiffNode> fonts;
    for (const NiffFontDesc& f : d.fonts) {
        Bytes fixed = cat({offsetBytes(addString(f.name)), be16(f.size), Bytes{0, 0, 0, 0},
                           Bytes{static_cast<std::uint8_t>(f.style)}});
        NiffNode n = chunk("fntd", fixed);
        n.stringFields = {{0, w}};
        fonts.push_back(n);
    }
    // Bytes 0 to 7 take the version, cut at eight characters and zero-filled. Byte 8 stays 0, byte
    // 9 is the unit, and 10 and 11 hold the absolute units, 300 as 01 2C.
    Bytes nnfo(12, 0);
    for (std::size_t i = 0; i < d.version.size() && i < 8; ++i)
        nnfo[i] = static_cast<std::uint8_t>(d.version[i]);
    nnfo[9] = static_cast<std::uint8_t>(d.unit);
    nnfo[10] = static_cast<std::uint8_t>(d.absoluteUnits >> 8);
    nnfo[11] = static_cast<std::uint8_t>(d.absoluteUnits);
    // These must follow the fixed parts built above: a part has 2 + 2w + 3 + 1 bytes, so 10 or 14,
    // and a font w + 2 + 4 + 1, so 9 or 11.
    const std::size_t partLength = d.longOffsets ? 14 : 10;
    const std::size_t fontLength = d.longOffsets ? 11 : 9;
    // A reader takes this many bytes of a chunk as its fixed part and the rest as tags. A builder
    // that changes its fixed bytes needs its entry changed too, or the tags are read from the
    // wrong place. Entries with w contain a string offset.
    const std::vector<std::pair<std::string, std::size_t>> lengths = {{"part", partLength},
                                                                      {"fntd", fontLength},
                                                                      {"pghd", 0},
                                                                      {"sthd", 0},
                                                                      {"tmsl", 5},
                                                                      {"barl", 1},
                                                                      {"rept", 2},
                                                                      {"stem", 0},
                                                                      {"note", 6},
                                                                      {"rest", 6},
                                                                      {"beam", 2},
                                                                      {"acdl", 2},
                                                                      {"augd", 0},
                                                                      {"artc", 2},
                                                                      {"pren", 1},
                                                                      {"tmlo", 1},
                                                                      {"tie ", 0},
                                                                      {"slur", 0},
                                                                      {"tupl", 0},
                                                                      {"ornm", 2},
                                                                      {"clef", 3},
                                                                      {"keys", 1},
                                                                      {"time", 2},
                                                                      {"dynm", 1},
                                                                      {"hrpn", 1},
                                                                      {"octv", 2},
                                                                      {"fing", 1},
                                                                      {"pdlp", 1},
                                                                      {"text", std::size_t(w)},
                                                                      {"chrd", std::size_t(w)},
                                                                      {"tmpo", std::size_t(w) + 6},
                                                                      {"gtgr", std::size_t(w) + 2}};
    Bytes clt;
    for (const auto& [id, length] : lengths) {
        clt.insert(clt.end(), id.begin(), id.end());
        putBe(clt, length, 4);
    }
    std::vector<NiffNode> setup = {chunk("nnfo", nnfo), chunk("clt ", clt)};
    setup.push_back(list("prts", parts));
    if (!fonts.empty())
        setup.push_back(list("fnts", fonts));
    std::vector<NiffNode> info;
    // INFO texts stand in their own chunks with a NUL and take no room in the string table.
    auto text = [](const std::string& s) {
        Bytes b(s.begin(), s.end());
        b.push_back(0);
        return b;
    };
    if (!d.software.empty())
        info.push_back(chunk("ISFT", text(d.software)));
    if (!d.title.empty())
        info.push_back(chunk("INAM", text(d.title)));
    if (!d.composer.empty())
        info.push_back(chunk("IART", text(d.composer)));
    if (!info.empty())
        setup.push_back(list("INFO", info));
    // The table has to be complete here: a string added later would not reach the file, since
    // chunk gets a copy.
    setup.push_back(chunk("stbl", table));

    std::vector<NiffNode> pages;
    for (const NiffPageDesc& page : d.pages) {
        std::vector<NiffNode> systems = {
            chunk("pghd", {}, {tagI16(48, {page.width}), tagI16(17, {page.height})})};
        for (const NiffSystemDesc& system : page.systems) {
            std::vector<NiffNode> staves;
            for (const NiffStaffDesc& staff : system.staves) {
                std::vector<NiffTag> tags;
                if (staff.width > 0)
                    tags = {tagI16(1, {staff.x, staff.y}), tagI16(48, {staff.width}),
                            tagI16(17, {staff.height})};
                if (staff.number >= 0)
                    tags.push_back(tagI16(18, {staff.number}));
                if (staff.lines != 5)
                    tags.push_back(tagU8(29, static_cast<std::uint8_t>(staff.lines)));
                // The header leads its staff. The caller's chunks keep their order, which matters
                // because notes and stems are placed relative to the time-slice before them.
                std::vector<NiffNode> chunks = {chunk("sthd", {}, tags)};
                chunks.insert(chunks.end(), staff.chunks.begin(), staff.chunks.end());
                staves.push_back(list("staf", chunks));
            }
            systems.push_back(list("syst", staves));
        }
        pages.push_back(list("page", systems));
    }
    return writeRifx({list("setp", setup), list("data", pages)}, fields);
}

// One guitar staff with a grid and its chord name, a key, a time, a slur over two beamed eighths, a tie, a
// dynamic and a text: a little of everything the staff walks read.
inline NiffFileDesc guitarPiece()
{
    NiffFileDesc d;
    d.parts = {{"Guitar", "Gtr.", 0}};
    d.strings = {"Am7", "x02010", "dolce"};
    const auto offset = [&d](std::size_t i) {
        // Two-byte offsets match longOffsets being false. With it set, the length table would
        // claim 4 offset bytes for text, chrd and gtgr where these chunks give 2.
        return be16(static_cast<std::int32_t>(stringOffset(d.strings, i)));
    };
    // Both slur chunks carry this id, which makes them one slur; only the first adds tag 28 with
    // the value 2.
    const NiffTag slurId = tagI16(18, {1});
    NiffStaffDesc staff;
    staff.x = 150;
    staff.y = 300;
    staff.width = 2000;
    staff.number = 0;
    // Chunks follow their time-slice, at 0, 400, 700, 1000 and 1500 within the staff's width of
    // 2000. The beam bytes 0, 1 and then 1, 0 join the first eighth forwards and the second
    // backwards.
    staff.chunks = {measureStart(0),
                    eventSlice(0),
                    chunk("clef", {1, 2, 0}),
                    chunk("keys", {1}),
                    chunk("time", {3, 4}),
                    eventSlice(400),
                    chunk("gtgr", cat({Bytes{4, 6}, offset(1)})),
                    chunk("chrd", offset(0), {tagBytes(3, {'g', 't', 'g', 'r'})}),
                    chunk("dynm", {5}),
                    chunk("text", offset(2), {tagI16(1, {0, -20})}),
                    stem(),
                    chunk("beam", {0, 1}),
                    chunk("slur", {}, {slurId, tagI16(28, {2})}),
                    note(4, 0),
                    eventSlice(700),
                    stem(),
                    chunk("beam", {1, 0}),
                    chunk("slur", {}, {slurId}),
                    note(4, 1),
                    chunk("tie ", {}, {tagI16(18, {2}), tagI16(28, {2})}),
                    eventSlice(1000),
                    stem(),
                    note(3, 1),
                    eventSlice(1500),
                    barline(),
                    barline(2)};
    NiffPageDesc page;
    page.systems = {NiffSystemDesc{{staff}}};
    d.pages = {page};
    return d;
}

} // namespace vl::test
