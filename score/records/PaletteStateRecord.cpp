/*
 * Reads, writes and compares the palette state, section after section in one fixed order: valid
 * byte, mode word, tool checks, custom values, box places, fly-out places. The sections after the
 * mode word start with their own count, so Read can step past one of another size and still find
 * the next. Read and Write must change together, since nothing else marks where a section begins.
 */
#include "score/records/PaletteStateRecord.h"

#include "platform/core/Log.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <span>

namespace {

// Skips a section of unexpected size; one that runs past the data is damage.
void skip(CScoreReadStream& stream, std::uint64_t n)
{
    const auto left = static_cast<std::uint64_t>(stream.GetLimit() - stream.GetPosition());
    if (n > left)
        stream.SetFailed();
    // The step is cut to what is left, so even a count near 2^32 cannot carry the position past
    // the limit.
    stream.SetPosition(stream.GetPosition() + static_cast<int>(std::min(n, left)));
}

// Bar places: a visible byte, and the position only for a visible bar.
bool readPlaces(CScoreReadStream& stream, std::span<CPaletteBarPlace> places)
{
    // A hidden place takes 1 byte and a visible one 9, so a section of another size cannot be
    // skipped by arithmetic and is read place by place.
    const std::uint32_t count = stream.ReadU32();
    const bool expected = count == places.size();
    for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
        CPaletteBarPlace place;
        place.visible = stream.ReadU8();
        if (place.visible) {
            place.left = static_cast<std::int32_t>(stream.ReadU32());
            place.top = static_cast<std::int32_t>(stream.ReadU32());
        }
        // A matching count is also what keeps i inside the span.
        if (expected)
            places[i] = place;
    }
    return expected;
}

void writePlaces(CScoreWriteStream& stream, std::span<const CPaletteBarPlace> places)
{
    stream.Write(static_cast<std::uint32_t>(places.size()));
    for (const CPaletteBarPlace& place : places) {
        stream.Write(place.visible);
        if (place.visible) {
            stream.Write(static_cast<std::uint32_t>(place.left));
            stream.Write(static_cast<std::uint32_t>(place.top));
        }
    }
}

} // namespace

void CPaletteStateRecord::Read(CScoreReadStream& stream)
{
    *this = CPaletteStateRecord();
    m_valid = stream.ReadU8();
    if (!m_valid)
        return;
    m_modeWord = stream.ReadU32();
    bool expected = true;

    std::uint32_t count = stream.ReadU32();
    if (count == kToolCount) {
        // Any nonzero byte becomes 1, so that comparing two records byte by byte compares the
        // checks.
        for (BYTE& checked : m_checked)
            checked = stream.ReadU8() ? 1 : 0;
    } else {
        expected = false;
        skip(stream, count);
    }
    count = stream.ReadU32();
    if (count == kCustomValueCount) {
        for (std::uint16_t& value : m_customValues)
            value = stream.ReadU16();
    } else {
        expected = false;
        // Widened before doubling: 0x80000000 * 2 would wrap to 0 in 32 bits and skip nothing.
        skip(stream, std::uint64_t{count} * 2);
    }
    // The call stands left of && so that it runs even after an earlier mismatch; otherwise the
    // places would stay unread.
    expected = readPlaces(stream, m_bars) && expected;
    expected = readPlaces(stream, m_flyOuts) && expected;
    if (!expected) {
        VL_LOG_WARNING("palette state: unexpected section sizes; the record is not used");
        m_valid = 0;
    }
}

void CPaletteStateRecord::Write(CScoreWriteStream& stream) const
{
    stream.Write(m_valid);
    if (!m_valid)
        return;
    stream.Write(m_modeWord);
    stream.Write(static_cast<std::uint32_t>(kToolCount));
    for (BYTE checked : m_checked)
        stream.Write(checked);
    stream.Write(static_cast<std::uint32_t>(kCustomValueCount));
    for (std::uint16_t value : m_customValues)
        stream.Write(value);
    writePlaces(stream, m_bars);
    writePlaces(stream, m_flyOuts);
}

bool CPaletteStateRecord::operator==(const CPaletteStateRecord& other) const
{
    // Without a valid byte the other fields are ignored, as they may hold the remains of a
    // rejected read.
    if (!m_valid || !other.m_valid)
        return m_valid == other.m_valid;
    return m_checked == other.m_checked && m_customValues == other.m_customValues && m_bars == other.m_bars &&
           m_flyOuts == other.m_flyOuts && m_modeWord == other.m_modeWord;
}
