/*
 * Keeps drum patterns as small binary style files and steps through their events measure by
 * measure. Event times are held as a beat and thousandths of a beat, so one pattern fits measures
 * of any tick length. Load looks in the user's folder before the program's, while Save writes to
 * the user's folder only. For playback, SeekMeasure sets the measure and rewinds the cursor that
 * NextEvent then moves; both are const and share that state, so two readers of one pattern would
 * disturb each other.
 */
#include "score/records/DrumPattern.h"

#include "host/Paths.h"
#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Sums of the fields Save writes: 4 + 2 + 1 + 2 + 2 + 4 for the header, 2 + 1 + 2 + 1 + 2 + 1 for
// an event.
constexpr int kStyleHeaderSize = 15;
constexpr int kStyleEventSize = 9;
// Style files are a few kilobytes; anything far larger is not one.
constexpr long kMaxStyleFileSize = 16L << 20;

// A style name becomes a file name inside the style folders, so it may not lead anywhere else.
bool isPlainFileName(const CString& name)
{
    return !name.IsEmpty() && name != "." && name != ".." && name.FindOneOf("/\\") < 0;
}

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    // Each byte is widened before its shift: 0x80 or more moved up by 24 bits would not fit an
    // int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void putLe16(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

constexpr std::array<const char*, 24> kStyleNames = {
    "Rock",
    "Pop",
    "Rock & Roll",
    "Rhytm & Blues",
    "Blues",
    "Dance",
    "Disco",
    "Triad Jazz",
    "Contemp Jazz",
    "Latin",
    "Caribbean",
    "Country & Western",
    "World Music",
    "Ballroom Standard",
    "Ballroom Latin",
    "Classic",
    "Swing",
    "Easy Jazz",
    "Rap",
    "House",
    "Trance",
    "AfroCuban",
    "New Country",
    "Waltz",
};

// Ticks per beat; a measure shorter than its beats still counts one tick each.
int beatLength(int measureLength, int beats)
{
    // Never 0, so callers may divide by it; without beats the whole measure counts as one.
    return beats > 0 ? std::max(measureLength / beats, 1) : std::max(measureLength, 1);
}

} // namespace

const char* GetDrumStyleName(int category)
{
    return category >= 0 && category < static_cast<int>(kStyleNames.size())
               ? kStyleNames[static_cast<size_t>(category)]
               : "Unknown";
}

void CDrumPatternEvent::SetFromTicks(int time, int length, int measureLength, int beats)
{
    // With a measure of 960 ticks and 4 beats, l is 240: time 300 gives beat 1 and position 250,
    // and a length of 120 gives duration 500. Divisions round down.
    const long long l = beatLength(measureLength, beats);
    beat = static_cast<std::uint8_t>(time / l);
    position = static_cast<std::uint16_t>((time % l) * 1000 / l);
    duration = static_cast<std::uint16_t>(length * 1000LL / l);
}

int CDrumPatternEvent::GetTickInMeasure(int measureLength, int beats) const
{
    const long long l = beatLength(measureLength, beats);
    return static_cast<int>(beat * l + position * l / 1000);
}

int CDrumPatternEvent::GetDurationTicks(int measureLength, int beats) const
{
    const long long l = beatLength(measureLength, beats);
    // At least one tick, even when the stored duration rounds down to 0.
    return static_cast<int>(std::max<long long>(l * duration / 1000, 1));
}

CString CDrumPattern::GetStylePath(bool userFolder, bool createFolder) const
{
    const CString folder =
        userFolder ? GetUserDataPath("Style") : GetProgramFolderPath("resources/data/Style");
    if (createFolder) {
        // Taking the error code keeps a failed creation from throwing.
        std::error_code error;
        std::filesystem::create_directories(folder.c_str(), error);
    }
    return folder + "/" + m_name + ".vld";
}

void CDrumPattern::SetNameFromFileName(const CString& fileName)
{
    // Cuts at the first dot, not the last: "Swing.old.vld" gives "Swing".
    const int dot = fileName.Find('.');
    m_name = dot < 0 ? fileName : fileName.Left(dot);
}

void CDrumPattern::ExtendMeasures(int count)
{
    // The current count is the lower bound, so this never shortens a pattern.
    measures = static_cast<std::uint16_t>(std::clamp<int>(count, measures, 0xFFFF));
}

bool CDrumPattern::Exists() const
{
    if (!isPlainFileName(m_name))
        return false;
    for (const bool user : {true, false})
        if (std::FILE* file = std::fopen(GetStylePath(user, false).c_str(), "rb")) {
            std::fclose(file);
            return true;
        }
    return false;
}

bool CDrumPattern::Save() const
{
    if (!isPlainFileName(m_name))
        return false;
    std::string bytes("VLDP");
    // Load refuses a file with a higher number here.
    putLe16(bytes, 1);
    bytes += static_cast<char>(category);
    putLe16(bytes, beats);
    putLe16(bytes, measures);
    const auto count = static_cast<std::uint32_t>(m_events.size());
    // Low half first, which together makes the four bytes le32 reads back at offset 11.
    putLe16(bytes, static_cast<std::uint16_t>(count & 0xFFFF));
    putLe16(bytes, static_cast<std::uint16_t>(count >> 16));
    for (const CDrumPatternEvent& e : m_events) {
        putLe16(bytes, e.measure);
        bytes += static_cast<char>(e.beat);
        putLe16(bytes, e.position);
        bytes += static_cast<char>(e.key);
        putLe16(bytes, e.duration);
        bytes += static_cast<char>(e.velocity);
    }
    return vl::ReplacingFile::write(GetStylePath(true, true).c_str(), bytes.data(), bytes.size());
}

void CDrumPattern::SeekMeasure(std::uint32_t scoreMeasure) const
{
    const std::uint32_t length = std::max<std::uint16_t>(measures, 1);
    // Measures before the assigned range count back from its first measure.
    const long long relative = static_cast<long long>(scoreMeasure) - static_cast<long long>(begin);
    // The remainder of a negative number is negative in C++, hence the added length. With 4
    // measures and begin 10, score measure 15 gives 1 and measure 9 gives 3. A negative result
    // would make NextEvent return every event.
    m_cursorMeasure = static_cast<int>(((relative % length) + length) % length);
    m_cursor = 0;
}

const CDrumPatternEvent* CDrumPattern::NextEvent() const
{
    // Scans on from the cursor through the whole list, so events need not be sorted by measure.
    // Events come in stored order.
    while (m_cursor < m_events.size()) {
        const CDrumPatternEvent& event = m_events[m_cursor++];
        if (m_cursorMeasure < 0 || event.measure == m_cursorMeasure)
            return &event;
    }
    return nullptr;
}

CString CDrumPattern::FormatRange() const
{
    CString text;
    // Measures are stored from 0 and shown from 1: begin 4 and end 7 read "5 - 8".
    if (end == kOpenEnd)
        text.Format("%3u - ...\t%s", begin + 1, m_name.c_str());
    else
        text.Format("%3u - %-3u\t%s", begin + 1, end + 1, m_name.c_str());
    return text;
}

void CDrumPattern::Clear()
{
    m_name.Empty();
    m_events.clear();
}

void CDrumPattern::AddEvent(const CDrumPatternEvent& event)
{
    m_events.push_back(event);
    // Saturating: an event in the last measure a count can hold never wraps the count to 0.
    ExtendMeasures(event.measure + 1);
    // Grows the beats to hold the event but never lowers them: an event on beat 3 makes a pattern
    // of 3 beats one of 4.
    beats = static_cast<std::uint16_t>(std::clamp<int>(event.beat + 1, beats, 0xFFFF));
}

// False means only that a file was found but its header was not accepted. A missing file or an
// unusable name gives true with no events; an empty name leaves the present events alone.
bool CDrumPattern::Load(bool withEvents)
{
    if (m_name.IsEmpty())
        return true;
    m_events.clear();
    if (!isPlainFileName(m_name)) {
        VL_LOG_WARNING("drum style '%s' is not a file name; it stays silent", m_name.c_str());
        return true;
    }
    // A user's style hides the program's style of the same name.
    std::FILE* file = std::fopen(GetStylePath(true, false).c_str(), "rb");
    if (!file)
        file = std::fopen(GetStylePath(false, false).c_str(), "rb");
    if (!file)
        return true;
    std::vector<unsigned char> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0 && size <= kMaxStyleFileSize && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            // Trimmed to what was really read. A size out of range leaves the buffer empty, which
            // the header check below turns down.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
    }
    std::fclose(file);
    // The first 11 bytes reach through the measure count and are enough; the event count may be
    // absent, and then no events are read.
    if (bytes.size() < kStyleHeaderSize - 4 || std::memcmp(bytes.data(), "VLDP", 4) != 0 ||
        le16(&bytes[4]) > 1)
        return false;
    category = bytes[6];
    // A pattern is at least one measure of one beat long.
    beats = std::max<std::uint16_t>(le16(&bytes[7]), 1);
    measures = std::max<std::uint16_t>(le16(&bytes[9]), 1);
    if (!withEvents || bytes.size() < kStyleHeaderSize)
        return true;
    // A file that ends early gives the events it holds whole.
    const size_t whole = (bytes.size() - kStyleHeaderSize) / kStyleEventSize;
    // The stored count is not relied on alone: a file of 46 bytes has room for 3 whole events,
    // even if it announces 10.
    const size_t count = std::min<size_t>(le32(&bytes[11]), whole);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = &bytes[kStyleHeaderSize + i * kStyleEventSize];
        // Going through AddEvent lets an event beyond the header's beats or measures raise them.
        AddEvent({le16(p), p[2], le16(p + 3), p[5], le16(p + 6), p[8]});
    }
    return true;
}
