/*
 * Stores a text style set as an eight-byte header followed by 132-byte records up to the end of
 * the file, with no count. Construction loads the user's file, or the program's when the user's
 * cannot be opened; saving goes to the user's path in either case. The destructor saves only when
 * the changed flag is set. ToRecord and FromRecord must keep the same field order and sizes, or
 * existing files are misread.
 */
#include "dialogs/text/ETextStyleLib.h"

#include "host/Paths.h"
#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr char kMagic[4] = {'S', 'T', 'S', 'L'};
// Loading compares all four version bytes for equality, so a file with another version is rejected
// whole.
constexpr unsigned char kVersion[4] = {0, 0, 0, 1};
constexpr char kFileName[] = "Veltrisc.tsl";

void putU32(std::string& out, std::uint32_t value)
{
    // The low byte goes first on any machine: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t getU32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

CETextStyleLib::CETextStyleLib()
{
    // Loading only appends, so whatever the base class starts with is cleared first.
    RemoveAll();
    Load();
}

CETextStyleLib::~CETextStyleLib()
{
    if (m_changed)
        Save();
}

CString CETextStyleLib::GetUserPath()
{
    return GetUserDataPath(kFileName);
}

CString CETextStyleLib::GetProgramPath()
{
    return GetProgramFolderPath(CString("resources/data/") + kFileName);
}

std::string CETextStyleLib::ToRecord(const tagETextStyle& style)
{
    // Layout by offset: name 0 to 63, five 32-bit font values 64 to 83, eight single bytes 84 to
    // 91, face name 92 to 123, colour 124, reserved 128, end 132. Text fields are written at full
    // size, whatever the length of the text.
    std::string out;
    char text[sizeof style.name];
    FieldToStored(style.name, text, sizeof style.name);
    out.append(text, sizeof style.name);
    const LOGFONT& f = style.font;
    for (LONG value : {f.lfHeight, f.lfWidth, f.lfEscapement, f.lfOrientation, f.lfWeight})
        putU32(out, static_cast<std::uint32_t>(value));
    for (BYTE value : {f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet, f.lfOutPrecision,
                       f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily})
        out.push_back(static_cast<char>(value));
    FieldToStored(f.lfFaceName, text, sizeof f.lfFaceName);
    out.append(text, sizeof f.lfFaceName);
    putU32(out, style.colour);
    putU32(out, style.reserved);
    return out;
}

tagETextStyle CETextStyleLib::FromRecord(const unsigned char* record)
{
    tagETextStyle style;
    StoredToField(style.name, sizeof style.name, reinterpret_cast<const char*>(record), sizeof style.name);
    LOGFONT& f = style.font;
    const unsigned char* p = record + 64;
    // Going through a signed 32-bit value keeps negative heights when LONG is wider: 0xFFFFFFF4
    // comes back as -12.
    for (LONG* value : {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight}) {
        *value = static_cast<LONG>(static_cast<std::int32_t>(getU32(p)));
        p += 4;
    }
    for (BYTE* value : {&f.lfItalic, &f.lfUnderline, &f.lfStrikeOut, &f.lfCharSet, &f.lfOutPrecision,
                        &f.lfClipPrecision, &f.lfQuality, &f.lfPitchAndFamily})
        *value = *p++;
    StoredToField(f.lfFaceName, sizeof f.lfFaceName, reinterpret_cast<const char*>(record + 92),
                  sizeof f.lfFaceName);
    style.colour = getU32(record + 124);
    style.reserved = getU32(record + 128);
    return style;
}

bool CETextStyleLib::loadFile(const std::string& path, bool& opened)
{
    std::ifstream in(path, std::ios::binary);
    // Reported apart from the result, so that Load can tell an absent file from a damaged one.
    opened = in.is_open();
    if (!opened)
        return false;
    char header[8];
    if (!in.read(header, sizeof header) || std::memcmp(header, kMagic, 4) != 0 ||
        std::memcmp(header + 4, kVersion, 4) != 0) {
        VL_LOG_WARNING("text style library: %s is not a style library", path.c_str());
        return false;
    }
    unsigned char record[kRecordSize];
    for (;;) {
        in.read(reinterpret_cast<char*>(record), kRecordSize);
        // Nothing left means a clean end. With 300 bytes after the header, two records are added,
        // 36 bytes remain and the result is false.
        const std::streamsize got = in.gcount();
        if (got < kRecordSize)
            return got == 0;
        Add(FromRecord(record));
    }
}

bool CETextStyleLib::Load()
{
    bool opened = false;
    const bool read = loadFile(GetUserPath().str(), opened);
    // A user file that opens but is damaged does not fall back to the program's copy.
    if (opened)
        return read;
    return loadFile(GetProgramPath().str(), opened);
}

bool CETextStyleLib::Save()
{
    const std::string path = GetUserPath().str();
    std::error_code error;
    // The error is not checked here; a folder that could not be made shows up as a failed write
    // below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::string bytes(kMagic, 4);
    bytes.append(reinterpret_cast<const char*>(kVersion), 4);
    for (int i = 0; i < GetCount(); ++i)
        bytes += ToRecord(GetAt(i));
    if (!vl::ReplacingFile::write(path, bytes.data(), bytes.size())) {
        VL_LOG_WARNING("text style library: cannot write %s", path.c_str());
        return false;
    }
    // Cleared only after a successful write, so a failed save is tried again by the destructor.
    m_changed = false;
    return true;
}
