/*
 * Keeps guitar chords in one vector, orders and searches them, and converts them to and from
 * bytes. Searching, counting, marking a primary record and sorting rest on the same static
 * comparisons, so a change to how names compare also changes which records count as duplicates.
 * Read turns the fixed-size records of a file into chords through FromRecord, and Write goes the
 * other way through ToRecord. LoadFromResource reads a denser packed form, which Read falls back
 * on when a file's magic or version is wrong. Adding or replacing a chord does not restore the
 * order; Sort has to be called for that.
 */
#include "score/records/GuchLibrary.h"

#include "host/Paths.h"
#include "host/QuestionSink.h"
#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

constexpr UINT IDS_CANT_LOAD_RESOURCE = 24807;
constexpr UINT IDS_NOT_A_LIBRARY = 24808;
// The string count is the high nibble of the size byte, so a diagram uses at most 15 of the 16
// entries.
constexpr int kEntries = 15;

// The fixed part is 2 note bytes, 4 + 6 + 10 text bytes and the size and position bytes, 24 in
// all; 16 entries of 2 bytes bring it to 56. The literal offsets in FromRecord rest on the same
// widths.
static_assert(CGuchLibrary::kRecordSize == 24 + 2 * CGuitarChunkData::kMaxStrings);

// Low byte first whatever the host's byte order: 0x0180 goes out as 80 01.
void putU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would not
// fit a signed int.
std::uint32_t getU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A field without a zero byte gives all N characters. The view points into the record, so it must
// not outlive it.
template <size_t N> std::string_view textOf(const std::array<char, N>& field)
{
    return std::string_view(field.data(), strnlen(field.data(), N));
}

// The long form of a tonality; an empty one is major when nothing follows it in its own record.
std::string_view longTonality(const CGuitarChunkData& chord)
{
    const std::string_view t = textOf(chord.tonality);
    if (t == "maj" || t == "ma" || t == "M")
        return "maj";
    if (t == "min" || t == "mi" || t == "m")
        return "min";
    // A bare C is major, but C7 keeps its empty tonality and so stays apart from a C with "maj"
    // and 7.
    if (t.empty() && textOf(chord.extension).empty() && textOf(chord.augmentation).empty())
        return "maj";
    return t;
}

// The semitone of a note byte (0 to 11), or a negative value for no note.
int notePitch(std::uint8_t n)
{
    static constexpr int kLetter[8] = {-1, 0, 2, 4, 5, 7, 9, 11};
    const int letter = n & CGuitarChunkData::kLetterMask;
    // Other values map to distinct negatives, 0 to -1 and 8 to -9, so two different non-notes do
    // not pass for the same pitch.
    if (letter < 1 || letter > 7)
        return -1 - letter;
    int p = kLetter[letter];
    if (n & CGuitarChunkData::kSharp)
        p += 1;
    if (n & CGuitarChunkData::kFlat)
        p -= 1;
    // Adding 12 keeps the remainder from going negative: letter 1 with a flat gives -1, then 11;
    // letter 7 with a sharp gives 12, then 0.
    return (p + 12) % 12;
}

// Semitone of the note, then natural before sharp before flat, then the byte.
int compareNotes(std::uint8_t a, std::uint8_t b)
{
    auto accidental = [](std::uint8_t n) {
        return (n & CGuitarChunkData::kSharp) ? 1 : (n & CGuitarChunkData::kFlat) ? 2 : 0;
    };
    if (notePitch(a) != notePitch(b))
        return notePitch(a) < notePitch(b) ? -1 : 1;
    // C sharp (0x41) and D flat (0x82) share pitch 1, so the accidental decides and C sharp comes
    // first. Only equal bytes give 0, which keeps the spelling part of a chord's name.
    if (accidental(a) != accidental(b))
        return accidental(a) < accidental(b) ? -1 : 1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

int compareText(std::string_view a, std::string_view b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareNoCase(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Only A to Z are folded. Other bytes compare as unsigned values, so the order depends
        // neither on the locale nor on the sign of char.
        const int x = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] - 'A' + 'a' : static_cast<unsigned char>(a[i]);
        const int y = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] - 'A' + 'a' : static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The last byte is overwritten even when it holds text, so a full tonality field of four
// characters keeps three.
template <size_t N> void terminate(std::array<char, N>& field)
{
    field[N - 1] = '\0';
}

// The message is logged even without a sink, and a null sink counts as an answer of OK.
int ask(IQuestionSink* questions, UINT id)
{
    CString text;
    text.LoadString(id);
    VL_LOG_WARNING("chord library: %s", text.c_str());
    return questions ? questions->AskQuestion(text, CString(), MB_OK | MB_ICONEXCLAMATION) : IDOK;
}

} // namespace

// Use the reference before the library changes: Add may move the storage, and Sort or RemoveAt may
// put another chord in its place.
const CGuitarChunkData& CGuchLibrary::GetAt(int index) const
{
    static const CGuitarChunkData kEmpty;
    return index >= 0 && index < GetCount() ? m_chords[static_cast<size_t>(index)] : kEmpty;
}

int CGuchLibrary::GetChordData(int index, CGuitarChunkData& chord) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    chord = m_chords[static_cast<size_t>(index)];
    return index;
}

int CGuchLibrary::SetChordData(int index, const CGuitarChunkData& chord)
{
    if (index < 0 || index >= GetCount())
        return -1;
    m_chords[static_cast<size_t>(index)] = chord;
    return index;
}

// Duplicates are accepted. The returned index holds until a sort, or a removal at or before it.
int CGuchLibrary::Add(const CGuitarChunkData& chord)
{
    m_chords.push_back(chord);
    return GetCount() - 1;
}

// Later records move down by one, so a loop that removes several should run from the end.
void CGuchLibrary::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        m_chords.erase(m_chords.begin() + index);
}

// The first differing part decides, in the order root, tonality, extension, augmentation, bass.
// Case matters in the extension but not in the augmentation. The diagram and the primary flag play
// no part, so one name can have several records.
int CGuchLibrary::CompareChordNames(const CGuitarChunkData& a, const CGuitarChunkData& b)
{
    if (const int c = compareNotes(a.root, b.root))
        return c;
    if (const int c = compareText(longTonality(a), longTonality(b)))
        return c;
    if (const int c = compareText(textOf(a.extension), textOf(b.extension)))
        return c;
    if (const int c = compareNoCase(textOf(a.augmentation), textOf(b.augmentation)))
        return c;
    return compareNotes(a.bass, b.bass);
}

// Compares pitches instead of note bytes, so it can be true where CompareChordNames is not 0.
bool CGuchLibrary::SoundSame(const CGuitarChunkData& a, const CGuitarChunkData& b)
{
    return notePitch(a.root) == notePitch(b.root) && notePitch(a.bass) == notePitch(b.bass) &&
           longTonality(a) == longTonality(b) && textOf(a.extension) == textOf(b.extension) &&
           compareNoCase(textOf(a.augmentation), textOf(b.augmentation)) == 0;
}

// Position takes part only through its low nibble, the first fret, so the primary flag does not
// make two diagrams differ.
int CGuchLibrary::CompareChordDiagrams(const CGuitarChunkData& a, const CGuitarChunkData& b)
{
    auto order = [](int x, int y) { return x == y ? 0 : (x < y ? -1 : 1); };
    if (const int c = order(a.GetFirstFret(), b.GetFirstFret()))
        return c;
    if (const int c = order(a.GetStringCount(), b.GetStringCount()))
        return c;
    if (const int c = order(a.GetFretCount(), b.GetFretCount()))
        return c;
    // The string counts are equal by now, so a's count serves both. Entries beyond it are ignored
    // even if they differ.
    const int strings = std::min(a.GetStringCount(), kEntries);
    for (int i = 0; i < strings; ++i)
        if (const int c = order(a.strings[static_cast<size_t>(i)], b.strings[static_cast<size_t>(i)]))
            return c;
    return 0;
}

int CGuchLibrary::CompareChords(const CGuitarChunkData& a, const CGuitarChunkData& b)
{
    if (const int c = CompareChordNames(a, b))
        return c;
    // Ranking the flag between name and diagram puts the primary record at the head of its name's
    // group, where FindName meets it first in a sorted library.
    const bool primaryA = (a.position & kPrimary) != 0, primaryB = (b.position & kPrimary) != 0;
    if (primaryA != primaryB)
        return primaryA ? -1 : 1;
    return CompareChordDiagrams(a, b);
}

// A linear search, so the library need not be sorted. Passing the last result plus 1 as start
// walks through the records of one name.
int CGuchLibrary::FindName(const CGuitarChunkData& chord, int start) const
{
    for (int i = std::max(start, 0); i < GetCount(); ++i)
        if (CompareChordNames(m_chords[static_cast<size_t>(i)], chord) == 0)
            return i;
    return -1;
}

int CGuchLibrary::FindChord(const CGuitarChunkData& chord) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const CGuitarChunkData& record = m_chords[static_cast<size_t>(i)];
        if (CompareChordNames(record, chord) == 0 && CompareChordDiagrams(record, chord) == 0)
            return i;
    }
    return -1;
}

// The position is zero-based: with matches at 2, 5 and 9, index 5 gives position 1 and a count of
// 3.
int CGuchLibrary::CountSameName(int index, int& position) const
{
    position = -1;
    if (index < 0 || index >= GetCount())
        return 0;
    int count = 0;
    for (int i = 0; i < GetCount(); ++i)
        if (CompareChordNames(m_chords[static_cast<size_t>(i)], m_chords[static_cast<size_t>(index)]) == 0) {
            if (i == index)
                position = count;
            ++count;
        }
    return count;
}

int CGuchLibrary::SetPrimary(int index)
{
    if (index < 0 || index >= GetCount())
        return 0;
    const CGuitarChunkData named = m_chords[static_cast<size_t>(index)];
    int count = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CGuitarChunkData& record = m_chords[static_cast<size_t>(i)];
        if (CompareChordNames(record, named) != 0)
            continue;
        ++count;
        // Only the top bit changes, so the first fret survives: a record losing the flag goes from
        // 0x83 to 0x03. Clearing it on the others leaves one primary record per name.
        record.position =
            static_cast<std::uint8_t>(i == index ? record.position | kPrimary : record.position & ~kPrimary);
    }
    return count;
}

// Indexes obtained before the call may name other chords after it.
void CGuchLibrary::Sort()
{
    std::stable_sort(
        m_chords.begin(), m_chords.end(),
        [](const CGuitarChunkData& a, const CGuitarChunkData& b) { return CompareChords(a, b) < 0; });
}

void CGuchLibrary::ShiftBarreRows(int direction)
{
    for (CGuitarChunkData& chord : m_chords) {
        const int lastRow = std::max(chord.GetFretCount() - 1, 0);
        for (std::uint16_t& entry : chord.strings) {
            if (!(entry & CGuitarChunkData::kBarreStart))
                continue;
            int row = (entry >> CGuitarChunkData::kBarreFretShift) & 0x0F;
            // A row already past the last one stays put when going up: with 4 fret rows, row 3
            // stays 3 and row 5 stays 5. A direction of 0 counts as up.
            row = direction < 0 ? std::max(row - 1, 0) : std::min(row + 1, std::max(lastRow, row));
            // Only bits 8 to 11 are replaced, so 0x0180 moved down becomes 0x0080 with its barre
            // start bit kept.
            entry = static_cast<std::uint16_t>((entry & ~(0x0F << CGuitarChunkData::kBarreFretShift)) |
                                               (row << CGuitarChunkData::kBarreFretShift));
        }
    }
}

// Texts go out at full width, zeros included. That gives every record the same size, so Read can
// find record i by multiplication.
std::string CGuchLibrary::ToRecord(const CGuitarChunkData& chord)
{
    std::string out;
    out.push_back(static_cast<char>(chord.root));
    out.push_back(static_cast<char>(chord.bass));
    out.append(chord.tonality.data(), chord.tonality.size());
    out.append(chord.extension.data(), chord.extension.size());
    out.append(chord.augmentation.data(), chord.augmentation.size());
    out.push_back(static_cast<char>(chord.diagramSize));
    out.push_back(static_cast<char>(chord.position));
    for (std::uint16_t entry : chord.strings)
        putU16(out, entry);
    return out;
}

// The caller must supply 56 readable bytes, as no length is passed to check; Read makes sure of
// them first.
CGuitarChunkData CGuchLibrary::FromRecord(const unsigned char* record)
{
    CGuitarChunkData chord;
    chord.root = record[0];
    chord.bass = record[1];
    std::memcpy(chord.tonality.data(), record + 2, chord.tonality.size());
    std::memcpy(chord.extension.data(), record + 6, chord.extension.size());
    std::memcpy(chord.augmentation.data(), record + 12, chord.augmentation.size());
    terminate(chord.tonality);
    terminate(chord.extension);
    terminate(chord.augmentation);
    chord.diagramSize = record[22];
    chord.position = record[23];
    for (size_t i = 0; i < chord.strings.size(); ++i)
        chord.strings[i] = static_cast<std::uint16_t>(record[24 + 2 * i] | record[25 + 2 * i] << 8);
    return chord;
}

int CGuchLibrary::Read(const CString& path, IQuestionSink* questions)
{
    std::ifstream in(path.str(), std::ios::binary);
    if (!in.is_open())
        return -1;
    // A failed tellg gives -1, which the size test below turns into a plain failure.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char header[12];
    if (size < 12 || !in.read(reinterpret_cast<char*>(header), sizeof header))
        return -1;
    const std::uint32_t version = getU32(header + 4);
    if (std::memcmp(header, "glib", 4) != 0 || version > kVersion) {
        ask(questions, IDS_NOT_A_LIBRARY);
        // The library gets usable chords here, yet the result stays -1, so LoadDefault still goes
        // on to its next file.
        LoadFromResource(kBuiltInList);
        return -1;
    }
    const std::uint64_t count = getU32(header + 8);
    const std::uint64_t left = static_cast<std::uint64_t>(size - 12);
    // The count is checked against the bytes the file holds before anything is sized by it.
    if (version == kVersion) {
        // Dividing the bytes left, instead of multiplying the count, leaves no room for overflow.
        // With 112 bytes left a count of 2 passes, while 3 empties the library.
        if (count > left / kRecordSize) {
            m_chords.clear();
            return 0;
        }
        std::vector<unsigned char> bytes(static_cast<size_t>(count) * kRecordSize);
        if (!bytes.empty() &&
            !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            m_chords.clear();
            return 0;
        }
        std::vector<CGuitarChunkData> chords;
        chords.reserve(static_cast<size_t>(count));
        for (size_t i = 0; i < count; ++i)
            chords.push_back(FromRecord(bytes.data() + i * kRecordSize));
        m_chords = std::move(chords);
        return GetCount();
    }
    // Versions below 3 are read leniently: the count is lowered to the whole blocks present, and a
    // failed read keeps the blocks taken so far.
    const std::uint64_t blocks = std::min<std::uint64_t>(count, left / kOldBlockSize);
    std::vector<CGuitarChunkData> chords;
    chords.reserve(static_cast<size_t>(blocks));
    unsigned char block[kOldBlockSize];
    for (std::uint64_t i = 0; i < blocks; ++i) {
        if (!in.read(reinterpret_cast<char*>(block), kOldBlockSize))
            break;
        // The record is the last 56 of the block's 70 bytes, so the first 14 are passed over.
        chords.push_back(FromRecord(block + (kOldBlockSize - kRecordSize)));
    }
    m_chords = std::move(chords);
    // Older libraries counted barre rows from the first fret row.
    if (version <= 1)
        ShiftBarreRows(-1);
    return GetCount();
}

bool CGuchLibrary::Write(const CString& path) const
{
    std::string bytes("glib");
    putU32(bytes, kVersion);
    putU32(bytes, static_cast<std::uint32_t>(m_chords.size()));
    for (const CGuitarChunkData& chord : m_chords)
        bytes += ToRecord(chord);
    std::error_code error;
    // This overload reports through the error code instead of throwing. The code is not examined,
    // as the write below decides success.
    std::filesystem::create_directories(std::filesystem::path(path.str()).parent_path(), error);
    if (!vl::ReplacingFile::write(path.str(), bytes.data(), bytes.size())) {
        VL_LOG_WARNING("chord library: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

// Texts carry one closing zero instead of padding, and only the diagram's own strings are written.
// Six strings with "min", "7" and no augmentation take 2 + 4 + 2 + 1 + 2 + 12 = 23 bytes.
std::string CGuchLibrary::WritePacked(const std::vector<CGuitarChunkData>& chords)
{
    std::string out;
    putU32(out, static_cast<std::uint32_t>(chords.size()));
    for (const CGuitarChunkData& chord : chords) {
        out.push_back(static_cast<char>(chord.root));
        out.push_back(static_cast<char>(chord.bass));
        for (std::string_view text :
             {textOf(chord.tonality), textOf(chord.extension), textOf(chord.augmentation)}) {
            out.append(text);
            out.push_back('\0');
        }
        out.push_back(static_cast<char>(chord.diagramSize));
        out.push_back(static_cast<char>(chord.position));
        for (int i = 0; i < std::min(chord.GetStringCount(), kEntries); ++i)
            putU16(out, chord.strings[static_cast<size_t>(i)]);
    }
    return out;
}

// After false, chords may hold the records read before the damage, so use it only on true. Bytes
// after the last record are ignored.
bool CGuchLibrary::ReadPacked(const std::string& bytes, std::vector<CGuitarChunkData>& chords)
{
    chords.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    if (end - p < 4)
        return false;
    const std::uint32_t count = getU32(p);
    p += 4;
    // Every record takes at least seven bytes.
    if (count > static_cast<std::uint64_t>(end - p) / 7)
        return false;
    // A text must fit its field together with its zero: a tonality of three characters passes and
    // four fail. The zero need not be copied, because the chord starts out zeroed.
    auto text = [&](char* field, size_t width) {
        const auto* zero = static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        if (!zero || static_cast<size_t>(zero - p) >= width)
            return false;
        std::memcpy(field, p, static_cast<size_t>(zero - p));
        p = zero + 1;
        return true;
    };
    for (std::uint32_t n = 0; n < count; ++n) {
        CGuitarChunkData chord;
        if (end - p < 2)
            return false;
        chord.root = *p++;
        chord.bass = *p++;
        if (!text(chord.tonality.data(), chord.tonality.size()) ||
            !text(chord.extension.data(), chord.extension.size()) ||
            !text(chord.augmentation.data(), chord.augmentation.size()) || end - p < 2)
            return false;
        chord.diagramSize = *p++;
        chord.position = *p++;
        const int strings = std::min(chord.GetStringCount(), kEntries);
        // How many entry bytes to expect is known only from the size byte just read, so their
        // length check comes here.
        if (end - p < 2 * strings)
            return false;
        for (int i = 0; i < strings; ++i, p += 2)
            chord.strings[static_cast<size_t>(i)] = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        chords.push_back(chord);
    }
    return true;
}

CString CGuchLibrary::GetResourcePath(int id)
{
    CString name;
    name.Format("resources/data/chordlist%d.bin", id);
    return GetProgramFolderPath(name);
}

// A failed load leaves the present chords alone, since they are replaced only after the whole list
// has been unpacked.
int CGuchLibrary::LoadFromResource(int id)
{
    std::ifstream in(GetResourcePath(id).str(), std::ios::binary);
    std::vector<CGuitarChunkData> chords;
    if (!in.is_open() ||
        !ReadPacked(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                    chords)) {
        VL_LOG_WARNING("chord library: the built-in list %d is missing or damaged", id);
        return 0;
    }
    m_chords = std::move(chords);
    return GetCount();
}

CString CGuchLibrary::GetUserLibraryPath()
{
    return GetUserDataPath("Velmora.GCL");
}

CString CGuchLibrary::GetProgramLibraryPath()
{
    return GetProgramFolderPath("resources/data/chords.dat");
}

// Only a negative count moves on to the program's library; an empty user library gives 0 and is
// kept.
int CGuchLibrary::LoadDefault(IQuestionSink* questions)
{
    int count = Read(GetUserLibraryPath(), questions);
    if (count < 0)
        count = Read(GetProgramLibraryPath(), questions);
    if (count < 0)
        ask(questions, IDS_CANT_LOAD_RESOURCE);
    return count;
}

int CGuchLibrary::LoadProgramLibrary(IQuestionSink* questions)
{
    const int count = Read(GetProgramLibraryPath(), questions);
    if (count < 0)
        ask(questions, IDS_CANT_LOAD_RESOURCE);
    return count;
}
