/*
 * Keeps five rows of drum notes, one per staff line count, and answers lookups both ways between a
 * staff position and its note. GetRow is the common way in: lookups and edits go through it, so
 * they share its folding of the line count. AssignUsedDrums rearranges one row, through PlaceDrum
 * or directly, while Read and Write move the rows as plain bytes in the same order.
 */
#include "score/DrumSetMap.h"

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <vector>

namespace {

// The default notes of a five-line row; a staff of fewer lines keeps the middle of it.
constexpr CDrumSetMap::Row kFiveLines = {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49,
                                         51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81};
// Bytes [first, last] of the five-line row that a row of 1..5 lines keeps.
constexpr int kKeptFirst[] = {8, 6, 4, 2, 0};
// Byte 12 is the middle: one line keeps bytes 8 to 16, and each further line adds two bytes at
// both ends, up to 0 to 24.
constexpr int kKeptLast[] = {16, 18, 20, 22, 24};

} // namespace

CDrumSetMap::CDrumSetMap()
{
    for (int lines = 1; lines <= kRows; ++lines)
        FillDefaultRow(lines, GetRow(lines));
}

void CDrumSetMap::FillDefaultRow(int lineCount, Row& row)
{
    row.fill(0);
    // Both tables are indexed with lineCount - 1, so other counts must leave here.
    if (lineCount < 1 || lineCount > kRows)
        return;
    for (int i = kKeptFirst[lineCount - 1]; i <= kKeptLast[lineCount - 1]; ++i)
        row[static_cast<size_t>(i)] = kFiveLines[static_cast<size_t>(i)];
}

CDrumSetMap::Row& CDrumSetMap::GetRow(int lineCount)
{
    // Seven lines give (7 - 1) % 5 = 1, the two-line row.
    const int row = lineCount < 1 ? 0 : (lineCount - 1) % kRows;
    return m_rows[static_cast<size_t>(row)];
}

const CDrumSetMap::Row& CDrumSetMap::GetRow(int lineCount) const
{
    return const_cast<CDrumSetMap*>(this)->GetRow(lineCount);
}

std::uint8_t CDrumSetMap::GetDrumNote(int lineCount, std::int32_t position) const
{
    if (position < kFirstPosition || position > kLastPosition)
        return 0;
    return GetRow(lineCount)[static_cast<size_t>(position - kFirstPosition)];
}

std::int32_t CDrumSetMap::FindPosition(int lineCount, std::uint8_t note) const
{
    const Row& row = GetRow(lineCount);
    // Empty bytes hold 0, so a search for note 0 answers the first of them.
    auto found = std::find(row.begin(), row.end(), note);
    return found == row.end() ? -1 : kFirstPosition + static_cast<std::int32_t>(found - row.begin());
}

void CDrumSetMap::SetDrumNote(int lineCount, std::int32_t position, std::uint8_t note)
{
    // Unlike PlaceDrum this moves nothing, so a note can end up at two positions.
    if (position >= kFirstPosition && position <= kLastPosition)
        GetRow(lineCount)[static_cast<size_t>(position - kFirstPosition)] = note;
}

void CDrumSetMap::PlaceDrum(int lineCount, int index, std::uint8_t note)
{
    if (index < 0 || index >= kRowSize)
        return;
    Row& row = GetRow(lineCount);
    auto found = std::find(row.begin(), row.end(), note);
    if (found != row.end())
        *found = row[static_cast<size_t>(index)];
    row[static_cast<size_t>(index)] = note;
}

int CDrumSetMap::AssignUsedDrums(const std::array<bool, 256>& used)
{
    std::vector<std::uint8_t> notes;
    for (int note = 0; note < 256; ++note)
        if (used[static_cast<size_t>(note)])
            notes.push_back(static_cast<std::uint8_t>(note));
    // Bytes of the chosen row for 1 to 6 notes, in ascending note order.
    static const std::vector<std::vector<int>> kPlaces = {
        {12}, {10, 14}, {10, 12, 14}, {10, 11, 12, 14}, {10, 11, 12, 13, 14}, {9, 10, 11, 13, 14, 15}};
    static constexpr int kLines[] = {1, 2, 3, 3, 3, 2};
    const size_t k = notes.size();
    if (k >= 1 && k <= 6) {
        const int lines = kLines[k - 1];
        // Three notes go to bytes 10, 12 and 14 of the three-line row, lowest first.
        for (size_t i = 0; i < k; ++i)
            PlaceDrum(lines, kPlaces[k - 1][i], notes[i]);
        return lines;
    }
    // Many (or no) drums: the five-line row, filled outward from its middle where a byte holds no used note.
    Row& row = GetRow(5);
    for (std::uint8_t note : notes) {
        if (std::find(row.begin(), row.end(), note) != row.end())
            continue;
        // Tries byte 12, then 13, 11, 14, 10 and so on, as far as 23 and 1; a note that finds them
        // all taken by used notes gets no place.
        for (int step = 0; step < 12; ++step) {
            const int candidates[] = {12 + step, 12 - step};
            bool placed = false;
            for (int index : candidates) {
                std::uint8_t& slot = row[static_cast<size_t>(index)];
                if (!used[slot]) {
                    slot = note;
                    placed = true;
                    break;
                }
            }
            if (placed)
                break;
        }
    }
    return 5;
}

void CDrumSetMap::Read(CScoreReadStream& stream)
{
    // The other four rows keep what they held.
    if (stream.GetVersion() < 576) {
        stream.ReadRaw(GetRow(5).data(), kRowSize);
        return;
    }
    for (Row& row : m_rows)
        stream.ReadRaw(row.data(), kRowSize);
}

void CDrumSetMap::Write(CScoreWriteStream& stream) const
{
    for (const Row& row : m_rows)
        for (std::uint8_t note : row)
            stream.Write(note);
}
