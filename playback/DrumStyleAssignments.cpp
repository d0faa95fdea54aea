/*
 * Loads drum patterns from small binary style files and keeps a score's list of which style plays
 * over which measures. A pattern is both a list entry, with its first and last measure, and the
 * holder of the events read from its file. Entries are added by name, loaded at once and then
 * passed through Normalize, which settles overlaps, joins equal neighbours and fills gaps with
 * unnamed, silent entries. Reading a score goes the same way, one range after another.
 */
#include "playback/DrumStyleAssignments.h"

#include "app/Paths.h"
#include "platform/core/Log.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Four bytes of magic, two of version, one of category, two each for beats and measures, then four
// for the event count: 4 + 2 + 1 + 2 + 2 + 4 = 15.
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
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The user's file wins over the program's. The caller closes the file; null means neither folder
// has one that opens.
std::FILE* openStyleFile(const CString& name)
{
    const CString file = "Style/" + name + ".vld";
    std::FILE* f = std::fopen(GetUserDataPath(file).c_str(), "rb");
    return f ? f : std::fopen(GetProgramFolderPath(file).c_str(), "rb");
}

} // namespace

void CDrumPattern::Clear()
{
    m_name.Empty();
    m_events.clear();
}

void CDrumPattern::AddEvent(const CDrumPatternEvent& event)
{
    m_events.push_back(event);
    m_measures = std::max<std::uint16_t>(m_measures, static_cast<std::uint16_t>(event.measure + 1));
    m_beats = std::max<std::uint16_t>(m_beats, static_cast<std::uint16_t>(event.beat + 1));
}

bool CDrumPattern::Load(bool withEvents)
{
    if (m_name.IsEmpty())
        return true;
    m_events.clear();
    if (!isPlainFileName(m_name)) {
        VL_LOG_WARNING("drum style '%s' is not a file name; it stays silent", m_name.c_str());
        return true;
    }
    std::FILE* file = openStyleFile(m_name);
    if (!file)
        return true;
    std::vector<unsigned char> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0 && size <= kMaxStyleFileSize && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            // The second resize cuts the buffer to the bytes really read. A file that is empty,
            // too large or unreadable leaves it empty and fails the header test below.
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        }
    }
    std::fclose(file);
    // Eleven bytes reach through the measure count; the event count after them is needed only when
    // events are wanted.
    if (bytes.size() < kStyleHeaderSize - 4 || std::memcmp(bytes.data(), "VLDP", 4) != 0 ||
        le16(&bytes[4]) > 1)
        return false;
    m_category = bytes[6];
    m_beats = le16(&bytes[7]);
    m_measures = le16(&bytes[9]);
    if (!withEvents || bytes.size() < kStyleHeaderSize)
        return true;
    // A file that ends early gives the events it holds whole.
    const size_t whole = (bytes.size() - kStyleHeaderSize) / kStyleEventSize;
    // A 40-byte file holds (40 - 15) / 9 = 2 whole events, so a stored count of 5 gives 2.
    const size_t count = std::min<size_t>(le32(&bytes[11]), whole);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = &bytes[kStyleHeaderSize + i * kStyleEventSize];
        AddEvent({le16(p), p[2], le16(p + 3), p[5], le16(p + 6), p[8]});
    }
    return true;
}

CDrumStyleAssignments::CDrumStyleAssignments(const CDrumStyleAssignments& other)
{
    *this = other;
}

CDrumStyleAssignments& CDrumStyleAssignments::operator=(const CDrumStyleAssignments& other)
{
    if (this == &other)
        return *this;
    m_entries.clear();
    for (const auto& entry : other.m_entries)
        m_entries.push_back(std::make_unique<CDrumPattern>(*entry));
    return *this;
}

// Stable, so of two entries with the same begin the one added later stays second, and Normalize
// then keeps that one.
void CDrumStyleAssignments::SortByBegin()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto& a, const auto& b) { return a->m_begin < b->m_begin; });
}

bool CDrumStyleAssignments::Normalize(bool dropSilent)
{
    // Every pass that changes something removes an entry or closes an overlap for good; the bound only
    // guards against a list that never settles.
    for (size_t pass = 0;; ++pass) {
        if (dropSilent)
            std::erase_if(m_entries, [](const auto& entry) { return !entry->IsNamed(); });
        bool changed = false;
        for (size_t i = 1; i < m_entries.size(); ++i) {
            CDrumPattern& previous = *m_entries[i - 1];
            CDrumPattern& next = *m_entries[i];
            // The later start wins: [0, 9] followed by [4, 7] becomes [0, 3] and [4, 7], and
            // measures 8 and 9 turn silent unless another entry covers them.
            if (previous.m_end >= next.m_begin) {
                previous.m_end = next.m_begin - 1;
                changed = true;
            }
            if (previous.GetName() == next.GetName() && previous.m_end + 1 == next.m_begin) {
                // Same style on both sides: the second entry takes the whole range and the first
                // is emptied by setting its end before its begin, for the removal below.
                next.m_begin = previous.m_begin;
                previous.m_end = previous.m_begin - 1;
                changed = true;
            }
        }
        // An entry emptied at measure 0 has the end 0 - 1 = 0xFFFFFFFF. Compared as signed that is
        // -1, below 0, so it is removed too.
        std::erase_if(m_entries, [](const auto& entry) {
            return static_cast<std::int32_t>(entry->m_begin) > static_cast<std::int32_t>(entry->m_end);
        });
        if (changed && pass <= m_entries.size() + 1) {
            dropSilent = true;
            continue;
        }
        break;
    }
    const auto silent = [](std::uint32_t begin, std::uint32_t end) {
        auto entry = std::make_unique<CDrumPattern>();
        entry->m_begin = begin;
        entry->m_end = end;
        return entry;
    };
    // Collected apart so the indexes stay put while gaps are sought. A lone entry [4, 7] gets [0,
    // 3] and [8, kOpenEnd].
    std::vector<std::unique_ptr<CDrumPattern>> added;
    if (m_entries.empty()) {
        added.push_back(silent(0, CDrumPattern::kOpenEnd));
    } else {
        if (m_entries.front()->m_begin > 0)
            added.push_back(silent(0, m_entries.front()->m_begin - 1));
        for (size_t i = 1; i < m_entries.size(); ++i)
            if (m_entries[i - 1]->m_end + 1 < m_entries[i]->m_begin)
                added.push_back(silent(m_entries[i - 1]->m_end + 1, m_entries[i]->m_begin - 1));
        if (m_entries.back()->m_end != CDrumPattern::kOpenEnd)
            added.push_back(silent(m_entries.back()->m_end + 1, CDrumPattern::kOpenEnd));
    }
    const bool any = !added.empty();
    for (auto& entry : added)
        m_entries.push_back(std::move(entry));
    SortByBegin();
    return any;
}

void CDrumStyleAssignments::Clear()
{
    m_entries.clear();
    // Leaves one silent entry from 0 to the open end, so Read can rely on m_entries.back().
    Normalize(true);
}

void CDrumStyleAssignments::AddRange(const CString& name, std::uint32_t begin, std::uint32_t end)
{
    auto entry = std::make_unique<CDrumPattern>();
    entry->SetName(name);
    entry->Load(true);
    entry->m_begin = begin;
    entry->m_end = end;
    // The last entry gives up everything from begin on, so ranges must come in ascending order.
    // One that starts at begin itself is emptied and then dropped by Normalize.
    if (!m_entries.empty())
        m_entries.back()->m_end = begin - 1;
    m_entries.push_back(std::move(entry));
    SortByBegin();
    Normalize(!name.IsEmpty());
}

void CDrumStyleAssignments::AddOpenEnded(const CString& name, std::uint32_t begin)
{
    auto entry = std::make_unique<CDrumPattern>();
    entry->SetName(name);
    entry->Load(true);
    entry->m_begin = begin;
    m_entries.push_back(std::move(entry));
    SortByBegin();
    Normalize(!name.IsEmpty());
}

void CDrumStyleAssignments::Read(CScoreReadStream& stream)
{
    Clear();
    const std::uint16_t version = stream.GetVersion();
    if (version >= 296) {
        const int count = stream.ReadU16();
        // Two measures and a name count per entry.
        if (count > (stream.GetLimit() - stream.GetPosition()) / 10) {
            VL_LOG_WARNING("drum track: %d assignments cannot fit in the record", count);
            stream.SetFailed();
            return;
        }
        for (int i = 0; i < count && !stream.HasFailed(); ++i) {
            const std::uint32_t begin = stream.ReadU32();
            const std::uint32_t end = stream.ReadU32();
            const CString name = stream.ReadString();
            // Normalize compares begin and end as signed numbers, so values above 0x7FFFFFFF must
            // not reach AddRange.
            if (begin > CDrumPattern::kOpenEnd || end > CDrumPattern::kOpenEnd) {
                VL_LOG_WARNING("drum track: measures %u to %u lie beyond the score's end", begin, end);
                stream.SetFailed();
            }
            if (!stream.HasFailed())
                AddRange(name, begin, end);
        }
    } else if (version >= 292) {
        const CString name = stream.ReadString();
        // After Clear the last entry begins at 0, so the style starts at 1 and Normalize puts a
        // silent [0, 0] before it.
        if (!name.IsEmpty())
            AddOpenEnded(name, m_entries.back()->m_begin + 1);
    }
}

void CDrumStyleAssignments::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_entries.size()));
    for (const auto& entry : m_entries) {
        stream.Write(entry->m_begin);
        stream.Write(entry->m_end);
        stream.WriteString(entry->GetName());
    }
}

bool CDrumStyleAssignments::operator==(const CDrumStyleAssignments& other) const
{
    return std::equal(m_entries.begin(), m_entries.end(), other.m_entries.begin(), other.m_entries.end(),
                      [](const auto& a, const auto& b) {
                          return a->m_begin == b->m_begin && a->m_end == b->m_end &&
                                 a->GetName() == b->GetName();
                      });
}
